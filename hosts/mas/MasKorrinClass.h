// The effect class of a MAS deliverable: what the host learns about the plug-in (IDs, name, variants,
// surround models, public settings with types, ranges and value texts) and where it makes effects.
//
// Threads: the host's main thread only; nothing is locked.
#pragma once

#include "hosts/mas/MasUnknown.h"
#include "platform/mas/MasInterfaces.h"

#include <string>
#include <vector>

class KorrinPlugInInfo;
class KorrinParm;
class MasKorrinEffect;

class MasKorrinClass : public MasUnknown<IMasEffectClass, kIMasEffectClassUUID>
{
public:
    // Takes ownership of the description.
    explicit MasKorrinClass(KorrinPlugInInfo* info);
    // Deletes the description, clears gKorrinClass when it points here, deletes an installed logger.
    ~MasKorrinClass() override;

    void GetID(uint32_t* manufacturer, uint32_t* plugIn) override;
    void GetName(MasString* name) override;
    void SetHelper(MasEffectHelper* helper) override { fHelper = helper; }
    MasEffectHelper* GetHelper() override { return fHelper; }
    void SetDefaultCategory(const MasString* category) override;
    void GetCategory(MasString* category) override;
    void Changed(int32_t change) override;
    int32_t GetNumPresets() override { return 0; }
    void GetNthPresetName(MasExceptionRecord* e, int32_t n, MasString* name) override;
    void GetNthPreset(MasExceptionRecord* e, int32_t n, IMotuStream* stream, uint32_t* size) override;
    int32_t GetNumVariants() override;
    int32_t GetNthVariantID(int32_t n) override { return n; }
    int32_t GetSurroundModelInfo(int32_t variant, int32_t* inputs, int32_t* outputs) override;
    IMasEffect* MakeEffect(MasExceptionRecord* e, int32_t variant, int32_t instanceID) override;
    int32_t GetNumPublicSettings() override;
    MasSettingID GetPublicSettingID(int32_t index) override;
    void GetPublicSettingInfo(MasSettingID id, MasString* name, int32_t* type, uint32_t* flags) override;
    void GetPublicSettingRange(MasSettingID id, double* min, double* max, double* mid, double* def) override;
    bool IsPublicSettingUsedByVariant(MasSettingID, int32_t) override { return true; }
    bool GetIsBypassAutomatable(MasSettingID* bypassID) override;
    bool SupportsComparingSetting(MasSettingID id) override;
    bool SettingsAreEqual(MasSettingID id, uint32_t size, const void* a, const void* b) override;
    bool FPSettingsAreEqual(MasSettingID, double, double) override { return false; }
    void GetStringForValue(MasSettingID id, double value, MasString* text) override;
    bool CanReplaceEffect(const MotuUUID&) override { return false; }
    bool IsAPanner() override { return false; }
    bool SupportsContext(int32_t) override { return true; }
    bool EffectMakesPane() override { return true; }
    int32_t Hook(int32_t selector, void* in, void* out) override;

    KorrinPlugInInfo* GetInfo() const { return fInfo; }
    // An effect leaves the list when it is destroyed.
    void EffectDying(MasKorrinEffect* effect);
    const std::vector<MasKorrinEffect*>& GetEffects() const { return fEffects; }

private:
    // A fresh parameter object for a setting ID (the caller deletes it); null for 'byps' and unknown IDs.
    KorrinParm* MakeParameter(MasSettingID id);

    std::vector<MasKorrinEffect*> fEffects; // not owned
    std::string fCategory;
    MasEffectHelper* fHelper = nullptr; // not owned
    KorrinPlugInInfo* fInfo;            // owned
};

// The class the factory made last, exported for the host's unload (cleared by that class).
extern "C" MasKorrinClass* gKorrinClass;
