// Internals shared by the Core Foundation files (CFBase, CFString, CFNumber, CFData, CFArray,
// CFDictionary, CFURL, CFBundle, CFPropertyList): the object structs behind the opaque references of
// CoreFoundation.h and the helpers every family uses; not for callers.
#pragma once

#include "platform/toolbox/CoreFoundation.h"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace solvane_cf
{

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

struct CFObject {
    explicit CFObject(CFTypeID t) : type(t) {}
    virtual ~CFObject() = default;
    CFTypeID type;
    std::atomic<CFIndex> refs{1};
    bool immortal = false;
    bool isMutable = false;
};

inline CFObject* Obj(CFTypeRef cf)
{
    return static_cast<CFObject*>(const_cast<void*>(cf));
}

} // namespace solvane_cf

struct OpaqueCFString : solvane_cf::CFObject {
    OpaqueCFString() : CFObject(solvane_cf::kStringID) {}
    std::string utf8;
};
struct OpaqueCFNumber : solvane_cf::CFObject {
    OpaqueCFNumber() : CFObject(solvane_cf::kNumberID) {}
    bool isFloat = false;
    int64_t i = 0;
    double d = 0;
};
struct OpaqueCFBoolean : solvane_cf::CFObject {
    explicit OpaqueCFBoolean(bool v) : CFObject(solvane_cf::kBooleanID), value(v) { immortal = true; }
    bool value;
};
struct OpaqueCFData : solvane_cf::CFObject {
    OpaqueCFData() : CFObject(solvane_cf::kDataID) {}
    std::vector<UInt8> bytes;
};
struct OpaqueCFArray : solvane_cf::CFObject {
    OpaqueCFArray() : CFObject(solvane_cf::kArrayID) {}
    ~OpaqueCFArray() override;
    bool retains = false;
    std::vector<const void*> values;
};
struct OpaqueCFDictionary : solvane_cf::CFObject {
    OpaqueCFDictionary() : CFObject(solvane_cf::kDictionaryID) {}
    ~OpaqueCFDictionary() override;
    bool retainsKeys = false, retainsValues = false;
    std::vector<std::pair<const void*, const void*>> entries; // insertion order
    size_t Find(const void* key) const;
};
struct OpaqueCFURL : solvane_cf::CFObject {
    OpaqueCFURL() : CFObject(solvane_cf::kURLID) {}
    std::string path;
    bool isDirectory = false;
};
struct OpaqueCFBundle : solvane_cf::CFObject {
    OpaqueCFBundle() : CFObject(solvane_cf::kBundleID) { immortal = true; }
    ~OpaqueCFBundle() override { delete static_cast<const CFObject*>(static_cast<const void*>(idString)); }
    std::string identifier;
    std::string folder;
    CFStringRef idString = nullptr;
};

// Clears the mutable mark of an object built mutable (the property list reader's immutable containers).
void SolvaneCFMakeImmutable(CFTypeRef cf);

namespace solvane_cf
{

template <class T> T* As(CFTypeRef cf, CFTypeID id)
{
    assert(cf && Obj(cf)->type == id && "wrong Core Foundation type");
    return static_cast<T*>(Obj(cf));
}
inline OpaqueCFString* Str(CFTypeRef cf)
{
    return As<OpaqueCFString>(cf, kStringID);
}

inline void RetainIf(bool yes, const void* v)
{
    if (yes && v) CFRetain(v);
}
inline void ReleaseIf(bool yes, const void* v)
{
    if (yes && v) CFRelease(v);
}

inline double NumberAsDouble(const OpaqueCFNumber* n)
{
    return n->isFloat ? n->d : double(n->i);
}

// A new immutable string holding the text (CFString.cpp).
OpaqueCFString* NewString(std::string utf8);
// A new file URL for the path, trailing slashes dropped (CFURL.cpp).
OpaqueCFURL* NewURL(std::string path, bool isDirectory);

} // namespace solvane_cf
