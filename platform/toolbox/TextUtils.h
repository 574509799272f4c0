// Text utilities: decimal numbers in Pascal strings and the Pascal <-> C string copies.
// The framework's own string helpers (CToPString, pstrcat, FloatToPString, ...) live in
// framework/core/StringUtils.h.
#pragma once

#include "platform/toolbox/MacTypes.h"

// theNum in decimal with a leading "-" when negative (at most 11 characters).
void NumToString(SInt32 theNum, Str255 theString);
// An optional "+" or "-", then decimal digits; stops at the first other character. Wraps in 32 bits
// like the original on overflow. An empty text gives 0.
void StringToNum(ConstStr255Param theString, SInt32* theNum);

// Copies at most 255 characters of src into the Pascal string dst.
void CopyCStringToPascal(const char* src, Str255 dst);
// Copies the Pascal string src into dst with a NUL; dst holds at least 256 bytes.
void CopyPascalStringToC(ConstStr255Param src, char* dst);
// Bounded form: dst holds dstSize bytes (>= 1); the text is cut to fit and always terminated.
void CopyPascalStringToCBounded(ConstStr255Param src, char* dst, size_t dstSize);
// Pascal strings equal byte for byte.
bool EqualPascalStrings(ConstStr255Param a, ConstStr255Param b);
