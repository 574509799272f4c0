// The COM-like base of the MAS interfaces: 16-byte interface identifiers, the unknown interface with
// its reference counting, and the identifiers the MAS effect interfaces answer to.
//
// Every object handed between a MAS host and a plug-in derives from IMotuUnknown. Reference counts
// start at 1 for the creator; Release deletes at 0. No exception ever crosses one of these calls.
#pragma once

#include <cstdint>

using MotuResult = int32_t;

constexpr MotuResult kMotuOK = 0;
constexpr MotuResult kMotuNoInterface = int32_t(0x80000004); // QueryInterface: no such interface

struct MotuUUID {
    uint8_t bytes[16];
    friend constexpr bool operator==(const MotuUUID& a, const MotuUUID& b)
    {
        for (int i = 0; i < 16; ++i)
            if (a.bytes[i] != b.bytes[i]) return false;
        return true;
    }
};
static_assert(sizeof(MotuUUID) == 16);

namespace motu_detail
{
constexpr uint8_t HexDigit(char c)
{
    return c >= '0' && c <= '9'   ? uint8_t(c - '0')
           : c >= 'A' && c <= 'F' ? uint8_t(c - 'A' + 10)
                                  : uint8_t(c - 'a' + 10);
}
} // namespace motu_detail

// "501500B2-5C09-11D7-8034-000393BB858C" as its 16 bytes, in reading order.
constexpr MotuUUID MotuUUIDFromString(const char (&text)[37])
{
    MotuUUID id{};
    int at = 0;
    for (int i = 0; i < 36 && at < 16;) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        id.bytes[at++] = uint8_t(motu_detail::HexDigit(text[i]) << 4 | motu_detail::HexDigit(text[i + 1]));
        i += 2;
    }
    return id;
}

// The only plug-in type a MAS factory serves.
inline constexpr MotuUUID kMasEffectTypeUUID = MotuUUIDFromString("501500B2-5C09-11D7-8034-000393BB858C");
// Interface identifiers.
inline constexpr MotuUUID kIMotuUnknownUUID = MotuUUIDFromString("00000000-0000-0000-C000-000000000046");
inline constexpr MotuUUID kIMasEffectClassUUID = MotuUUIDFromString("5015D5A9-5C09-11D7-8034-000393BB858C");
inline constexpr MotuUUID kIMasEffectUUID = MotuUUIDFromString("CF865133-E143-11D6-982D-000393BB858C");
inline constexpr MotuUUID kIMasEffectSettingsUUID =
    MotuUUIDFromString("CF8821A0-E143-11D6-982D-000393BB858C");
inline constexpr MotuUUID kIMasEffectProcUUID = MotuUUIDFromString("CF876E63-E143-11D6-982D-000393BB858C");
inline constexpr MotuUUID kIMasEffectPaneUUID = MotuUUIDFromString("E5E3901C-E155-11D6-982D-000393BB858C");
inline constexpr MotuUUID kIMotuIdleChoreUUID = MotuUUIDFromString("A94FDC15-2B55-11D8-8263-000393BB858C");

static_assert(kMasEffectTypeUUID.bytes[0] == 0x50 && kMasEffectTypeUUID.bytes[15] == 0x8C);
static_assert(kIMotuUnknownUUID.bytes[8] == 0xC0 && kIMotuUnknownUUID.bytes[15] == 0x46);

class IMotuUnknown
{
public:
    // The object as interface `iid` with a reference added (kMotuOK), or null and kMotuNoInterface.
    virtual MotuResult QueryInterface(const MotuUUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0; // deletes the object when the count reaches 0

protected:
    ~IMotuUnknown() = default; // objects go away through Release only
};
