// Text: FreeType glyphs through QuickDraw's text calls.
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/TextEncoding.h"
#include "tests/support/World.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>

namespace
{
using solvane_test::World;

// P builds a Pascal string, a length byte followed by the characters, in one static buffer, so
// each call overwrites the last result and the pointer must be used before P is called again.
const unsigned char* P(const char* s)
{
    static unsigned char buf[256];
    buf[0] = uint8_t(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
}

// For each font and sample string, the pen after DrawString must have moved by exactly
// StringWidth, and the inked columns must fall within the advance, ending no more than four
// columns short of it.
TEST(Text, StringWidthIsWhatDrawStringAdvancesAndPaints)
{
    for (int16_t font : {helvetica, geneva}) {
        for (const char* s : {"Gain 12.5 dB", "MMMM", "Wet/Dry", "\xC6 80 Hz"}) {
            // Each World becomes the current port, so the text calls that follow set up a fresh
            // port for every case.
            World w(Rect{0, 0, 20, 200});
            TextFont(font);
            TextSize(9);
            const int16_t width = StringWidth(P(s));
            EXPECT_GT(width, 0);
            MoveTo(10, 12);
            DrawString(P(s));
            Point pen;
            GetPen(&pen);
            EXPECT_EQ(pen.h, 10 + width) << s;
            const auto [lo, hi] = w.InkColumns();
            // One column of left overhang is allowed: with the pen at 10, the first inked column
            // may be 9.
            EXPECT_GE(lo, 10 - 1) << s;
            EXPECT_LE(hi, 10 + width) << s;
            EXPECT_GE(hi, 10 + width - 4) << s; // the last glyph ends near the advance
        }
    }
}

// The string is drawn twice in fresh worlds. Every pixel of the second run must equal the first,
// every pixel must keep a full red channel, and at least one pixel must be close to pure red.
TEST(Text, DrawingIsDeterministicAndUsesTheForegroundColour)
{
    uint32_t first[20][60];
    for (int run = 0; run < 2; ++run) {
        World w(Rect{0, 0, 20, 60});
        TextFont(helvetica);
        TextSize(9);
        ForeColor(redColor);
        MoveTo(2, 12);
        DrawString(P("Hz 440"));
        bool red = false;
        for (int v = 0; v < 20; ++v)
            for (int h = 0; h < 60; ++h) {
                // Pixels come back as 0x00RRGGBB, so p >> 16 is the red channel and p & 0xFFFF
                // holds green and blue.
                const uint32_t p = QDGetPixel32(w.Bits(), h, v);
                if (run == 0)
                    first[v][h] = p;
                else
                    ASSERT_EQ(first[v][h], p);
                // Green and blue are compared as one 16-bit number, so the test passes when green
                // is below 0x40, or when green equals 0x40 and blue is at most 0x40.
                if ((p & 0xFFFF) <= 0x4040) red = true; // at least one pixel mostly covered
                // Every inked pixel is a mix of red over white: full red channel.
                ASSERT_EQ(p >> 16, 0xFFu);
            }
        EXPECT_TRUE(red);
    }
}

// At 9 points the ascent must be 7 to 10 with a nonzero descent. At 18 points both the ascent and
// the width must grow, and the port getters must report the last face, size and font that were
// set.
TEST(Text, FontInfoAndSizes)
{
    World w(Rect{0, 0, 10, 10});
    TextFont(helvetica);
    TextSize(9);
    FontInfo small;
    GetFontInfo(&small);
    EXPECT_GE(small.ascent, 7);
    EXPECT_LE(small.ascent, 10);
    EXPECT_GE(small.descent, 1);
    const int16_t w9 = StringWidth(P("frequency"));
    TextSize(18);
    FontInfo big;
    GetFontInfo(&big);
    EXPECT_GT(big.ascent, small.ascent);
    EXPECT_GT(StringWidth(P("frequency")), w9);
    TextFace(bold);
    TextSize(9);
    // The check is greater-or-equal because bold is only required to be no narrower than plain.
    EXPECT_GE(StringWidth(P("frequency")), w9);
    EXPECT_EQ(GetPortTextFace(w.gw), bold);
    EXPECT_EQ(GetPortTextSize(w.gw), 9);
    EXPECT_EQ(GetPortTextFont(w.gw), helvetica);
}

// Each printable byte from 0x20 to 0xFF, skipping DEL, is checked against iconv's MACINTOSH table.
// The two listed bytes are the only ones where the expected value differs.
TEST(Text, MacRomanMapsAsTheSystemConverterExceptTheIncrementSign)
{
    iconv_t cd = iconv_open("UTF-32LE", "MACINTOSH");
    // iconv_open reports failure as iconv_t(-1), and nothing below can run without a converter.
    ASSERT_NE(cd, iconv_t(-1));
    for (int c = 0x20; c < 0x100; ++c) {
        if (c == 0x7F) continue;
        char in = char(c);
        uint32_t out = 0;
        char* ip = &in;
        char* op = reinterpret_cast<char*>(&out);
        // One input byte and exactly four output bytes leave room for one UTF-32 code unit. iconv
        // returns size_t(-1) when it cannot convert.
        size_t il = 1, ol = 4;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), size_t(-1)) << c;
        if (c == 0xC6)
            EXPECT_EQ(uint32_t(MacRomanToUnicode(uint8_t(c))), 0x2206u); // increment, not Greek Delta
        else if (c == 0xF0)
            EXPECT_EQ(uint32_t(MacRomanToUnicode(uint8_t(c))),
                      0xF8FFu); // the maker's logo, private use either way
        else
            EXPECT_EQ(uint32_t(MacRomanToUnicode(uint8_t(c))), out) << std::hex << c;
    }
    iconv_close(cd);
}

