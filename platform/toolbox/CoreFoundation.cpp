/*
 * Implements a Core Foundation style object API in which every object derives from CFObject, which
 * carries a type ID, an atomic reference count, an immortal flag and a mutable flag. CFRetain and
 * CFRelease act on that header, and the last release deletes through a virtual destructor that
 * releases any contained objects. Strings are held as UTF-8 and converted at the edges, and
 * numbers are held as either int64 or double. Arrays and dictionaries store raw pointers, retain
 * them only when created with a non-null callbacks pointer, and search linearly in insertion
 * order. URLs are plain paths, and bundles are resolved from an identifier to a folder and cached
 * for as long as the module stays loaded.
 */
#include "platform/toolbox/CoreFoundation.h"

#include "platform/toolbox/Resources.h"
#include "platform/toolbox/TextEncoding.h"

#include <atomic>
#include <cassert>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The identifier of the deliverable this copy of the library is linked into, registered when the module
// loads by the source the build generates for each deliverable (solvane_bundle); null in executables.
// Each deliverable links its own copy of this library, so each module sees only its own.
namespace
{
// Read back through SolvaneOwnBundleIdentifier; FindBundleFolder compares requested identifiers
// against it.
const char* gOwnBundleIdentifier = nullptr;
}

namespace
{

// Stored in each object's header and returned by the matching Get...TypeID function; As checks
// against these.
enum : CFTypeID {
    kStringID = 7,
    kNumberID = 22,
    kBooleanID = 21,
    kDataID = 20,
    kArrayID = 19,
    kDictionaryID = 18,
    kURLID = 29,
    kBundleID = 31,
};

// refs starts at 1 and stands for the creator's ownership. Immortal objects skip counting
// altogether, and isMutable is read only inside asserts in the mutators.
struct CFObject {
    explicit CFObject(CFTypeID t) : type(t) {}
    virtual ~CFObject() = default;
    CFTypeID type;
    std::atomic<CFIndex> refs{1};
    bool immortal = false;
    bool isMutable = false;
};

// Drops const because retain counts change through const references; cf must point at a
// CFObject-derived object.
CFObject* Obj(CFTypeRef cf)
{
    return static_cast<CFObject*>(const_cast<void*>(cf));
}

} // namespace

// Only the address matters: CFStringCreateWithCStringNoCopy compares its deallocator against
// kCFAllocatorNull.
struct OpaqueCFAllocator {
    int tag;
};
struct OpaqueCFString : CFObject {
    OpaqueCFString() : CFObject(kStringID) {}
    std::string utf8;
};
struct OpaqueCFNumber : CFObject {
    OpaqueCFNumber() : CFObject(kNumberID) {}
    bool isFloat = false;
    int64_t i = 0;
    double d = 0;
};
struct OpaqueCFBoolean : CFObject {
    // Immortal, because the two shared boolean objects must never be deleted by CFRelease.
    explicit OpaqueCFBoolean(bool v) : CFObject(kBooleanID), value(v) { immortal = true; }
    bool value;
};
struct OpaqueCFData : CFObject {
    OpaqueCFData() : CFObject(kDataID) {}
    std::vector<UInt8> bytes;
};
struct OpaqueCFArray : CFObject {
    OpaqueCFArray() : CFObject(kArrayID) {}
    ~OpaqueCFArray() override;
    // Set when the array was created with a non-null callbacks pointer; it decides whether
    // elements are retained and whether CFEqual compares them by content.
    bool retains = false;
    std::vector<const void*> values;
};
struct OpaqueCFDictionary : CFObject {
    OpaqueCFDictionary() : CFObject(kDictionaryID) {}
    ~OpaqueCFDictionary() override;
    bool retainsKeys = false, retainsValues = false;
    std::vector<std::pair<const void*, const void*>> entries; // insertion order
    // Returns the index of the matching entry, or SIZE_MAX when there is none.
    size_t Find(const void* key) const;
};
struct OpaqueCFURL : CFObject {
    OpaqueCFURL() : CFObject(kURLID) {}
    std::string path;
    bool isDirectory = false;
};
struct OpaqueCFBundle : CFObject {
    OpaqueCFBundle() : CFObject(kBundleID) { immortal = true; }
    // Deletes idString directly, because it is immortal and CFRelease would leave it alone.
    ~OpaqueCFBundle() override { delete static_cast<const CFObject*>(static_cast<const void*>(idString)); }
    std::string identifier;
    std::string folder;
    CFStringRef idString = nullptr;
};

