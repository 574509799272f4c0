/*
 * Implements QuickDraw in software over in-memory pixel maps: ports and GWorlds own malloc'd pixel
 * buffers at depth 1, 16 or 32, and drawing works on one current port held in a global that
 * SetPort and SetGWorld both set. A drawing call first builds a Target from the current port: its
 * pixels, a box cut down by the port rectangle, bounds and clip box, and the clip region only when
 * that region is not a rectangle. It then writes spans or pixels through FillSpan, WritePixel and
 * ReadPixel, which convert colours to and from 0xRRGGBB. CopyBits and CopyMask work on bitmaps
 * directly with nearest-neighbour scaling, and honour a port's clip only when the destination is
 * the current port's pixels. Errors go to one global read by QDError, and presenting a port is
 * left to a flush handler the caller registers.
 */
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/ui/QDPrivate.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The port that every drawing, pen, colour and clip call works on. When it is null those calls do
// nothing and the getters return defaults. DisposeGWorld clears it when the disposed world is
// current.
GrafPtr gCurrentPort = nullptr;
// NewGWorld sets it on every exit, and SetError can set it to any value. NumberedColor and
// CopyBits set only paramErr and nothing clears it afterwards, so a stale error stays until some
// call resets it.
OSErr gQDError = noErr;
// Called by QDFlushPortBuffer; while it is null, flushes are dropped.
QDFlushHandler gFlushHandler = nullptr;
// Global highlight colour, pure blue by default; GetPortHiliteColor returns it when no port is
// given.
RGBColor gHiliteRGB{0, 0, 65535};

// rowBytes is stored in an int16 with 0x8000 OR'd in as the pixel-map flag, so the byte count must
// stay within the low bits; at 32 bits this caps a row at 4095 pixels.
constexpr int32_t kMaxRowBytes = 0x3FFF;
// No world of ours comes near this; a larger one comes from a bad rectangle and is refused.
constexpr int64_t kMaxWorldBytes = int64_t(128) << 20;

// Bytes per row for a depth. 1-bit rows round up to whole 32-bit words, so width 33 gives 8.
// 16-bit rows round up to a multiple of four, so width 3 gives 8. Every other depth takes four
// bytes per pixel.
int32_t RowBytesFor(int32_t width, int32_t depth)
{
    if (depth == 1) return ((width + 31) / 32) * 4;
    if (depth == 16) return ((width * 2 + 3) / 4) * 4;
    return width * 4;
}

// White in 0xRRGGBB whatever the argument; this is the value read back for pixels outside a
// bitmap.
uint32_t White(int32_t)
{
    return 0xFFFFFF;
}

// Widens a 5-bit channel to 8 bits by repeating its top bits in the low bits, so 31 becomes 255
// and 16 becomes 132.
uint32_t Expand5(uint32_t c)
{
    return (c << 3) | (c >> 2);
}

// Brightness with weights that sum to 1000, ranging from 0 for black to 255000 for white;
// WritePixel compares it with 128000 to choose a 1-bit value.
uint32_t Luma(uint32_t rgb)
{
    return 299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF);
}

// Writes rgb to every pixel in the bitmap's bounds, one WritePixel at a time, so it works at any
// depth.
void FillPixels(const BitMap* bits, uint32_t rgb)
{
    const QDRect32 b = QDRect32From(bits->bounds);
    for (int32_t v = b.top; v < b.bottom; ++v)
        for (int32_t h = b.left; h < b.right; ++h)
            qd::WritePixel(bits, h, v, rgb);
}

// Releases the pixel buffer (from malloc in OpenPort), the pixel map and the clip region; the
// GrafPort itself is left to the caller.
void FreePort(GrafPort* port)
{
    if (port->portPixMap) {
        std::free((**port->portPixMap).baseAddr);
        DisposePixMap(port->portPixMap);
        port->portPixMap = nullptr;
    }
    DisposeRgn(port->clipRgn);
    port->clipRgn = nullptr;
}

// Makes the port's pixel map and clip over bounds at depth (already 1, 16 or 32).
OSErr OpenPort(GrafPort* port, int32_t depth, const QDRect32& b)
{
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    // A rectangle with zero width or height is allowed; only an inverted rectangle is refused.
    if (w < 0 || h < 0) return paramErr;
    const int32_t rb = RowBytesFor(w, depth);
    // These checks run before anything is allocated or *port is touched, so on any failure the
    // port is left as it was; UpdateGWorld relies on this.
    if (rb > kMaxRowBytes) return paramErr;
    // The product is formed in int64 so it cannot overflow before the test, and passing the test
    // keeps rb * h within int32 for the malloc size below.
    if (int64_t(rb) * h > kMaxWorldBytes) return memFullErr;
    // At least one byte is requested so that an empty world still gets a buffer. malloc(0) may
    // return null, which would read as out of memory.
    void* pixels = std::malloc(size_t(std::max(1, rb * h)));
    if (!pixels) return memFullErr;
    *port = GrafPort{};
    port->portPixMap = NewPixMap();
    PixMap& pm = **port->portPixMap;
    pm.baseAddr = static_cast<Ptr>(pixels);
    // The high bit marks the record as a pixel map; GetPixRowBytes masks it off with 0x7FFF.
    pm.rowBytes = int16_t(rb | 0x8000);
    pm.bounds = QDRectFrom32(b);
    pm.pixelSize = int16_t(depth);
    pm.pixelType = depth == 1 ? 0 : 16;
    pm.cmpCount = depth == 1 ? 1 : 3;
    pm.cmpSize = depth == 32 ? 8 : depth == 16 ? 5 : 1;
    pm.pixelFormat = OSType(depth);
    port->portRect = pm.bounds;
    port->clipRgn = NewRgn();
    // The clip starts as the widest rectangle an int16 region can hold, so nothing is clipped
    // until SetClip or ClipRect narrows it.
    SetRectRgn(port->clipRgn, -32767, -32767, 32767, 32767);
    // New worlds start white at every depth; at 1 bit, white clears each bit.
    FillPixels(reinterpret_cast<const BitMap*>(&pm), 0xFFFFFF);
    return noErr;
}

// Depth 0 asks for the default, which is 32 bits.
int32_t NormalDepth(int16_t depth)
{
    return depth == 0 ? 32 : depth;
}

} // namespace

// ---- Pixel access ---------------------------------------------------------------------------

