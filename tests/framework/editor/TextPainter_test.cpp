// Text centred in a rectangle, in a font named by family and a packed colour, drawn into offscreens
// addressed in panel coordinates.
#include "framework/editor/Offscreen.h"
#include "framework/editor/TextPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The offscreen every drawing goes to: panel coordinates 10..250 across, 20..100 down.
constexpr Rect kFrame{20, 10, 100, 250};

// An offscreen made current for the object's lifetime, with pixel probes.
class Buffer
{
public:
    Buffer() : off(kFrame) { off.MakeOffCurrentPort(); }
    ~Buffer() { off.MakeOnCurrentPort(); }
    uint32_t At(int h, int v) const
    {
        PixMapHandle pm = nullptr;
        off.QueryPixelMap(&pm);
        return QDGetPixel32(QDBits(pm), h, v);
    }
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> px;
        for (int v = kFrame.top; v < kFrame.bottom; ++v)
            for (int h = kFrame.left; h < kFrame.right; ++h)
                px.push_back(At(h, v));
        return px;
    }
    // The box of every pixel that is not white: left, top, right, bottom inclusive; left -1 when none.
    Rect Ink() const
    {
        Rect box{-1, -1, -1, -1};
        for (int v = kFrame.top; v < kFrame.bottom; ++v)
            for (int h = kFrame.left; h < kFrame.right; ++h)
                if (At(h, v) != 0xFFFFFF) {
                    if (box.left < 0 || h < box.left) box.left = int16_t(h);
                    if (box.top < 0) box.top = int16_t(v);
                    box.right = std::max<int16_t>(box.right, int16_t(h));
                    box.bottom = int16_t(v);
                }
        return box;
    }

    Offscreen off;
};

const unsigned char* P(const char* s)
{
    static unsigned char buf[256];
    buf[0] = uint8_t(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
}

struct Metrics {
    int32_t width;
    int32_t ascent;
    int32_t descent;
};

// The width is summed over pieces of at most 32 characters: StringWidth answers in 16 bits, and a
// whole line of wide letters would wrap.
Metrics Measure(int16_t font, int16_t size, const char* text)
{
    Buffer scratch;
    TextFont(font);
    TextSize(size);
    FontInfo info;
    GetFontInfo(&info);
    const std::string line(text);
    int32_t width = 0;
    for (size_t at = 0; at < line.size(); at += 32)
        width += StringWidth(P(line.substr(at, 32).c_str()));
    return {width, info.ascent, info.descent};
}

// The same text drawn by hand at a pen position, black on white.
std::vector<uint32_t> Reference(int16_t font, int16_t size, const char* text, int32_t h, int32_t v,
                                RGBColor color)
{
    Buffer b;
    TextFont(font);
    TextSize(size);
    RGBForeColor(&color);
    MoveTo(int16_t(h), int16_t(v));
    DrawString(P(text));
    return b.Pixels();
}

TEST(TextPainter, PlacesTheTextCentredOrFlushLeftAndOnTheBaselineAsAsked)
{
    const std::string kWideLine(255, 'W');
    // Pen positions worked out from the rectangle and the font's own width and ascent.
    const struct {
        const char* font;
        int16_t family;
        int16_t size;
        const char* text;
        Rect r;
        bool fits;
    } rows[] = {
        {"Helvetica", helvetica, 12, "Gain 12.5 dB", Rect{30, 20, 90, 240}, true}, // centred, tall box
        {"Geneva", geneva, 9, "Wet/Dry", Rect{40, 101, 52, 161}, true},            // odd spare width
        {"Courier", courier, 14, "Feedback amount", Rect{25, 30, 70, 90}, false},  // flush left
        {"Times", times, 18, "Hz", Rect{30, 50, 36, 150}, true},                   // lower than the ascent
        {"helvetica", helvetica, 10, "Q", Rect{60, 200, 60, 200}, false},          // empty rectangle
        // Wider than 32,767 pixels: too wide, not a negative width that fits.
        {"Helvetica", helvetica, 150, kWideLine.c_str(), Rect{20, 10, 100, 240}, false},
    };
    ASSERT_GT(Measure(helvetica, 150, kWideLine.c_str()).width, 32767); // else the last row tests nothing
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text).substr(0, 20));
        const Metrics m = Measure(row.family, row.size, row.text);
        const int32_t width = row.r.right - row.r.left, height = row.r.bottom - row.r.top;
        const int32_t h = m.width <= width ? row.r.left + (width - m.width) / 2 : row.r.left;
        const int32_t v =
            height >= m.ascent ? row.r.top + m.ascent + (height - m.ascent) / 2 : row.r.top + m.ascent;
        EXPECT_EQ(m.width <= width, row.fits);
        const auto expected = Reference(row.family, row.size, row.text, h, v, RGBColor{0, 0, 0});

        Buffer b;
        TextPainter(row.font, row.size).Draw(row.text, row.r, 0x000000);
        EXPECT_EQ(b.Pixels(), expected);
        // And the ink lies in the text's box at that pen position, not clipped to the rectangle.
        const Rect ink = b.Ink();
        ASSERT_GE(ink.left, 0);
        EXPECT_GE(ink.left, h - 1);
        EXPECT_LE(ink.right, h + m.width);
        EXPECT_GE(ink.top, v - m.ascent);
        EXPECT_LT(ink.bottom, v + m.descent);
        if (!row.fits) {
            EXPECT_GE(ink.right, row.r.right);
        }
    }
}

