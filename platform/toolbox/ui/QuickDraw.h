// QuickDraw: a software rasteriser over 32-bit pixels, with 16-bit and 1-bit offscreens.
//
// Coordinate model. A port's portRect is its local coordinate system; its pixel map's bounds name
// the same pixels (bounds.top-left is the first pixel of the first row). `SetOrigin(h, v)` moves both
// so that the top-left pixel is called (h, v); the clip region is not moved, as on the Mac. A GWorld
// made over bounds r is addressed in r's coordinates from the start.
//
// Pixels. 32-bit pixels are native-endian uint32_t values 0xAARRGGBB (drawing writes AA = 0xFF; the
// alpha byte is ignored on reading, as QuickDraw ignores it). 16-bit pixels are native uint16_t
// x-5-5-5. 1-bit pixels are packed MSB first, 1 = black.
//
// Windows. A window of the window server owns one port (made by `NewGWorld` at depth 32 over its
// content size) and sets the port's `windowRef` to itself and its place on the virtual desktop with
// `SetPortWindowPosition`. `LocalToGlobal`/`GlobalToLocal` use that place; a GWorld's place is 0, 0.
//
// State. The current port (= current GWorld) is one global, as on the Mac; everything here is for
// the UI thread.
#pragma once

#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/ui/Regions.h"

#include <cstdint>

// ---- Pixel maps ----------------------------------------------------------------------------

// rowBytes carries flag bits in its top two bits (0x8000: a pixel map, not a 1-bit bitmap); the
// byte count is rowBytes & 0x3FFF for a bitmap and rowBytes & 0x7FFF as the callers use it.
struct BitMap {
    Ptr baseAddr;
    int16_t rowBytes;
    Rect bounds;
};

struct PixMap {
    Ptr baseAddr = nullptr;
    int16_t rowBytes = 0;
    Rect bounds{0, 0, 0, 0};
    int16_t pmVersion = 0;
    int16_t packType = 0;
    int32_t packSize = 0;
    Fixed hRes = 72 << 16;
    Fixed vRes = 72 << 16;
    int16_t pixelType = 16; // 16: direct (RGB), 0: indexed (1 bit)
    int16_t pixelSize = 32;
    int16_t cmpCount = 3;
    int16_t cmpSize = 8;
    OSType pixelFormat = 32;
    void* pmTable = nullptr;
    void* pmExt = nullptr;
};
using PixMapPtr = PixMap*;
using PixMapHandle = PixMap**;

constexpr int16_t kPixMapFlag = int16_t(0x8000);

// ---- Ports and GWorlds -----------------------------------------------------------------------

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;
using WindowPtr = WindowRef;

using Style = uint8_t;
enum : Style {
    normal = 0,
    bold = 1,
    italic = 2,
    underline = 4,
    outline = 8,
    shadow = 16,
    condense = 32,
    extend = 64
};

struct GrafPort {
    PixMapHandle portPixMap = nullptr; // owned by the port
    Rect portRect{0, 0, 0, 0};         // local coordinates of the port's pixels
    RgnHandle clipRgn = nullptr;       // owned; in local coordinates
    Point pnLoc{0, 0};
    int16_t pnMode = 8; // patCopy
    RGBColor rgbFgColor{0, 0, 0};
    RGBColor rgbBkColor{65535, 65535, 65535};
    RGBColor rgbOpColor{0, 0, 0};
    RGBColor rgbHiliteColor{0, 0, 65535};
    int16_t txFont = 0;
    int16_t txSize = 0; // 0: the system size, 12
    Style txFace = normal;
    int16_t txMode = 1; // srcOr
    // Place of the port's top-left pixel on the virtual desktop; set by the window server.
    int32_t windowLeft = 0;
    int32_t windowTop = 0;
    WindowRef windowRef = nullptr; // the window that embeds this port, or null
    void* refCon = nullptr;        // free for the owner
};
using GrafPtr = GrafPort*;
using CGrafPort = GrafPort;
using CGrafPtr = GrafPort*;
using GWorldPtr = GrafPort*;
using GDHandle = void**; // devices are not modelled; always null
using CTabHandle = void**;
using GWorldFlags = uint32_t;