namespace qd
{

// Does no bounds check: h and v must lie inside bits->bounds, and QDGetPixel32 is the checked
// entry point. 32-bit pixels are host-order words whose top byte is dropped. 16-bit pixels hold
// 5-bit red, green and blue fields. 1-bit rows are most significant bit first, and a set bit means
// black.
uint32_t ReadPixel(const BitMap* bits, int32_t h, int32_t v)
{
    const uint8_t* row =
        reinterpret_cast<const uint8_t*>(bits->baseAddr) + size_t(v - bits->bounds.top) * RowBytes(bits);
    const int32_t x = h - bits->bounds.left;
    switch (Depth(bits)) {
    case 32: {
        uint32_t p;
        std::memcpy(&p, row + size_t(x) * 4, 4);
        return p & 0xFFFFFF;
    }
    case 16: {
        uint16_t p;
        std::memcpy(&p, row + size_t(x) * 2, 2);
        // Each 5-bit field is widened with Expand5, so 0x7FFF reads as 0xFFFFFF.
        return (Expand5((p >> 10) & 31) << 16) | (Expand5((p >> 5) & 31) << 8) | Expand5(p & 31);
    }
    default:
        // x >> 3 picks the byte and 0x80 >> (x & 7) picks the bit; for example, x = 10 is byte 1
        // with mask 0x20.
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 0x000000 : 0xFFFFFF;
    }
}

// Inverse of ReadPixel, with the same rule that no bounds check is done. 32-bit writes set the top
// byte to 0xFF. 16-bit writes keep the top five bits of each channel, so a round trip through 16
// bits loses the low three.
void WritePixel(const BitMap* bits, int32_t h, int32_t v, uint32_t rgb)
{
    uint8_t* row = reinterpret_cast<uint8_t*>(bits->baseAddr) + size_t(v - bits->bounds.top) * RowBytes(bits);
    const int32_t x = h - bits->bounds.left;
    switch (Depth(bits)) {
    case 32: {
        const uint32_t p = 0xFF000000u | (rgb & 0xFFFFFF);
        std::memcpy(row + size_t(x) * 4, &p, 4);
        break;
    }
    case 16: {
        const uint16_t p =
            uint16_t((((rgb >> 19) & 31) << 10) | (((rgb >> 11) & 31) << 5) | ((rgb >> 3) & 31));
        std::memcpy(row + size_t(x) * 2, &p, 2);
        break;
    }
    default:
        // A colour darker than the threshold sets the bit, which is black. 0x7F7F7F has luma
        // 127000 and becomes black; 0x808080 has 128000 and becomes white.
        if (Luma(rgb) < 128000)
            row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else
            row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
}

// Fills t for drawing into the current port, or returns false when there is no port or no pixel
// buffer. box is the port rectangle within the bitmap bounds and the clip's bounding box. clip is
// kept only for a non-rectangular region, so a rectangular clip costs no per-pixel test.
bool CurrentTarget(Target* t)
{
    GrafPort* port = gCurrentPort;
    if (!port || !port->portPixMap || !(*port->portPixMap)->baseAddr) return false;
    t->port = port;
    t->bits = reinterpret_cast<const BitMap*>(*port->portPixMap);
    t->box = QDSect(QDRect32From(port->portRect), QDRect32From(t->bits->bounds));
    t->clip = nullptr;
    if (port->clipRgn) {
        const MacRegion& clip = **port->clipRgn;
        t->box = QDSect(t->box, QDRect32From(clip.rgnBBox));
        if (!QDRgnIsRect(clip)) t->clip = &clip;
    }
    return true;
}

// Mixes rgb over the existing pixel with coverage a from 0 to 255, rounding each channel; a of 0
// leaves the pixel and 255 or more overwrites it. With s = 255, o = 0 and a = 128, a channel
// becomes (32640 + 127) / 255 = 128. Like WritePixel, it does no bounds check.
void BlendPixel(const Target& t, int32_t h, int32_t v, uint32_t rgb, uint32_t a)
{
    if (a == 0) return;
    if (a >= 255) {
        WritePixel(t.bits, h, v, rgb);
        return;
    }
    const uint32_t d = ReadPixel(t.bits, h, v);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (rgb >> shift) & 0xFF, o = (d >> shift) & 0xFF;
        out |= ((s * a + o * (255 - a) + 127) / 255) << shift;
    }
    WritePixel(t.bits, h, v, out);
}

namespace
{
// Returns the colour a pen-mode fill writes over dst. blend mixes each channel by the matching
// op-colour component out of 65535; the array runs blue, green, red to match shifts 0, 8 and 16.
// The Xor modes invert dst whatever the pen colour, the Bic modes paint the background colour, and
// any other mode writes rgb unchanged.
uint32_t PenCombine(const GrafPort* port, uint32_t dst, uint32_t rgb, int16_t mode)
{
    switch (mode) {
    case blend: {
        const uint32_t w[3] = {port->rgbOpColor.blue, port->rgbOpColor.green, port->rgbOpColor.red};
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t s = (rgb >> (8 * c)) & 0xFF, d = (dst >> (8 * c)) & 0xFF;
            out |= ((s * w[c] + d * (65535 - w[c]) + 32767) / 65535) << (8 * c);
        }
        return out;
    }
    case patXor:
    case srcXor:
        return dst ^ 0xFFFFFF;
    case patBic:
    case srcBic:
        return Rgb8(port->rgbBkColor);
    default:
        return rgb;
    }
}
} // namespace

// Fills row v from h0 up to but not including h1, after clamping both to t.box; rows outside the
// box and empty spans write nothing. The Copy and Or modes both just store the colour, and the
// other modes combine with the existing pixel through PenCombine.
void FillSpan(const Target& t, int32_t v, int32_t h0, int32_t h1, uint32_t rgb, int16_t mode)
{
    if (v < t.box.top || v >= t.box.bottom) return;
    h0 = std::max(h0, t.box.left);
    h1 = std::min(h1, t.box.right);
    const bool plain = mode == patCopy || mode == srcCopy || mode == patOr || mode == srcOr;
    if (plain && !t.clip && h1 > h0 && Depth(t.bits) == 32) {
        // The common case (a fill of a 32-bit port without a clip region) as one run of stores.
        uint8_t* row = reinterpret_cast<uint8_t*>(t.bits->baseAddr) +
                       size_t(v - t.bits->bounds.top) * RowBytes(t.bits) +
                       size_t(h0 - t.bits->bounds.left) * 4;
        // The word store needs an aligned row; a misaligned row falls through to the per-pixel
        // loop, which gives the same result.
        if (reinterpret_cast<uintptr_t>(row) % alignof(uint32_t) == 0) {
            std::fill_n(reinterpret_cast<uint32_t*>(row), h1 - h0, 0xFF000000u | (rgb & 0xFFFFFF));
            return;
        }
    }
    for (int32_t h = h0; h < h1; ++h) {
        // Only a non-rectangular clip reaches this test, because CurrentTarget already folded a
        // rectangular one into t.box.
        if (t.clip && !QDRgnContains(*t.clip, h, v)) continue;
        if (plain)
            WritePixel(t.bits, h, v, rgb);
        else
            WritePixel(t.bits, h, v, PenCombine(t.port, ReadPixel(t.bits, h, v), rgb, mode));
    }
}

// Sets the error that QDError reports, for use by code outside this file.
void SetError(OSErr err)
{
    gQDError = err;
}

} // namespace qd

using namespace qd;

