// Typed entries of the Audio Unit state dictionary (keys are C strings, text in Mac Roman).
//
// Adding keeps the first value written under a key. Reading is safe on any dictionary: a missing key
// or a value of another Core Foundation type reads as absent (0, 0.0, an empty string, no data).
// Host main thread.
#pragma once

#include "platform/toolbox/CoreFoundation.h"

#include <cstdint>

void DictionaryAddLong(CFMutableDictionaryRef dict, const char* key, int32_t value);
void DictionaryAddFloat(CFMutableDictionaryRef dict, const char* key, float value);
void DictionaryAddString(CFMutableDictionaryRef dict, const char* key, const char* text);
void DictionaryAddData(CFMutableDictionaryRef dict, const char* key, const void* bytes, int32_t length);
// Adds a value object (retained by the dictionary).
void DictionaryAddValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value);

// The value under key when it has the type, else null (not retained).
CFTypeRef DictionaryGetTyped(CFDictionaryRef dict, const char* key, CFTypeID type);
bool DictionaryHas(CFDictionaryRef dict, const char* key);
int32_t DictionaryGetLong(CFDictionaryRef dict, const char* key);
float DictionaryGetFloat(CFDictionaryRef dict, const char* key);
// At most 256 bytes including the terminator; an empty string when absent or not convertible.
void DictionaryGetString(CFDictionaryRef dict, const char* key, char* buffer);
// A number: its 32-bit value; a string: its first four characters, the first in the most significant
// byte (missing characters count as 0); anything else: 0.
uint32_t DictionaryGetOSType(CFDictionaryRef dict, const char* key);
// Copies the data when it is no longer than *length and sets *length to its size; otherwise (or when
// absent) copies nothing and sets *length to 0.
void DictionaryGetData(CFDictionaryRef dict, const char* key, void* buffer, int32_t* length);
