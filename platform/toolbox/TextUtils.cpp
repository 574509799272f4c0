/*
 * Converts between SInt32 and decimal Pascal strings, and copies text between Pascal strings
 * (length byte first) and NUL-terminated C strings.
 */
#include "platform/toolbox/TextUtils.h"

#include <cstring>

void NumToString(SInt32 theNum, Str255 theString)
{
    char digits[12];
    // Negating in unsigned arithmetic handles the most negative value: -2147483648 gives magnitude
    // 2147483648, which SInt32 cannot hold.
    uint32_t magnitude = theNum < 0 ? 0u - uint32_t(theNum) : uint32_t(theNum);
    int n = 0;
    // Digits are collected least significant first, so they are written out in reverse; the
    // do-while yields "0" for zero.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int len = 0;
    if (theNum < 0) theString[++len] = '-';
    while (n)
        theString[++len] = uint8_t(digits[--n]);
    theString[0] = uint8_t(len);
}

void StringToNum(ConstStr255Param theString, SInt32* theNum)
{
    int len = theString[0];
    int i = 1;
    bool negative = false;
    // A sign is taken only as the first character. The accumulated value is negated in unsigned
    // arithmetic afterwards.
    if (i <= len && (theString[i] == '-' || theString[i] == '+')) negative = theString[i++] == '-';
    uint32_t value = 0;
    for (; i <= len && theString[i] >= '0' && theString[i] <= '9'; ++i)
        value = value * 10u + uint32_t(theString[i] - '0');
    *theNum = SInt32(negative ? 0u - value : value);
}

void CopyCStringToPascal(const char* src, Str255 dst)
{
    // strnlen stops at 255 so the length fits the length byte.
    size_t n = strnlen(src, 255);
    std::memmove(dst + 1, src, n);
    dst[0] = uint8_t(n);
}

void CopyPascalStringToC(ConstStr255Param src, char* dst)
{
    size_t n = src[0];
    std::memmove(dst, src + 1, n);
    dst[n] = 0;
}

void CopyPascalStringToCBounded(ConstStr255Param src, char* dst, size_t dstSize)
{
    if (dstSize == 0) return;
    size_t n = src[0];
    if (n > dstSize - 1) n = dstSize - 1;
    std::memmove(dst, src + 1, n);
    dst[n] = 0;
}

bool EqualPascalStrings(ConstStr255Param a, ConstStr255Param b)
{
    return std::memcmp(a, b, size_t(a[0]) + 1) == 0;
}