TEST(TextPainter, CentredTextSitsInTheMiddleOfItsBox)
{
    // A probe independent of the text metrics: the ink of a symmetric word is centred on the box.
    Buffer b;
    const Rect r{30, 40, 90, 200};
    TextPainter("Helvetica", 24).Draw("HOH", r, 0x000000);
    const Rect ink = b.Ink();
    ASSERT_GE(ink.left, 0);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, (r.left + r.right - 1) / 2.0, 1.5);
    // Capitals sit on the baseline, which lies below the box's middle by about half the ascent's
    // share: their ink is inside the box and its bottom is in the lower half.
    EXPECT_GE(ink.top, r.top);
    EXPECT_LT(ink.bottom, r.bottom);
    EXPECT_GT(ink.bottom, (r.top + r.bottom) / 2);
}

TEST(TextPainter, PaintsInThePackedColourRedInTheLowByte)
{
    const struct {
        M_RGB packed;
        uint32_t pixel; // 0xRRGGBB
    } rows[] = {
        {0x0000FF, 0xFF0000}, {0x00FF00, 0x00FF00}, {0xFF0000, 0x0000FF},
        {0x203040, 0x403020}, {0x000000, 0x000000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.packed);
        Buffer b;
        TextPainter("Helvetica", 28).Draw("HIM", Rect{20, 10, 100, 250}, row.packed);
        bool full = false, any = false;
        for (int v = kFrame.top; v < kFrame.bottom; ++v)
            for (int h = kFrame.left; h < kFrame.right; ++h) {
                const uint32_t p = b.At(h, v);
                if (p == 0xFFFFFF) continue;
                any = true;
                if (p == row.pixel) full = true;
                // Every inked pixel mixes the colour over white: no channel below the colour's.
                for (int shift : {0, 8, 16})
                    ASSERT_GE((p >> shift) & 0xFF, (row.pixel >> shift) & 0xFF) << std::hex << p;
            }
        EXPECT_TRUE(any);
        EXPECT_TRUE(full); // the stems of H, I and M cover whole pixels
    }
}

TEST(TextPainter, LeavesThePortsFontSizeAndColourAsTheyWere)
{
    Buffer b;
    TextFont(geneva);
    TextSize(9);
    TextFace(bold);
    const RGBColor fg{1000, 2000, 3000};
    RGBForeColor(&fg);
    TextPainter("Times", 20).Draw("Mix", Rect{30, 20, 60, 120}, 0x0000FF);
    CGrafPtr port = QDCurrentPort();
    EXPECT_EQ(GetPortTextFont(port), geneva);
    EXPECT_EQ(GetPortTextSize(port), 9);
    EXPECT_EQ(GetPortTextFace(port), bold);
    RGBColor now;
    GetForeColor(&now);
    EXPECT_EQ(now.red, 1000);
    EXPECT_EQ(now.green, 2000);
    EXPECT_EQ(now.blue, 3000);
}

TEST(TextPainter, DrawsAtMost255CharactersAndNothingForNoText)
{
    Buffer b;
    TextPainter painter("Helvetica", 9);
    painter.Draw(nullptr, Rect{30, 20, 60, 120}, 0x000000);
    EXPECT_EQ(b.Ink().left, -1);

    const std::string longText(300, 'i');
    painter.Draw(longText.c_str(), Rect{30, 20, 60, 120}, 0x000000); // too wide: starts at 20
    Point pen;
    GetPen(&pen);
    Str255 p;
    p[0] = 255;
    std::memset(p + 1, 'i', 255);
    TextFont(helvetica);
    TextSize(9);
    EXPECT_EQ(pen.h, 20 + StringWidth(p));
}

TEST(TextPainter, AFontNameTheToolboxLacksIsRefusedLoudly)
{
    EXPECT_DEATH(
        {
            Buffer b;
            TextPainter("Lucida Grande", 12).Draw("Gain", Rect{30, 20, 60, 120}, 0x000000);
        },
        "no font of that name");
}

} // namespace