// Widens each 8-bit channel to 16 bits by multiplying by 257, so 0xFF becomes 65535 and 0x80
// becomes 32896.
RGBColor QDGetPixel(const BitMap* bits, int32_t h, int32_t v)
{
    const uint32_t p = QDGetPixel32(bits, h, v);
    auto wide = [](uint32_t c) { return uint16_t(c * 257); };
    return RGBColor{wide((p >> 16) & 0xFF), wide((p >> 8) & 0xFF), wide(p & 0xFF)};
}

// Unlike ReadPixel, this checks its inputs: a null bitmap, a missing buffer or a point outside
// bounds reads as white.
uint32_t QDGetPixel32(const BitMap* bits, int32_t h, int32_t v)
{
    if (!bits || !bits->baseAddr || v < bits->bounds.top || v >= bits->bounds.bottom ||
        h < bits->bounds.left || h >= bits->bounds.right)
        return White(0);
    return ReadPixel(bits, h, v);
}

// Makes the same checks as QDGetPixel32; writes that fall outside the bitmap are dropped.
void QDSetPixel32(const BitMap* bits, int32_t h, int32_t v, uint32_t rgb)
{
    if (!bits || !bits->baseAddr || v < bits->bounds.top || v >= bits->bounds.bottom ||
        h < bits->bounds.left || h >= bits->bounds.right)
        return;
    WritePixel(bits, h, v, rgb);
}

// ---- Ports and GWorlds -----------------------------------------------------------------------

OSErr NewGWorld(GWorldPtr* world, int16_t depth, const Rect* bounds, CTabHandle, GDHandle, GWorldFlags)
{
    // Every exit records its result in gQDError as well as returning it.
    if (!world || !bounds) return gQDError = paramErr;
    *world = nullptr;
    const int32_t d = NormalDepth(depth);
    if (d != 1 && d != 16 && d != 32) return gQDError = paramErr;
    // The world is the GrafPort itself, allocated with new, and DisposeGWorld deletes it. Making a
    // world does not change the current port.
    auto* port = new GrafPort;
    const OSErr err = OpenPort(port, d, QDRect32From(*bounds));
    if (err != noErr) {
        delete port;
        return gQDError = err;
    }
    *world = port;
    return gQDError = noErr;
}

// Reallocates a world's pixels at new bounds and depth while keeping the same GrafPort and the
// same pixel-map handle, so pointers and handles the caller already holds stay valid. On a bad
// argument or an allocation failure it returns gwFlagErr and leaves the world untouched; otherwise
// it returns flags as given.
GWorldFlags UpdateGWorld(GWorldPtr* world, int16_t depth, const Rect* bounds, CTabHandle, GDHandle,
                         GWorldFlags flags)
{
    if (!world || !*world || !bounds || !(*world)->portPixMap) return gwFlagErr;
    GrafPort* port = *world;
    // Depth 0 keeps the current depth here, rather than meaning 32 as it does in NewGWorld.
    const int32_t d = depth == 0 ? (**port->portPixMap).pixelSize : depth;
    if (d != 1 && d != 16 && d != 32) return gwFlagErr;
    GrafPort fresh;
    // fresh is used only if OpenPort succeeds, and on success OpenPort fills it in completely.
    if (OpenPort(&fresh, d, QDRect32From(*bounds)) != noErr) return gwFlagErr;
    const BitMap* oldBits = reinterpret_cast<const BitMap*>(*port->portPixMap);
    const BitMap* newBits = reinterpret_cast<const BitMap*>(*fresh.portPixMap);
    // Either flag copies the overlap of the old and new bounds pixel for pixel at the same
    // coordinates, converting depth through ReadPixel and WritePixel; nothing is scaled. Without
    // either flag, the new pixels stay white.
    if (flags & (clipPix | stretchPix)) {
        const QDRect32 keep = QDSect(QDRect32From(oldBits->bounds), QDRect32From(newBits->bounds));
        for (int32_t v = keep.top; v < keep.bottom; ++v)
            for (int32_t h = keep.left; h < keep.right; ++h)
                WritePixel(newBits, h, v, ReadPixel(oldBits, h, v));
    }
    // Keep the port's state (colours, pen, text, place, owner); replace its pixels and bounds.
    std::free((**port->portPixMap).baseAddr);
    **port->portPixMap = **fresh.portPixMap;
    // The pixel buffer now belongs to the port's own pixel map, so only fresh's pixel-map record
    // and its clip are disposed.
    DisposePixMap(fresh.portPixMap);
    DisposeRgn(fresh.clipRgn);
    // The port rectangle follows the new bounds; the clip region is left unchanged.
    port->portRect = (**port->portPixMap).bounds;
    return flags;
}

// Clears the current port first if it is this world, so later drawing calls do nothing instead of
// touching freed memory.
void DisposeGWorld(GWorldPtr world)
{
    if (!world) return;
    if (gCurrentPort == world) gCurrentPort = nullptr;
    FreePort(world);
    delete world;
}

// There are no graphics devices here, so the device is always reported as null.
void GetGWorld(CGrafPtr* port, GDHandle* device)
{
    if (port) *port = gCurrentPort;
    if (device) *device = nullptr;
}

// Behaves like SetPort; the device argument is ignored.
void SetGWorld(CGrafPtr port, GDHandle)
{
    gCurrentPort = port;
}

PixMapHandle GetGWorldPixMap(GWorldPtr world)
{
    return world ? world->portPixMap : nullptr;
}
// Pixels never move, so locking only checks that a handle was given, and unlocking does nothing.
Boolean LockPixels(PixMapHandle pm)
{
    return pm != nullptr;
}
void UnlockPixels(PixMapHandle) {}
// Reports pixelsLocked for any handle, in line with LockPixels.
GWorldFlags GetPixelsState(PixMapHandle)
{
    return pixelsLocked;
}
void SetPixelsState(PixMapHandle, GWorldFlags) {}

void GetPort(GrafPtr* port)
{
    if (port) *port = gCurrentPort;
}

void SetPort(GrafPtr port)
{
    gCurrentPort = port;
}
GrafPtr QDCurrentPort()
{
    return gCurrentPort;
}
PixMapHandle GetPortPixMap(CGrafPtr port)
{
    return port ? port->portPixMap : nullptr;
}

// Returns the port's PixMap reinterpreted as a BitMap, the form CopyBits and CopyMask take.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port)
{
    return port && port->portPixMap ? reinterpret_cast<const BitMap*>(*port->portPixMap) : nullptr;
}

// A null port gives an all-zero rectangle.
Rect* GetPortBounds(CGrafPtr port, Rect* bounds)
{
    if (bounds) *bounds = port ? port->portRect : Rect{0, 0, 0, 0};
    return bounds;
}

// Copies the port's clip into clip, which the caller owns, and returns it; nothing happens if
// either is null.
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clip)
{
    if (port && clip) CopyRgn(port->clipRgn, clip);
    return clip;
}

