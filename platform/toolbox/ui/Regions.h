// QuickDraw regions, kept as 1-bit masks over their bounding box.
//
// A region is either a rectangle (no mask) or a mask of one byte per pixel (0 outside, 1 inside)
// over rgnBBox. The "wide open" region that a new port clips to is the rectangle
// -32767, -32767, 32767, 32767. Every call here is for the UI thread; none allocates on a path
// that the audio thread takes.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <cstdint>
#include <vector>

struct BitMap;

struct MacRegion {
    uint16_t rgnSize = 10; // 10 for a rectangle, larger for a mask (kept for callers that test it)
    Rect rgnBBox{0, 0, 0, 0};
    // Mask rows of (right - left) bytes each over maskBox, top to bottom; empty for a rectangular
    // region. Pixels of rgnBBox outside maskBox are inside the region, so a large rectangle with a
    // small hole keeps a small mask.
    std::vector<uint8_t> mask;
    Rect maskBox{0, 0, 0, 0};
};
using RgnPtr = MacRegion*;
using RgnHandle = MacRegion**;

RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void SetEmptyRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom);
void CopyRgn(RgnHandle src, RgnHandle dst);
Boolean EmptyRgn(RgnHandle rgn);
Boolean EqualRgn(RgnHandle a, RgnHandle b);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
Boolean IsRegionRectangular(RgnHandle rgn);
void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
// Positive dh/dv shrink the region by that many pixels on each side, negative ones grow it.
void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
// Scales and moves the region from the frame srcRect onto dstRect (nearest neighbour).
void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect);
Boolean PtInRgn(Point pt, RgnHandle rgn);
Boolean RectInRgn(const Rect* r, RgnHandle rgn);
// The black (1) pixels of a 1-bit bitmap, in the bitmap's own coordinates. A deep pixmap counts a
// pixel as black when it would become black in a copy to 1 bit (see CopyBits).
OSErr BitMapToRegion(RgnHandle rgn, const BitMap* bits);
// The desktop: the union of every screen. The window server may set it; by default one screen of
// 1920 x 1200 at 0, 0.
RgnHandle GetGrayRgn();
void SetDesktopBounds(const Rect* bounds);

// 32-bit helpers shared by the drawing code.
struct QDRect32 {
    int32_t top, left, bottom, right;
    bool Empty() const { return bottom <= top || right <= left; }
};
QDRect32 QDRect32From(const Rect& r);
Rect QDRectFrom32(const QDRect32& r);
QDRect32 QDSect(const QDRect32& a, const QDRect32& b);
// True when (h, v) lies in the region (no null check).
bool QDRgnContains(const MacRegion& rgn, int32_t h, int32_t v);
bool QDRgnIsRect(const MacRegion& rgn);
