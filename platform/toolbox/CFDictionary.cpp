// Dictionaries: key/value pairs kept in insertion order, keys compared with CFEqual when retained.
#include "platform/toolbox/CFPrivate.h"

#include <cstdint>
#include <utility>

using namespace solvane_cf;

// Only null versus non-null is ever checked. Any of these tables turns on retaining, and CFEqual
// matching for keys; the copy-string key table retains its keys like the others and does not copy
// them.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0};

// Keys and values are released each under their own policy, mirroring the retains taken when they
// were put.
OpaqueCFDictionary::~OpaqueCFDictionary()
{
    for (auto& e : entries) {
        ReleaseIf(retainsKeys, e.first);
        ReleaseIf(retainsValues, e.second);
    }
}

// Linear search: a key matches by pointer, or by CFEqual when keys are retained and both keys are
// non-null. SIZE_MAX means absent, and lookup cost grows with the entry count.
size_t OpaqueCFDictionary::Find(const void* key) const
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const void* k = entries[i].first;
        if (k == key || (retainsKeys && key && k && CFEqual(k, key))) return i;
    }
    return SIZE_MAX;
}

CFTypeID CFDictionaryGetTypeID()
{
    return kDictionaryID;
}

// Capacity is ignored. Whether keys and values are retained depends only on whether each call-back
// table is non-null.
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
    // The dictionary is built through CFDictionarySetValue, so a repeated key keeps its first
    // position and takes the last value given.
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
    // The copy keeps the source's retain policies, using the type tables only as non-null markers.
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
    // A missing key and a stored null value both give null; CFDictionaryGetValueIfPresent tells
    // the two apart.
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

// Each non-null array must hold at least the entry count. Either array may be null to skip it, and
// entries come out in insertion order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values)
{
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
    for (auto& e : entries)
        applier(e.first, e.second, context);
}

namespace
{
enum class Put { Set, Add, Replace };
// Set adds or replaces, Add stores only when the key is absent, and Replace stores only when the
// key is present. On a replace the stored key is kept and only the value changes.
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
        // again never frees it.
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
    // The entry is copied and erased before its key and value are released, so any destructor run
    // by the release sees the dictionary without it.
    auto e = d->entries[i];
    d->entries.erase(d->entries.begin() + long(i));
    ReleaseIf(d->retainsKeys, e.first);
    ReleaseIf(d->retainsValues, e.second);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict)
{
    auto* d = As<OpaqueCFDictionary>(theDict, kDictionaryID);
    // The entries are moved out so the dictionary is empty during the release. clear() is needed
    // because a moved-from vector is only guaranteed valid, not empty.
    auto old = std::move(d->entries);
    d->entries.clear();
    for (auto& e : old) {
        ReleaseIf(d->retainsKeys, e.first);
        ReleaseIf(d->retainsValues, e.second);
    }
}
