// The framework's host object for the MAS format, one per effect. It answers the framework from the
// MAS host's helper and routes parameter changes, touches and releases into the MAS settings and
// their automation ramps.
//
// The MAS settings, process and pane register themselves here when constructed and leave when
// destroyed (each clears its pointer only while it still points to itself).
//
// A slice never calls into the host (the ramp set locks and records). What the process changes
// during one waits in the mailbox (KorrinMailbox.h) until DrainMailbox hands it to the ramps from the
// main thread; an idle chore of this object's own calls it on every tick of the host's idle loop, for
// as long as the effect lives, with the editor open or not.
//
// Threads: the host's main thread, except GetSampleRate, GetBufferSize, GetSettings and ReceiveMidi,
// which the process also calls on the real-time thread, and PutFloat, PutLong and Override, which the
// process reaches during a slice (the mailbox's render mark tells them apart).
#pragma once

#include "framework/core/KorrinHost.h"
#include "platform/mas/MasInterfaces.h"

#include <cstdint>

class KorrinParm;
class MasIdleChore;
class MasKorrinClass;
class MasKorrinEffect;
class MasKorrinSettings;
class MasKorrinProcess;
class MasKorrinPane;

class MasKorrinHost : public KorrinHost
{
public:
    // Registers the mailbox's idle chore; the destructor cancels it.
    MasKorrinHost(MasKorrinEffect* effect, int32_t variant);
    ~MasKorrinHost() override;

    // ---- KorrinHost ----
    KorrinWindow* GetExtraWindow(Rect* frame, unsigned char* title) override;
    // The editor panel's idle (a control's drag turns it while the host's idle loop waits): the
    // mailbox is drained here too.
    void Idle() override;
    double GetSampleRate() override;
    // Re-initialises the framework process at the new rate. The host sends the change between
    // slices, so no slice runs meanwhile.
    void SetSampleRate(double rate) override;
    uint32_t GetBufferSize() override;
    void SetPlugInLatency(uint32_t samples) override;
    // Main thread: into the ramp (see the .cpp). During a slice: set on the parameter at once and
    // posted to the mailbox as an edit; nothing of the host is called.
    void PutFloat(uint32_t id, float v) override;
    float GetFloat(uint32_t id) override;
    void PutLong(uint32_t id, int32_t v) override;
    int32_t GetLong(uint32_t id) override;
    void GetBox(Rect* out) override;
    void SetBox(Rect* a, Rect* b) override;
    int32_t GetKeyFocus(bool wants) override;
    int32_t GetVariant() override { return fVariant; }
    // Main thread: the ramp's override. During a slice: posted as a gesture, which the drain does not
    // pass on (see DrainMailbox).
    void Override(uint32_t id, bool on) override;
    int32_t Overridden(uint32_t id) override;
    // The framework process's block size (nothing stored here).
    virtual void SetBufferSize(uint32_t frames);

    // The folder of the bundle's resource file.
    void GetPlugInFolder(FSSpec* spec);

    // Main thread: tells the MAS settings what the process changed during the slices since the last
    // call, each parameter once with the value the process reads now (forgotten when there are no MAS
    // settings).
    void DrainMailbox();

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
    MasIdleChore* fDrainer = nullptr; // drains the mailbox on every idle tick; one reference
    MasKorrinEffect* fEffect;
    MasKorrinClass* fClass = nullptr;
    int32_t fVariant;
    MasEffectHelper* fHelper = nullptr;
    MasKorrinSettings* fMasSettings = nullptr;
    MasKorrinProcess* fMasProcess = nullptr;
    MasKorrinPane* fMasPane = nullptr;
};