namespace
{

// Gives kCFAllocatorNull a distinct non-null address.
const OpaqueCFAllocator gNullAllocator{1};
OpaqueCFBoolean gTrue(true), gFalse(false);

// The type check lives only in the assert, so builds without asserts cast unchecked.
template <class T> T* As(CFTypeRef cf, CFTypeID id)
{
    assert(cf && Obj(cf)->type == id && "wrong Core Foundation type");
    return static_cast<T*>(Obj(cf));
}
OpaqueCFString* Str(CFTypeRef cf)
{
    return As<OpaqueCFString>(cf, kStringID);
}

// A null value is skipped, so containers may hold null pointers without retain or release being
// called on them.
void RetainIf(bool yes, const void* v)
{
    if (yes && v) CFRetain(v);
}
void ReleaseIf(bool yes, const void* v)
{
    if (yes && v) CFRelease(v);
}

// Encodings ---------------------------------------------------------------------------------------

bool Decode(const void* bytes, size_t n, CFStringEncoding enc, std::string& out)
{
    // UTF-8 and ASCII input is checked and rejected when invalid, while MacRoman and Latin-1
    // accept every byte. For Latin-1 each byte is taken as a code point, so 0xE9 becomes the two
    // UTF-8 bytes for U+00E9.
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
        // Code points must stay below the limit: U+00E9 encodes to one byte for Latin-1 but fails
        // for ASCII. Malformed UTF-8 fails for both.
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

OpaqueCFString* NewString(std::string utf8)
{
    auto* s = new OpaqueCFString;
    s->utf8 = std::move(utf8);
    return s;
}

uint64_t Fnv(const void* p, size_t n)
{
    // FNV-1a: each byte is XORed in, then the hash is multiplied by the prime.
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    return h;
}

double NumberAsDouble(const OpaqueCFNumber* n)
{
    // Lets integer and float numbers be compared and hashed on a common scale.
    return n->isFloat ? n->d : double(n->i);
}

} // namespace

OpaqueCFArray::~OpaqueCFArray()
{
    // Releases only what the array retained; elements of a non-retaining array belong to the
    // caller.
    for (auto v : values)
        ReleaseIf(retains, v);
}

OpaqueCFDictionary::~OpaqueCFDictionary()
{
    for (auto& e : entries) {
        ReleaseIf(retainsKeys, e.first);
        ReleaseIf(retainsValues, e.second);
    }
}

size_t OpaqueCFDictionary::Find(const void* key) const
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const void* k = entries[i].first;
        // Pointer identity matches first. Content comparison through CFEqual applies only when
        // keys are retained, so a non-retaining dictionary matches keys by address alone. Each
        // lookup is a linear scan.
        if (k == key || (retainsKeys && key && k && CFEqual(k, key))) return i;
    }
    return SIZE_MAX;
}

// The allocator arguments are ignored throughout the file; these constants exist only so callers
// can pass them.
const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = nullptr;
const CFAllocatorRef kCFAllocatorNull = &gNullAllocator;
const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;
// The contents are never read; only whether a non-null pointer is passed matters, and that turns
// retaining on.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0};

// Every object ------------------------------------------------------------------------------------

