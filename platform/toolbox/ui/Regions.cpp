/*
 * Implements QuickDraw regions as a bounding box plus an optional byte mask over maskBox, one byte
 * per pixel, nonzero meaning inside. An empty mask means the region is exactly rgnBBox, and pixels
 * inside rgnBBox but outside maskBox also count as inside. The set operations copy their operands
 * first, then either take a rectangle shortcut or call Build, which samples a membership predicate
 * over a box and passes the mask to Normalize. The gray region is one static record, rebuilt from
 * gDesktop on each GetGrayRgn.
 */
#include "platform/toolbox/ui/Regions.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace
{

// The largest mask a region operation builds; larger results keep their bounding box as a rectangle.
constexpr int64_t kMaxMaskPixels = int64_t(16) << 20;

// Fields run top, left, bottom, right, so the default desktop is 1920 wide and 1200 tall until
// SetDesktopBounds replaces it.
Rect gDesktop{0, 0, 1200, 1920};
MacRegion gGrayRegion;
// &gGrayRegionPtr is the handle GetGrayRgn hands out; DisposeRgn recognises it and leaves it
// alone.
MacRegion* gGrayRegionPtr = &gGrayRegion;

// Row stride of the mask: row y starts at (y - maskBox.top) * MaskWidth.
int32_t MaskWidth(const MacRegion& r)
{
    return int32_t(r.maskBox.right) - r.maskBox.left;
}

// Looks only at rgnBBox; the mask is never consulted.
bool IsEmpty(const MacRegion& r)
{
    return r.rgnBBox.bottom <= r.rgnBBox.top || r.rgnBBox.right <= r.rgnBBox.left;
}

// shrink_to_fit releases the mask's memory, not just its contents. Every empty box becomes all
// zeros, so empty regions share one form.
void SetRectRegion(MacRegion& r, const QDRect32& b)
{
    r.mask.clear();
    r.mask.shrink_to_fit();
    r.rgnSize = 10;
    if (b.Empty())
        r.rgnBBox = Rect{0, 0, 0, 0};
    else
        r.rgnBBox = QDRectFrom32(b);
}

// Trims the mask to its content and drops it when it is a full rectangle.
void Normalize(MacRegion& r, QDRect32 box, std::vector<uint8_t>&& mask)
{
    // Bounds start inverted (top = box.bottom and so on), so the first set pixel sets all four.
    const int32_t w = box.right - box.left;
    int32_t top = box.bottom, bottom = box.top, left = box.right, right = box.left;
    int64_t count = 0;
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const uint8_t* row = &mask[size_t(y - box.top) * w];
        for (int32_t x = 0; x < w; ++x) {
            if (row[x]) {
                ++count;
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
                left = std::min(left, box.left + x);
                right = std::max(right, box.left + x + 1);
            }
        }
    }
    // No set pixel gives the empty region.
    if (count == 0) {
        SetRectRegion(r, QDRect32{0, 0, 0, 0});
        return;
    }
    const QDRect32 tight{top, left, bottom, right};
    // Every pixel in the tight box is set, so the mask is dropped. For example, a 4x4 box whose
    // only set pixels fill rows 1–2 and columns 1–2 gives count 4 = 2 * 2, a plain rectangle.
    if (count == int64_t(bottom - top) * (right - left)) {
        SetRectRegion(r, tight);
        return;
    }
    // Copies each row's tight window out of the wider mask, so maskBox equals rgnBBox after
    // trimming.
    const int32_t tw = right - left;
    std::vector<uint8_t> out(size_t(tw) * (bottom - top));
    for (int32_t y = top; y < bottom; ++y)
        std::copy_n(&mask[size_t(y - box.top) * w + (left - box.left)], tw, &out[size_t(y - top) * tw]);
    r.rgnBBox = QDRectFrom32(tight);
    r.maskBox = r.rgnBBox;
    r.mask = std::move(out);
    // A rough size of 10 plus one bit per mask byte, capped at 0xFFFF; a 100x50 mask gives 10 +
    // 5000 / 8 = 635.
    r.rgnSize = uint16_t(std::min<size_t>(0xFFFF, 10 + r.mask.size() / 8));
}

