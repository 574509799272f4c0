// The Mac OS data model the system was written against, fixed to exact widths.
//
// The original data model is 32-bit: its `long` is int32_t, `unsigned long` is uint32_t, `short` is
// int16_t. Anything stored, sent to a host or read from a file uses these fixed-width names.
#pragma once

#include <cstddef>
#include <cstdint>

using SInt8 = int8_t;
using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using UInt64 = uint64_t;
using Float32 = float;
using Float64 = double;
using Boolean = uint8_t;
using Byte = uint8_t;
using Fixed = int32_t;

using OSErr = int16_t;
using OSStatus = int32_t;
using FourCharCode = uint32_t;
using OSType = FourCharCode;
using ResType = FourCharCode;
using ResID = int16_t;

using Ptr = char*;
using Handle = Ptr*;
using Size = int32_t; // a Memory Manager size: 32-bit like the rest of the data model

using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str32 = unsigned char[33];
using Str31 = unsigned char[32];
using Str15 = unsigned char[16];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;
using ConstStr63Param = const unsigned char*;

// A four-character code: the first character in the most significant byte, so FourCC("idle")
// is 0x69646C65. Multi-character literals are implementation-defined; this is not.
constexpr FourCharCode FourCC(const char (&s)[5])
{
    return (FourCharCode(uint8_t(s[0])) << 24) | (FourCharCode(uint8_t(s[1])) << 16) |
           (FourCharCode(uint8_t(s[2])) << 8) | FourCharCode(uint8_t(s[3]));
}
static_assert(FourCC("idle") == 0x69646C65);

// Status codes the system returns.
enum : OSErr {
    noErr = 0,
    paramErr = -50,
    ioErr = -36,
    eofErr = -39,
    fnfErr = -43,
    dupFNErr = -48,
    opWrErr = -49,
    wPrErr = -44,
    permErr = -54,
    bdNamErr = -37,
    dirFulErr = -33,
    dskFulErr = -34,
    nsvErr = -35,
    fnOpnErr = -38,
    posErr = -40,
    tmfoErr = -42,
    rfNumErr = -51,
    dirNFErr = -120,
    memFullErr = -108,
    nilHandleErr = -109,
    memWZErr = -111,
    resNotFound = -192,
    resFNotFound = -193,
    addResFailed = -194,
    rmvResFailed = -196,
    mapReadErr = -199,
    eventNotHandledErr = -9874,
    errUnknownControl = -30584,
    errWindowDoesNotFitOnscreen = -30593,
};

enum : OSStatus {
    userCanceledErr = -128,
};

struct Point {
    int16_t v;
    int16_t h;
};

// A QuickDraw rectangle: four 16-bit fields, as stored in resources. Arithmetic on it is done
// in 32 bits by the code that uses it.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(Rect) == 8);

struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// A file spec (FSSpec). Packed to 70 bytes because it is written byte for byte into state chunks.
#pragma pack(push, 2)
struct FSSpec {
    int16_t vRefNum;
    int32_t parID;
    Str63 name;
};
#pragma pack(pop)
static_assert(sizeof(FSSpec) == 70);
static_assert(offsetof(FSSpec, parID) == 2);
static_assert(offsetof(FSSpec, name) == 6);

// Sound files: the file is there but its header is corrupt or uses a sample size or compression
// that is not supported.
enum : OSErr {
    badFileFormat = -208,
};