// Copies clip into the port's own region, so the caller keeps ownership of clip.
void SetPortClipRegion(CGrafPtr port, RgnHandle clip)
{
    if (port && clip) CopyRgn(clip, port->clipRgn);
}

// Any depth above 1, which here means 16 or 32, counts as colour.
Boolean IsPortColor(CGrafPtr port)
{
    return port && port->portPixMap && (**port->portPixMap).pixelSize > 1;
}

// Records where the port's top-left sits in global coordinates; LocalToGlobal and GlobalToLocal
// read it.
void SetPortWindowPosition(CGrafPtr port, int32_t left, int32_t top)
{
    if (port) {
        port->windowLeft = left;
        port->windowTop = top;
    }
}

// Returns the last error stored by the calls in this file or through SetError; reading it does not
// clear it.
OSErr QDError()
{
    return gQDError;
}

// Moves the local coordinate system so that the port rectangle's top-left becomes (h, v). The
// pixel map's bounds shift by the same amount, so the pixels themselves stay put. With
// portRect.left at 0, SetOrigin(10, 0) makes local h 10 address memory column 0. The clip region
// is not moved.
void SetOrigin(int16_t h, int16_t v)
{
    GrafPort* port = gCurrentPort;
    if (!port) return;
    const int32_t dh = h - port->portRect.left, dv = v - port->portRect.top;
    OffsetRect(&port->portRect, int16_t(dh), int16_t(dv));
    if (port->portPixMap) OffsetRect(&(**port->portPixMap).bounds, int16_t(dh), int16_t(dv));
}

void GetClip(RgnHandle rgn)
{
    // Copies the clip out of the current port; SetClip copies one in. With no current port, both
    // do nothing.
    if (gCurrentPort) CopyRgn(gCurrentPort->clipRgn, rgn);
}

void SetClip(RgnHandle rgn)
{
    if (gCurrentPort) CopyRgn(rgn, gCurrentPort->clipRgn);
}

void ClipRect(const Rect* r)
{
    // Replaces the current port's clip with the rectangle r.
    if (gCurrentPort) RectRgn(gCurrentPort->clipRgn, r);
}

// Removes the origin shift held in the pixel map's bounds, then adds the window position. With
// bounds.left 10, windowLeft 100 and pt.h 15, the result is 105. Results wrap to int16.
void LocalToGlobal(Point* pt)
{
    GrafPort* port = gCurrentPort;
    if (!pt || !port || !port->portPixMap) return;
    const Rect& b = (**port->portPixMap).bounds;
    pt->h = int16_t(pt->h - b.left + port->windowLeft);
    pt->v = int16_t(pt->v - b.top + port->windowTop);
}

// Exact inverse of LocalToGlobal.
void GlobalToLocal(Point* pt)
{
    GrafPort* port = gCurrentPort;
    if (!pt || !port || !port->portPixMap) return;
    const Rect& b = (**port->portPixMap).bounds;
    pt->h = int16_t(pt->h + b.left - port->windowLeft);
    pt->v = int16_t(pt->v + b.top - port->windowTop);
}

// ---- Pixel maps ---------------------------------------------------------------------------

PixMapHandle NewPixMap()
{
    // A handle is a heap pointer to a heap PixMap, both made with new. DisposePixMap deletes both
    // but not the pixel buffer, which its owner frees, as FreePort and UpdateGWorld do.
    auto* pm = new PixMap;
    return new PixMap*(pm);
}

void DisposePixMap(PixMapHandle pm)
{
    if (!pm) return;
    delete *pm;
    delete pm;
}

void CopyPixMap(PixMapHandle src, PixMapHandle dst)
{
    // Copies the whole record, baseAddr included, so both pixel maps then address the same pixel
    // memory; copying a handle onto itself does nothing.
    if (src && dst && src != dst) **dst = **src;
}

Ptr GetPixBaseAddr(PixMapHandle pm)
{
    return pm ? (*pm)->baseAddr : nullptr;
}
int32_t GetPixRowBytes(PixMapHandle pm)
{
    // Drops the 0x8000 flag bit so that only the byte count is returned.
    return pm ? ((*pm)->rowBytes & 0x7FFF) : 0;
}

Rect* GetPixBounds(PixMapHandle pm, Rect* bounds)
{
    if (bounds) *bounds = pm ? (*pm)->bounds : Rect{0, 0, 0, 0};
    return bounds;
}

int16_t GetPixDepth(PixMapHandle pm)
{
    return pm ? (*pm)->pixelSize : 0;
}

// ---- Colours and pens ------------------------------------------------------------------------

void RGBForeColor(const RGBColor* c)
{
    // Stores the colour in the current port; drawing later converts it to 8 bits per channel with
    // Rgb8.
    if (gCurrentPort && c) gCurrentPort->rgbFgColor = *c;
}

void RGBBackColor(const RGBColor* c)
{
    if (gCurrentPort && c) gCurrentPort->rgbBkColor = *c;
}

void GetForeColor(RGBColor* c)
{
    // With no current port, the foreground reads as black; the background, below, reads as white.
    if (c) *c = gCurrentPort ? gCurrentPort->rgbFgColor : RGBColor{0, 0, 0};
}

void GetBackColor(RGBColor* c)
{
    if (c) *c = gCurrentPort ? gCurrentPort->rgbBkColor : RGBColor{65535, 65535, 65535};
}

namespace
{
// Maps the classic numbered colours to RGB. An unknown number sets paramErr and gives black, which
// ForeColor and BackColor still apply.
RGBColor NumberedColor(int32_t color)
{
    switch (color) {
    case whiteColor:
        return {65535, 65535, 65535};
    case yellowColor:
        return {65535, 65535, 0};
    case magentaColor:
        return {65535, 0, 65535};
    case redColor:
        return {65535, 0, 0};
    case cyanColor:
        return {0, 65535, 65535};
    case greenColor:
        return {0, 65535, 0};
    case blueColor:
        return {0, 0, 65535};
    case blackColor:
        return {0, 0, 0};
    default:
        gQDError = paramErr;
        return {0, 0, 0};
    }
}
} // namespace

void ForeColor(int32_t color)
{
    const RGBColor c = NumberedColor(color);
    RGBForeColor(&c);
}

void BackColor(int32_t color)
{
    const RGBColor c = NumberedColor(color);
    RGBBackColor(&c);
}

void OpColor(const RGBColor* c)
{
    // Sets the per-channel weights that blend mode uses in pen fills and in CopyBits.
    if (gCurrentPort && c) gCurrentPort->rgbOpColor = *c;
}

void HiliteColor(const RGBColor* c)
{
    // Sets the per-port highlight colour. The global colour set by LMSetHiliteRGB is separate and
    // is used only when GetPortHiliteColor gets no port.
    if (gCurrentPort && c) gCurrentPort->rgbHiliteColor = *c;
}

void LMGetHiliteRGB(RGBColor* c)
{
    if (c) *c = gHiliteRGB;
}

void LMSetHiliteRGB(const RGBColor* c)
{
    if (c) gHiliteRGB = *c;
}