CFTypeRef CFRetain(CFTypeRef cf)
{
    assert(cf && "CFRetain(NULL)");
    CFObject* o = Obj(cf);
    // Immortal objects keep their count unchanged, so retaining a constant string or a boolean
    // costs nothing.
    if (!o->immortal) o->refs.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    assert(cf && "CFRelease(NULL)");
    if (!cf) return;
    CFObject* o = Obj(cf);
    if (o->immortal) return;
    // Only the call that takes the count from 1 to 0 deletes, and the virtual destructor then
    // releases the object's contents.
    if (o->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

// Only clears the flag, without checking the type, so a later mutation is caught by the mutators'
// asserts.
void SolvaneCFMakeImmutable(CFTypeRef cf)
{
    Obj(cf)->isMutable = false;
}

CFIndex CFGetRetainCount(CFTypeRef cf)
{
    // Immortal objects report LONG_MAX, since their counter is never updated.
    return Obj(cf)->immortal ? LONG_MAX : Obj(cf)->refs.load();
}

CFTypeID CFGetTypeID(CFTypeRef cf)
{
    return Obj(cf)->type;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    // Booleans and bundles fall through to the default case, so only identical pointers compare
    // equal for them.
    if (a == b) return true;
    if (!a || !b || Obj(a)->type != Obj(b)->type) return false;
    switch (Obj(a)->type) {
    case kStringID:
        return Str(a)->utf8 == Str(b)->utf8;
    case kNumberID: {
        auto *x = As<OpaqueCFNumber>(a, kNumberID), *y = As<OpaqueCFNumber>(b, kNumberID);
        // Two integers compare exactly. Otherwise both sides become doubles, so integer 3 equals
        // float 3.0.
        if (!x->isFloat && !y->isFloat) return x->i == y->i;
        return NumberAsDouble(x) == NumberAsDouble(y);
    }
    case kDataID:
        return As<OpaqueCFData>(a, kDataID)->bytes == As<OpaqueCFData>(b, kDataID)->bytes;
    case kURLID: {
        auto *x = As<OpaqueCFURL>(a, kURLID), *y = As<OpaqueCFURL>(b, kURLID);
        return x->path == y->path && x->isDirectory == y->isDirectory;
    }
    case kArrayID: {
        auto *x = As<OpaqueCFArray>(a, kArrayID), *y = As<OpaqueCFArray>(b, kArrayID);
        if (x->values.size() != y->values.size()) return false;
        for (size_t i = 0; i < x->values.size(); ++i) {
            const void *u = x->values[i], *v = y->values[i];
            // Elements are compared by content only when both arrays retain them; otherwise they
            // must be the same pointer.
            if (u != v && !(x->retains && y->retains && u && v && CFEqual(u, v))) return false;
        }
        return true;
    }
    case kDictionaryID: {
        auto *x = As<OpaqueCFDictionary>(a, kDictionaryID), *y = As<OpaqueCFDictionary>(b, kDictionaryID);
        if (x->entries.size() != y->entries.size()) return false;
        for (auto& e : x->entries) {
            // Each of x's keys must be found in y, and because the counts match, this also covers
            // y's keys.
            size_t j = y->Find(e.first);
            if (j == SIZE_MAX) return false;
            const void* v = y->entries[j].second;
            if (v != e.second &&
                !(x->retainsValues && y->retainsValues && v && e.second && CFEqual(v, e.second)))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

CFHashCode CFHash(CFTypeRef cf)
{
    // Strings, data and numbers hash their contents, and numbers are hashed as doubles so integer
    // 3 and float 3.0 hash alike. Arrays and dictionaries hash only their count, and other types
    // hash their address.
    switch (Obj(cf)->type) {
    case kStringID:
        return CFHashCode(Fnv(Str(cf)->utf8.data(), Str(cf)->utf8.size()));
    case kNumberID: {
        double d = NumberAsDouble(As<OpaqueCFNumber>(cf, kNumberID));
        return CFHashCode(Fnv(&d, sizeof d));
    }
    case kDataID: {
        auto* d = As<OpaqueCFData>(cf, kDataID);
        return CFHashCode(Fnv(d->bytes.data(), d->bytes.size()));
    }
    case kArrayID:
        return CFHashCode(As<OpaqueCFArray>(cf, kArrayID)->values.size());
    case kDictionaryID:
        return CFHashCode(As<OpaqueCFDictionary>(cf, kDictionaryID)->entries.size());
    default:
        return CFHashCode(reinterpret_cast<uintptr_t>(cf));
    }
}

namespace
{

void Describe(CFTypeRef cf, int depth, std::string& out)
{
    // Each depth level indents four spaces, and recursion stops with "..." past depth 32, which
    // bounds deep or cyclic nesting.
    std::string pad(size_t(depth) * 4, ' ');
    if (!cf) {
        out += "(null)";
        return;
    }
    if (depth > 32) {
        out += "...";
        return;
    }
    switch (Obj(cf)->type) {
    case kStringID:
        out += Str(cf)->utf8;
        break;
    case kNumberID: {
        auto* n = As<OpaqueCFNumber>(cf, kNumberID);
        char buf[64];
        if (n->isFloat)
            std::snprintf(buf, sizeof buf, "%.17g", n->d);
        else
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n->i));
        out += buf;
        break;
    }
    case kBooleanID:
        out += As<OpaqueCFBoolean>(cf, kBooleanID)->value ? "true" : "false";
        break;
    case kDataID: {
        auto* d = As<OpaqueCFData>(cf, kDataID);
        out += "<";
        char buf[4];
        // Shows at most the first 64 bytes in hex, then "..." when there are more.
        for (size_t i = 0; i < d->bytes.size() && i < 64; ++i) {
            std::snprintf(buf, sizeof buf, "%02x", d->bytes[i]);
            out += buf;
        }
        if (d->bytes.size() > 64) out += "...";
        out += ">";
        break;
    }
    case kArrayID:
        out += "(\n";
        for (auto v : As<OpaqueCFArray>(cf, kArrayID)->values) {
            out += pad + "    ";
            Describe(v, depth + 1, out);
            out += ",\n";
        }
        out += pad + ")";
        break;
    case kDictionaryID:
        out += "{\n";
        for (auto& e : As<OpaqueCFDictionary>(cf, kDictionaryID)->entries) {
            out += pad + "    ";
            Describe(e.first, depth + 1, out);
            out += " = ";
            Describe(e.second, depth + 1, out);
            out += ";\n";
        }
        out += pad + "}";
        break;
    case kURLID:
        out += "file://" + As<OpaqueCFURL>(cf, kURLID)->path;
        break;
    case kBundleID: {
        auto* b = As<OpaqueCFBundle>(cf, kBundleID);
        out += "CFBundle <" + b->folder + "> (" + b->identifier + ")";
        break;
    }
    default:
        out += "<unknown>";
    }
}

} // namespace

void CFShow(CFTypeRef obj)
{
    std::string text;
    Describe(obj, 0, text);
    text += "\n";
    // Writes to stderr and flushes at once, so the output is not lost if the program stops soon
    // after.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Strings --------------------------------------------------------------------------------------

CFTypeID CFStringGetTypeID()
{
    return kStringID;
}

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
    // operator[] inserts a null slot the first time a text is seen, and the branch below fills it.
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
    // Text that fails to decode for the given encoding yields null.
    if (!Decode(cStr, std::strlen(cStr), encoding, utf8)) return nullptr;
    return NewString(std::move(utf8));
}

CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator)
{
    CFStringRef s = CFStringCreateWithCString(alloc, cStr, encoding);
    // The text has already been copied. cStr is then passed to free unless the deallocator is
    // kCFAllocatorNull, so kCFAllocatorDefault, which is null, frees it and the caller must have
    // allocated it with malloc.
    if (contentsDeallocator != kCFAllocatorNull) std::free(const_cast<char*>(cStr));
    return s;
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr, CFStringEncoding encoding)
{
    if (!pStr) return nullptr;
    std::string utf8;
    // The first byte holds the length, so at most 255 bytes are decoded.
    if (!Decode(pStr + 1, pStr[0], encoding, utf8)) return nullptr;
    return NewString(std::move(utf8));
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean)
{
    // A null bytes pointer is accepted only with zero length, and that yields an empty string.
    if (numBytes < 0 || (!bytes && numBytes)) return nullptr;
    std::string utf8;
    if (!Decode(bytes, size_t(numBytes), encoding, utf8)) return nullptr;
    return NewString(std::move(utf8));
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format,
                                                 va_list args)
{
    const std::string& f = Str(format)->utf8;
    if (f.find("%@") != std::string::npos) {
        // The %@ directive is refused, because vsnprintf cannot format objects.
        assert(!"CFStringCreateWithFormat: %@ is not offered; format the object's text with %s");
        return nullptr;
    }
    va_list copy;
    // The sizing pass consumes a copy, because a va_list cannot be reused. For "%d" with 42, n is
    // 2 and the buffer holds 3 bytes for the NUL, which resize then drops.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, f.c_str(), copy);
    va_end(copy);
    if (n < 0) return nullptr;
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), f.c_str(), args);
    out.resize(size_t(n));
    // The output must be valid UTF-8, so %s given MacRoman bytes above 0x7F yields null.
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
    // The capacity argument is ignored.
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
    // Text that is null or fails to decode appends nothing, and nothing reports it.
    if (cStr && Decode(cStr, std::strlen(cStr), encoding, utf8)) Str(theString)->utf8 += utf8;
}

CFIndex CFStringGetLength(CFStringRef theString)
{
    const std::string& s = Str(theString)->utf8;
    CFIndex n = 0;
    char32_t cp;
    // Counts UTF-16 units: a code point above U+FFFF counts 2 and U+00E9 counts 1. Counting stops
    // at the first undecodable byte.
    for (size_t i = 0; i < s.size();) {
        if (!DecodeUTF8(s.data(), s.size(), i, cp)) break;
        n += cp > 0xFFFF ? 2 : 1;
    }
    return n;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0) return false;
    // Cleared first, so any failure below leaves an empty C string.
    buffer[0] = 0;
    std::string bytes;
    if (!Encode(Str(theString)->utf8, encoding, bytes) || CFIndex(bytes.size()) + 1 > bufferSize)
        return false;
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return true;
}

Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0) return false;
    buffer[0] = 0;
    std::string bytes;
    // The length must fit the one length byte and the buffer, which holds the length byte plus the
    // text.
    if (!Encode(Str(theString)->utf8, encoding, bytes) || bytes.size() > 255 ||
        CFIndex(bytes.size()) + 1 > bufferSize)
        return false;
    buffer[0] = uint8_t(bytes.size());
    std::memcpy(buffer + 1, bytes.data(), bytes.size());
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding)
{
    const std::string& s = Str(theString)->utf8;
    // Points into the string's own storage and stays valid only while the string is neither
    // changed nor freed. For MacRoman and ASCII it is returned only when every byte is below 0x80,
    // where those encodings agree with UTF-8.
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
    // Three UTF-8 bytes cover any UTF-16 unit, since a surrogate pair counts as two units and
    // needs four bytes; the other encodings use one byte per unit.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options)
{
    const std::string &x = Str(a)->utf8, &y = Str(b)->utf8;
    size_t i = 0, j = 0;
    char32_t c, d;
    // Compares by code point. The case-insensitive option folds only ASCII letters, and a string
    // that is a prefix of another sorts first, so "ab" comes before "abc".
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

// Numbers and booleans ------------------------------------------------------------------------------

CFTypeID CFNumberGetTypeID()
{
    return kNumberID;
}
CFTypeID CFBooleanGetTypeID()
{
    return kBooleanID;
}
Boolean CFBooleanGetValue(CFBooleanRef b)
{
    return As<OpaqueCFBoolean>(b, kBooleanID)->value;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr)
{
    if (!valuePtr) return nullptr;
    auto* n = new OpaqueCFNumber;
    // The width comes from the argument's type, and memcpy reads the value without any alignment
    // requirement on valuePtr.
    auto load = [&](auto v) {
        std::memcpy(&v, valuePtr, sizeof v);
        return v;
    };
    switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        n->i = load(int8_t());
        break;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        n->i = load(int16_t());
        break;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        n->i = load(int32_t());
        break;
    case kCFNumberLongType:
        n->i = load(long());
        break;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
        n->i = load(int64_t());
        break;
    case kCFNumberCFIndexType:
        n->i = load(CFIndex());
        break;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        n->isFloat = true;
        n->d = load(float());
        break;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        n->isFloat = true;
        n->d = load(double());
        break;
    default:
        // An unknown type frees the new object and returns null.
        assert(!"CFNumberCreate: unknown number type");
        delete n;
        return nullptr;
    }
    return n;
}

namespace
{
template <class T> bool StoreInt(const OpaqueCFNumber* n, void* out)
{
    // A float is first truncated to int64: NaN gives 0, values beyond the bounds clamp to
    // INT64_MAX or INT64_MIN, and any of these marks the result inexact. The result is then
    // clamped to T, so 300 stored as int8_t gives 127 and 2.5 gives 2, both returning false.
    int64_t v;
    bool exact = true;
    if (n->isFloat) {
        double d = n->d;
        if (std::isnan(d)) {
            v = 0;
            exact = false;
        } else if (d >= 9.2233720368547758e18) {
            v = INT64_MAX;
            exact = false;
        } else if (d < -9.2233720368547758e18) {
            v = INT64_MIN;
            exact = false;
        } else {
            v = int64_t(d);
            exact = double(v) == d;
        }
    } else {
        v = n->i;
    }
    T t;
    if (v > int64_t(std::numeric_limits<T>::max())) {
        t = std::numeric_limits<T>::max();
        exact = false;
    } else if (v < int64_t(std::numeric_limits<T>::min())) {
        t = std::numeric_limits<T>::min();
        exact = false;
    } else {
        t = T(v);
    }
    std::memcpy(out, &t, sizeof t);
    return exact;
}
template <class T> bool StoreFloat(const OpaqueCFNumber* n, void* out)
{
    T t = T(NumberAsDouble(n));
    std::memcpy(out, &t, sizeof t);
    // Reports whether the value survives the round trip; NaN counts as exact. Integer 16777217
    // stored as float becomes 16777216 and returns false.
    return n->isFloat ? (std::isnan(n->d) || double(t) == n->d) : int64_t(double(t)) == n->i;
}
} // namespace

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr)
{
    auto* n = As<OpaqueCFNumber>(number, kNumberID);
    switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return StoreInt<int8_t>(n, valuePtr);
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return StoreInt<int16_t>(n, valuePtr);
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return StoreInt<int32_t>(n, valuePtr);
    case kCFNumberLongType:
        return StoreInt<long>(n, valuePtr);
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
        return StoreInt<int64_t>(n, valuePtr);
    case kCFNumberCFIndexType:
        return StoreInt<CFIndex>(n, valuePtr);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return StoreFloat<float>(n, valuePtr);
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        return StoreFloat<double>(n, valuePtr);
    default:
        assert(!"CFNumberGetValue: unknown number type");
        return false;
    }
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
    // Only two types are ever reported, matching how values are stored.
    return As<OpaqueCFNumber>(number, kNumberID)->isFloat ? kCFNumberFloat64Type : kCFNumberSInt64Type;
}
Boolean CFNumberIsFloatType(CFNumberRef number)
{
    return As<OpaqueCFNumber>(number, kNumberID)->isFloat;
}

