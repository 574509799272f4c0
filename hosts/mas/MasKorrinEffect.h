// One instance of the plug-in in a MAS host: builds the framework side (host object, description,
// parameter store) and the MAS settings, and on the host's request the editor pane and the process.
//
// Ownership: the effect owns its host object (and through it the description, the parameter store,
// the framework process and the panels). The pane and the process each hold a reference to the
// effect, so whatever order the host releases them in, the effect goes last and everything is freed
// once.
//
// Threads: the host's main thread.
#pragma once

#include "hosts/mas/MasUnknown.h"
#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MotuAudioSystem.h"

#include <cstdint>

class MasKorrinClass;
class MasKorrinHost;
class MasKorrinProcess;
class MasKorrinSettings;

// The host context as last seen by a slice. Nothing reads it; it is kept per effect as the format's
// hosts expect (refreshed on the real-time thread, plain copies only).
struct MasContextInfoCache {
    bool playing = false;
    bool recording = false;
    MasTimeSignature meter{4, 4};
    uint8_t key = 0;
    MasTempoRecord tempo{120000, 5};
    double position = 500.0;

    void Refresh(MasHostContext* context)
    {
        MasHostContext_GetTransport(context, &playing, &recording);
        MasHostContext_GetTimeSignature(context, &meter);
        MasHostContext_GetTempo(context, &tempo);
        MasHostContext_GetTimePosition(context, &position);
    }
};

class MasKorrinEffect : public MasUnknown<IMasEffect, kIMasEffectUUID>
{
public:
    MasKorrinEffect(MasKorrinClass* cls, int32_t variant, int32_t instanceID);
    ~MasKorrinEffect() override;

    void InitializeAsSlotEffect(const MasString* name) override;
    void InitializeAsRegionOp(int64_t start, int64_t end) override;
    void EffectNameChanged(const MasString* name) override;
    IMasEffectClass* GetClass() override;
    IMasEffectSettings* GetSettings() override;
    IMasEffectPane* MakePane(MasExceptionRecord* e) override;
    IMasEffectProc* MakeProc(MasExceptionRecord* e, IMasEffectProcHost* procHost,
                             MasProcContext context) override;
    int32_t GetInstanceID() override { return fInstanceID; }
    int32_t GetVariant() override { return fVariant; }
    int32_t GetNumBuffersNeeded() override;
    void GetStringForValue(MasSettingID id, double value, MasString* text) override;
    bool IsBeingUsedInRealTimeContext() override { return fRealTime; }
    void ClearClippingIndicators() override {}
    int32_t Hook(int32_t, void*, void*) override { return 0; }
    int32_t GetNumBuses() override;
    void GetBusName(int32_t index, char* name, uint32_t length) override;

    // A MAS change notification, from the class.
    void Changed(int32_t change);
    // The process is going away.
    void ProcDying(MasKorrinProcess* process);
    // The class is going away before this effect.
    void ClassDying() { fClass = nullptr; }

    // True when the host object, description, parameter store and MAS settings were all made.
    bool IsComplete() const { return fComplete; }
    MasKorrinClass* GetMasClass() const { return fClass; }
    MasKorrinHost* GetHost() const { return fHost; }
    MasKorrinProcess* GetProc() const { return fProc; }
    IMasEffectProcHost* GetProcHost() const { return fProcHost; }
    const char* GetName() const { return fName.Get(); }
    MasContextInfoCache& GetContextSnapshot() { return fSnapshot; }

private:
    MasKorrinSettings* fMasSettings = nullptr; // one reference
    MasKorrinClass* fClass;
    int32_t fVariant;
    int32_t fInstanceID = 0;
    MasKorrinProcess* fProc = nullptr;
    IMasEffectProcHost* fProcHost = nullptr;
    MasString fName;
    bool fRealTime = true;
    MasKorrinHost* fHost = nullptr; // owned
    MasContextInfoCache fSnapshot;
    bool fComplete = false;
};
