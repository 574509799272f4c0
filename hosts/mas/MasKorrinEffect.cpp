/*
 * Builds one effect's framework side in its constructor and makes panes and processes when the
 * host asks. Construction makes the host object, a fresh description linked to it both ways, a
 * settings store that must register itself with the host, and the MAS settings. Any missing step
 * leaves IsComplete false, and the class then discards the effect. The current process and its
 * proc host are kept until ProcDying and carry name changes and buffer sizes.
 */
#include "hosts/mas/MasKorrinEffect.h"

#include "hosts/mas/MasKorrinClass.h"
#include "hosts/mas/MasKorrinHost.h"
#include "hosts/mas/MasKorrinPane.h"
#include "hosts/mas/MasKorrinProcess.h"
#include "hosts/mas/MasKorrinSettings.h"

#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "platform/mas/MasEffectProcHost.h"

#include <cstring>

namespace
{
constexpr size_t kNameLength = 48; // the format's 49-byte name buffer

// Indexed by change code; Changed uses it only for codes 0..11 that it does not handle itself.
const char* const kChangeNames[] = {
    "kMasDeviceChanged",        "kMasSampleRateChanged",
    "kMasFileBufSizeChanged",   "kMasInternalBufSizeChanged",
    "kMasSampleSizeChanged",    "kMasHardwareAcquired",
    "kMasHardwareReleased",     "kMasExternalTransportStateChanged",
    "kMasNumberOfBusesChanged", "kMasBusNameChanged",
    "kMasClockSourcesChanged",  "kMasLatencyChanged",
};
} // namespace

// ---------------------------------------------------------------------------------------------------
// Birth and death (main thread)
// ---------------------------------------------------------------------------------------------------

// Builds everything or reports an incomplete effect (IsComplete), which the class refuses.
MasKorrinEffect::MasKorrinEffect(MasKorrinClass* cls, int32_t variant, int32_t instanceID)
    : fClass(cls), fVariant(variant)
{
    try {
        MasString className;
        if (fClass) fClass->GetName(&className);
        fName.Set(className.Get(), kNameLength);
        // Read before the host object exists and handed to the MAS settings below.
        const double rate = MasEffectHelper_SampleRate(fClass ? fClass->GetHelper() : nullptr);
        fHost = new MasKorrinHost(this, variant);
        KorrinPlugInInfo* info = CreatePlugInDescription();
        // Returning here leaves fComplete false; the destructor still deletes fHost.
        if (!info) return;
        fHost->SetInfo(info);
        info->SetHost(fHost);
        auto* settings = new KorrinSettings(fHost); // registers itself
        // The settings object registers itself with the host; if PeekSettings shows another one,
        // construction stops incomplete.
        if (fHost->PeekSettings() != settings) return;
        settings->IKorrinSettings(variant);
        fMasSettings = new MasKorrinSettings(fHost, variant, rate);
        // Set last, so only a fully built effect reports complete.
        fInstanceID = instanceID;
        fComplete = true;
    } catch (...) {
        fComplete = false;
    }
}

MasKorrinEffect::~MasKorrinEffect()
{
    try {
        // Leaving the class list first keeps Changed from reaching a half-destroyed effect; a
        // throw is swallowed, since a destructor must not throw.
        if (fClass) fClass->EffectDying(this);
    } catch (...) {
    }
    if (fMasSettings) {
        fMasSettings->Detach();
        fMasSettings->Release();
        fMasSettings = nullptr;
    }
    delete fHost; // the parameter store and the description with it
}

// ---------------------------------------------------------------------------------------------------
// The effect's operations (main thread)
// ---------------------------------------------------------------------------------------------------

void MasKorrinEffect::InitializeAsSlotEffect(const MasString* name)
{
    // A null name becomes empty, and any name is cut to kNameLength characters.
    fName.Set(name ? name->Get() : "", kNameLength);
    fRealTime = true;
}

void MasKorrinEffect::InitializeAsRegionOp(int64_t, int64_t)
{
    fName.Set("");
    fRealTime = false;
}

