/*
 * Reads and writes typed entries of a Core Foundation dictionary under C-string keys. Every call
 * builds a temporary Mac Roman CFString key and releases it. The adders create a CF value, hand it
 * to DictionaryAddValue and release their own reference. The getters go through
 * DictionaryGetTyped, which rejects a non-dictionary or a value of another type, so absent or
 * mistyped entries read as zero, empty or no data.
 */
#include "hosts/audiounit/AUDictionary.h"

#include <cmath>
#include <cstring>

namespace
{
CFStringRef Key(const char* key)
{
    return CFStringCreateWithCString(nullptr, key, kCFStringEncodingMacRoman);
}
} // namespace

void DictionaryAddValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value)
{
    if (!dict || !key || !value) return;
    CFStringRef k = Key(key);
    if (!k) return;
    // CFDictionaryAddValue leaves an existing key untouched, so the first value written under a
    // key is kept.
    CFDictionaryAddValue(dict, k, value);
    CFRelease(k);
}

void DictionaryAddLong(CFMutableDictionaryRef dict, const char* key, int32_t value)
{
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    DictionaryAddValue(dict, key, n);
    CFRelease(n);
}

void DictionaryAddFloat(CFMutableDictionaryRef dict, const char* key, float value)
{
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat32Type, &value);
    DictionaryAddValue(dict, key, n);
    CFRelease(n);
}

void DictionaryAddString(CFMutableDictionaryRef dict, const char* key, const char* text)
{
    CFStringRef s = CFStringCreateWithCString(nullptr, text ? text : "", kCFStringEncodingMacRoman);
    if (!s) return;
    DictionaryAddValue(dict, key, s);
    CFRelease(s);
}

void DictionaryAddData(CFMutableDictionaryRef dict, const char* key, const void* bytes, int32_t length)
{
    CFDataRef d = CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), length > 0 ? length : 0);
    DictionaryAddValue(dict, key, d);
    CFRelease(d);
}

CFTypeRef DictionaryGetTyped(CFDictionaryRef dict, const char* key, CFTypeID type)
{
    // The type check lets a caller pass any CF object as dict.
    if (!dict || !key || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return nullptr;
    CFStringRef k = Key(key);
    if (!k) return nullptr;
    CFTypeRef v = CFDictionaryGetValue(dict, k);
    CFRelease(k);
    // The value is returned without a retain; it lives only as long as the dictionary holds it.
    return v && CFGetTypeID(v) == type ? v : nullptr;
}

bool DictionaryHas(CFDictionaryRef dict, const char* key)
{
    if (!dict || !key || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return false;
    CFStringRef k = Key(key);
    const bool has = k && CFDictionaryContainsKey(dict, k);
    if (k) CFRelease(k);
    return has;
}

int32_t DictionaryGetLong(CFDictionaryRef dict, const char* key)
{
    auto n = CFNumberRef(DictionaryGetTyped(dict, key, CFNumberGetTypeID()));
    if (!n) return 0;
    double d = 0;
    // Reading as a double lets out-of-range values clamp instead of wrapping: 3e9 gives INT32_MAX,
    // -2.7 gives -2, NaN gives 0.
    CFNumberGetValue(n, kCFNumberFloat64Type, &d);
    if (!std::isfinite(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return int32_t(d);
}

float DictionaryGetFloat(CFDictionaryRef dict, const char* key)
{
    auto n = CFNumberRef(DictionaryGetTyped(dict, key, CFNumberGetTypeID()));
    float v = 0.0f;
    if (n) CFNumberGetValue(n, kCFNumberFloat32Type, &v);
    return v;
}

void DictionaryGetString(CFDictionaryRef dict, const char* key, char* buffer)
{
    if (!buffer) return;
    buffer[0] = 0;
    auto s = CFStringRef(DictionaryGetTyped(dict, key, CFStringGetTypeID()));
    // The buffer must hold 256 bytes; a string that does not fit or convert leaves it empty.
    if (s && !CFStringGetCString(s, buffer, 256, kCFStringEncodingMacRoman)) buffer[0] = 0;
}

uint32_t DictionaryGetOSType(CFDictionaryRef dict, const char* key)
{
    if (auto n = CFNumberRef(DictionaryGetTyped(dict, key, CFNumberGetTypeID()))) {
        int64_t v = 0;
        CFNumberGetValue(n, kCFNumberSInt64Type, &v);
        // A number is read as 64 bits and keeps its low 32 bits.
        return uint32_t(v);
    }
    char text[256];
    DictionaryGetString(dict, key, text);
    // A key that is absent or holds neither a number nor a string answers 0 here.
    if (!DictionaryGetTyped(dict, key, CFStringGetTypeID())) return 0;
    uint32_t code = 0;
    const size_t n = std::strlen(text);
    // Characters fill from the most significant byte; a three-character string leaves the low byte
    // 0.
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < n ? uint8_t(text[i]) : 0);
    return code;
}

void DictionaryGetData(CFDictionaryRef dict, const char* key, void* buffer, int32_t* length)
{
    if (!length) return;
    auto d = CFDataRef(DictionaryGetTyped(dict, key, CFDataGetTypeID()));
    const CFIndex stored = d ? CFDataGetLength(d) : -1;
    // Stored data longer than *length, a null buffer or a missing key all report length 0 and copy
    // nothing.
    if (!d || !buffer || stored > *length) {
        *length = 0;
        return;
    }
    CFDataGetBytes(d, CFRangeMake(0, stored), static_cast<UInt8*>(buffer));
    *length = int32_t(stored);
}
