// Byte order: fixed-width integers read from and written to bytes in a stated order, and byte swaps.
// The one set every reader and writer of outside data uses (resource files, AppleDouble sidecars,
// sound files, state chunks, the resource compiler). Header only; no alignment is assumed.
#pragma once

#include <cstdint>

constexpr uint16_t GetBE16(const uint8_t* p)
{
    return uint16_t(uint16_t(p[0]) << 8 | p[1]);
}
constexpr uint32_t GetBE24(const uint8_t* p)
{
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
constexpr uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
constexpr uint16_t GetLE16(const uint8_t* p)
{
    return uint16_t(p[0] | uint16_t(p[1]) << 8);
}
constexpr uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

constexpr void PutBE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
constexpr void PutBE24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}
constexpr void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
constexpr void PutLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
constexpr void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

constexpr uint16_t SwapBytes16(uint16_t v)
{
    return uint16_t(v >> 8 | v << 8);
}
constexpr uint32_t SwapBytes32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

namespace byteorder_check
{
constexpr uint8_t kBytes[4] = {1, 2, 3, 4};
static_assert(GetBE32(kBytes) == 0x01020304u && GetLE32(kBytes) == 0x04030201u);
static_assert(GetBE16(kBytes) == 0x0102u && GetLE16(kBytes) == 0x0201u && GetBE24(kBytes) == 0x010203u);
} // namespace byteorder_check
static_assert(SwapBytes32(0x01020304u) == 0x04030201u);
