// Internals shared by the QuickDraw files (QuickDraw, QDText, CoreGraphics); not for callers.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

#include <cstdint>

namespace qd
{

inline int32_t Depth(const BitMap* bits)
{
    return (bits->rowBytes & kPixMapFlag) ? reinterpret_cast<const PixMap*>(bits)->pixelSize : 1;
}
inline int32_t RowBytes(const BitMap* bits)
{
    return bits->rowBytes & 0x3FFF;
}

inline uint32_t Rgb8(const RGBColor& c)
{
    return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | (c.blue >> 8);
}

uint32_t ReadPixel(const BitMap* bits, int32_t h, int32_t v);            // no bounds check; 0x00RRGGBB
void WritePixel(const BitMap* bits, int32_t h, int32_t v, uint32_t rgb); // no bounds check

// Where the current port may be drawn: its pixels, the box that holds every drawable pixel
// (portRect, pixel bounds and clip bounding box together) and the clip region when it is not a
// rectangle.
struct Target {
    GrafPort* port = nullptr;
    const BitMap* bits = nullptr;
    QDRect32 box{0, 0, 0, 0};
    const MacRegion* clip = nullptr;
    bool Inside(int32_t h, int32_t v) const
    {
        return h >= box.left && h < box.right && v >= box.top && v < box.bottom &&
               (!clip || QDRgnContains(*clip, h, v));
    }
};
// Sets what QDError reports, for the QuickDraw files other than QuickDraw.cpp.
void SetError(OSErr err);

// False when there is no current port with pixels.
bool CurrentTarget(Target* t);

// Blends rgb over the destination pixel with 8-bit coverage a (255: rgb replaces it), honouring
// nothing else: the caller has clipped.
void BlendPixel(const Target& t, int32_t h, int32_t v, uint32_t rgb, uint32_t a);
// Fills a span [h0, h1) of row v in the port's pen mode with the colour, clipped.
void FillSpan(const Target& t, int32_t v, int32_t h0, int32_t h1, uint32_t rgb, int16_t mode);

} // namespace qd
