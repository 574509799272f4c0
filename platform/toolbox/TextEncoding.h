// Text encodings: Mac Roman (the encoding of every Pascal string, resource text and FSSpec name) and
// UTF-8 (the encoding of POSIX paths, property lists and the console).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode code point of a Mac Roman byte.
char32_t MacRomanToUnicode(uint8_t c);
// The Mac Roman byte of a code point, or -1 when Mac Roman has none.
int UnicodeToMacRoman(char32_t u);

// Appends the UTF-8 form of n Mac Roman bytes to out. Every byte maps, so this cannot fail.
void MacRomanToUTF8(const void* src, size_t n, std::string& out);
// Appends the Mac Roman form of n bytes of UTF-8 to out; false (out unchanged) when the text is not
// valid UTF-8 or holds a character Mac Roman lacks.
bool UTF8ToMacRoman(const char* src, size_t n, std::string& out);

// Decodes one UTF-8 sequence at s[i..n): the code point, and i moved past it. false for a malformed,
// overlong or surrogate sequence (i unchanged).
bool DecodeUTF8(const char* s, size_t n, size_t& i, char32_t& cp);
void AppendUTF8(char32_t cp, std::string& out);
bool IsValidUTF8(const char* s, size_t n);
