// Ports, GWorlds, coordinates, shapes and the copies of the QuickDraw stand-in.
#include "platform/toolbox/ui/QuickDraw.h"
#include "tests/support/World.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using solvane_test::World;

// R takes Rect's own field order, top, left, bottom, right, and narrows each value to int16_t.
Rect R(int top, int left, int bottom, int right)
{
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// Row bytes for width 30 are 30×4 = 120 at 32 bits, 30×2 = 60 at 16 bits, and 4 at 1 bit (30 bits
// rounded up). Depth 0 behaves as 32. The 0x8000 flag is set in rowBytes, but GetPixRowBytes
// returns the count without it.
TEST(GWorld, DepthsRowBytesAndWhiteStart)
{
    struct Row {
        int16_t depth;
        int16_t pixelSize;
        int32_t rowBytes; // for a width of 30
    };
    for (const Row& row : {Row{0, 32, 120}, Row{32, 32, 120}, Row{16, 16, 60}, Row{1, 1, 4}}) {
        // Bounds start at (left 20, top 10), so At(20, 10) and At(49, 39) are the first and last
        // pixels, and both must be white.
        World w(R(10, 20, 40, 50), row.depth);
        PixMapHandle pm = GetGWorldPixMap(w.gw);
        EXPECT_EQ((**pm).pixelSize, row.pixelSize);
        EXPECT_EQ(GetPixRowBytes(pm), row.rowBytes);
        EXPECT_NE((**pm).rowBytes & 0x8000, 0);
        Rect b;
        GetPortBounds(w.gw, &b);
        EXPECT_TRUE(EqualRect(&b, &(**pm).bounds));
        EXPECT_EQ(b.left, 20);
        EXPECT_EQ(w.At(20, 10), 0xFFFFFFu);
        EXPECT_EQ(w.At(49, 39), 0xFFFFFFu);
    }
    GWorldPtr gw = nullptr;
    Rect b = R(0, 0, 4, 4);
    // Depth 8 is not among the accepted depths: it returns paramErr and leaves the output pointer
    // null.
    EXPECT_EQ(NewGWorld(&gw, 8, &b, nullptr, nullptr, 0), paramErr);
    EXPECT_EQ(gw, nullptr);
}

TEST(GWorld, AWorldOverTheByteLimitIsRefusedBeforeAnyPixelIsMade)
{
    // 4000 pixels of 4 bytes by 32767 rows is about 500 MB, of 2 bytes about 250 MB: both over the
    // 128 MiB limit, while neither row is too long for a pixel map.
    Rect big = R(-16000, 0, 16767, 4000);
    GWorldPtr gw = nullptr;
    EXPECT_EQ(NewGWorld(&gw, 32, &big, nullptr, nullptr, 0), memFullErr);
    EXPECT_EQ(gw, nullptr);
    EXPECT_EQ(NewGWorld(&gw, 16, &big, nullptr, nullptr, 0), memFullErr);
    EXPECT_EQ(gw, nullptr);
}

// Making a second GWorld does not change the current port, and SetPort switches what GetGWorld
// reports.
TEST(Port, CurrentPortIsGlobalState)
{
    World a(R(0, 0, 10, 10));
    GWorldPtr other = nullptr;
    Rect b = R(0, 0, 5, 5);
    ASSERT_EQ(NewGWorld(&other, 32, &b, nullptr, nullptr, 0), noErr);
    GrafPtr p = nullptr;
    GetPort(&p);
    EXPECT_EQ(p, a.gw);
    SetPort(other);
    CGrafPtr c = nullptr;
    GetGWorld(&c, nullptr);
    EXPECT_EQ(c, other);
    DisposeGWorld(other);
    GetPort(&p);
    EXPECT_EQ(p, nullptr); // disposing the current world leaves no current port
    // The current port is restored to a live world before a goes out of scope.
    SetPort(a.gw);
}

// After SetOrigin(100, 200), buffer pixel (0, 0) is named local h 100, v 200. The one-pixel rect
// there lands in the buffer's first pixel.
TEST(Port, SetOriginRenamesPixelsButKeepsTheClip)
{
    World w(R(0, 0, 20, 20));
    RGBColor red{65535, 0, 0};
    RGBForeColor(&red);
    SetOrigin(100, 200);
    Rect b;
    GetPortBounds(w.gw, &b);
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.top, 200);
    Rect r = R(200, 100, 201, 101);
    PaintRect(&r);
    SetOrigin(0, 0);
    EXPECT_EQ(w.At(0, 0), 0xFF0000u);
    EXPECT_EQ(w.At(1, 0), 0xFFFFFFu);

    Rect clip = R(0, 0, 5, 5);
    ClipRect(&clip);
    // The clip is kept in local coordinates, so after the origin moves to 3 only buffer pixels 0
    // and 1 on each axis can be painted.
    SetOrigin(3, 3); // the clip stays at local 0..5: buffer pixels 0 and 1 (local 3 and 4)
    Rect all = R(3, 3, 23, 23);
    PaintRect(&all);
    SetOrigin(0, 0);
    EXPECT_EQ(w.At(1, 1), 0xFF0000u);
    EXPECT_EQ(w.At(2, 2), 0xFFFFFFu);
}