void GetPortHiliteColor(CGrafPtr port, RGBColor* c)
{
    if (c) *c = port ? port->rgbHiliteColor : gHiliteRGB;
}

void PenMode(int16_t mode)
{
    // The pen mode applies to the Paint and Frame calls and to LineTo; the Erase calls and
    // InvertRect use modes of their own.
    if (gCurrentPort) gCurrentPort->pnMode = mode;
}

void PenNormal()
{
    if (gCurrentPort) gCurrentPort->pnMode = patCopy;
}

void GetPen(Point* pt)
{
    if (pt) *pt = gCurrentPort ? gCurrentPort->pnLoc : Point{0, 0};
}

void MoveTo(int16_t h, int16_t v)
{
    // Point is built as {v, h}, which is its field order.
    if (gCurrentPort) gCurrentPort->pnLoc = Point{v, h};
}

void Move(int16_t dh, int16_t dv)
{
    // Relative move; the coordinates wrap to int16.
    if (gCurrentPort) MoveTo(int16_t(gCurrentPort->pnLoc.h + dh), int16_t(gCurrentPort->pnLoc.v + dv));
}

namespace
{
void PlotPen(const Target& t, int32_t h, int32_t v)
{
    // Draws one pen pixel through FillSpan, so the pen mode and the clip apply to it.
    if (t.Inside(h, v)) FillSpan(t, v, h, h + 1, Rgb8(t.port->rgbFgColor), t.port->pnMode);
}
} // namespace

void LineTo(int16_t h, int16_t v)
{
    GrafPort* port = gCurrentPort;
    if (!port) return;
    Target t;
    const int32_t x0 = port->pnLoc.h, y0 = port->pnLoc.v, x1 = h, y1 = v;
    // The pen moves to the end point before the target is checked, so it moves even when there is
    // nothing to draw into.
    port->pnLoc = Point{v, h};
    if (!CurrentTarget(&t)) return;
    // Bresenham with a one-pixel pen hanging below and to the right of the path; both ends drawn.
    int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // err = dx + dy, with dy negative. From (0, 0) to (3, 1), dx = 3, dy = -1 and err starts at 2;
    // the loop plots (0, 0), (1, 0), (2, 1) and (3, 1).
    int32_t err = dx + dy, x = x0, y = y0;
    for (;;) {
        PlotPen(t, x, y);
        if (x == x1 && y == y1) break;
        const int32_t e2 = 2 * err;
        // e2 >= dy steps along x and e2 <= dx steps along y; both can hold in one pass, giving a
        // diagonal step.
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Line(int16_t dh, int16_t dv)
{
    // Relative line; the end point wraps to int16 as in Move.
    if (gCurrentPort) LineTo(int16_t(gCurrentPort->pnLoc.h + dh), int16_t(gCurrentPort->pnLoc.v + dv));
}

// ---- Rectangles ----------------------------------------------------------------------------

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // Rect fields are in top, left, bottom, right order, unlike the arguments.
    if (r) *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, int16_t dh, int16_t dv)
{
    if (!r) return;
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right + dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom + dv);
}

void InsetRect(Rect* r, int16_t dh, int16_t dv)
{
    if (!r) return;
    // Computed in 32 bits, and a result with no area becomes the all-zero rectangle. For example,
    // (0, 0, 10, 10) inset by 6 has top 6 below bottom 4. Negative insets grow the rectangle.
    QDRect32 b{r->top + dv, r->left + dh, r->bottom - dv, r->right - dh};
    if (b.Empty()) b = {0, 0, 0, 0};
    *r = QDRectFrom32(b);
}

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst)
{
    // A null a or b returns false without touching dst. Otherwise dst receives the intersection
    // even when it is empty.
    if (!a || !b) return false;
    const QDRect32 s = QDSect(QDRect32From(*a), QDRect32From(*b));
    if (dst) *dst = QDRectFrom32(s);
    return !s.Empty();
}

void UnionRect(const Rect* a, const Rect* b, Rect* dst)
{
    if (!a || !b || !dst) return;
    *dst = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                std::max(a->right, b->right)};
}

