// Data: byte buffers, immutable or growing.
#include "platform/toolbox/CFPrivate.h"

#include <cstring>
#include <vector>

using namespace solvane_cf;

CFTypeID CFDataGetTypeID()
{
    return kDataID;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    // A negative length, or a null pointer with a non-zero length, gives null. A null pointer with
    // length 0 makes empty data.
    if (length < 0 || (!bytes && length)) return nullptr;
    auto* d = new OpaqueCFData;
    d->bytes.assign(bytes, bytes + length);
    return d;
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity)
{
    auto* d = new OpaqueCFData;
    d->isMutable = true;
    // Capacity only reserves space; the data starts with length 0.
    if (capacity > 0) d->bytes.reserve(size_t(capacity));
    return d;
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDataRef theData)
{
    CFMutableDataRef d = CFDataCreateMutable(alloc, capacity);
    // The copy is mutable whatever the source was, and it holds all of the source's bytes.
    d->bytes = As<OpaqueCFData>(theData, kDataID)->bytes;
    return d;
}

CFIndex CFDataGetLength(CFDataRef theData)
{
    return CFIndex(As<OpaqueCFData>(theData, kDataID)->bytes.size());
}
const UInt8* CFDataGetBytePtr(CFDataRef theData)
{
    // The pointer comes from the vector, so any later change of length can invalidate it.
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
    // The check subtracts rather than adds, so location plus length cannot overflow. For example,
    // size 10, location 8 and length 3 fail because 3 > 10 - 8.
    bool inside = range.location >= 0 && range.length >= 0 && size_t(range.location) <= b.size() &&
                  size_t(range.length) <= b.size() - size_t(range.location);
    assert(inside && "CFDataGetBytes: range outside the data");
    if (inside && range.length) std::memcpy(buffer, b.data() + range.location, size_t(range.length));
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length)
{
    assert(theData->isMutable && length >= 0);
    // Growing pads with zero bytes; shrinking drops the tail.
    if (length >= 0) As<OpaqueCFData>(theData, kDataID)->bytes.resize(size_t(length), 0);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length)
{
    assert(theData->isMutable && length >= 0);
    // A zero or negative length adds nothing, so bytes is not read in that case.
    if (length > 0) {
        auto& b = As<OpaqueCFData>(theData, kDataID)->bytes;
        b.insert(b.end(), bytes, bytes + length);
    }
}
