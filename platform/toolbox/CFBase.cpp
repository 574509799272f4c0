// The object model shared by every Core Foundation type: retain and release, type IDs, equality,
// hashing and the description CFShow prints.
#include "platform/toolbox/CFPrivate.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace solvane_cf;

// kCFAllocatorNull points at the single instance below, while the default allocators are null.
struct OpaqueCFAllocator {
    int tag;
};

namespace
{

const OpaqueCFAllocator gNullAllocator{1};

// 64-bit FNV-1a: each byte is XORed into the hash, which is then multiplied by the FNV prime.
uint64_t Fnv(const void* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    return h;
}

} // namespace

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = nullptr;
const CFAllocatorRef kCFAllocatorNull = &gNullAllocator;

// Immortal objects are never counted, so retaining them changes nothing. A relaxed increment is
// enough because the caller already holds a reference.
CFTypeRef CFRetain(CFTypeRef cf)
{
    assert(cf && "CFRetain(NULL)");
    CFObject* o = Obj(cf);
    if (!o->immortal) o->refs.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    assert(cf && "CFRelease(NULL)");
    if (!cf) return;
    CFObject* o = Obj(cf);
    if (o->immortal) return;
    // fetch_sub returns the old count, so a result of 1 means this call dropped the last
    // reference. acq_rel orders every earlier use by other threads before the delete.
    if (o->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

void SolvaneCFMakeImmutable(CFTypeRef cf)
{
    Obj(cf)->isMutable = false;
}

CFIndex CFGetRetainCount(CFTypeRef cf)
{
    // Immortal objects report LONG_MAX, since their count is never changed.
    return Obj(cf)->immortal ? LONG_MAX : Obj(cf)->refs.load();
}

CFTypeID CFGetTypeID(CFTypeRef cf)
{
    return Obj(cf)->type;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    // Identical pointers are equal, two nulls included. A null against a non-null, or two objects
    // of different types, are never equal.
    if (a == b) return true;
    if (!a || !b || Obj(a)->type != Obj(b)->type) return false;
    switch (Obj(a)->type) {
    case kStringID:
        return Str(a)->utf8 == Str(b)->utf8;
    case kNumberID: {
        auto *x = As<OpaqueCFNumber>(a, kNumberID), *y = As<OpaqueCFNumber>(b, kNumberID);
        // Two integers compare exactly. If either number is floating, both are compared as
        // doubles, so 3 and 3.0 are equal.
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
            // Elements are compared by value only when both arrays retain, since only then are
            // they taken to be CF objects; otherwise the pointers must match.
            if (u != v && !(x->retains && y->retains && u && v && CFEqual(u, v))) return false;
        }
        return true;
    }
    case kDictionaryID: {
        auto *x = As<OpaqueCFDictionary>(a, kDictionaryID), *y = As<OpaqueCFDictionary>(b, kDictionaryID);
        if (x->entries.size() != y->entries.size()) return false;
        for (auto& e : x->entries) {
            // Entries are matched by key and not by position, so dictionaries holding the same
            // pairs in a different insertion order are equal. The lookup uses y's key policy.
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
    switch (Obj(cf)->type) {
    case kStringID:
        return CFHashCode(Fnv(Str(cf)->utf8.data(), Str(cf)->utf8.size()));
    case kNumberID: {
        // Numbers are hashed through their double value, so 3 and 3.0 hash alike.
        double d = NumberAsDouble(As<OpaqueCFNumber>(cf, kNumberID));
        return CFHashCode(Fnv(&d, sizeof d));
    }
    case kDataID: {
        auto* d = As<OpaqueCFData>(cf, kDataID);
        return CFHashCode(Fnv(d->bytes.data(), d->bytes.size()));
    }
    case kArrayID:
        // Containers hash by element count only; equal containers always have equal counts, so
        // this stays consistent with CFEqual.
        return CFHashCode(As<OpaqueCFArray>(cf, kArrayID)->values.size());
    case kDictionaryID:
        return CFHashCode(As<OpaqueCFDictionary>(cf, kDictionaryID)->entries.size());
    default:
        // Other types hash by address. This agrees with CFEqual, which treats them as equal only
        // when they are the same object.
        return CFHashCode(reinterpret_cast<uintptr_t>(cf));
    }
}

namespace
{

void Describe(CFTypeRef cf, int depth, std::string& out)
{
    // Each nesting level indents four more spaces, and a closing bracket lines up with the level
    // of its opener.
    std::string pad(size_t(depth) * 4, ' ');
    if (!cf) {
        out += "(null)";
        return;
    }
    // Beyond 32 levels only "..." is printed, which also ends the walk of a container that holds
    // itself.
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
        // %.17g gives enough digits for the printed text to read back as the same double.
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
        // Only the first 64 bytes are shown as hex; "..." marks any further bytes.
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
    // The text is written with one fwrite and then flushed, so the full description reaches stderr
    // together.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
