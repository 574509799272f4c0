// The real-time side of a MAS effect: owns the plug-in's framework process and, for every slice the
// host asks for, takes the slice's MIDI, translates the host context, applies the automation ramps,
// swaps the host's input buffers for new output buffers and runs the framework process.
//
// Threads: Process and Hook run on the host's real-time thread (no allocation, no log, no file; the
// ramp iterator's lock is the only lock). Everything else on the main thread.
#pragma once

#include "hosts/mas/MasUnknown.h"
#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MasPluginCoreMIDI_IO.h"

#include <cstdint>

class KorrinContext;
class KorrinProcess;
class KorrinSettings;
class MasKorrinEffect;
class MasKorrinHost;
class MasKorrinSettings;

// The DevKit's CoreMIDI client as the adapter uses it; it adds nothing.
class MasKorrinCoreMIDI_IO : public MasPluginCoreMIDI_IO
{
};

class MasKorrinProcess : public MasUnknown<IMasEffectProc, kIMasEffectProcUUID>
{
public:
    static constexpr int32_t kMaxChannels = 32;

    // Registers with the host object before the framework process is initialised (its block size
    // comes from here), holds a reference to the effect. IsComplete() tells whether the framework
    // process was made and initialised. The host's process context is not needed after the call.
    MasKorrinProcess(MasKorrinEffect* effect, int32_t variant, IMasEffectProcHost* procHost,
                     MasProcContext context, const char* name, MasKorrinHost* host);
    ~MasKorrinProcess() override;

    IMasEffect* GetEffect() override;
    // The latency the host compensates: the host object's (system + process), as last reported.
    uint32_t GetLatency() override;
    // Re-makes the framework process's buffers: every signal state cleared.
    void ResetState() override;
    void Process(MasExceptionRecord* e, float** buffers, MasBufferInfo* info,
                 MasHostContext* context) override;
    int32_t Hook(int32_t selector, void* in, void* out) override;
    int32_t GetSideChainOutput(int32_t, float**) override { return 0; }
    // Stores the latency and tells the process host (its hook 0).
    virtual void SetLatency(uint32_t samples);

    void MasCtx2KorrinCtx(MasHostContext* context, KorrinContext* korrin);
    void EffectNameChanged(const char* name);
    uint32_t _GetBufferSize();
    double _GetSampleRate();
    int32_t _GetVariant() const { return fVariant; }

    bool IsComplete() const { return fError == 0; }
    int32_t GetInitError() const { return fError; }
    KorrinProcess* GetKorrinProcess() const { return fProcess; }
    MasKorrinCoreMIDI_IO* GetMidi() const { return fMidi; }

private:
    void GetMIDIForSlice(MasHostContext* context);
    void ZeroOutputs(uint32_t frames);

    MasKorrinSettings* fMasSettings = nullptr;
    MasKorrinCoreMIDI_IO* fMidi = nullptr;
    MasKorrinEffect* fEffect;
    int32_t fVariant;
    IMasEffectProcHost* fProcHost;
    MasKorrinHost* fHost;
    KorrinSettings* fSettings = nullptr;
    KorrinProcess* fProcess = nullptr;
    uint32_t fLatency = 0;
    int32_t fError = 0;
    int32_t fNumInputs = 0;
    int32_t fNumOutputs = 0;
    float* fIn[kMaxChannels] = {};  // real-time thread only
    float* fOut[kMaxChannels] = {}; // real-time thread only
};