TEST(Text, DeltaSignHasAGlyph)
{
    // A missing glyph would draw the same box for every unmapped character; the increment sign must
    // not look like an unmapped one (0xF0, the maker's logo, which DejaVu lacks).
    auto ink = [](const char* s) {
        // The lambda draws one character in a 16 by 16 world and returns its pixels row by row, so
        // two results compare equal only if every pixel matches.
        World w(Rect{0, 0, 16, 16});
        TextFont(helvetica);
        TextSize(9);
        MoveTo(2, 11);
        DrawString(P(s));
        std::vector<uint32_t> px;
        for (int v = 0; v < 16; ++v)
            for (int h = 0; h < 16; ++h)
                px.push_back(QDGetPixel32(w.Bits(), h, v));
        return px;
    };
    // The increment sign must differ from 0xF0's rendering, which is what a glyph the font lacks
    // looks like, and from a real glyph.
    const auto delta = ink("\xC6"), missing = ink("\xF0"), a = ink("A");
    EXPECT_NE(delta, missing);
    EXPECT_NE(delta, a);
    // 0xFFFFFF is the white that a World starts with, so any other pixel means something was
    // drawn.
    EXPECT_TRUE(std::any_of(delta.begin(), delta.end(), [](uint32_t p) { return p != 0xFFFFFF; }));
}

