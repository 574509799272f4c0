// Pascal and C string helpers, number formatting and parsing for value texts, breakpoint
// interpolation and colour scaling. Pure functions: no allocation, safe on the audio thread.
//
// Pascal strings are a length byte followed by at most 255 characters (Str255 holds 256 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/MacTypes.h"

// Copies at most 255 characters of `src` into the Pascal string `dst` (256 bytes).
void CToPString(const char* src, unsigned char* dst);
// Copies the Pascal string `src` into `dst` (length + 1 bytes) with a terminating NUL.
void PToCString(const unsigned char* src, char* dst);
// In place: C string -> Pascal string. Strings longer than 255 characters are cut to 255.
unsigned char* CtoPstr(char* s);
// In place: Pascal string -> C string.
char* PtoCstr(unsigned char* s);
// Appends `src` to `dst` in place; the result is cut at 254 characters.
void pstrcat(unsigned char* dst, const unsigned char* src);

// Writes v with `decimals` digits after the point, never rounded up: the shortest decimal text that
// reads back as v, truncated. No leading zero before the point (0.5 with 2 -> ".50"), no point with 0
// decimals (7 -> "7", 0 -> ""). At most 4 decimals are written, as the digit loop always did.
// Infinity and NaN write "inf", "-inf" or "nan".
void FloatToPString(float v, unsigned char* out, int16_t decimals);
// |v| < 10: two decimals (1.234 -> "1.23", -0.05 -> "-.05"); otherwise one (12.34 -> "12.3"); truncated.
void FloatToShortPString(float v, unsigned char* out);
// Optional leading "-", digits before and after the first "." (every other character skipped), read
// in double: "1a2.3b" -> 12.3.
float PStringToFloat(const unsigned char* text);
// Linear interpolation in a table of count floats (x0, y0, x1, y1, ...; x ascending), clamped to the
// first and last point. With fewer than 2 floats: 0; with one point: its y.
float InterpolateBreakpoints(int16_t x, const float* table, int16_t count);
// Each component times factor, limited to 0..65535, truncated.
RGBColor ScaleColor(float factor, RGBColor color);

// Bounded C-string copy: at most cap - 1 characters and a NUL (nothing when cap is 0). Returns dst.
char* CopyCStringBounded(char* dst, const char* src, size_t cap);
