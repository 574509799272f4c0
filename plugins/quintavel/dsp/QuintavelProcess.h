// The phaser's audio process. Each block it reads the public parameters, works out the LFO rate (free
// or from the host's beat), configures its one to three notch banks, copies the inputs to the outputs
// in the pattern of the channel layout, lets the banks filter the outputs in place, publishes bank 0's
// section coefficients for the editor's notch display, applies the gain control (300 samples of
// look-ahead) and, when bypassed, puts the dry copies back on the outputs, delayed by the same 300
// samples and crossfaded (BypassDelay).
//
// Threads: Render and ReceiveMidi run on the host's audio thread (no allocation, no locks);
// InitBuffers/DisposeBuffers run outside processing.
#pragma once

#include "framework/core/BypassDelay.h"
#include "framework/core/KorrinContext.h"
#include "framework/core/SolvaneProcess.h"

class NotchBank;

class QuintavelProcess : public SolvaneProcess
{
public:
    QuintavelProcess();
    ~QuintavelProcess() override;

    OSStatus InitBuffers() override;
    void DisposeBuffers() override;
    int32_t GetLatency() override; // 300, the gain control's look-ahead
    // A host's reset (switch-off, Audio Unit reset): empties every bank's filter histories and feedback
    // memories. Outside processing.
    void ClearTails() override;
    // Controllers and notes on the first MIDI channel set parameters directly; data bytes above 127
    // are dropped.
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;

    // The block's parameters, read from the settings.
    int32_t GetNumNotches();
    float GetFeedBack();
    // Despite their names, these return the sweep's limits: GetFreqCenter the "Low" frequency and
    // GetFreqRange the "High" frequency, both in Hz.
    float GetFreqCenter();
    float GetFreqRange();
    float GetSpread();
    float GetWetDry();
    int32_t GetLFOChoice();
    int32_t GetLFOSpeed();
    float GetOneShotEnd();
    int32_t GetOneShotDirection();
    float GetStereoOffset(); // degrees / 180: one phase unit per 180 degrees

    // The LFO rate in cycles per second for a speed (0..70) and shape, free or at `samplesPerBeat`.
    static double LFORate(int32_t speed, int32_t shape, bool synced, double sampleRate,
                          double samplesPerBeat);
    // Length of one synced LFO cycle in beats, entry 0..84.
    static double CycleBeats(int32_t index);

    NotchBank* GetBank(int i) const { return fBanks[i]; }
    // Whether the banks of the multichannel layouts filter side by side (the default) or one after the
    // other. Both give the same samples; the switch exists so tests and the bench can compare them.
    void UseSideBySide(bool on) { fSideBySide = on; }

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override;

private:
    // The sample rate the DSP uses: the process's, or 44100 when that is not a usable rate.
    double UsableSampleRate() const;
    void Route(float** inputs, float** outputs, uint32_t frames);
    void Bypass(float** inputs, float** outputs, uint32_t frames);
    // The dry copy of each output (the routing's input pattern) for the bypass delay.
    void BypassSources(float** inputs, BypassDelay::Source* sources) const;

    NotchBank* fBanks[3] = {nullptr, nullptr, nullptr};
    TempoInfo fTempo{};
    int32_t fSynced = 0;
    int32_t fResync = 0;
    // "LFO Speed" of the previous block; -1 makes the first synced sample-and-hold block align.
    int32_t fLastSpeed = -1;
    bool fSideBySide = true;
    // Bypassed output: the routed inputs delayed by the reported latency. Kept across re-made buffers
    // and resets.
    BypassDelay fBypassDelay;

    // Copies of the inputs for hosts that hand the same memory as input and output.
    static constexpr int kMaxIO = 6;
    float* fInputCopy[kMaxIO] = {};
    uint32_t fInputCopyFrames = 0;
};
