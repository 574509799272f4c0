/*
 * Converts between Mac Roman bytes, Unicode code points and UTF-8. Mac Roman's lower half is
 * ASCII, and its upper half maps through the 128-entry kHigh table. AppendUTF8 writes UTF-8, and
 * DecodeUTF8 reads it back with checks. The string converters chain these, one byte or one code
 * point at a time.
 */
#include "platform/toolbox/TextEncoding.h"

namespace
{

// 0x80..0xFF of Mac Roman (0xDB is the euro sign, as on the system since 8.5).
constexpr char16_t kHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

} // namespace

char32_t MacRomanToUnicode(uint8_t c)
{
    // Bytes below 0x80 are their own code point; the rest index kHigh after 0x80 is subtracted.
    return c < 0x80 ? char32_t(c) : char32_t(kHigh[c - 0x80]);
}

int UnicodeToMacRoman(char32_t u)
{
    if (u < 0x80) return int(u);
    // Reverse lookup is a linear scan of the 128 entries; a code point found at index i is byte
    // 0x80 + i.
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}

void AppendUTF8(char32_t cp, std::string& out)
{
    // The shortest form is chosen: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, otherwise 4.
    // For example 0xE9 gives 0xC3 0xA9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool DecodeUTF8(const char* s, size_t n, size_t& i, char32_t& cp)
{
    if (i >= n) return false;
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    size_t len;
    char32_t v;
    // The lead byte sets the length and its payload bits; a stray continuation byte (10xxxxxx) or
    // 0xF8..0xFF falls through to false.
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        v = c & 0x07;
    } else {
        return false;
    }
    // Refuses a sequence cut off by the end of the text; i < n holds here, so the subtraction
    // cannot wrap.
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return false;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // Indexed by length, kMin is the smallest value that needs that length. A smaller value is
    // overlong, so C0 80 (value 0 in two bytes) is refused.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    i += len;
    return true;
}

bool IsValidUTF8(const char* s, size_t n)
{
    char32_t cp;
    for (size_t i = 0; i < n;)
        if (!DecodeUTF8(s, n, i, cp)) return false;
    return true;
}

void MacRomanToUTF8(const void* src, size_t n, std::string& out)
{
    auto* p = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < n; ++i)
        AppendUTF8(MacRomanToUnicode(p[i]), out);
}

bool UTF8ToMacRoman(const char* src, size_t n, std::string& out)
{
    // Builds into a local string so out stays unchanged when a later character fails.
    std::string result;
    result.reserve(n);
    char32_t cp;
    for (size_t i = 0; i < n;) {
        if (!DecodeUTF8(src, n, i, cp)) return false;
        int m = UnicodeToMacRoman(cp);
        if (m < 0) return false;
        result += char(m);
    }
    out += result;
    return true;
}
