// Strings: text kept as UTF-8, made from and copied out to the offered encodings.
#include "platform/toolbox/CFPrivate.h"

#include "platform/toolbox/TextEncoding.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

using namespace solvane_cf;

namespace
{

// Encodings ---------------------------------------------------------------------------------------

bool Decode(const void* bytes, size_t n, CFStringEncoding enc, std::string& out)
{
    // Converts input bytes into the internal UTF-8 text. UTF-8 is validated and ASCII refuses
    // bytes from 0x80 up, while MacRoman and Latin-1 accept every byte. Latin-1 bytes map one to
    // one onto code points, so 0xE9 becomes the two bytes C3 A9.
    auto* p = static_cast<const uint8_t*>(bytes);
    switch (enc) {
    case kCFStringEncodingUTF8:
        if (!IsValidUTF8(reinterpret_cast<const char*>(p), n)) return false;
        out.assign(reinterpret_cast<const char*>(p), n);
        return true;
    case kCFStringEncodingMacRoman:
        out.clear();
        MacRomanToUTF8(p, n, out);
        return true;
    case kCFStringEncodingASCII:
        for (size_t i = 0; i < n; ++i)
            if (p[i] >= 0x80) return false;
        out.assign(reinterpret_cast<const char*>(p), n);
        return true;
    case kCFStringEncodingISOLatin1:
        out.clear();
        for (size_t i = 0; i < n; ++i)
            AppendUTF8(p[i], out);
        return true;
    default:
        assert(!"text encoding not offered");
        return false;
    }
}

// Converts the stored UTF-8 back out. ASCII fails on the first code point at or above 0x80 and
// Latin-1 on the first at or above 0x100, so a code point like 0xE9 encodes in Latin-1 but not in
// ASCII.
bool Encode(const std::string& utf8, CFStringEncoding enc, std::string& out)
{
    out.clear();
    switch (enc) {
    case kCFStringEncodingUTF8:
        out = utf8;
        return true;
    case kCFStringEncodingMacRoman:
        return UTF8ToMacRoman(utf8.data(), utf8.size(), out);
    case kCFStringEncodingASCII:
    case kCFStringEncodingISOLatin1: {
        char32_t limit = enc == kCFStringEncodingASCII ? 0x80 : 0x100;
        char32_t cp;
        for (size_t i = 0; i < utf8.size();) {
            if (!DecodeUTF8(utf8.data(), utf8.size(), i, cp) || cp >= limit) return false;
            out += char(cp);
        }
        return true;
    }
    default:
        assert(!"text encoding not offered");
        return false;
    }
}

} // namespace

namespace solvane_cf
{

// The new string starts with the mutable flag false and the reference count of one set by
// CFObject.
OpaqueCFString* NewString(std::string utf8)
{
    auto* s = new OpaqueCFString;
    s->utf8 = std::move(utf8);
    return s;
}

} // namespace solvane_cf

// Strings --------------------------------------------------------------------------------------

CFTypeID CFStringGetTypeID()
{
    return kStringID;
}

// Interns one immortal string per distinct text, so equal texts return the same pointer. The mutex
// guards lookup and insertion, and the table's destructor deletes the strings during static
// destruction.
CFStringRef SolvaneConstantString(const char* utf8)
{
    // Freed when the module is unloaded (or at exit).
    struct Table {
        std::mutex lock;
        std::map<std::string, OpaqueCFString*> strings;
        ~Table()
        {
            for (auto& s : strings)
                delete s.second;
        }
    };
    static Table table;
    std::lock_guard<std::mutex> g(table.lock);
    // operator[] inserts a null slot for new text, which the check below fills.
    auto& slot = table.strings[utf8];
    if (!slot) {
        slot = NewString(utf8);
        slot->immortal = true;
    }
    return slot;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding)
{
    if (!cStr) return nullptr;
    std::string utf8;
    if (!Decode(cStr, std::strlen(cStr), encoding, utf8)) return nullptr;
    return NewString(std::move(utf8));
}

// The text is copied first. The source buffer is then freed with std::free unless the deallocator
// is kCFAllocatorNull, so the caller must not use cStr afterwards.
CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator)
{
    CFStringRef s = CFStringCreateWithCString(alloc, cStr, encoding);
    if (contentsDeallocator != kCFAllocatorNull) std::free(const_cast<char*>(cStr));
    return s;
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr, CFStringEncoding encoding)
{
    if (!pStr) return nullptr;
    std::string utf8;
    // The first byte is the length, so at most 255 bytes follow.
    if (!Decode(pStr + 1, pStr[0], encoding, utf8)) return nullptr;
    return NewString(std::move(utf8));
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean)
{
    // A null byte pointer is allowed only with a zero count, which gives an empty string.
    if (numBytes < 0 || (!bytes && numBytes)) return nullptr;
    std::string utf8;
    if (!Decode(bytes, size_t(numBytes), encoding, utf8)) return nullptr;
    return NewString(std::move(utf8));
}

