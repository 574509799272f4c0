// The framework's host object for the MAS format, one per effect. It answers the framework from the
// MAS host's helper and routes parameter changes, touches and releases into the MAS settings and
// their automation ramps.
//
// The MAS settings, process and pane register themselves here when constructed and leave when
// destroyed (each clears its pointer only while it still points to itself).
//
// Threads: the host's main thread, except GetSampleRate, GetBufferSize, GetSettings and ReceiveMidi,
// which the process also calls on the real-time thread.
#pragma once

#include "framework/core/KorrinHost.h"
#include "platform/mas/MasInterfaces.h"

#include <cstdint>

class MasKorrinClass;
class MasKorrinEffect;
class MasKorrinSettings;
class MasKorrinProcess;
class MasKorrinPane;

class MasKorrinHost : public KorrinHost
{
public:
    MasKorrinHost(MasKorrinEffect* effect, int32_t variant);
    ~MasKorrinHost() override;

    // ---- KorrinHost ----
    KorrinWindow* GetExtraWindow(Rect* frame, unsigned char* title) override;
    void Idle() override;
    double GetSampleRate() override;
    // Re-initialises the framework process at the new rate. The host sends the change between
    // slices, so no slice runs meanwhile.
    void SetSampleRate(double rate) override;
    uint32_t GetBufferSize() override;
    void SetPlugInLatency(uint32_t samples) override;
    void PutFloat(uint32_t id, float v) override;
    float GetFloat(uint32_t id) override;
    void PutLong(uint32_t id, int32_t v) override;
    int32_t GetLong(uint32_t id) override;
    void GetBox(Rect* out) override;
    void SetBox(Rect* a, Rect* b) override;
    int32_t GetKeyFocus(bool wants) override;
    int32_t GetVariant() override { return fVariant; }
    void Override(uint32_t id, bool on) override;
    int32_t Overridden(uint32_t id) override;
    // The framework process's block size (nothing stored here).
    virtual void SetBufferSize(uint32_t frames);

    // The folder of the bundle's resource file.
    void GetPlugInFolder(FSSpec* spec);

    MasKorrinClass* GetMasClass() const { return fClass; }
    void SetMasClass(MasKorrinClass* cls) { fClass = cls; }
    MasKorrinEffect* GetMasEffect() const { return fEffect; }
    void SetMasEffect(MasKorrinEffect* effect) { fEffect = effect; }
    MasEffectHelper* GetHelper() const { return fHelper; }
    void SetHelper(MasEffectHelper* helper) { fHelper = helper; }

    MasKorrinSettings* GetMasSettings() const { return fMasSettings; }
    MasKorrinProcess* GetMasProcess() const { return fMasProcess; }
    MasKorrinPane* GetMasPane() const { return fMasPane; }
    void SetMasSettings(MasKorrinSettings* settings) { fMasSettings = settings; }
    void SetMasProcess(MasKorrinProcess* process) { fMasProcess = process; }
    void SetMasPane(MasKorrinPane* pane) { fMasPane = pane; }
    // Unregistration: only while the pointer is still this object.
    void LeaveMasSettings(MasKorrinSettings* settings);
    void LeaveMasProcess(MasKorrinProcess* process);
    void LeaveMasPane(MasKorrinPane* pane);

private:
    MasKorrinEffect* fEffect;
    MasKorrinClass* fClass = nullptr;
    int32_t fVariant;
    MasEffectHelper* fHelper = nullptr;
    MasKorrinSettings* fMasSettings = nullptr;
    MasKorrinProcess* fMasProcess = nullptr;
    MasKorrinPane* fMasPane = nullptr;
};