// Data ----------------------------------------------------------------------------------------

CFTypeID CFDataGetTypeID()
{
    return kDataID;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    // A null bytes pointer is accepted only with zero length.
    if (length < 0 || (!bytes && length)) return nullptr;
    auto* d = new OpaqueCFData;
    d->bytes.assign(bytes, bytes + length);
    return d;
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity)
{
    auto* d = new OpaqueCFData;
    d->isMutable = true;
    // Only reserves space; the length stays 0 until bytes are appended or the length is set.
    if (capacity > 0) d->bytes.reserve(size_t(capacity));
    return d;
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDataRef theData)
{
    CFMutableDataRef d = CFDataCreateMutable(alloc, capacity);
    // Copies the bytes; the result is mutable whatever the source was.
    d->bytes = As<OpaqueCFData>(theData, kDataID)->bytes;
    return d;
}

CFIndex CFDataGetLength(CFDataRef theData)
{
    return CFIndex(As<OpaqueCFData>(theData, kDataID)->bytes.size());
}
const UInt8* CFDataGetBytePtr(CFDataRef theData)
{
    return As<OpaqueCFData>(theData, kDataID)->bytes.data();
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData)
{
    assert(theData->isMutable && "CFDataGetMutableBytePtr of immutable data");
    return As<OpaqueCFData>(theData, kDataID)->bytes.data();
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer)
{
    auto& b = As<OpaqueCFData>(theData, kDataID)->bytes;
    // Written as length against the remaining size rather than location plus length, so large
    // values cannot overflow the sum.
    bool inside = range.location >= 0 && range.length >= 0 && size_t(range.location) <= b.size() &&
                  size_t(range.length) <= b.size() - size_t(range.location);
    assert(inside && "CFDataGetBytes: range outside the data");
    if (inside && range.length) std::memcpy(buffer, b.data() + range.location, size_t(range.length));
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length)
{
    assert(theData->isMutable && length >= 0);
    // New bytes are zero-filled when the data grows.
    if (length >= 0) As<OpaqueCFData>(theData, kDataID)->bytes.resize(size_t(length), 0);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length)
{
    assert(theData->isMutable && length >= 0);
    if (length > 0) {
        auto& b = As<OpaqueCFData>(theData, kDataID)->bytes;
        b.insert(b.end(), bytes, bytes + length);
    }
}

