/*
 * Checks the Pascal-string helpers with tables of inputs and expected results. It covers float
 * formatting with a fixed or short digit count and parsing text back to a float. It also covers
 * conversion to and from C strings with the 255-byte clamp, concatenation, breakpoint
 * interpolation and color scaling. The wrappers in the anonymous namespace fill a 256-byte Pascal
 * buffer through the function under test and turn it into std::string, so each row compares plain
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "framework/core/StringUtils.h"

namespace
{

// Reads a length-prefixed buffer: byte 0 holds the count and the text starts at byte 1, so 255
// characters is the longest string it can return.
std::string P(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string FloatText(float v, int16_t decimals)
{
    // 256 bytes hold the count byte plus up to 255 characters, the most a count byte can express.
    unsigned char out[256];
    FloatToPString(v, out, decimals);
    return P(out);
}

std::string ShortText(float v)
{
    unsigned char out[256];
    FloatToShortPString(v, out);
    return P(out);
}

float Parse(const char* text)
{
    unsigned char p[256];
    CToPString(text, p);
    return PStringToFloat(p);
}

} // namespace

TEST(StringUtils, FloatToPStringTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The rows expect truncation, not rounding: 12.345 with 2 decimals gives 12.34 and 0.999 gives
    // .99. They expect no zero before the point, and an empty result for zero with no decimals. A
    // large decimals request is cut short: 0.12345 with 9 gives .1234.
    struct Row {
        float v;
        int16_t decimals;
        const char* expected;
    } rows[] = {
        {12.345f, 2, "12.34"},
        {0.5f, 2, ".50"},
        {7.0f, 0, "7"},
        {0.0f, 0, ""},
        {0.0f, 2, ".00"},
        {0.999f, 2, ".99"},
        {4.6f, 3, "4.600"},
        {3.3f, 3, "3.300"},
        {-2.75f, 1, "-2.7"},
        {100.0f, 1, "100.0"},
        {1e-6f, 3, ".000"},
        {0.12345f, 9, ".1234"},
        {1234567.0f, 0, "1234567"},
        {inf, 2, "inf"},
        {-inf, 2, "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), 2, "nan"},
    };
    // The streamed value and decimals identify the failing row in the report.
    for (const Row& r : rows)
        EXPECT_EQ(FloatText(r.v, r.decimals), r.expected) << r.v << " " << r.decimals;
}

TEST(StringUtils, FloatToShortPStringTable)
{
    // The short form truncates to two decimals below 10 and one decimal at 10 or above. So 1.234
    // gives 1.23, 12.34 gives 12.3 and -123.45 gives -123.4, and the sign comes before a point
    // with no leading zero, as in -.12.
    struct Row {
        float v;
        const char* expected;
    } rows[] = {{0.05f, ".05"},   {0.5f, ".50"},        {1.234f, "1.23"}, {-0.12f, "-.12"}, {-0.05f, "-.05"},
                {12.34f, "12.3"}, {-123.45f, "-123.4"}, {9.99f, "9.99"},  {0.0f, ".00"},    {10.0f, "10.0"}};
    for (const Row& r : rows)
        EXPECT_EQ(ShortText(r.v), r.expected) << r.v;
    EXPECT_EQ(ShortText(std::numeric_limits<float>::infinity()), "inf");
}

// Letters are skipped while digits are gathered, so 1a2.3b reads as 12.3, and an empty string
// reads as zero.
TEST(StringUtils, PStringToFloatTable)
{
    EXPECT_FLOAT_EQ(Parse("-1.5"), -1.5f);
    EXPECT_FLOAT_EQ(Parse("12"), 12.0f);
    EXPECT_FLOAT_EQ(Parse(".25"), 0.25f);
    EXPECT_FLOAT_EQ(Parse("1a2.3b"), 12.3f);
    EXPECT_FLOAT_EQ(Parse(""), 0.0f);
    // Long digit runs are read in double, not in 32-bit integers.
    EXPECT_FLOAT_EQ(Parse("12345678901"), 12345678901.0f);
    // Twelve fractional digits also run past what a 32-bit integer can hold.
    EXPECT_FLOAT_EQ(Parse("0.123456789012"), 0.123456789012f);
}

TEST(StringUtils, PascalConversions)
{
    // 300 characters exceed the 255 a count byte can hold, so the Pascal copy is clamped to 255
    // and the C string read back is 255 long.
    std::string longC(300, 'a');
    unsigned char p[256];
    CToPString(longC.c_str(), p);
    EXPECT_EQ(p[0], 255);
    char c[256];
    PToCString(p, c);
    EXPECT_EQ(std::strlen(c), 255u);

    char inPlace[400];
    // Fills 399 bytes with 'z' and terminates the last one, so the in-place conversion sees 399
    // characters and must clamp its count to 255.
    std::memset(inPlace, 'z', sizeof(inPlace) - 1);
    inPlace[sizeof(inPlace) - 1] = 0;
    unsigned char* asP = CtoPstr(inPlace);
    EXPECT_EQ(asP[0], 255); // clamped
    EXPECT_EQ(asP[1], 'z');

    // The in-place forms reuse one buffer: the count goes into byte 0 with the characters one
    // place to the right, and PtoCstr moves them back and terminates the string.
    char hello[16] = "hello";
    CtoPstr(hello);
    EXPECT_EQ(hello[0], 5);
    EXPECT_EQ(std::string(hello + 1, 5), "hello");
    PtoCstr(reinterpret_cast<unsigned char*>(hello));
    EXPECT_STREQ(hello, "hello");
}

TEST(StringUtils, PstrcatCutsAt254)
{
    unsigned char a[256], b[256];
    // Two 200-character strings cannot fit in one buffer; the result stops at 254, so byte 200 is
    // the last 'a' and byte 201 the first appended 'b'.
    CToPString(std::string(200, 'a').c_str(), a);
    CToPString(std::string(200, 'b').c_str(), b);
    pstrcat(a, b);
    EXPECT_EQ(a[0], 254);
    EXPECT_EQ(a[200], 'a');
    EXPECT_EQ(a[201], 'b');
    unsigned char x[256], y[256];
    CToPString("ab", x);
    CToPString("cd", y);
    pstrcat(x, y);
    EXPECT_EQ(P(x), "abcd");
}

TEST(StringUtils, InterpolateBreakpointsTable)
{
    // Tables are flat x,y pairs and the length is the count of floats, so 4 means two points;
    // inputs below the first x or above the last take the end y values.
    const float table[] = {0, 0, 10, 100};
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(5, table, 4), 50.0f);
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(-3, table, 4), 0.0f);
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(12, table, 4), 100.0f);
    const float three[] = {0, 1, 10, 2, 20, 4};
    // 15 lies halfway between x 10 and x 20, so y goes halfway from 2 to 4, giving 3.
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(15, three, 6), 3.0f);
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(10, three, 6), 2.0f);
    // Fewer than two points never read outside the table.
    const float one[] = {3, 7};
    // With one pair, every input gives its y; a count of one float, zero or a negative count gives
    // 0.
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(100, one, 2), 7.0f);
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(0, one, 1), 0.0f);
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(0, one, 0), 0.0f);
    EXPECT_FLOAT_EQ(InterpolateBreakpoints(0, one, -4), 0.0f);
}

TEST(StringUtils, ScaleColorLimits)
{
    // Each channel is multiplied and clamped to 0..65535: 40000 times 2 pins at 65535, 65535 times
    // 0.5 truncates 32767.5 to 32767, 3 times 0.5 gives 1, and a negative factor gives 0.
    const RGBColor c = ScaleColor(2.0f, RGBColor{40000, 1000, 0});
    EXPECT_EQ(c.red, 65535);
    EXPECT_EQ(c.green, 2000);
    EXPECT_EQ(c.blue, 0);
    const RGBColor half = ScaleColor(0.5f, RGBColor{65535, 3, 100});
    EXPECT_EQ(half.red, 32767);
    EXPECT_EQ(half.green, 1);
    EXPECT_EQ(ScaleColor(-1.0f, RGBColor{100, 100, 100}).red, 0);
}