// The text box is top 5, left 5, bottom 35, right 45, drawn in white on blue. It must erase the
// box, leave the outside alone, wrap onto a second line and start lines at the left edge.
TEST(Text, TETextBoxErasesAndWrapsFlushLeft)
{
    World w(Rect{0, 0, 40, 60});
    BackColor(blueColor);
    ForeColor(whiteColor);
    TextFont(helvetica);
    TextSize(9);
    Rect box{5, 5, 35, 45};
    const char* text = "one two three four";
    TETextBox(text, int32_t(std::strlen(text)), &box, teFlushLeft);
    // Right and bottom are exclusive, so (44, 34) is the box's last column and last row. Column 45
    // just outside must stay white.
    EXPECT_EQ(QDGetPixel32(w.Bits(), 44, 34), 0x0000FFu); // erased with the background colour
    EXPECT_EQ(QDGetPixel32(w.Bits(), 45, 5), 0xFFFFFFu);  // outside the box untouched
    // Two or more lines: ink below the first line's descent.
    FontInfo fi;
    GetFontInfo(&fi);
    bool second = false, leftEdge = false;
    // Scanning starts one line height below the box top. For example, ascent 8 and descent 2 start
    // the scan at row 16.
    for (int v = 5 + fi.ascent + fi.descent + 1; v < 35; ++v)
        for (int h = 5; h < 45; ++h)
            if (QDGetPixel32(w.Bits(), h, v) != 0x0000FF) second = true;
    // Columns 5 to 7 are the box's first three columns, where flush-left lines must put ink.
    for (int v = 5; v < 35; ++v)
        for (int h = 5; h < 8; ++h)
            if (QDGetPixel32(w.Bits(), h, v) != 0x0000FF) leftEdge = true;
    EXPECT_TRUE(second);
    EXPECT_TRUE(leftEdge);
}

// Family names match regardless of case, and a match leaves QDError at noErr.
TEST(Text, GetFNumFindsTheFamiliesWithAFaceOfTheirOwn)
{
    const struct {
        const char* name;
        int16_t family;
    } rows[] = {
        {"Geneva", 3},   {"Monaco", 4},     {"Times", 20},   {"Helvetica", 21},
        {"Courier", 22}, {"helvetica", 21}, {"COURIER", 22}, {"tImEs", 20},
    };
    for (const auto& row : rows) {
        int16_t family = -1;
        GetFNum(P(row.name), &family);
        EXPECT_EQ(family, row.family) << row.name;
        EXPECT_EQ(QDError(), noErr) << row.name;
    }
}

// Each of these names must end the process with a message containing "no font of that name". P("")
// gives a length byte of zero.
TEST(Text, GetFNumOfANameItHasNotIsRefusedLoudly)
{
    // A prefix, a longer name and an empty name are not the family.
    for (const char* name : {"Lucida Grande", "Helvetic", "Helvetica Neue", "", "New York"})
        EXPECT_DEATH(
            {
                int16_t family = -1;
                GetFNum(P(name), &family);
            },
            "no font of that name")
            << name;
}

// A null name still stores systemFont in the output. A null output is allowed and only sets
// paramErr.
TEST(Text, GetFNumWithoutANameOrAnOutputIsAParameterError)
{
    int16_t family = -1;
    GetFNum(nullptr, &family);
    EXPECT_EQ(family, systemFont);
    EXPECT_EQ(QDError(), paramErr);
    GetFNum(P("Geneva"), nullptr);
    EXPECT_EQ(QDError(), paramErr);
}

TEST(Text, FontFoundByNameDrawsAsItsNumber)
{
    // The family from GetFNum is the one TextFont takes: Courier's face is not Helvetica's.
    auto ink = [](int16_t family) {
        // Ink is compared pixel by pixel, so two families are equal here only if they draw "Mill
        // 10" identically at 12 points.
        World w(Rect{0, 0, 16, 60});
        TextFont(family);
        TextSize(12);
        MoveTo(2, 12);
        DrawString(P("Mill 10"));
        std::vector<uint32_t> px;
        for (int v = 0; v < 16; ++v)
            for (int h = 0; h < 60; ++h)
                px.push_back(w.At(h, v));
        return px;
    };
    int16_t courierByName = 0, helveticaByName = 0;
    GetFNum(P("Courier"), &courierByName);
    GetFNum(P("Helvetica"), &helveticaByName);
    // The number found by name must draw the same as the named constant, and the two families must
    // draw differently from each other.
    EXPECT_EQ(ink(courierByName), ink(courier));
    EXPECT_EQ(ink(helveticaByName), ink(helvetica));
    EXPECT_NE(ink(courierByName), ink(helveticaByName));
}

} // namespace
