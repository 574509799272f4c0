/*
 * Tests the Pascal-string helpers: decimal conversion in both directions, and copies between
 * length-prefixed and NUL-terminated strings, including where they truncate.
 */
#include "platform/toolbox/TextUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Builds a std::string from the length byte and the bytes after it, so comparisons see exactly the
// counted characters.
std::string P(ConstStr255Param s)
{
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}
} // namespace

TEST(TextUtils, NumToStringWritesDecimal)
{
    struct Row {
        SInt32 n;
        const char* text;
    } rows[] = {{0, "0"},
                {7, "7"},
                {-7, "-7"},
                {1234567, "1234567"},
                {INT32_MAX, "2147483647"},
                {INT32_MIN, "-2147483648"}};
    for (auto& r : rows) {
        Str255 s;
        NumToString(r.n, s);
        EXPECT_EQ(P(s), r.text);
        // Seeded with 1, which matches no row, so a StringToNum that wrote nothing would fail
        // every row.
        SInt32 back = 1;
        StringToNum(s, &back);
        EXPECT_EQ(back, r.n) << r.text;
    }
}

TEST(TextUtils, StringToNumReadsSignAndDigitsOnly)
{
    struct Row {
        const char* text;
        SInt32 n;
    } rows[] = {{"", 0}, {"+12", 12}, {"-0", 0}, {"12ab3", 12}, {"x5", 0}, {"4294967297", 1}};
    for (auto& r : rows) {
        Str255 s;
        CopyCStringToPascal(r.text, s);
        SInt32 n = -99;
        StringToNum(s, &n);
        EXPECT_EQ(n, r.n) << r.text;
    }
}

TEST(TextUtils, PascalAndCCopiesAreBounded)
{
    std::string longText(300, 'a');
    Str255 p;
    CopyCStringToPascal(longText.c_str(), p);
    EXPECT_EQ(p[0], 255);
    char c[256];
    CopyPascalStringToC(p, c);
    EXPECT_EQ(std::strlen(c), 255u);
    char small[4];
    CopyPascalStringToCBounded(p, small, sizeof small);
    EXPECT_STREQ(small, "aaa");
    Str255 q;
    CopyCStringToPascal("aaa", q);
    EXPECT_FALSE(EqualPascalStrings(p, q));
    CopyCStringToPascal(longText.c_str(), q);
    EXPECT_TRUE(EqualPascalStrings(p, q));
}