enum : GWorldFlags {
    pixPurge = 1 << 0,
    noNewDevice = 1 << 1,
    useTempMem = 1 << 2,
    keepLocal = 1 << 3,
    pixelsPurgeable = 1 << 6,
    pixelsLocked = 1 << 7,
    clipPix = 1 << 0,
    stretchPix = 1 << 1,
    ditherPix = 1 << 2,
    gwFlagErr = 1u << 31
};

// depth 0 means 32 (the deepest screen). Depths other than 0, 1, 16 and 32 give paramErr, and so do
// rows over 0x3FFF bytes (4095 pixels at depth 32); worlds over 128 MB give memFullErr. A new world is
// white, its clip wide open, its colours black on white.
OSErr NewGWorld(GWorldPtr* world, int16_t depth, const Rect* bounds, CTabHandle ctab, GDHandle device,
                GWorldFlags flags);
// Re-makes the world over new bounds (and depth, 0 keeps it); with clipPix or stretchPix the old
// pixels that still fit are kept at their coordinates. Returns the flags on success, gwFlagErr on failure.
GWorldFlags UpdateGWorld(GWorldPtr* world, int16_t depth, const Rect* bounds, CTabHandle ctab,
                         GDHandle device, GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);
void GetGWorld(CGrafPtr* port, GDHandle* device);
void SetGWorld(CGrafPtr port, GDHandle device);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
GWorldFlags GetPixelsState(PixMapHandle pm);
void SetPixelsState(PixMapHandle pm, GWorldFlags state);

void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
// The current port, or null before any SetPort.
GrafPtr QDCurrentPort();
PixMapHandle GetPortPixMap(CGrafPtr port);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* bounds);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clip);
void SetPortClipRegion(CGrafPtr port, RgnHandle clip);
Boolean IsPortColor(CGrafPtr port);
// The window server's hooks: the port's top-left pixel lies at (left, top) on the desktop.
void SetPortWindowPosition(CGrafPtr port, int32_t left, int32_t top);
// The last error of a QuickDraw call that reports one (NewGWorld, CopyBits with a bad mode...).
OSErr QDError();

// Moves the current port's coordinate system so that its top-left pixel is (h, v).
void SetOrigin(int16_t h, int16_t v);
void GetClip(RgnHandle rgn);
void SetClip(RgnHandle rgn);
void ClipRect(const Rect* r);
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);

// ---- Pixel maps as free-standing objects --------------------------------------------------------

PixMapHandle NewPixMap();
void DisposePixMap(PixMapHandle pm);
// Copies the record (not the pixels): afterwards dst shares src's base address.
void CopyPixMap(PixMapHandle src, PixMapHandle dst);
Ptr GetPixBaseAddr(PixMapHandle pm);
int32_t GetPixRowBytes(PixMapHandle pm);
Rect* GetPixBounds(PixMapHandle pm, Rect* bounds);
int16_t GetPixDepth(PixMapHandle pm);

// ---- Colours and pens ------------------------------------------------------------------------

enum : int32_t {
    whiteColor = 30,
    blackColor = 33,
    yellowColor = 69,
    magentaColor = 137,
    redColor = 205,
    cyanColor = 273,
    greenColor = 341,
    blueColor = 409,
};
// A colour packed in 32 bits with red in the low byte: 0x00BBGGRR. QuickDraw itself takes RGBColor; the
// caller widens each byte to 16 bits (byte << 8).
using M_RGB = uint32_t;
void RGBForeColor(const RGBColor* c);
void RGBBackColor(const RGBColor* c);
void GetForeColor(RGBColor* c);
void GetBackColor(RGBColor* c);
void ForeColor(int32_t color);
void BackColor(int32_t color);
void OpColor(const RGBColor* c);
void HiliteColor(const RGBColor* c);
void LMGetHiliteRGB(RGBColor* c);
void LMSetHiliteRGB(const RGBColor* c);
void GetPortHiliteColor(CGrafPtr port, RGBColor* c);