// Arrays ----------------------------------------------------------------------------------------

CFTypeID CFArrayGetTypeID()
{
    return kArrayID;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks)
{
    auto* a = new OpaqueCFArray;
    a->isMutable = true;
    // Any non-null callbacks pointer turns on retaining; the callback contents are never read.
    a->retains = callBacks != nullptr;
    return a;
}

CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* cb)
{
    CFMutableArrayRef a = CFArrayCreateMutable(alloc, numValues, cb);
    for (CFIndex i = 0; i < numValues; ++i)
        CFArrayAppendValue(a, values[i]);
    // Built through the mutable path, then marked immutable so later mutations are caught by
    // asserts.
    a->isMutable = false;
    return a;
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFArrayRef theArray)
{
    auto* src = As<OpaqueCFArray>(theArray, kArrayID);
    CFMutableArrayRef a =
        CFArrayCreateMutable(alloc, capacity, src->retains ? &kCFTypeArrayCallBacks : nullptr);
    for (auto v : src->values)
        CFArrayAppendValue(a, v);
    return a;
}

CFIndex CFArrayGetCount(CFArrayRef theArray)
{
    return CFIndex(As<OpaqueCFArray>(theArray, kArrayID)->values.size());
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx)
{
    auto& v = As<OpaqueCFArray>(theArray, kArrayID)->values;
    assert(idx >= 0 && size_t(idx) < v.size() && "CFArrayGetValueAtIndex: index out of range");
    // Out of range returns null when asserts are off.
    return idx >= 0 && size_t(idx) < v.size() ? v[size_t(idx)] : nullptr;
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value)
{
    auto* a = As<OpaqueCFArray>(theArray, kArrayID);
    RetainIf(a->retains, value);
    a->values.push_back(value);
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value)
{
    auto* a = As<OpaqueCFArray>(theArray, kArrayID);
    assert(a->isMutable && idx >= 0 && size_t(idx) <= a->values.size());
    if (idx < 0 || size_t(idx) > a->values.size()) return;
    // An index equal to the count appends instead of replacing.
    if (size_t(idx) == a->values.size()) return CFArrayAppendValue(theArray, value);
    // Retaining before releasing means that setting the value already held never frees it in
    // between.
    RetainIf(a->retains, value);
    ReleaseIf(a->retains, a->values[size_t(idx)]);
    a->values[size_t(idx)] = value;
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx)
{
    auto* a = As<OpaqueCFArray>(theArray, kArrayID);
    assert(a->isMutable && idx >= 0 && size_t(idx) < a->values.size());
    if (idx < 0 || size_t(idx) >= a->values.size()) return;
    const void* v = a->values[size_t(idx)];
    a->values.erase(a->values.begin() + idx);
    // Released after the erase, so any destructor it runs sees the array already updated.
    ReleaseIf(a->retains, v);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray)
{
    auto* a = As<OpaqueCFArray>(theArray, kArrayID);
    std::vector<const void*> old;
    // Swapped out first, so releases that run destructors see an already empty array.
    old.swap(a->values);
    for (auto v : old)
        ReleaseIf(a->retains, v);
}