// Point is {v, h}, so {10, 20} means h 20, v 10. With the window at h 300, v 40 this gives 320,
// 50.
TEST(Port, LocalToGlobalUsesTheWindowPositionAndOrigin)
{
    World w(R(0, 0, 100, 100));
    SetPortWindowPosition(w.gw, 300, 40);
    Point p{10, 20};
    LocalToGlobal(&p);
    EXPECT_EQ(p.h, 320);
    EXPECT_EQ(p.v, 50);
    SetOrigin(5, 7);
    p = Point{10, 20};
    LocalToGlobal(&p);
    // With origin (5, 7), h is 20−5+300 = 315 and v is 10−7+40 = 43. GlobalToLocal then undoes
    // both shifts.
    EXPECT_EQ(p.h, 315);
    EXPECT_EQ(p.v, 43);
    GlobalToLocal(&p);
    EXPECT_EQ(p.h, 20);
    EXPECT_EQ(p.v, 10);
}

TEST(Colors, NumberedColors)
{
    World w(R(0, 0, 1, 1));
    struct Row {
        int32_t number;
        uint32_t rgb;
    };
    // Each numbered colour is checked through the pixel it paints: 33 black, 30 white, 205 red,
    // 341 green, 409 blue, 69 yellow.
    for (const Row& row : {Row{33, 0x000000}, Row{30, 0xFFFFFF}, Row{205, 0xFF0000}, Row{341, 0x00FF00},
                           Row{409, 0x0000FF}, Row{69, 0xFFFF00}}) {
        ForeColor(row.number);
        Rect r = R(0, 0, 1, 1);
        PaintRect(&r);
        EXPECT_EQ(w.At(0, 0), row.rgb) << row.number;
    }
}

TEST(Shapes, LinesRectsAndBlendPen)
{
    World w(R(0, 0, 10, 10));
    ForeColor(blackColor);
    MoveTo(1, 1);
    // LineTo inks its end point, so columns 1 to 4 are black and column 5 is untouched. The pen
    // then rests at h 4.
    LineTo(4, 1);
    for (int h = 1; h <= 4; ++h)
        EXPECT_EQ(w.At(h, 1), 0u);
    EXPECT_EQ(w.At(5, 1), 0xFFFFFFu);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 4);

    Rect f = R(3, 3, 7, 8);
    // The frame covers columns 3 to 7 and rows 3 to 6. At takes (h, v), so (7, 6) is the inked
    // bottom-right corner and (8, 3) and (3, 7) lie just outside.
    FrameRect(&f);
    EXPECT_EQ(w.At(3, 3), 0u);
    EXPECT_EQ(w.At(7, 6), 0u);
    EXPECT_EQ(w.At(7, 3), 0u);
    EXPECT_EQ(w.At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(w.At(8, 3), 0xFFFFFFu);
    EXPECT_EQ(w.At(3, 7), 0xFFFFFFu);

    // Blend pen: w = OpColor / 65535 of the foreground over the destination.
    RGBColor half{32768, 32768, 32768};
    OpColor(&half);
    PenMode(blend);
    Rect p = R(0, 9, 1, 10);
    PaintRect(&p);
    // Black at weight 32768/65535 over white leaves about 255×0.5 = 127.5, which the expected 0x7F
    // truncates to 127.
    EXPECT_EQ(w.At(9, 0), 0x7F7F7Fu);
    PenMode(0);
    BackColor(redColor);
    // EraseRect fills with the background colour, so setting red first makes the erase visible.
    EraseRect(&p);
    EXPECT_EQ(w.At(9, 0), 0xFF0000u);
}

