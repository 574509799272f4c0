// Numbers (an integer or a double inside) and the two booleans.
#include "platform/toolbox/CFPrivate.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace solvane_cf;

namespace
{
// Shared boolean singletons. The OpaqueCFBoolean constructor marks both immortal, and
// kCFBooleanTrue and kCFBooleanFalse point at this static storage.
OpaqueCFBoolean gTrue(true), gFalse(false);
} // namespace

const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;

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

// Every integer type widens into the int64 field, and both float types go into the double field
// with isFloat set. The stored form keeps only which kind the value was, not the width the caller
// gave. A null valuePtr yields null, and the allocator is ignored.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr)
{
    if (!valuePtr) return nullptr;
    auto* n = new OpaqueCFNumber;
    // The argument only selects the type and width. memcpy reads exactly that many bytes, so
    // valuePtr needs no particular alignment.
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
    // An unknown type trips the assert in debug builds. Otherwise the half-built number is deleted
    // and null is returned.
    default:
        assert(!"CFNumberCreate: unknown number type");
        delete n;
        return nullptr;
    }
    return n;
}

namespace
{
// Converts to int64 first, then clamps to T, and reports whether the value survived unchanged.
// Example: 3.5 as int8 writes 3 and returns false. The integer 300 as int8 writes 127 and returns
// false. NaN writes 0 and returns false.
template <class T> bool StoreInt(const OpaqueCFNumber* n, void* out)
{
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
            // The value is exact only when truncation dropped no fraction.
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
// Converts through double and judges exactness by a round trip, with NaN counted as exact.
// Example: the integer 2^53+1 becomes the double 2^53, which reads back as a different int64, so
// the result is false.
template <class T> bool StoreFloat(const OpaqueCFNumber* n, void* out)
{
    T t = T(NumberAsDouble(n));
    std::memcpy(out, &t, sizeof t);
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

// Only two types are reported, whatever width was used at creation: Float64 for floating values
// and SInt64 for integers.
CFNumberType CFNumberGetType(CFNumberRef number)
{
    return As<OpaqueCFNumber>(number, kNumberID)->isFloat ? kCFNumberFloat64Type : kCFNumberSInt64Type;
}
Boolean CFNumberIsFloatType(CFNumberRef number)
{
    return As<OpaqueCFNumber>(number, kNumberID)->isFloat;
}
