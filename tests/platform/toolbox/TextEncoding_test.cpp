#include "platform/toolbox/TextEncoding.h"

#include <gtest/gtest.h>

#include <iconv.h>

// Our Mac Roman table against the C library's converter, an independent source. The code points where
// tables of different ages differ (0xC6: increment or Greek delta; 0xDB: currency sign or euro; 0xF0: the
// Apple logo in the private use area) are checked by value against the system's current table.
TEST(TextEncoding, MacRomanMatchesTheCLibrarysTable)
{
    iconv_t cd = iconv_open("UTF-32LE", "MACINTOSH");
    if (cd == iconv_t(-1)) GTEST_SKIP() << "no MACINTOSH converter";
    for (int c = 0; c < 256; ++c) {
        char in = char(c);
        char32_t out = 0;
        char* ip = &in;
        char* op = reinterpret_cast<char*>(&out);
        size_t il = 1, ol = 4;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        if (c == 0xC6 || c == 0xDB || c == 0xF0 || r == size_t(-1)) continue;
        EXPECT_EQ(uint32_t(MacRomanToUnicode(uint8_t(c))), uint32_t(out)) << "byte " << c;
    }
    iconv_close(cd);
    EXPECT_EQ(uint32_t(MacRomanToUnicode(0xC6)), 0x2206u);
    EXPECT_EQ(uint32_t(MacRomanToUnicode(0xDB)), 0x20ACu);
    EXPECT_EQ(uint32_t(MacRomanToUnicode(0xF0)), 0xF8FFu);
}

TEST(TextEncoding, EveryMacRomanByteRoundTripsThroughUTF8)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    std::string utf8, back;
    MacRomanToUTF8(all.data(), all.size(), utf8);
    EXPECT_TRUE(IsValidUTF8(utf8.data(), utf8.size()));
    ASSERT_TRUE(UTF8ToMacRoman(utf8.data(), utf8.size(), back));
    EXPECT_EQ(back, all);
}

TEST(TextEncoding, BadOrUnmappableUTF8IsRefused)
{
    struct Row {
        const char* what;
        std::string text;
    } rows[] = {{"truncated", "a\xc3"},        {"overlong slash", "\xc0\xaf"},
                {"surrogate", "\xed\xa0\x80"}, {"above U+10FFFF", "\xf4\x90\x80\x80"},
                {"lone continuation", "\x80"}, {"no Mac Roman form", "\xe6\x97\xa5"}};
    for (auto& r : rows) {
        std::string out = "keep";
        EXPECT_FALSE(UTF8ToMacRoman(r.text.data(), r.text.size(), out)) << r.what;
        EXPECT_EQ(out, "keep") << r.what;
    }
}