TEST(Shapes, RoundRectCornersAreCut)
{
    World w(R(0, 0, 20, 20));
    ForeColor(blackColor);
    Rect r = R(0, 0, 20, 20);
    // With 8 by 8 corner ovals, the extreme corner pixels stay white while the edge midpoints and
    // (2, 2) are inked.
    PaintRoundRect(&r, 8, 8);
    EXPECT_EQ(w.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(w.At(19, 19), 0xFFFFFFu);
    EXPECT_EQ(w.At(10, 0), 0u);
    EXPECT_EQ(w.At(0, 10), 0u);
    EXPECT_EQ(w.At(2, 2), 0u);
}

TEST(Rects, Arithmetic)
{
    Rect r = R(10, 20, 30, 60);
    // OffsetRect adds dh to left and right and dv to top and bottom: left 20 becomes 25 and top 10
    // becomes 5.
    OffsetRect(&r, 5, -5);
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 5);
    // InsetRect moves each side inward: left 25 becomes 27, right 65 becomes 63, top 5 becomes 8
    // and bottom 25 becomes 22.
    InsetRect(&r, 2, 3);
    EXPECT_EQ(r.left, 27);
    EXPECT_EQ(r.right, 63);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(r.bottom, 22);
    // Point{8, 27} is v 8, h 27, the top-left corner, and it is inside.
    EXPECT_TRUE(PtInRect(Point{8, 27}, &r));
    EXPECT_FALSE(PtInRect(Point{22, 27}, &r)); // bottom edge is outside
    Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20), s;
    EXPECT_TRUE(SectRect(&a, &b, &s));
    EXPECT_EQ(s.left, 5);
    EXPECT_EQ(s.right, 10);
    Rect c = R(10, 10, 20, 20);
    EXPECT_FALSE(SectRect(&a, &c, &s));
    EXPECT_TRUE(EmptyRect(&s));
    Rect big = R(0, 0, 4, 4);
    // Insetting a 4-wide rect by 3 on each side crosses its edges, and that counts as empty.
    InsetRect(&big, 3, 3);
    EXPECT_TRUE(EmptyRect(&big));
}

// ---- CopyBits and CopyMask against a per-pixel reference ----

void FillRandom(const BitMap* bits, std::mt19937& rng)
{
    // Every pixel gets a random 24-bit colour, walking the bitmap in its own bound coordinates.
    for (int v = bits->bounds.top; v < bits->bounds.bottom; ++v)
        for (int h = bits->bounds.left; h < bits->bounds.right; ++h)
            QDSetPixel32(bits, h, v, rng() & 0xFFFFFF);
}

std::vector<uint32_t> Snapshot(const BitMap* bits)
{
    // The order is row-major, top to bottom, the same order in which the checking loops advance
    // their index i.
    std::vector<uint32_t> out;
    for (int v = bits->bounds.top; v < bits->bounds.bottom; ++v)
        for (int h = bits->bounds.left; h < bits->bounds.right; ++h)
            out.push_back(QDGetPixel32(bits, h, v));
    return out;
}