Boolean PtInRect(Point pt, const Rect* r)
{
    // Half-open: a point on the right or bottom edge is outside.
    return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

Boolean EqualRect(const Rect* a, const Rect* b)
{
    return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

Boolean EmptyRect(const Rect* r)
{
    // A null rectangle counts as empty.
    return !r || r->bottom <= r->top || r->right <= r->left;
}

void SetPt(Point* pt, int16_t h, int16_t v)
{
    if (pt) *pt = Point{v, h};
}

void AddPt(Point src, Point* dst)
{
    // Uses {v, h} order as in SetPt; the sums wrap to int16.
    if (dst) *dst = Point{int16_t(dst->v + src.v), int16_t(dst->h + src.h)};
}

void SubPt(Point src, Point* dst)
{
    if (dst) *dst = Point{int16_t(dst->v - src.v), int16_t(dst->h - src.h)};
}

Boolean EqualPt(Point a, Point b)
{
    return a.h == b.h && a.v == b.v;
}

// ---- Shapes -------------------------------------------------------------------------------

namespace
{

// Clips r to the target box, then fills it with one FillSpan per row.
void FillRectWith(const Rect* r, uint32_t rgb, int16_t mode)
{
    Target t;
    if (!r || !CurrentTarget(&t)) return;
    const QDRect32 b = QDSect(QDRect32From(*r), t.box);
    for (int32_t v = b.top; v < b.bottom; ++v)
        FillSpan(t, v, b.left, b.right, rgb, mode);
}

// The inset of row v from each side of a rounded rectangle (corner ellipse ow x oh).
int32_t RoundInset(const QDRect32& r, int32_t ow, int32_t oh, int32_t v)
{
    // A corner ellipse larger than the rectangle is reduced to its size. Below 2 pixels in either
    // direction there is no rounding, which is how FrameRect gets square corners.
    ow = std::min(ow, r.right - r.left);
    oh = std::min(oh, r.bottom - r.top);
    if (ow < 2 || oh < 2) return 0;
    const double rx = ow / 2.0, ry = oh / 2.0;
    double dy;
    // Only rows within ry of the top or bottom are inset, and dy is the distance from the row's
    // centre to the ellipse centre. For a 10 x 10 circle (rx = ry = 5), row 0 has dy = 4.5 and f =
    // 0.19, giving inset lround(5 - 2.18) = 3, so it spans columns 3 to 6.
    if (v - r.top < ry)
        dy = ry - (v + 0.5 - r.top);
    else if (r.bottom - v <= ry)
        dy = (v + 0.5) - (r.bottom - ry);
    else
        return 0;
    // Clamped at zero so that rounding error never passes a negative value to sqrt.
    const double f = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
    return int32_t(std::lround(rx - rx * std::sqrt(f)));
}

void FillRoundRect(const Rect* r, int32_t ow, int32_t oh, uint32_t rgb, int16_t mode)
{
    Target t;
    if (!r || !CurrentTarget(&t)) return;
    const QDRect32 b = QDRect32From(*r);
    if (b.Empty()) return;
    // Rows are limited to the target box here, and FillSpan clips each span horizontally.
    for (int32_t v = std::max(b.top, t.box.top); v < std::min(b.bottom, t.box.bottom); ++v) {
        const int32_t in = RoundInset(b, ow, oh, v);
        FillSpan(t, v, b.left + in, b.right - in, rgb, mode);
    }
}

void FrameRoundRectWith(const Rect* r, int32_t ow, int32_t oh, uint32_t rgb, int16_t mode)
{
    Target t;
    if (!r || !CurrentTarget(&t)) return;
    const QDRect32 b = QDRect32From(*r);
    if (b.Empty()) return;
    // The outline: pixels of the shape that are not in the shape inset by one pixel.
    const QDRect32 inner{b.top + 1, b.left + 1, b.bottom - 1, b.right - 1};
    for (int32_t v = std::max(b.top, t.box.top); v < std::min(b.bottom, t.box.bottom); ++v) {
        const int32_t in = RoundInset(b, ow, oh, v);
        const int32_t l = b.left + in, rr = b.right - in;
        // The top and bottom rows are drawn whole, as is every row when the shape is too thin to
        // have an inside.
        if (inner.Empty() || v < inner.top || v >= inner.bottom) {
            FillSpan(t, v, l, rr, rgb, mode);
            continue;
        }
        // The inner outline uses an ellipse 2 pixels smaller, so the ring stays one pixel wide
        // around the curve.
        const int32_t in2 = RoundInset(inner, ow - 2, oh - 2, v);
        const int32_t l2 = inner.left + in2, r2 = inner.right - in2;
        // Each side gets at least one pixel, even where the inner curve would leave none.
        FillSpan(t, v, l, std::max(l + 1, l2), rgb, mode);
        FillSpan(t, v, std::min(rr - 1, r2), rr, rgb, mode);
    }
}

// Returns the current port's colours as 0xRRGGBB. These need a current port, and every caller
// checks for one first.
uint32_t Fg()
{
    return Rgb8(gCurrentPort->rgbFgColor);
}
uint32_t Bg()
{
    return Rgb8(gCurrentPort->rgbBkColor);
}

} // namespace

void FrameRect(const Rect* r)
{
    // A frame is a round rectangle with no rounding.
    FrameRoundRect(r, 0, 0);
}

void PaintRect(const Rect* r)
{
    if (gCurrentPort) FillRectWith(r, Fg(), gCurrentPort->pnMode);
}

void EraseRect(const Rect* r)
{
    // Erasing uses the background colour in patCopy, whatever the pen mode.
    if (gCurrentPort) FillRectWith(r, Bg(), patCopy);
}

void InvertRect(const Rect* r)
{
    // patXor ignores the colour and inverts each pixel, so inverting twice restores the rectangle.
    if (gCurrentPort) FillRectWith(r, 0, patXor);
}

void FrameRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight)
{
    if (gCurrentPort) FrameRoundRectWith(r, ovalWidth, ovalHeight, Fg(), gCurrentPort->pnMode);
}

void PaintRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight)
{
    if (gCurrentPort) FillRoundRect(r, ovalWidth, ovalHeight, Fg(), gCurrentPort->pnMode);
}

void EraseRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight)
{
    if (gCurrentPort) FillRoundRect(r, ovalWidth, ovalHeight, Bg(), patCopy);
}

void FrameOval(const Rect* r)
{
    // An oval is a round rectangle whose corner ellipse is the whole rectangle.
    if (r) FrameRoundRect(r, int16_t(r->right - r->left), int16_t(r->bottom - r->top));
}

void PaintOval(const Rect* r)
{
    if (r) PaintRoundRect(r, int16_t(r->right - r->left), int16_t(r->bottom - r->top));
}

namespace
{
// Tests every pixel of the region's box, within the target box, for membership and fills each one
// singly, so the cost grows with the box area rather than with the region's shape.
void FillRgnWith(RgnHandle rgn, uint32_t rgb, int16_t mode)
{
    Target t;
    if (!rgn || !CurrentTarget(&t)) return;
    const MacRegion& m = **rgn;
    const QDRect32 b = QDSect(QDRect32From(m.rgnBBox), t.box);
    for (int32_t v = b.top; v < b.bottom; ++v)
        for (int32_t h = b.left; h < b.right; ++h)
            if (QDRgnContains(m, h, v)) FillSpan(t, v, h, h + 1, rgb, mode);
}
} // namespace

void PaintRgn(RgnHandle rgn)
{
    if (gCurrentPort) FillRgnWith(rgn, Fg(), gCurrentPort->pnMode);
}

void EraseRgn(RgnHandle rgn)
{
    if (gCurrentPort) FillRgnWith(rgn, Bg(), patCopy);
}

// The frame is the region minus a copy of it inset by (1, 1), painted in the pen colour and mode;
// both temporary regions are disposed before returning.
void FrameRgn(RgnHandle rgn)
{
    if (!gCurrentPort || !rgn) return;
    RgnHandle inner = NewRgn();
    CopyRgn(rgn, inner);
    InsetRgn(inner, 1, 1);
    RgnHandle edge = NewRgn();
    DiffRgn(rgn, inner, edge);
    FillRgnWith(edge, Fg(), gCurrentPort->pnMode);
    DisposeRgn(edge);
    DisposeRgn(inner);
}

// ---- Copies --------------------------------------------------------------------------------

