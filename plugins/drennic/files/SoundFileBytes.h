// Byte-order helpers for the sound-file headers: fixed-width integers at a byte pointer.
#pragma once

#include "platform/toolbox/MacTypes.h"

namespace soundfile
{

// Big-endian reads take the first byte as most significant: bytes 12 34 give 0x1234 here and
// 0x3412 from GetLE16.
inline UInt16 GetBE16(const UInt8* p)
{
    return UInt16((p[0] << 8) | p[1]);
}
inline UInt32 GetBE32(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}
inline UInt16 GetLE16(const UInt8* p)
{
    return UInt16(p[0] | (p[1] << 8));
}
// GetLE32 reads p[0] as the least significant byte.
inline UInt32 GetLE32(const UInt8* p)
{
    return (UInt32(p[3]) << 24) | (UInt32(p[2]) << 16) | (UInt32(p[1]) << 8) | p[0];
}

// The writers keep only the low bits of v that fit: PutBE16 with 0x12345 writes 23 45.
inline void PutBE16(UInt8* p, UInt32 v)
{
    p[0] = UInt8(v >> 8), p[1] = UInt8(v);
}
inline void PutBE32(UInt8* p, UInt32 v)
{
    p[0] = UInt8(v >> 24), p[1] = UInt8(v >> 16), p[2] = UInt8(v >> 8), p[3] = UInt8(v);
}
inline void PutLE16(UInt8* p, UInt32 v)
{
    p[0] = UInt8(v), p[1] = UInt8(v >> 8);
}
inline void PutLE32(UInt8* p, UInt32 v)
{
    p[0] = UInt8(v), p[1] = UInt8(v >> 8), p[2] = UInt8(v >> 16), p[3] = UInt8(v >> 24);
}

} // namespace soundfile