int Pick(std::mt19937& rng, int lo, int hi)
{
    // Both ends are inclusive.
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

Rect RandomRect(std::mt19937& rng, int lo, int hi)
{
    // Each axis sorts two picks and adds 1 to the larger, so the rect is never empty. For example,
    // picks 7 and 3 give top 3 and bottom 8.
    int a = Pick(rng, lo, hi), b = Pick(rng, lo, hi), c = Pick(rng, lo, hi), d = Pick(rng, lo, hi);
    return R(std::min(a, b), std::min(c, d), std::max(a, b) + 1, std::max(c, d) + 1);
}

bool In(const Rect& r, int h, int v)
{
    // The test is half-open, matching QuickDraw rects: right and bottom are outside.
    return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// A colour as a pixel of the given depth shows it: five bits a channel widened back, or black and
// white by luminance below half.
uint32_t Convert(uint32_t rgb, int depth)
{
    if (depth == 32) return rgb;
    // Luminance is weighted in thousandths against half of 256000. 0x7F7F7F gives 127000 (black)
    // and 0x808080 gives 128000 (white).
    if (depth == 1) {
        const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return 299 * r + 587 * g + 114 * b < 128000 ? 0x000000 : 0xFFFFFF;
    }
    uint32_t out = 0;
    // At 16 bits each channel keeps its top five bits and refills the low three from the top of
    // those five. For example, 0x80 becomes 16, then (16 << 3) | (16 >> 2) = 0x84.
    for (int c = 0; c < 24; c += 8) {
        const uint32_t five = ((rgb >> c) & 0xFF) >> 3;
        out |= ((five << 3) | (five >> 2)) << c;
    }
    return out;
}

// The rule the copies document, written out per destination pixel.
int Map(int x, int d0, int dn, int s0, int sn)
{
    // Source coordinates scale down by truncating division. For example, with destination width 4
    // and source width 8, x = d0 + 3 maps to s0 + 6.
    return s0 + int((long long)(x - d0) * sn / dn);
}

TEST(CopyBits, MatchesPerPixelReferenceOnRandomRectsClipsOriginsAndScales)
{
    // A fixed seed makes every failing trial repeatable by its number.
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 300; ++trial) {
        const Rect sb = RandomRect(rng, -20, 40), db = RandomRect(rng, -20, 40);
        const int16_t depths[3] = {32, 16, 1};
        // The first 150 trials copy 32 to 32 bits, and later ones mix 32, 16 and 1-bit ends.
        const int16_t sd = trial < 150 ? 32 : depths[Pick(rng, 0, 2)],
                      dd = trial < 150 ? 32 : depths[Pick(rng, 0, 2)];
        World src(sb, sd), dst(db, dd);
        FillRandom(src.Bits(), rng);
        FillRandom(dst.Bits(), rng);
        // A random origin on the destination and a clip (rect or not), the destination current.
        SetGWorld(dst.gw, nullptr);
        const int oh = Pick(rng, -10, 10), ov = Pick(rng, -10, 10);
        // This shifts the destination's local coordinates, so its bounds change. The reference
        // therefore reads d->bounds again after the copy.
        SetOrigin(int16_t(db.left + oh), int16_t(db.top + ov));
        const Rect clipRect = RandomRect(rng, -30, 50);
        RgnHandle clip = NewRgn();
        RectRgn(clip, &clipRect);
        const bool holey = trial % 3 == 0;
        if (holey) {
            RgnHandle hole = NewRgn();
            Rect hr = RandomRect(rng, -30, 50);
            RectRgn(hole, &hr);
            // The output may be the same region as the first input.
            DiffRgn(clip, hole, clip);
            DisposeRgn(hole);
        }
        SetClip(clip);
        const BitMap* d = dst.Bits();
        const Rect srcRect = RandomRect(rng, -25, 45), dstRect = RandomRect(rng, -25, 45);
        RgnHandle mask = nullptr;
        // One trial in four also passes a mask region, which further limits which pixels change.
        if (trial % 4 == 1) {
            mask = NewRgn();
            Rect mr = RandomRect(rng, -25, 45);
            RectRgn(mask, &mr);
        }
        const std::vector<uint32_t> before = Snapshot(d);
        const std::vector<uint32_t> srcPix = Snapshot(src.Bits());
        CopyBits(src.Bits(), d, &srcRect, &dstRect, srcCopy, mask);

        const Rect dbNow = d->bounds;
        const Rect sbNow = src.Bits()->bounds;
        size_t i = 0;
        for (int v = dbNow.top; v < dbNow.bottom; ++v)
            for (int h = dbNow.left; h < dbNow.right; ++h, ++i) {
                uint32_t expect = before[i];
                // A destination pixel changes only inside dstRect, the clip and any mask, all in
                // destination local coordinates. Point is {v, h}.
                if (In(dstRect, h, v) && PtInRgn(Point{int16_t(v), int16_t(h)}, clip) &&
                    (!mask || PtInRgn(Point{int16_t(v), int16_t(h)}, mask))) {
                    const int sh = Map(h, dstRect.left, dstRect.right - dstRect.left, srcRect.left,
                                       srcRect.right - srcRect.left);
                    const int sv = Map(v, dstRect.top, dstRect.bottom - dstRect.top, srcRect.top,
                                       srcRect.bottom - srcRect.top);
                    // When the mapped source pixel falls outside the source bounds, the
                    // destination keeps its old value.
                    if (In(sbNow, sh, sv))
                        expect = Convert(
                            srcPix[size_t((sv - sbNow.top) * (sbNow.right - sbNow.left) + (sh - sbNow.left))],
                            dd);
                }
                ASSERT_EQ(QDGetPixel32(d, h, v), expect) << "trial " << trial << " at " << h << "," << v;
            }
        DisposeRgn(clip);
        DisposeRgn(mask);
    }
}

// Each channel mixes source and destination by the mask. For example, source 200, destination 100
// and mask 0x80 give 200×127/255 + 100×128/255 ≈ 149.8, which rounds to 150.
TEST(CopyMask, MatchesPerPixelReferenceWithGreyMasks)
{
    std::mt19937 rng(99);
    for (int trial = 0; trial < 200; ++trial) {
        World src(RandomRect(rng, -10, 30)), msk(RandomRect(rng, -10, 30)), dst(RandomRect(rng, -10, 30));
        FillRandom(src.Bits(), rng);
        FillRandom(dst.Bits(), rng);
        // Masks of black, white and random greys.
        for (int v = msk.Bits()->bounds.top; v < msk.Bits()->bounds.bottom; ++v)
            for (int h = msk.Bits()->bounds.left; h < msk.Bits()->bounds.right; ++h) {
                // Black, white and random grey are each chosen with chance one in three.
                const int k = Pick(rng, 0, 2);
                QDSetPixel32(msk.Bits(), h, v, k == 0 ? 0 : k == 1 ? 0xFFFFFF : (rng() & 0xFFFFFF));
            }
        SetGWorld(dst.gw, nullptr);
        const Rect clipRect = RandomRect(rng, -20, 40);
        ClipRect(&clipRect);
        const Rect sr = RandomRect(rng, -15, 35), mr = RandomRect(rng, -15, 35),
                   dr = RandomRect(rng, -15, 35);
        const BitMap* d = dst.Bits();
        const std::vector<uint32_t> before = Snapshot(d);
        CopyMask(src.Bits(), msk.Bits(), d, &sr, &mr, &dr);
        size_t i = 0;
        const Rect sb = src.Bits()->bounds, mb = msk.Bits()->bounds;
        for (int v = d->bounds.top; v < d->bounds.bottom; ++v)
            for (int h = d->bounds.left; h < d->bounds.right; ++h, ++i) {
                uint32_t expect = before[i];
                const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
                const int sh = Map(h, dr.left, dw, sr.left, sr.right - sr.left);
                const int sv = Map(v, dr.top, dh, sr.top, sr.bottom - sr.top);
                const int mh = Map(h, dr.left, dw, mr.left, mr.right - mr.left);
                const int mv = Map(v, dr.top, dh, mr.top, mr.bottom - mr.top);
                // The mapped positions are computed for every pixel but used only when the pixel
                // lies in dr, in the clip rect, and within both the source and mask bounds.
                if (In(dr, h, v) && In(clipRect, h, v) && In(sb, sh, sv) && In(mb, mh, mv)) {
                    const uint32_t s = QDGetPixel32(src.Bits(), sh, sv), m = QDGetPixel32(msk.Bits(), mh, mv);
                    expect = 0;
                    for (int c = 0; c < 24; c += 8) {
                        const double sc = (s >> c) & 0xFF, mc = ((m >> c) & 0xFF) / 255.0,
                                     dc = (before[i] >> c) & 0xFF;
                        expect |= uint32_t(std::lround(sc * (1 - mc) + dc * mc)) << c;
                    }
                }
                ASSERT_EQ(QDGetPixel32(d, h, v), expect) << "trial " << trial << " at " << h << "," << v;
            }
    }
}

TEST(CopyBits, DepthConversionsAtTheEdges)
{
    // Each world is a one-row strip of 8 pixels, one pixel per test colour.
    World deep(R(0, 0, 1, 8)), one(R(0, 0, 1, 8), 1), sixteen(R(0, 0, 1, 8), 16), back(R(0, 0, 1, 8));
    // Luminance just below and at half: 299 R + 587 G + 114 B against 128000.
    const uint32_t colors[8] = {0x000000, 0xFFFFFF, 0x7F7F7F, 0x808080,
                                0xFF0000, 0x00FF00, 0x909000, 0x919100};
    // The last six colours straddle the 128000 cut. Red gives 76245 and green 149685, while
    // 0x909000 gives 886×144 = 127584 and 0x919100 gives 886×145 = 128470.
    const uint32_t expect1[8] = {0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF};
    for (int h = 0; h < 8; ++h)
        QDSetPixel32(deep.Bits(), h, 0, colors[h]);
    Rect r = R(0, 0, 1, 8);
    // A 1-bit source is coloured with the current port's foreground and background colours, so
    // this world's black-on-white state decides that expansion.
    SetGWorld(back.gw, nullptr); // black on white
    CopyBits(deep.Bits(), one.Bits(), &r, &r, srcCopy, nullptr);
    for (int h = 0; h < 8; ++h)
        EXPECT_EQ(one.At(h, 0), expect1[h]) << h;
    // 1 -> 32 gives black and white (foreground and background of the current port).
    CopyBits(one.Bits(), back.Bits(), &r, &r, srcCopy, nullptr);
    for (int h = 0; h < 8; ++h)
        EXPECT_EQ(back.At(h, 0), expect1[h]) << h;
    // 32 -> 16 -> 32 keeps the top five bits and widens them back.
    CopyBits(deep.Bits(), sixteen.Bits(), &r, &r, srcCopy, nullptr);
    CopyBits(sixteen.Bits(), back.Bits(), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(back.At(1, 0), 0xFFFFFFu);
    EXPECT_EQ(back.At(0, 0), 0x000000u);
    EXPECT_EQ(back.At(3, 0), 0x848484u); // 0x80 -> 16 -> (16 << 3) | (16 >> 2)
    EXPECT_EQ(back.At(2, 0), 0x7B7B7Bu); // 0x7F -> 15 -> 0x7B
}

TEST(Regions, MaskOperations)
{
    // Subtracting the inner square leaves a frame with a hole. Its bounds are still the outer 10
    // by 10 square.
    RgnHandle a = NewRgn(), b = NewRgn(), c = NewRgn();
    Rect ra = R(0, 0, 10, 10), rb = R(3, 3, 6, 6);
    RectRgn(a, &ra);
    RectRgn(b, &rb);
    DiffRgn(a, b, c);
    EXPECT_FALSE(IsRegionRectangular(c));
    EXPECT_TRUE(PtInRgn(Point{1, 1}, c));
    EXPECT_FALSE(PtInRgn(Point{4, 4}, c));
    Rect bounds;
    GetRegionBounds(c, &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &ra));
    // Insetting by 1 shrinks the outside to 1..9 and grows the hole to 2..7, so (v 2, h 4) now
    // falls in the hole.
    InsetRgn(c, 1, 1);
    EXPECT_FALSE(PtInRgn(Point{0, 0}, c));
    EXPECT_TRUE(PtInRgn(Point{1, 1}, c));
    EXPECT_FALSE(PtInRgn(Point{2, 4}, c)); // next to the hole
    // MapRgn scales onto another frame.
    RectRgn(a, &rb);
    Rect from = R(0, 0, 10, 10), to = R(0, 0, 20, 20);
    // Doubling maps the 3..6 square onto 6..12.
    MapRgn(a, &from, &to);
    GetRegionBounds(a, &bounds);
    Rect expect = R(6, 6, 12, 12);
    EXPECT_TRUE(EqualRect(&bounds, &expect));
    CopyRgn(c, b);
    EXPECT_TRUE(EqualRgn(b, c));
    SetEmptyRgn(b);
    EXPECT_TRUE(EmptyRgn(b));
    Rect desk;
    GetRegionBounds(GetGrayRgn(), &desk);
    EXPECT_GT(desk.right, 0);
    DisposeRgn(a);
    DisposeRgn(b);
    DisposeRgn(c);
}

TEST(Regions, BitMapToRegionTakesTheBlackPixels)
{
    // In a 1-bit world, painting black sets exactly the pixels that BitMapToRegion collects, so
    // the region's bounds must equal the painted rect.
    World w(R(0, 0, 5, 5), 1);
    ForeColor(blackColor);
    Rect r = R(1, 1, 3, 4);
    PaintRect(&r);
    RgnHandle rgn = NewRgn();
    ASSERT_EQ(BitMapToRegion(rgn, w.Bits()), noErr);
    Rect b;
    GetRegionBounds(rgn, &b);
    EXPECT_TRUE(EqualRect(&b, &r));
    DisposeRgn(rgn);
}

} // namespace