namespace
{

// The destination pixels a copy may write: dstRect within the destination bounds, the mask
// region's box and, when the destination is the current port's pixels, the port's clip. The
// remaining per-pixel tests are the non-rectangular regions.
struct CopyClip {
    QDRect32 box;
    const MacRegion* mask = nullptr;
    const MacRegion* clip = nullptr;
    // Per-pixel test for the regions MakeCopyClip kept; box bounds the copy loops instead.
    bool Inside(int32_t h, int32_t v) const
    {
        return (!mask || QDRgnContains(*mask, h, v)) && (!clip || QDRgnContains(*clip, h, v));
    }
};

CopyClip MakeCopyClip(const BitMap* dst, const QDRect32& d, RgnHandle maskRgn)
{
    CopyClip c;
    c.box = QDSect(d, QDRect32From(dst->bounds));
    if (maskRgn) {
        c.box = QDSect(c.box, QDRect32From((**maskRgn).rgnBBox));
        // A rectangular mask is fully described by its box, so no per-pixel test is kept for it.
        if (!QDRgnIsRect(**maskRgn)) c.mask = *maskRgn;
    }
    GrafPort* port = gCurrentPort;
    // The port clip is matched by pixel-map pointer, so a copy into a world that is not the
    // current port ignores that world's clip.
    if (port && port->portPixMap && reinterpret_cast<const BitMap*>(*port->portPixMap) == dst &&
        port->clipRgn) {
        c.box = QDSect(c.box, QDRect32From((**port->clipRgn).rgnBBox));
        if (!QDRgnIsRect(**port->clipRgn)) c.clip = *port->clipRgn;
    }
    return c;
}

// Source coordinate of each destination coordinate in [lo, hi) (nearest neighbour), or INT32_MIN
// when it falls outside [srcLo, srcHi), into map. The copies keep one map per axis for their thread
// and reuse it, so that a copy allocates nothing once the maps have grown to the widest copy.
const std::vector<int32_t>& MapAxis(std::vector<int32_t>& map, int32_t lo, int32_t hi, int32_t d0, int32_t dn,
                                    int32_t s0, int32_t sn, int32_t srcLo, int32_t srcHi)
{
    // With d0 = 0, dn = 4, s0 = 0 and sn = 2, which doubles the image, destination columns 0, 1, 2
    // and 3 map to source columns 0, 0, 1 and 1. The int64 product keeps (x - d0) * sn from
    // overflowing.
    map.resize(size_t(std::max(0, hi - lo)));
    for (int32_t x = lo; x < hi; ++x) {
        const int32_t s = int32_t(s0 + int64_t(x - d0) * sn / dn);
        map[size_t(x - lo)] = (s >= srcLo && s < srcHi) ? s : INT32_MIN;
    }
    return map;
}

// A private copy of the source pixels when source and destination share memory.
struct SourceCopy {
    // Holds the whole source, row bytes times rows. The BitMap returned by Take points into it and
    // is valid only while this object lives.
    std::vector<uint8_t> bytes;
    PixMap pm;
    // Sets the depth, bounds, base and row bytes from the source, with the same 0x8000 flag as a
    // port's pixel map.
    const BitMap* Take(const BitMap* src)
    {
        const int32_t rb = RowBytes(src), h = src->bounds.bottom - src->bounds.top;
        bytes.assign(reinterpret_cast<const uint8_t*>(src->baseAddr),
                     reinterpret_cast<const uint8_t*>(src->baseAddr) + size_t(rb) * std::max(0, h));
        pm = PixMap{};
        pm.pixelSize = int16_t(Depth(src));
        pm.bounds = src->bounds;
        pm.baseAddr = reinterpret_cast<Ptr>(bytes.data());
        pm.rowBytes = int16_t(rb | 0x8000);
        return reinterpret_cast<const BitMap*>(&pm);
    }
};

// Returns the pixel a copy mode writes for source s over destination d, setting *write to false
// where the mode leaves the destination alone. For a 1-bit source, black is 0 and maps to the
// foreground colour, and white maps to the background colour.
uint32_t CombineCopy(int16_t mode, bool oneBit, uint32_t s, uint32_t d, uint32_t fg, uint32_t bg,
                     const RGBColor& op, bool* write)
{
    *write = true;
    const bool black = s == 0;
    switch (mode) {
    case srcOr:
        if (oneBit) {
            *write = black;
            return fg;
        }
        *write = s != 0xFFFFFF;
        return s;
    case srcXor:
        // A black source inverts the destination, and a white one leaves it unchanged.
        return d ^ (~s & 0xFFFFFF);
    case srcBic:
        if (oneBit) {
            *write = black;
            return bg;
        }
        // A black source clears the destination to white, since s = 0 gives d | 0xFFFFFF.
        return d | (~s & 0xFFFFFF);
    case notSrcCopy:
        if (oneBit) return black ? bg : fg;
        return ~s & 0xFFFFFF;
    case transparent:
        *write = s != bg;
        return s;
    case blend: {
        const uint32_t w[3] = {op.blue, op.green, op.red};
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
            out |= ((sc * w[c] + dc * (65535 - w[c]) + 32767) / 65535) << (8 * c);
        }
        return out;
    }
    default: // srcCopy
        if (oneBit) return black ? fg : bg;
        return s;
    }
}

} // namespace

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect,
              int16_t mode, RgnHandle maskRgn)
{
    // Null arguments or missing pixel buffers make the call do nothing, without recording an
    // error.
    if (!srcBits || !dstBits || !srcRect || !dstRect || !srcBits->baseAddr || !dstBits->baseAddr) return;
    // The dither flag is dropped, so copies are never dithered.
    mode = int16_t(mode & ~ditherCopy);
    switch (mode) {
    case srcCopy:
    case srcOr:
    case srcXor:
    case srcBic:
    case notSrcCopy:
    case transparent:
    case blend:
        break;
    default:
        // An unsupported mode records paramErr and is copied as srcCopy.
        gQDError = paramErr;
        mode = srcCopy;
    }
    const QDRect32 s = QDRect32From(*srcRect), d = QDRect32From(*dstRect);
    if (s.Empty() || d.Empty()) return;
    const CopyClip clip = MakeCopyClip(dstBits, d, maskRgn);
    if (clip.box.Empty()) return;
    SourceCopy copy;
    // When source and destination share memory, as in scrolling within one port, reading from a
    // snapshot stops pixels already written from being read again as source.
    if (srcBits->baseAddr == dstBits->baseAddr) srcBits = copy.Take(srcBits);

    const int32_t sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    const QDRect32 sb = QDRect32From(srcBits->bounds);
    thread_local std::vector<int32_t> xsMap;
    const std::vector<int32_t>& xs =
        MapAxis(xsMap, clip.box.left, clip.box.right, d.left, dw, s.left, sw, sb.left, sb.right);
    const int32_t srcDepth = Depth(srcBits), dstDepth = Depth(dstBits);
    const bool oneBit = srcDepth == 1;
    const GrafPort* port = gCurrentPort;
    const uint32_t fg = port ? Rgb8(port->rgbFgColor) : 0x000000;
    const uint32_t bg = port ? Rgb8(port->rgbBkColor) : 0xFFFFFF;
    const RGBColor op = port ? port->rgbOpColor : RGBColor{0, 0, 0};
    const bool perPixelClip = clip.mask || clip.clip;
    // The fast path needs no colour conversion, no mode combining and no per-pixel clip.
    const bool fast32 = srcDepth == 32 && dstDepth == 32 && mode == srcCopy && !perPixelClip;

    for (int32_t v = clip.box.top; v < clip.box.bottom; ++v) {
        // Picks the nearest source row; rows that map outside the source bounds are skipped.
        const int32_t sy = int32_t(s.top + int64_t(v - d.top) * sh / dh);
        if (sy < sb.top || sy >= sb.bottom) continue;
        if (fast32) {
            const uint32_t* srow = reinterpret_cast<const uint32_t*>(srcBits->baseAddr +
                                                                     size_t(sy - sb.top) * RowBytes(srcBits));
            uint32_t* drow = reinterpret_cast<uint32_t*>(dstBits->baseAddr +
                                                         size_t(v - dstBits->bounds.top) * RowBytes(dstBits));
            // With equal widths, consecutive destination columns map to consecutive source
            // columns, so the valid ones form one run, with invalid entries only at the ends. The
            // run is copied byte for byte, alpha byte included.
            if (sw == dw) {
                // Unscaled: the valid columns are one run.
                int32_t a = 0, n = int32_t(xs.size());
                while (a < n && xs[size_t(a)] == INT32_MIN)
                    ++a;
                int32_t b = n;
                while (b > a && xs[size_t(b - 1)] == INT32_MIN)
                    --b;
                if (b > a)
                    std::memmove(drow + (clip.box.left + a - dstBits->bounds.left),
                                 srow + (xs[size_t(a)] - sb.left), size_t(b - a) * 4);
            } else {
                // Scaled rows are copied pixel by pixel, with the alpha byte forced to 0xFF as
                // WritePixel does.
                uint32_t* out = drow + (clip.box.left - dstBits->bounds.left);
                for (size_t i = 0; i < xs.size(); ++i)
                    if (xs[i] != INT32_MIN) out[i] = srow[xs[i] - sb.left] | 0xFF000000u;
            }
            continue;
        }
        for (size_t i = 0; i < xs.size(); ++i) {
            const int32_t h = clip.box.left + int32_t(i);
            if (xs[i] == INT32_MIN || (perPixelClip && !clip.Inside(h, v))) continue;
            const uint32_t sp = ReadPixel(srcBits, xs[i], sy);
            bool write;
            // Only the modes that combine with the destination read it; the others get 0.
            const uint32_t dp =
                (mode == srcXor || mode == srcBic || mode == blend) ? ReadPixel(dstBits, h, v) : 0;
            const uint32_t out = CombineCopy(mode, oneBit, sp, dp, fg, bg, op, &write);
            if (write) WritePixel(dstBits, h, v, out);
        }
    }
}

