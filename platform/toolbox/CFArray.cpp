// Arrays: ordered values, retained when made with the type call-backs.
#include "platform/toolbox/CFPrivate.h"

#include <vector>

using namespace solvane_cf;

// Only this table's address matters: an array tests its call-back pointer for null and never reads
// the contents, so any non-null table makes the array retain.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0};

// Each value is released only when the array retains, balancing the retain taken when the value
// was appended.
OpaqueCFArray::~OpaqueCFArray()
{
    for (auto v : values)
        ReleaseIf(retains, v);
}

CFTypeID CFArrayGetTypeID()
{
    return kArrayID;
}

// The capacity hint is ignored; the values vector grows as needed.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks)
{
    auto* a = new OpaqueCFArray;
    a->isMutable = true;
    a->retains = callBacks != nullptr;
    return a;
}

CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* cb)
{
    // The array is filled through the mutable path and then frozen, so values are retained exactly
    // as they are on append.
    CFMutableArrayRef a = CFArrayCreateMutable(alloc, numValues, cb);
    for (CFIndex i = 0; i < numValues; ++i)
        CFArrayAppendValue(a, values[i]);
    a->isMutable = false;
    return a;
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFArrayRef theArray)
{
    auto* src = As<OpaqueCFArray>(theArray, kArrayID);
    // The copy retains only if the source did, and it passes the type call-backs purely as a
    // non-null marker.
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
    // Without assertions, an out-of-range index gives null rather than reading past the end.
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
    // An index equal to the count appends, so the array grows by one.
    if (size_t(idx) == a->values.size()) return CFArrayAppendValue(theArray, value);
    // The new value is retained before the old one is released, so storing the same object again
    // never frees it.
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
    // Release comes after the erase, so any destructor it runs sees the array without the value.
    a->values.erase(a->values.begin() + idx);
    ReleaseIf(a->retains, v);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray)
{
    auto* a = As<OpaqueCFArray>(theArray, kArrayID);
    std::vector<const void*> old;
    // Swapping the values out first leaves the array empty while the old values are being
    // released.
    old.swap(a->values);
    for (auto v : old)
        ReleaseIf(a->retains, v);
}