// Calls inside(x, y) once per pixel of box, in region coordinates, row by row.
template <typename Pred> void Build(MacRegion& dst, const QDRect32& box, Pred inside)
{
    if (box.Empty()) {
        SetRectRegion(dst, box);
        return;
    }
    const int64_t area = int64_t(box.bottom - box.top) * (box.right - box.left);
    // Above 16M pixels, for example 4096 by 4097, no mask is built and the whole box counts as
    // inside.
    if (area > kMaxMaskPixels) {
        std::fprintf(stderr, "QuickDraw: region of %lld pixels kept as its bounding box\n", (long long)area);
        SetRectRegion(dst, box);
        return;
    }
    const int32_t w = box.right - box.left;
    std::vector<uint8_t> mask(static_cast<size_t>(area));
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
            mask[size_t(y - box.top) * w + (x - box.left)] = inside(x, y) ? 1 : 0;
    Normalize(dst, box, std::move(mask));
}

QDRect32 Bounds(const MacRegion& r)
{
    return QDRect32From(r.rgnBBox);
}

// An empty operand is skipped, so an empty region does not stretch the result towards 0, 0.
QDRect32 Union(const QDRect32& a, const QDRect32& b)
{
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

bool Contains(const QDRect32& outer, const QDRect32& inner)
{
    return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
           inner.right <= outer.right;
}

} // namespace

QDRect32 QDRect32From(const Rect& r)
{
    return {r.top, r.left, r.bottom, r.right};
}

// Clamps to the 16-bit range; for example, 40000 becomes 32767.
Rect QDRectFrom32(const QDRect32& r)
{
    auto c = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
    return Rect{c(r.top), c(r.left), c(r.bottom), c(r.right)};
}

// A disjoint pair gives all zeros rather than an inverted rectangle.
QDRect32 QDSect(const QDRect32& a, const QDRect32& b)
{
    QDRect32 r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
               std::min(a.right, b.right)};
    if (r.Empty()) return {0, 0, 0, 0};
    return r;
}

bool QDRgnIsRect(const MacRegion& rgn)
{
    return rgn.mask.empty();
}

// Half-open test: right and bottom edges are outside. Inside rgnBBox but outside maskBox counts as
// inside, which the large-rectangle case of DiffRgn relies on.
bool QDRgnContains(const MacRegion& rgn, int32_t h, int32_t v)
{
    const Rect& b = rgn.rgnBBox;
    if (v < b.top || v >= b.bottom || h < b.left || h >= b.right) return false;
    if (rgn.mask.empty()) return true;
    const Rect& m = rgn.maskBox;
    if (v < m.top || v >= m.bottom || h < m.left || h >= m.right) return true;
    return rgn.mask[size_t(v - m.top) * MaskWidth(rgn) + (h - m.left)] != 0;
}

RgnHandle NewRgn()
{
    auto* r = new MacRegion;
    return new MacRegion*(r);
}

// Null and the gray region's handle are ignored; any other handle must come from NewRgn.
void DisposeRgn(RgnHandle rgn)
{
    if (!rgn || rgn == &gGrayRegionPtr) return;
    delete *rgn;
    delete rgn;
}

void SetEmptyRgn(RgnHandle rgn)
{
    if (rgn) SetRectRegion(**rgn, {0, 0, 0, 0});
}

void RectRgn(RgnHandle rgn, const Rect* r)
{
    if (rgn && r) SetRectRegion(**rgn, QDRect32From(*r));
}

void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (rgn) SetRectRegion(**rgn, {top, left, bottom, right});
}

// Assigns the whole record, mask vector included, so dst gets its own copy of the mask bytes.
void CopyRgn(RgnHandle src, RgnHandle dst)
{
    if (src && dst && src != dst) **dst = **src;
}

Boolean EmptyRgn(RgnHandle rgn)
{
    return !rgn || IsEmpty(**rgn);
}

// Two empty regions are equal whatever their boxes; otherwise the boxes and mask bytes must match
// exactly.
Boolean EqualRgn(RgnHandle a, RgnHandle b)
{
    if (!a || !b) return false;
    if (IsEmpty(**a) && IsEmpty(**b)) return true;
    return EqualRect(&(**a).rgnBBox, &(**b).rgnBBox) && EqualRect(&(**a).maskBox, &(**b).maskBox) &&
           (**a).mask == (**b).mask;
}

// A null region reports the zero rectangle.
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds)
{
    if (bounds) *bounds = rgn ? (**rgn).rgnBBox : Rect{0, 0, 0, 0};
    return bounds;
}

