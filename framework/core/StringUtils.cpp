/*
 * Converts between C strings and length-prefixed Pascal strings, formats floats as truncated
 * Pascal text and parses it back, interpolates breakpoint tables and scales colours. The Pascal
 * writers share AppendP, which reads the current length from byte 0 and clamps each append so the
 * total never passes 255. FloatToShortPString hands non-finite and very large values to
 * FloatToPString. Every function works in caller buffers without allocating.
 */
#include "framework/core/StringUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

namespace
{

constexpr int kMaxDecimals = 4; // the digit loop stopped at 1e-5

// Cuts n so that len + n stays at most 255: with len 250 and n 10, only 5 characters are copied
// and byte 0 becomes 255.
void AppendP(unsigned char* out, const char* text, size_t n)
{
    size_t len = out[0];
    if (n > 255 - len) n = 255 - len;
    std::memcpy(out + 1 + len, text, n);
    out[0] = static_cast<unsigned char>(len + n);
}

void AppendP(unsigned char* out, const char* text)
{
    AppendP(out, text, std::strlen(text));
}

} // namespace

char* CopyCStringBounded(char* dst, const char* src, size_t cap)
{
    if (!dst || cap == 0) return dst;
    if (!src) src = "";
    // Reads at most cap - 1 characters, so the NUL at dst[n] always fits; memmove lets src and dst
    // overlap.
    const size_t n = strnlen(src, cap - 1);
    std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

void CToPString(const char* src, unsigned char* dst)
{
    if (!dst) return;
    const size_t n = src ? strnlen(src, 255) : 0;
    // memmove because dst + 1 may overlap src; a null or empty src gives length 0.
    if (n) std::memmove(dst + 1, src, n);
    dst[0] = static_cast<unsigned char>(n);
}

void PToCString(const unsigned char* src, char* dst)
{
    if (!dst) return;
    const size_t n = src ? src[0] : 0;
    if (n) std::memmove(dst, src + 1, n);
    dst[n] = 0;
}

unsigned char* CtoPstr(char* s)
{
    if (!s) return nullptr;
    const size_t n = strnlen(s, 255);
    std::memmove(s + 1, s, n);
    s[0] = static_cast<char>(n);
    return reinterpret_cast<unsigned char*>(s);
}

char* PtoCstr(unsigned char* s)
{
    if (!s) return nullptr;
    const size_t n = s[0];
    std::memmove(s, s + 1, n);
    s[n] = 0;
    return reinterpret_cast<char*>(s);
}

void pstrcat(unsigned char* dst, const unsigned char* src)
{
    if (!dst || !src) return;
    size_t total = size_t(dst[0]) + src[0];
    if (total > 254) total = 254;
    // The total is clamped before the copy, so only total - dst[0] characters of src are moved.
    if (total > dst[0]) std::memmove(dst + 1 + dst[0], src + 1, total - dst[0]);
    dst[0] = static_cast<unsigned char>(total);
}

// The digits are those of the shortest decimal that reads back as v (so 4.6f gives 4.6, not the
// 4.5999999 its binary value truncates to), then cut: no rounding up.
void FloatToPString(float v, unsigned char* out, int16_t decimals)
{
    if (!out) return;
    out[0] = 0;
    if (std::isnan(v)) {
        AppendP(out, "nan");
        return;
    }
    if (v < 0) {
        AppendP(out, "-");
        v = -v;
    }
    if (std::isinf(v)) {
        AppendP(out, "inf");
        return;
    }
    char digits[64];
    // Fixed format with no precision gives the shortest digits that read back as v. On failure the
    // text keeps what was already written, such as the "-" of a negative.
    const auto res = std::to_chars(digits, digits + sizeof(digits), v, std::chars_format::fixed);
    if (res.ec != std::errc()) return;
    const char* end = res.ptr;
    const char* point = std::find(static_cast<const char*>(digits), end, '.');
    const char* intStart = digits;
    // Example: 0.5 gives "0.5", whose integer part becomes empty, so 2 decimals write ".50"; 0
    // with 0 decimals writes "".
    while (intStart < point && *intStart == '0')
        ++intStart; // no leading zeros: a value below 1 has no digit before the point
    AppendP(out, intStart, size_t(point - intStart));
    if (decimals < 1) return;
    AppendP(out, ".");
    const int wanted = decimals < kMaxDecimals ? decimals : kMaxDecimals;
    const char* frac = point < end ? point + 1 : end;
    for (int i = 0; i < wanted; ++i) {
        // Missing digits are padded with '0', and extra ones are dropped without rounding: 1.23456
        // with 4 decimals gives "1.2345".
        const char d = (frac + i < end) ? frac[i] : '0';
        AppendP(out, &d, 1);
    }
}

void FloatToShortPString(float v, unsigned char* out)
{
    if (!out) return;
    out[0] = 0;
    if (!std::isfinite(v)) {
        FloatToPString(v, out, 0);
        return;
    }
    const float t = std::trunc(v * 10.0f);
    char text[32];
    // t = trunc(10v) within ±99 means |v| < 10. Example: for -0.05, t is -0, n is -5 and a is 5;
    // "%.0d" prints nothing for 0, giving "-.05".
    if (t >= -99.0f && t <= 99.0f) {
        const int n = int(std::trunc(v * 100.0f));
        const int a = n < 0 ? -n : n;
        // Sign, digits before the last two, a point, the last two (zero padded).
        std::snprintf(text, sizeof(text), "%s%.0d.%02d", n < 0 ? "-" : "", a / 100, a % 100);
    } else {
        const double tt = double(t);
        // Keeps the cast to long long in range; such values go to FloatToPString with one decimal.
        // Example: 12.34 gives t = 123 and so "12.3".
        if (std::fabs(tt) > 1e17) {
            FloatToPString(v, out, 1);
            return;
        }
        const long long n = (long long)tt;
        const long long a = n < 0 ? -n : n;
        std::snprintf(text, sizeof(text), "%s%lld.%lld", n < 0 ? "-" : "", a / 10, a % 10);
    }
    AppendP(out, text);
}

float PStringToFloat(const unsigned char* text)
{
    if (!text || text[0] == 0) return 0.0f;
    const size_t len = text[0];
    const unsigned char* s = text + 1;
    // The sign is read only from the first character; a '-' anywhere else is skipped like any
    // other non-digit.
    const double sign = (s[0] == '-') ? -1.0 : 1.0;
    double whole = 0.0, fraction = 0.0, scale = 1.0;
    bool afterPoint = false;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = s[i];
        // Only the first '.' switches to the fraction and a later one is skipped, so "1.2.3" reads
        // as 1 + 23/100 = 1.23.
        if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (afterPoint) {
                fraction = fraction * 10.0 + (c - '0');
                scale *= 10.0;
            } else {
                whole = whole * 10.0 + (c - '0');
            }
        }
    }
    return float((whole + fraction / scale) * sign);
}

