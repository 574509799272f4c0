// The plug-in's process group: names the maker and the plug-in and registers the process types the
// host may instantiate, one real-time (RTAS) type per variant and one offline (AS) type per variant
// with as many inputs as outputs. Host main thread only.
#pragma once

#include <cstdint>

#include "platform/digidesign/CEffectType.h"
#include "platform/digidesign/CProcessGroup.h"

class KorrinPlugInInfo;

class DigiKorrinGroup : public CEffectGroupMIDI
{
public:
    DigiKorrinGroup();           // makes the description; GetInfo() is null when it declined
    ~DigiKorrinGroup() override; // deletes the description and an installed logger

    void CreateEffectTypes() override;
    ComponentResult InstantiateProcess(OSType typeID, CEffectProcess** result) override;
    ComponentResult Gestalt(OSType type, OSType selector, int32_t* result) override;

    KorrinPlugInInfo* GetInfo() const { return fInfo; }
    int32_t GetProcessCount() const { return fProcessCount; }

    // The library's values for the description's category and stem formats.
    static uint32_t LibraryCategory(int32_t category);
    // A stem format code (0..8) of the description, else the value for the channel count (-1, or -100
    // for AS types, when there is none).
    static int32_t StemFormat(int32_t code, int32_t channels, bool offline);
    static const char* ChannelLabel(int32_t channels);
    static OSType RTASTypeID(OSType plugInID, int32_t variant)
    {
        return (plugInID & 0xFFFFFF00u) + 0x30 + variant;
    }
    static OSType ASTypeID(OSType plugInID, int32_t variant)
    {
        return (plugInID & 0xFFFFFF00u) + 0x50 + variant;
    }

private:
    KorrinPlugInInfo* fInfo = nullptr;
    char fName[64] = {};
    int32_t fProcessCount = 0;
};

// The real-time type: the library's, with the adapter's gestalts named.
class RTASType : public CEffectTypeRTAS
{
public:
    RTASType(OSType typeID, OSType productID, uint32_t category);
    ComponentResult Gestalt(OSType selector, int32_t* result) override;
    // "can bypass" (8), "variable quanta" (48), else null.
    static const char* selector2String(OSType selector);
};