Boolean IsRegionRectangular(RgnHandle rgn)
{
    return rgn && (**rgn).mask.empty();
}

// Moves rgnBBox through 32-bit arithmetic with clamping, and moves maskBox the same distance. Mask
// bytes are relative to maskBox, so they need no change.
void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv)
{
    if (!rgn || IsEmpty(**rgn)) return;
    QDRect32 b = Bounds(**rgn);
    b.top += dv;
    b.bottom += dv;
    b.left += dh;
    b.right += dh;
    (**rgn).rgnBBox = QDRectFrom32(b);
    OffsetRect(&(**rgn).maskBox, dh, dv);
}

// A rectangle just shrinks or grows its box; an inset past the middle, such as 6 on each side of a
// 10-pixel width, inverts the box and SetRectRegion empties it.
void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv)
{
    if (!rgn || IsEmpty(**rgn)) return;
    MacRegion& r = **rgn;
    const QDRect32 b = Bounds(r);
    if (r.mask.empty()) {
        SetRectRegion(r, {b.top + dv, b.left + dh, b.bottom - dv, b.right - dh});
        return;
    }
    // Build writes into r, so the predicates read a copy taken beforehand.
    const MacRegion src = r;
    if (dh >= 0 && dv >= 0) {
        // Erosion: a pixel stays when its whole (2dh+1) x (2dv+1) neighbourhood is inside.
        Build(r, {b.top + dv, b.left + dh, b.bottom - dv, b.right - dh}, [&](int32_t x, int32_t y) {
            for (int32_t j = -dv; j <= dv; ++j)
                for (int32_t i = -dh; i <= dh; ++i)
                    if (!QDRgnContains(src, x + i, y + j)) return false;
            return true;
        });
    } else {
        // Dilation (negative insets grow the region; mixed signs grow on both axes by their magnitude).
        const int32_t gh = std::abs(dh), gv = std::abs(dv);
        // For example, dh = 2 and dv = -1 take this branch and grow the region by 2 horizontally
        // and 1 vertically.
        Build(r, {b.top - gv, b.left - gh, b.bottom + gv, b.right + gh}, [&](int32_t x, int32_t y) {
            for (int32_t j = -gv; j <= gv; ++j)
                for (int32_t i = -gh; i <= gh; ++i)
                    if (QDRgnContains(src, x + i, y + j)) return true;
            return false;
        });
    }
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    if (!a || !b || !dst) return;
    // Copying the operands lets dst be a or b.
    const MacRegion ra = **a, rb = **b;
    const QDRect32 box = QDSect(Bounds(ra), Bounds(rb));
    // Two rectangles intersect directly, with no mask built.
    if (ra.mask.empty() && rb.mask.empty()) {
        SetRectRegion(**dst, box);
        return;
    }
    Build(**dst, box,
          [&](int32_t x, int32_t y) { return QDRgnContains(ra, x, y) && QDRgnContains(rb, x, y); });
}

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    if (!a || !b || !dst) return;
    const MacRegion ra = **a, rb = **b;
    // If b is empty, or a is a rectangle that contains b, the result is a unchanged.
    if (IsEmpty(rb) || (ra.mask.empty() && Contains(Bounds(ra), Bounds(rb)))) {
        **dst = ra;
        return;
    }
    if (IsEmpty(ra) || (rb.mask.empty() && Contains(Bounds(rb), Bounds(ra)))) {
        **dst = rb;
        return;
    }
    Build(**dst, Union(Bounds(ra), Bounds(rb)),
          [&](int32_t x, int32_t y) { return QDRgnContains(ra, x, y) || QDRgnContains(rb, x, y); });
}