// Dictionaries ---------------------------------------------------------------------------------------

CFTypeID CFDictionaryGetTypeID()
{
    return kDictionaryID;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks* kcb,
                                                 const CFDictionaryValueCallBacks* vcb)
{
    auto* d = new OpaqueCFDictionary;
    d->isMutable = true;
    d->retainsKeys = kcb != nullptr;
    d->retainsValues = vcb != nullptr;
    return d;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* kcb,
                                   const CFDictionaryValueCallBacks* vcb)
{
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(alloc, numValues, kcb, vcb);
    for (CFIndex i = 0; i < numValues; ++i)
        CFDictionarySetValue(d, keys[i], values[i]);
    d->isMutable = false;
    return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity,
                                                     CFDictionaryRef theDict)
{
    auto* src = As<OpaqueCFDictionary>(theDict, kDictionaryID);
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(
        alloc, capacity, src->retainsKeys ? &kCFTypeDictionaryKeyCallBacks : nullptr,
        src->retainsValues ? &kCFTypeDictionaryValueCallBacks : nullptr);
    for (auto& e : src->entries)
        CFDictionarySetValue(d, e.first, e.second);
    return d;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict)
{
    return CFIndex(As<OpaqueCFDictionary>(theDict, kDictionaryID)->entries.size());
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key)
{
    auto* d = As<OpaqueCFDictionary>(theDict, kDictionaryID);
    size_t i = d->Find(key);
    // A stored null value and a missing key both return null; CFDictionaryGetValueIfPresent tells
    // them apart.
    return i == SIZE_MAX ? nullptr : d->entries[i].second;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value)
{
    auto* d = As<OpaqueCFDictionary>(theDict, kDictionaryID);
    size_t i = d->Find(key);
    if (i == SIZE_MAX) return false;
    if (value) *value = d->entries[i].second;
    return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key)
{
    return As<OpaqueCFDictionary>(theDict, kDictionaryID)->Find(key) != SIZE_MAX;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values)
{
    // Each non-null output array must have room for CFDictionaryGetCount entries, and it is filled
    // in insertion order.
    size_t i = 0;
    for (auto& e : As<OpaqueCFDictionary>(theDict, kDictionaryID)->entries) {
        if (keys) keys[i] = e.first;
        if (values) values[i] = e.second;
        ++i;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context)
{
    auto entries = As<OpaqueCFDictionary>(theDict, kDictionaryID)->entries; // the applier may not mutate it
    // The copy does not retain the entries, so objects removed or released during the walk may
    // leave dangling pointers in it.
    for (auto& e : entries)
        applier(e.first, e.second, context);
}

namespace
{
// Set inserts or replaces, Add only inserts, and Replace only replaces.
enum class Put { Set, Add, Replace };
void PutValue(CFMutableDictionaryRef theDict, const void* key, const void* value, Put how)
{
    auto* d = As<OpaqueCFDictionary>(theDict, kDictionaryID);
    assert(d->isMutable && "changing an immutable dictionary");
    size_t i = d->Find(key);
    if (i == SIZE_MAX) {
        if (how == Put::Replace) return;
        RetainIf(d->retainsKeys, key);
        RetainIf(d->retainsValues, value);
        d->entries.emplace_back(key, value);
    } else if (how != Put::Add) {
        // The new value is retained before the old one is released, so setting the same value
        // never frees it.
        RetainIf(d->retainsValues, value);
        ReleaseIf(d->retainsValues, d->entries[i].second);
        d->entries[i].second = value;
    }
}
} // namespace

void CFDictionarySetValue(CFMutableDictionaryRef d, const void* key, const void* value)
{
    PutValue(d, key, value, Put::Set);
}
void CFDictionaryAddValue(CFMutableDictionaryRef d, const void* key, const void* value)
{
    PutValue(d, key, value, Put::Add);
}
void CFDictionaryReplaceValue(CFMutableDictionaryRef d, const void* key, const void* value)
{
    PutValue(d, key, value, Put::Replace);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key)
{
    auto* d = As<OpaqueCFDictionary>(theDict, kDictionaryID);
    assert(d->isMutable && "changing an immutable dictionary");
    size_t i = d->Find(key);
    if (i == SIZE_MAX) return;
    // Copied before the erase so the pair can be released afterwards, once the dictionary no
    // longer refers to it.
    auto e = d->entries[i];
    d->entries.erase(d->entries.begin() + long(i));
    ReleaseIf(d->retainsKeys, e.first);
    ReleaseIf(d->retainsValues, e.second);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict)
{
    auto* d = As<OpaqueCFDictionary>(theDict, kDictionaryID);
    auto old = std::move(d->entries);
    // Clears the moved-from vector so the dictionary is known to be empty before any release runs.
    d->entries.clear();
    for (auto& e : old) {
        ReleaseIf(d->retainsKeys, e.first);
        ReleaseIf(d->retainsValues, e.second);
    }
}

// URLs ----------------------------------------------------------------------------------------

namespace
{
// Trims trailing slashes, keeping the root "/", so paths compare equal under CFEqual whether or
// not they were written with a final slash.
OpaqueCFURL* NewURL(std::string path, bool isDirectory)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto* u = new OpaqueCFURL;
    u->path = std::move(path);
    u->isDirectory = isDirectory;
    return u;
}
} // namespace