// Transfer modes. Pen drawing honours patCopy (and 0, which callers use for copy) and blend;
// CopyBits honours the src modes, transparent and blend (see CopyBits).
enum : int16_t {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    notSrcCopy = 4,
    notSrcOr = 5,
    notSrcXor = 6,
    notSrcBic = 7,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    blend = 32,
    addPin = 33,
    addOver = 34,
    subPin = 35,
    transparent = 36,
    addMax = 37,
    subOver = 38,
    adMin = 39,
    ditherCopy = 64,
    hilite = 50,
};
void PenMode(int16_t mode);
void PenNormal();
void GetPen(Point* pt);
void MoveTo(int16_t h, int16_t v);
void Move(int16_t dh, int16_t dv);
void LineTo(int16_t h, int16_t v);
void Line(int16_t dh, int16_t dv);

// ---- Rectangles ----------------------------------------------------------------------------

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void OffsetRect(Rect* r, int16_t dh, int16_t dv);
void InsetRect(Rect* r, int16_t dh, int16_t dv);
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
Boolean PtInRect(Point pt, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
Boolean EmptyRect(const Rect* r);
void SetPt(Point* pt, int16_t h, int16_t v);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
Boolean EqualPt(Point a, Point b);

// ---- Shapes -------------------------------------------------------------------------------

void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
// Fills with the background colour.
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FrameRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void PaintRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void EraseRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void FrameRgn(RgnHandle rgn);

// ---- Copies --------------------------------------------------------------------------------

// Copies srcRect of srcBits into dstRect of dstBits (both in their bitmaps' own coordinates).
// Scaling is nearest neighbour: destination column x reads source column
//   srcRect.left + (x - dstRect.left) * srcWidth / dstWidth   (integer division), rows alike.
// Clipping: destination pixels outside dstBits' bounds, outside maskRgn (destination coordinates,
// may be null), outside the current port's clip region when dstBits is the current port's pixels,
// or whose source pixel lies outside srcBits' bounds are left alone.
// Depth conversion: 16 -> 32 widens each 5-bit channel as (c << 3) | (c >> 2); 32 -> 16 keeps the top
// five bits. To 1 bit, a pixel is black when its luminance 299 R + 587 G + 114 B (8-bit channels) is
// below 128000, that is below half. From 1 bit, black pixels take the current foreground colour and
// white ones the background colour (black on white unless the port says otherwise).
// Modes: srcCopy; srcOr (black source pixels of a 1-bit source paint the foreground, deep sources copy
// non-white pixels); srcXor; srcBic (clears to white where the source is black); notSrcCopy;
// transparent (source pixels equal to the background colour are skipped); blend (dst = src * w +
// dst * (1 - w) per channel, w = OpColor / 65535). ditherCopy is accepted and ignored. Any other mode
// copies as srcCopy and sets QDError to paramErr.
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect,
              int16_t mode, RgnHandle maskRgn);
// A weighted blend through a mask: per channel, with m the mask pixel's channel value / 255,
//   dst = src * (1 - m) + dst * m.
// So a black mask pixel takes the source, a white one keeps the destination, greys mix. Our mask
// pictures are painted to this rule (black where the source shows). A 1-bit mask selects the source
// where it is black. The three rectangles may differ in size; the source and mask are sampled by
// nearest neighbour as in CopyBits. Clipping as in CopyBits.
void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect);

// ---- Presentation ---------------------------------------------------------------------------

// Presents a window port's pixels; the window server hooks in here (SetQDFlushHandler).
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);
using QDFlushHandler = void (*)(CGrafPtr port);
void SetQDFlushHandler(QDFlushHandler handler);
void InitCursor();

// ---- Direct pixel access (for the rasteriser's users and tests) -----------------------------

// The RGB colour of the pixel at local (h, v) of a pixel map or bitmap, or white when outside.
RGBColor QDGetPixel(const BitMap* bits, int32_t h, int32_t v);
// 0x00RRGGBB of the pixel (8-bit channels after depth expansion).
uint32_t QDGetPixel32(const BitMap* bits, int32_t h, int32_t v);
void QDSetPixel32(const BitMap* bits, int32_t h, int32_t v, uint32_t rgb);
inline const BitMap* QDBits(PixMapHandle pm)
{
    return pm ? reinterpret_cast<const BitMap*>(*pm) : nullptr;
}

#include "platform/toolbox/ui/QDText.h"