float InterpolateBreakpoints(int16_t x, const float* table, int16_t count)
{
    if (!table || count < 2) return 0.0f;
    // With an odd count the last float is ignored.
    const int points = count / 2;
    const float fx = float(x);
    if (points == 1 || fx <= table[0]) return table[1];
    const int last = points - 1;
    if (fx >= table[2 * last]) return table[2 * last + 1];
    // Example: with table {0, 0, 10, 100} and x = 5, the first xi above 5 is 10, giving 0 + 5/10 *
    // 100 = 50. An x equal to an inner xi falls into the next segment and yields that point's y.
    for (int i = 1; i <= last; ++i) {
        const float xi = table[2 * i];
        if (xi > fx) {
            const float x0 = table[2 * i - 2], y0 = table[2 * i - 1], y1 = table[2 * i + 1];
            return y0 + (fx - x0) / (xi - x0) * (y1 - y0);
        }
    }
    return table[2 * last + 1];
}

RGBColor ScaleColor(float factor, RGBColor color)
{
    auto scale = [factor](uint16_t c) -> uint16_t {
        const float v = float(c) * factor;
        // Negative products and NaN both fail v > 0 and give 0.
        if (!(v > 0.0f)) return 0;
        if (v >= 65535.0f) return 65535;
        return uint16_t(v);
    };
    return RGBColor{scale(color.red), scale(color.green), scale(color.blue)};
}