void MasKorrinEffect::EffectNameChanged(const MasString* name)
{
    fName.Set(name ? name->Get() : "", kNameLength);
    // Only the current process, if any, learns the new name.
    if (fProc) fProc->EffectNameChanged(fName.Get());
}

IMasEffectClass* MasKorrinEffect::GetClass()
{
    return fClass;
}

IMasEffectSettings* MasKorrinEffect::GetSettings()
{
    return fMasSettings;
}

IMasEffectPane* MasKorrinEffect::MakePane(MasExceptionRecord* e)
{
    MasKorrinPane* pane = nullptr;
    if (MasCatch(e, [&] { pane = new MasKorrinPane(this, fHost); })) return pane;
    _Log("MasKorrinEffect no pane !!!");
    if (pane) pane->Release();
    return nullptr;
}

IMasEffectProc* MasKorrinEffect::MakeProc(MasExceptionRecord* e, IMasEffectProcHost* procHost,
                                          MasProcContext context)
{
    MasKorrinProcess* proc = nullptr;
    const bool made = MasCatch(e, [&] {
        proc = new MasKorrinProcess(this, fVariant, procHost, context, fName.Get(), fHost);
        // An incomplete process reports its own init error code through e.
        if (!proc->IsComplete())
            throw MasException(proc->GetInitError(), "the process could not be initialised");
        // Recorded only on success, replacing any earlier process.
        fProc = proc;
        fProcHost = procHost;
    });
    if (made) return proc;
    _Log("MasKorrinEffect no proc!!!!!!");
    if (proc) proc->Release();
    return nullptr;
}

int32_t MasKorrinEffect::GetNumBuffersNeeded()
{
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    // One buffer per output of this variant; 0 without a description.
    return info ? info->GetNumOutputs(fVariant) : 0;
}

void MasKorrinEffect::GetStringForValue(MasSettingID id, double value, MasString* text)
{
    if (fClass) fClass->GetStringForValue(id, value, text);
}

int32_t MasKorrinEffect::GetNumBuses()
{
    return MasEffectHelper_CountBuses(fClass ? fClass->GetHelper() : nullptr);
}

void MasKorrinEffect::GetBusName(int32_t index, char* name, uint32_t length)
{
    // Copies at most length-1 characters and always terminates: a 10-character bus name with
    // length 8 gives 7 characters and the zero.
    if (!name || length == 0) return;
    char local[256] = {};
    MasEffectHelper_GetBusName(fClass ? fClass->GetHelper() : nullptr, index, local, sizeof local);
    const size_t n = std::min<size_t>(std::strlen(local), length - 1);
    std::memcpy(name, local, n);
    name[n] = 0;
}

void MasKorrinEffect::ProcDying(MasKorrinProcess* process)
{
    // Only the current process clears the fields, so an older process dying leaves a newer one in
    // place.
    if (fProc != process) return;
    fProc = nullptr;
    fProcHost = nullptr;
}

void MasKorrinEffect::Changed(int32_t change)
{
    if (change == kMasSampleRateChanged) {
        const double rate = MasEffectHelper_SampleRate(fClass ? fClass->GetHelper() : nullptr);
        _Log("kMasSampleRateChanged %f", rate);
        if (fHost) fHost->SetSampleRate(rate);
        return;
    }
    if (change == kMasInternalBufSizeChanged) {
        // The frame count comes from the proc host, not from the notification; without a proc host
        // it is -1 and nothing is set.
        const int32_t frames = fProcHost ? int32_t(MasEffectProcHost_SamplesPerBuffer(fProcHost)) : -1;
        _Log("kMasInternalBufSizeChanged %ld", long(frames));
        if (fHost && frames >= 0) fHost->SetBufferSize(uint32_t(frames));
        return;
    }
    // Every other code is only logged, and only when it falls inside the name table.
    if (change >= 0 && change < int32_t(sizeof kChangeNames / sizeof kChangeNames[0]))
        _Log("%s", kChangeNames[change]);
}