namespace
{

// Each strip is 2 pixels. The 1-bit source is black then white, and the deep source is 0x204060
// then white. The destination uses a red foreground, a blue background and half-grey OpColor.
TEST(CopyBits, TransferModes)
{
    World one(Rect{0, 0, 1, 2}, 1), deep(Rect{0, 0, 1, 2}), dst(Rect{0, 0, 1, 2});
    ForeColor(blackColor);
    Rect px{0, 0, 1, 1}, both{0, 0, 1, 2};
    SetGWorld(one.gw, nullptr);
    PaintRect(&px); // 1-bit source: black, white
    SetGWorld(deep.gw, nullptr);
    QDSetPixel32(deep.Bits(), 0, 0, 0x204060);
    QDSetPixel32(deep.Bits(), 1, 0, 0xFFFFFF);
    struct Row {
        const char* what;
        const World* src;
        int16_t mode;
        uint32_t before;
        uint32_t expect0, expect1;
    };
    const Row rows[] = {
        {"1-bit srcCopy takes fore and back colours", &one, srcCopy, 0x123456, 0xFF0000, 0x0000FF},
        {"1-bit srcOr paints only the black bits", &one, srcOr, 0x123456, 0xFF0000, 0x123456},
        {"1-bit srcBic clears black bits to the back colour", &one, srcBic, 0x123456, 0x0000FF, 0x123456},
        {"1-bit notSrcCopy swaps the colours", &one, notSrcCopy, 0x123456, 0x0000FF, 0xFF0000},
        {"transparent skips the back colour", &deep, transparent, 0x123456, 0x204060, 0x123456},
        {"blend mixes by OpColor", &deep, blend, 0xFFFFFF, 0x8F9FAF, 0xFFFFFF},
        {"srcXor with white source leaves the destination", &deep, srcXor, 0x123456, 0x123456 ^ 0xDFBF9F,
         0x123456},
        {"ditherCopy is srcCopy", &deep, int16_t(srcCopy | ditherCopy), 0x123456, 0x204060, 0xFFFFFF},
    };
    for (const Row& row : rows) {
        SetGWorld(dst.gw, nullptr);
        // The colours are reset on every row because the transparent row swaps in a white
        // background.
        RGBColor fg{65535, 0, 0}, bg{0, 0, 65535}, op{32768, 32768, 32768};
        if (row.mode == transparent) bg = RGBColor{65535, 65535, 65535};
        RGBForeColor(&fg);
        RGBBackColor(&bg);
        OpColor(&op);
        QDSetPixel32(dst.Bits(), 0, 0, row.before);
        QDSetPixel32(dst.Bits(), 1, 0, row.before);
        CopyBits(row.src->Bits(), dst.Bits(), &both, &both, row.mode, nullptr);
        EXPECT_EQ(dst.At(0, 0), row.expect0) << row.what;
        EXPECT_EQ(dst.At(1, 0), row.expect1) << row.what;
    }
}

TEST(GWorld, UpdateGWorldKeepsStateAndOverlappingPixels)
{
    World w(Rect{0, 0, 10, 10});
    ForeColor(redColor);
    Rect r{2, 2, 4, 4};
    PaintRect(&r);
    SetPortWindowPosition(w.gw, 100, 50);
    Rect bigger{0, 0, 20, 30};
    GWorldPtr gw = w.gw;
    // Growing to 20 rows by 30 columns with clipPix returns that flag and keeps the same GWorld
    // pointer. Old pixels survive, the new area is white, and the window position and foreground
    // colour are kept.
    EXPECT_EQ(UpdateGWorld(&gw, 0, &bigger, nullptr, nullptr, clipPix), GWorldFlags(clipPix));
    EXPECT_EQ(gw, w.gw);
    Rect b;
    GetPortBounds(gw, &b);
    EXPECT_EQ(b.right, 30);
    EXPECT_EQ(w.At(3, 3), 0xFF0000u);
    EXPECT_EQ(w.At(25, 15), 0xFFFFFFu);
    EXPECT_EQ(gw->windowLeft, 100);
    RGBColor fg;
    GetForeColor(&fg);
    EXPECT_EQ(fg.red, 65535);
    EXPECT_EQ(fg.green, 0);
}

} // namespace