CFTypeID CFURLGetTypeID()
{
    return kURLID;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDir)
{
    assert(pathStyle == kCFURLPOSIXPathStyle && "only POSIX paths are offered");
    // A null or empty path string yields null.
    if (!filePath || Str(filePath)->utf8.empty()) return nullptr;
    return NewURL(Str(filePath)->utf8, isDir);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDir)
{
    if (!buffer || bufLen <= 0) return nullptr;
    // The path ends at the first NUL or at bufLen, whichever comes first.
    return NewURL(std::string(reinterpret_cast<const char*>(buffer),
                              strnlen(reinterpret_cast<const char*>(buffer), size_t(bufLen))),
                  isDir);
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef component,
                                               Boolean isDir)
{
    std::string path = As<OpaqueCFURL>(url, kURLID)->path;
    // Joins with exactly one '/', since stored paths end in one only when they are the root.
    if (path.empty() || path.back() != '/') path += '/';
    return NewURL(path + Str(component)->utf8, isDir);
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* fsRef)
{
    if (!fsRef) return nullptr;
    struct stat st {
    };
    // A path that stat cannot reach is treated as a non-directory.
    bool dir = stat(fsRef->path, &st) == 0 && S_ISDIR(st.st_mode);
    return NewURL(fsRef->path, dir);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
{
    const std::string& p = As<OpaqueCFURL>(url, kURLID)->path;
    // maxBufLen must leave room for the terminating NUL.
    if (!buffer || CFIndex(p.size()) + 1 > maxBufLen) return false;
    std::memcpy(buffer, p.c_str(), p.size() + 1);
    return true;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle)
{
    return NewString(As<OpaqueCFURL>(anURL, kURLID)->path);
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef)
{
    const std::string& p = As<OpaqueCFURL>(url, kURLID)->path;
    return fsRef && FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), fsRef, nullptr) == noErr;
}

// Bundles ----------------------------------------------------------------------------------------

