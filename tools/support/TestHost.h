// A KorrinHost without a plug-in format, for the tests and the tools (the panel demo renders through
// it): a plug-in driven directly, block by block.
//
// Settable sample rate, block size, variant and tempo; records every PutFloat, PutLong and Override
// call in order; echoes a Put to the parameter as the Audio Unit and VST hosts do (switch `echo` off
// to behave like the RTAS and MAS hosts when nothing is touched). Owns what a KorrinHost owns.
//
// Typical use:
//     TestHost host(48000.0, 256, /*variant*/ 1);
//     host.Install(CreatePlugInDescription());   // SetInfo + settings filled for the variant
//     KorrinProcess* p = host.MakeProcess();      // MakeProcess + InitKorrinProcess (host owns it)
//     host.Render(in, out, frames);               // context filled, Process called, position advanced
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"

class TestHost : public KorrinHost
{
public:
    enum class CallKind { PutFloat, PutLong, Override };
    struct Call {
        CallKind kind;
        uint32_t id;
        float floatValue;  // PutFloat
        int32_t longValue; // PutLong
        bool on;           // Override
    };

    explicit TestHost(double sampleRate = 44100.0, uint32_t blockSize = 512, int32_t variant = 0);

    // Settable host state. SetHostSampleRate also tells a registered process (SetSampleRate), as the
    // adapters do; SetHostBufferSize tells it SetBufferSize.
    void SetHostSampleRate(double rate);
    void SetHostBufferSize(uint32_t frames);
    void SetHostVariant(int32_t variant) { fVariant = variant; }
    void SetHostTempo(double bpm) { fTempo = bpm; } // 0 or less: the host reports no tempo (120 used)
    void SetTransportPlaying(bool playing) { fPlaying = playing; }

    // Gives the host the description (owned) and builds the settings for the current variant.
    KorrinSettings* Install(KorrinPlugInInfo* info);
    // Makes and initialises the description's process for the current variant. Returns it registered
    // (owned by the host), or null with the error in lastError (the failed process is deleted).
    KorrinProcess* MakeProcess();
    // One host render call: writes tempo, positions and transport into the process's context, calls
    // Process and advances the sample position. No-op without a process.
    void Render(float** inputs, float** outputs, uint32_t frames);

    // KorrinHost
    double GetSampleRate() override { return fSampleRate; }
    void SetSampleRate(double rate) override { fSampleRate = rate; }
    uint32_t GetBufferSize() override { return fBlockSize; }
    int32_t GetVariant() override { return fVariant; }
    uint32_t GetSystemLatency() override { return fSystemLatency; }
    void SetSystemLatency(uint32_t samples) override { fSystemLatency = samples; }
    void PutFloat(uint32_t id, float v) override;
    void PutLong(uint32_t id, int32_t v) override;
    float GetFloat(uint32_t id) override;
    int32_t GetLong(uint32_t id) override;
    void Override(uint32_t id, bool on) override;
    int32_t Overridden(uint32_t id) override;

    // Recorded calls, in order; ClearCalls forgets them.
    std::vector<Call> calls;
    void ClearCalls() { calls.clear(); }
    bool echo = true;
    OSStatus lastError = 0;
    int64_t samplePosition = 0;

private:
    double fSampleRate;
    uint32_t fBlockSize;
    int32_t fVariant;
    double fTempo = 120.0;
    bool fPlaying = true;
    uint32_t fSystemLatency = 0;
    std::vector<uint32_t> fTouched;
};