namespace
{

TEST(Regions, WideOpenClipMinusAHoleKeepsTheHole)
{
    World w(R(0, 0, 20, 20));
    RgnHandle clip = NewRgn(), hole = NewRgn();
    // A fresh world's clip is wide open: its bounds start at -32767.
    GetClip(clip);
    Rect hr = R(5, 5, 10, 10);
    RectRgn(hole, &hr);
    DiffRgn(clip, hole, clip);
    Rect b;
    GetRegionBounds(clip, &b);
    EXPECT_EQ(b.left, -32767);
    EXPECT_FALSE(PtInRgn(Point{6, 6}, clip));
    EXPECT_TRUE(PtInRgn(Point{4, 6}, clip));
    EXPECT_TRUE(PtInRgn(Point{-1000, 3000}, clip));
    SetClip(clip);
    // The port's clip is unaffected by this offset: the painting below still skips the hole at
    // 5..10, so SetClip kept its own copy of the region.
    OffsetRgn(clip, 100, 0); // moves the hole with the region
    EXPECT_FALSE(PtInRgn(Point{6, 106}, clip));
    EXPECT_TRUE(PtInRgn(Point{6, 6}, clip));
    ForeColor(blackColor);
    Rect all = R(0, 0, 20, 20);
    PaintRect(&all);
    EXPECT_EQ(w.At(4, 4), 0u);
    EXPECT_EQ(w.At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(w.At(9, 9), 0xFFFFFFu);
    // Column 10 is just past the hole's exclusive right edge, so it is painted.
    EXPECT_EQ(w.At(10, 9), 0u);
    DisposeRgn(clip);
    DisposeRgn(hole);
}

} // namespace