void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    if (!a || !b || !dst) return;
    const MacRegion ra = **a, rb = **b;
    // If either region is empty or the boxes do not overlap, nothing is removed.
    if (IsEmpty(ra) || IsEmpty(rb) || QDSect(Bounds(ra), Bounds(rb)).Empty()) {
        **dst = ra;
        return;
    }
    const QDRect32 box = Bounds(ra);
    if (ra.mask.empty() && int64_t(box.bottom - box.top) * (box.right - box.left) > kMaxMaskPixels) {
        // A huge rectangle (the wide-open clip) minus something small: the mask covers only the
        // part the hole touches. The bounding box stays the rectangle's.
        const QDRect32 m = QDSect(box, Bounds(rb));
        // This mask is not normalised: it may be all zeros where b covers the overlap, and rgnBBox
        // stays the full rectangle.
        MacRegion out;
        out.rgnBBox = ra.rgnBBox;
        out.maskBox = QDRectFrom32(m);
        const int32_t w = m.right - m.left;
        out.mask.assign(size_t(w) * (m.bottom - m.top), 0);
        for (int32_t y = m.top; y < m.bottom; ++y)
            for (int32_t x = m.left; x < m.right; ++x)
                out.mask[size_t(y - m.top) * w + (x - m.left)] = QDRgnContains(rb, x, y) ? 0 : 1;
        out.rgnSize = uint16_t(std::min<size_t>(0xFFFF, 10 + out.mask.size() / 8));
        **dst = std::move(out);
        return;
    }
    Build(**dst, box,
          [&](int32_t x, int32_t y) { return QDRgnContains(ra, x, y) && !QDRgnContains(rb, x, y); });
}

void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    if (!a || !b || !dst) return;
    const MacRegion ra = **a, rb = **b;
    // No shortcut: the mask is always built over the union box.
    Build(**dst, Union(Bounds(ra), Bounds(rb)),
          [&](int32_t x, int32_t y) { return QDRgnContains(ra, x, y) != QDRgnContains(rb, x, y); });
}

void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect)
{
    if (!rgn || !srcRect || !dstRect || IsEmpty(**rgn)) return;
    const QDRect32 s = QDRect32From(*srcRect), d = QDRect32From(*dstRect);
    if (s.Empty() || d.Empty()) return;
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    const MacRegion src = **rgn;
    // Points map as x' = d.left + (x - s.left) * dw / sw; the mask is resampled by nearest neighbour.
    auto mapX = [&](int64_t x) { return int32_t(d.left + (x - s.left) * dw / sw); };
    auto mapY = [&](int64_t y) { return int32_t(d.top + (y - s.top) * dh / sh); };
    const QDRect32 b = Bounds(src);
    const QDRect32 box{mapY(b.top), mapX(b.left), mapY(b.bottom), mapX(b.right)};
    if (src.mask.empty()) {
        SetRectRegion(**rgn, box);
        return;
    }
    // Each destination pixel reads its source pixel through the inverse mapping; destination x =
    // 11 reads source x = 11 * 10 / 20 = 5.
    Build(**rgn, box, [&](int32_t x, int32_t y) {
        const int32_t sx = int32_t(s.left + (int64_t(x) - d.left) * sw / dw);
        const int32_t sy = int32_t(s.top + (int64_t(y) - d.top) * sh / dh);
        return QDRgnContains(src, sx, sy);
    });
}

Boolean PtInRgn(Point pt, RgnHandle rgn)
{
    return rgn && QDRgnContains(**rgn, pt.h, pt.v);
}

// Scans the overlap pixel by pixel and stops at the first inside pixel, so a miss costs the
// overlap's whole area.
Boolean RectInRgn(const Rect* r, RgnHandle rgn)
{
    if (!r || !rgn) return false;
    const QDRect32 box = QDSect(QDRect32From(*r), Bounds(**rgn));
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
            if (QDRgnContains(**rgn, x, y)) return true;
    return false;
}

// Region coordinates are the bitmap's own bounds; a pixel is inside when it is dark by the same
// luminance threshold CopyBits uses for 1-bit output.
OSErr BitMapToRegion(RgnHandle rgn, const BitMap* bits)
{
    if (!rgn || !bits) return paramErr;
    const QDRect32 box = QDRect32From(bits->bounds);
    Build(**rgn, box, [&](int32_t x, int32_t y) {
        const uint32_t rgb = QDGetPixel32(bits, x, y);
        const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return 299 * r + 587 * g + 114 * b < 128000;
    });
    return noErr;
}

// Rebuilt on each call, so a SetDesktopBounds shows up here and any change a caller made to the
// region is overwritten.
RgnHandle GetGrayRgn()
{
    SetRectRegion(gGrayRegion, QDRect32From(gDesktop));
    return &gGrayRegionPtr;
}

// The new bounds apply from the next GetGrayRgn.
void SetDesktopBounds(const Rect* bounds)
{
    if (bounds) gDesktop = *bounds;
}