// Copies src into dst through a mask, with source and mask each scaled to dstRect. Where the mask
// is black the source replaces the destination; where it is white the destination stays. Other
// values mix per channel, with the mask as the destination's weight: mask 0x80 over source 255 and
// destination 0 gives (255 * 127 + 127) / 255 = 127.
void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect)
{
    if (!srcBits || !maskBits || !dstBits || !srcRect || !maskRect || !dstRect || !srcBits->baseAddr ||
        !maskBits->baseAddr || !dstBits->baseAddr)
        return;
    const QDRect32 s = QDRect32From(*srcRect), m = QDRect32From(*maskRect), d = QDRect32From(*dstRect);
    if (s.Empty() || m.Empty() || d.Empty()) return;
    const CopyClip clip = MakeCopyClip(dstBits, d, nullptr);
    if (clip.box.Empty()) return;
    SourceCopy srcCopyBuf, maskCopyBuf;
    if (srcBits->baseAddr == dstBits->baseAddr) srcBits = srcCopyBuf.Take(srcBits);
    // The mask gets its own snapshot too when it shares memory with the destination.
    if (maskBits->baseAddr == dstBits->baseAddr) maskBits = maskCopyBuf.Take(maskBits);
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    const QDRect32 sb = QDRect32From(srcBits->bounds), mb = QDRect32From(maskBits->bounds);
    thread_local std::vector<int32_t> xsMap, xmMap;
    const std::vector<int32_t>& xs = MapAxis(xsMap, clip.box.left, clip.box.right, d.left, dw, s.left,
                                             s.right - s.left, sb.left, sb.right);
    const std::vector<int32_t>& xm = MapAxis(xmMap, clip.box.left, clip.box.right, d.left, dw, m.left,
                                             m.right - m.left, mb.left, mb.right);
    // When all three are at 32 bits, rows are read as words directly instead of through ReadPixel.
    const bool all32 = Depth(srcBits) == 32 && Depth(maskBits) == 32 && Depth(dstBits) == 32;
    for (int32_t v = clip.box.top; v < clip.box.bottom; ++v) {
        const int32_t sy = int32_t(s.top + int64_t(v - d.top) * (s.bottom - s.top) / dh);
        const int32_t my = int32_t(m.top + int64_t(v - d.top) * (m.bottom - m.top) / dh);
        if (sy < sb.top || sy >= sb.bottom || my < mb.top || my >= mb.bottom) continue;
        const uint32_t* srow = nullptr;
        const uint32_t* mrow = nullptr;
        uint32_t* drow = nullptr;
        if (all32) {
            srow = reinterpret_cast<const uint32_t*>(srcBits->baseAddr +
                                                     size_t(sy - sb.top) * RowBytes(srcBits));
            mrow = reinterpret_cast<const uint32_t*>(maskBits->baseAddr +
                                                     size_t(my - mb.top) * RowBytes(maskBits));
            // drow is offset by bounds.left so that it can be indexed by the destination h
            // directly.
            drow = reinterpret_cast<uint32_t*>(dstBits->baseAddr +
                                               size_t(v - dstBits->bounds.top) * RowBytes(dstBits)) -
                   dstBits->bounds.left;
        }
        for (size_t i = 0; i < xs.size(); ++i) {
            const int32_t h = clip.box.left + int32_t(i);
            // Only the port clip needs a per-pixel test, because no mask region was passed to
            // MakeCopyClip.
            if (xs[i] == INT32_MIN || xm[i] == INT32_MIN || (clip.clip && !clip.Inside(h, v))) continue;
            uint32_t sp, mp, dp;
            if (all32) {
                sp = srow[xs[i] - sb.left];
                mp = mrow[xm[i] - mb.left];
                dp = drow[h];
            } else {
                sp = ReadPixel(srcBits, xs[i], sy);
                mp = ReadPixel(maskBits, xm[i], my);
                dp = ReadPixel(dstBits, h, v);
            }
            // Only the low 24 bits count, so the alpha byte of a 32-bit mask pixel is ignored.
            if ((mp & 0xFFFFFF) == 0) {
                dp = sp;
            } else if ((mp & 0xFFFFFF) != 0xFFFFFF) {
                uint32_t out = 0;
                for (int c = 0; c < 24; c += 8) {
                    const uint32_t sc = (sp >> c) & 0xFF, mc = (mp >> c) & 0xFF, dc = (dp >> c) & 0xFF;
                    out |= ((sc * (255 - mc) + dc * mc + 127) / 255) << c;
                }
                dp = out;
            } else {
                continue;
            }
            if (all32)
                drow[h] = dp | 0xFF000000u;
            else
                WritePixel(dstBits, h, v, dp & 0xFFFFFF);
        }
    }
}

// ---- Presentation ---------------------------------------------------------------------------

void QDFlushPortBuffer(CGrafPtr port, RgnHandle)
{
    // Hands the port to the registered handler, ignoring the region argument; with no handler, the
    // call does nothing.
    if (port && gFlushHandler) gFlushHandler(port);
}

void SetQDFlushHandler(QDFlushHandler handler)
{
    // Passing null turns flushing off.
    gFlushHandler = handler;
}
// No cursor is managed here, so the call does nothing.
void InitCursor() {}