namespace
{

// registered maps identifiers to folders supplied through SolvaneRegisterBundle. bundles owns
// every bundle object handed out, so bundle pointers stay valid until the module unloads.
struct BundleRegistry {
    std::mutex lock;
    std::map<std::string, std::string> registered;
    std::map<std::string, std::unique_ptr<OpaqueCFBundle>> bundles;
};
BundleRegistry& Registry()
{
    static BundleRegistry r; // freed with the module, bundles included
    return r;
}

std::string FolderOf(const char* file)
{
    char resolved[PATH_MAX];
    // realpath resolves links when it can, and otherwise the path is used as given. "/a/b/x.so"
    // gives "/a/b", "/x.so" gives "/", and "x.so" gives ".".
    std::string p = realpath(file, resolved) ? resolved : file;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
}

// The folder of the module holding this function: the deliverable this library is linked into.
std::string OwnModuleFolder()
{
    Dl_info info{};
    // dladdr on one of this module's own functions names the file this copy of the library lives
    // in; on failure the empty result means the bundle is not found.
    if (!dladdr(reinterpret_cast<void*>(&OwnModuleFolder), &info) || !info.dli_fname) return {};
    return FolderOf(info.dli_fname);
}

struct ScanContext {
    std::string suffix;
    std::string found;
};

int ScanModule(dl_phdr_info* info, size_t, void* data)
{
    auto* ctx = static_cast<ScanContext*>(data);
    // Entries without a name are skipped. Returning 1 stops dl_iterate_phdr at the first module
    // whose path ends with the suffix.
    if (!info->dlpi_name) return 0;
    std::string name = info->dlpi_name;
    if (name.size() >= ctx->suffix.size() &&
        name.compare(name.size() - ctx->suffix.size(), std::string::npos, ctx->suffix) == 0) {
        ctx->found = FolderOf(name.c_str());
        return 1;
    }
    return 0;
}

std::string FindBundleFolder(const std::string& id)
{
    // The lookup order is explicit registration, then this module's own identifier, then a scan of
    // loaded modules. The lock is dropped before the scan.
    BundleRegistry& r = Registry();
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.registered.find(id);
        if (it != r.registered.end()) return it->second;
    }
    const char* own = SolvaneOwnBundleIdentifier();
    if (own && id == own) return OwnModuleFolder();
    // For id "Foo" this matches a module loaded from ".../Foo/Foo.so" and returns ".../Foo"; an
    // empty result means not found.
    ScanContext ctx{"/" + id + "/" + id + ".so", {}};
    dl_iterate_phdr(ScanModule, &ctx);
    return ctx.found;
}

} // namespace

const char* SolvaneOwnBundleIdentifier()
{
    return gOwnBundleIdentifier;
}

void SolvaneSetOwnBundleIdentifier(const char* identifier)
{
    // Stores the pointer without copying it, so the text must outlive every lookup.
    gOwnBundleIdentifier = identifier;
}

void SolvaneRegisterBundle(const char* identifier, const char* folder)
{
    if (!identifier || !folder) return;
    BundleRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.lock);
    // A later registration of the same identifier replaces the earlier folder.
    r.registered[identifier] = folder;
}

CFTypeID CFBundleGetTypeID()
{
    return kBundleID;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID)
{
    if (!bundleID) return nullptr;
    const std::string& id = Str(bundleID)->utf8;
    // Identifiers must be a single path component, because they are spliced into the module suffix
    // and into file paths.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return nullptr;
    std::string folder = FindBundleFolder(id);
    if (folder.empty()) return nullptr;
    BundleRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.lock);
    // One object per identifier, so repeated lookups return the same pointer; the folder is
    // refreshed on every call.
    auto& b = r.bundles[id];
    if (!b) {
        b = std::make_unique<OpaqueCFBundle>();
        b->identifier = id;
        auto* s = NewString(id);
        // Immortal, so callers may retain or release the identifier string without affecting the
        // bundle.
        s->immortal = true;
        b->idString = s;
    }
    b->folder = folder;
    return b.get();
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    return As<OpaqueCFBundle>(bundle, kBundleID)->idString;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    // Returns a new URL that the caller owns, unlike the cached bundle itself.
    return NewURL(As<OpaqueCFBundle>(bundle, kBundleID)->folder, true);
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    return NewURL(As<OpaqueCFBundle>(bundle, kBundleID)->folder + "/Resources", true);
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName)
{
    if (!bundle || !resourceName) return nullptr;
    std::string name = Str(resourceName)->utf8;
    // A non-empty type is joined with a dot, so "icon" and "png" give "icon.png".
    if (resourceType && !Str(resourceType)->utf8.empty()) name += "." + Str(resourceType)->utf8;
    std::string sub = subDirName ? Str(subDirName)->utf8 : "";
    // The name must be a single component, and the subfolder may not contain "..", so the path
    // stays within the Resources folder.
    if (name.find('/') != std::string::npos || name == "." || name == ".." ||
        sub.find("..") != std::string::npos)
        return nullptr;
    std::string path =
        As<OpaqueCFBundle>(bundle, kBundleID)->folder + "/Resources/" + (sub.empty() ? "" : sub + "/") + name;
    struct stat st {
    };
    // Only existing files give a URL, and stat supplies the directory flag.
    if (stat(path.c_str(), &st) != 0) return nullptr;
    return NewURL(path, S_ISDIR(st.st_mode));
}

SInt16 CFBundleOpenBundleResourceMap(CFBundleRef bundle)
{
    if (!bundle) return -1;
    auto* b = As<OpaqueCFBundle>(bundle, kBundleID);
    // The resource file is named after the identifier: <folder>/Resources/<identifier>.rsrc.
    std::string path = b->folder + "/Resources/" + b->identifier + ".rsrc";
    SInt16 saved = CurResFile();
    SInt16 ref = OpenResFileAtPath(path.c_str(), fsRdPerm);
    // Restores the previously current resource file after a successful open, so opening the
    // bundle's map does not change which file is current.
    if (ref > 0) UseResFile(saved);
    return ref;
}

void CFBundleCloseBundleResourceMap(CFBundleRef, SInt16 refNum)
{
    CloseResFile(refNum);
}