// Measures the output with a copy of the va_list, because a va_list can be consumed only once,
// then formats into a buffer one byte larger for the terminator. A format containing %@ is
// refused.
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format,
                                                 va_list args)
{
    const std::string& f = Str(format)->utf8;
    if (f.find("%@") != std::string::npos) {
        assert(!"CFStringCreateWithFormat: %@ is not offered; format the object's text with %s");
        return nullptr;
    }
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, f.c_str(), copy);
    va_end(copy);
    if (n < 0) return nullptr;
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), f.c_str(), args);
    out.resize(size_t(n));
    // The formatted output is validated, since %s arguments can bring in bytes that are not UTF-8.
    if (!IsValidUTF8(out.data(), out.size())) return nullptr;
    return NewString(std::move(out));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef options, CFStringRef format, ...)
{
    va_list args;
    va_start(args, format);
    CFStringRef s = CFStringCreateWithFormatAndArguments(alloc, options, format, args);
    va_end(args);
    return s;
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString)
{
    return NewString(Str(theString)->utf8);
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    OpaqueCFString* s = NewString("");
    s->isMutable = true;
    return s;
}

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString)
{
    assert(Str(theString)->isMutable && "appending to an immutable string");
    Str(theString)->utf8 += Str(appendedString)->utf8;
}

void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding)
{
    assert(Str(theString)->isMutable && "appending to an immutable string");
    std::string utf8;
    if (cStr && Decode(cStr, std::strlen(cStr), encoding, utf8)) Str(theString)->utf8 += utf8;
}

// Counts UTF-16 units: code points above 0xFFFF count twice. Example: 'a' followed by U+1F600
// gives 3.
CFIndex CFStringGetLength(CFStringRef theString)
{
    const std::string& s = Str(theString)->utf8;
    CFIndex n = 0;
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        if (!DecodeUTF8(s.data(), s.size(), i, cp)) break;
        n += cp > 0xFFFF ? 2 : 1;
    }
    return n;
}

// Fails when the encoded bytes plus the terminator exceed bufferSize, so three encoded bytes need
// a bufferSize of at least 4. The buffer is emptied first, so a failure leaves an empty C string.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0) return false;
    buffer[0] = 0;
    std::string bytes;
    if (!Encode(Str(theString)->utf8, encoding, bytes) || CFIndex(bytes.size()) + 1 > bufferSize)
        return false;
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return true;
}

// The output is a length byte followed by the bytes, with no terminator. At most 255 bytes fit,
// and bufferSize must also cover the length byte.
Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0) return false;
    buffer[0] = 0;
    std::string bytes;
    if (!Encode(Str(theString)->utf8, encoding, bytes) || bytes.size() > 255 ||
        CFIndex(bytes.size()) + 1 > bufferSize)
        return false;
    buffer[0] = uint8_t(bytes.size());
    std::memcpy(buffer + 1, bytes.data(), bytes.size());
    return true;
}

// Returns a pointer into the stored text, valid only while the string is alive and unchanged. For
// MacRoman and ASCII only all-ASCII text qualifies, because its bytes read the same in those
// encodings.
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding)
{
    const std::string& s = Str(theString)->utf8;
    if (encoding == kCFStringEncodingUTF8) return s.c_str();
    if (encoding == kCFStringEncodingMacRoman || encoding == kCFStringEncodingASCII) {
        for (unsigned char c : s)
            if (c >= 0x80) return nullptr;
        return s.c_str();
    }
    return nullptr;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    // For UTF-8 the size is 3 bytes per UTF-16 unit, since a single unit needs at most 3 bytes and
    // a surrogate pair needs 4 across its two units. Other encodings get 1 byte per unit.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

// Compares code point by code point, so order follows Unicode values, and case folding applies
// only to ASCII letters. A string that is a prefix of the other sorts first, so ab comes before
// abc.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options)
{
    const std::string &x = Str(a)->utf8, &y = Str(b)->utf8;
    size_t i = 0, j = 0;
    char32_t c, d;
    while (i < x.size() && j < y.size()) {
        DecodeUTF8(x.data(), x.size(), i, c);
        DecodeUTF8(y.data(), y.size(), j, d);
        if ((options & kCFCompareCaseInsensitive) && c < 0x80 && d < 0x80) {
            if (c >= 'A' && c <= 'Z') c += 32;
            if (d >= 'A' && d <= 'Z') d += 32;
        }
        if (c != d) return c < d ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    if (i < x.size()) return kCFCompareGreaterThan;
    if (j < y.size()) return kCFCompareLessThan;
    return kCFCompareEqualTo;
}
