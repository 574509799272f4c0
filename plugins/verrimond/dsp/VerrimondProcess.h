// Verrimond's signal path: every channel is filtered with the filter designed from the faders by FFT
// convolution (blocks of 2048 samples, FFT of 4096, overlap-add). The latency is 3072 samples for every
// host block size and call size: 2048 for the block (the output rings lag their input by 2048) and
// 1024 for the centre of the linear-phase filter. A mono mix of the output feeds the display ring,
// whose address is published in "DrawBuf". No automatic gain control. MIDI notes, controllers and pitch bend
// move the faders and the cut-offs. Bypassed, the outputs carry the inputs delayed by the same 3072
// samples (BypassDelay); the filter keeps running underneath.
//
// Threads: Render and ReceiveMidi on the audio thread (no allocation, no lock); InitBuffers,
// DisposeBuffers and SetBufferSize from the adapter outside processing.
#pragma once

#include "framework/core/BypassDelay.h"
#include "framework/core/SolvaneProcess.h"
#include "plugins/verrimond/dsp/VerrimondFilterDesign.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"

class KorrinParm;
class PtrParm;
class RingBuffer;
class CVecLibFFT;

class VerrimondProcess : public SolvaneProcess
{
public:
    VerrimondProcess();
    ~VerrimondProcess() override;

    // memFullErr (-108) when a ring, the work block, an FFT set-up or one of the private blocks the
    // design writes is missing; the process then outputs silence until buffers are made again.
    OSStatus InitBuffers() override;
    void DisposeBuffers() override;
    // Re-makes every buffer, even for an unchanged size; returns InitBuffers' error.
    OSStatus SetBufferSize(uint32_t frames) override;
    int32_t GetLatency() override; // 3072
    void ClearTails() override;    // input and output rings; not the display ring
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;

    float GetCurveLatency();
    float GetGooeyness();

    // The filter design (audio thread): redesigns "Conv Data" when a fader or a cut-off changed since
    // the last design, moving one cut-off when the two come closer than the lowest band allows.
    void UpdateFreqs(KorrinSettings* settings);

    static constexpr int32_t kBlock = 2048;     // samples per convolution block
    static constexpr int32_t kOutputLag = 2048; // samples the output rings lag their input
    static constexpr int32_t kFilterCentre = 1024;

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override;

private:
    void ConvolveChannel(int32_t channel, const float* spectrum);

    RingBuffer** fInputRings = nullptr;  // numInputs
    RingBuffer** fOutputRings = nullptr; // numOutputs
    float* fWork = nullptr;              // gFFTConvSize floats, at a multiple of kWorkAlignment bytes
    float* fConvOut = nullptr;           // gFFTConvSize floats after fWork: a block's convolution
    Ptr fWorkBlock = nullptr;            // the block both lie in
    static constexpr size_t kWorkAlignment = 64;
    RingBuffer* fDisplayRing = nullptr;
    int32_t* fFill = nullptr; // per input channel: samples waiting in its ring
    CVecLibFFT* fConvFFT = nullptr;
    CVecLibFFT* fDesignFFT = nullptr;
    int32_t fNumInputRings = 0;
    int32_t fNumOutputRings = 0;
    // Bypassed output: the inputs delayed by the reported latency, crossfaded. Not emptied by
    // ClearTails, kept across re-made buffers.
    BypassDelay fBypassDelay;
    // The parameters the design reads on every block, looked up once in InitBuffers (the settings own
    // them for the life of the process): the 32 faders, the two cut-offs and the two remembered
    // cut-off frequencies.
    KorrinParm* fFaderParms[kVrmNumFaders] = {};
    // The cut-off scale of the rate it was made for, and the last frequency of each cut-off step
    // (audio thread).
    VerrimondScale fScale{};
    double fScaleRate = -1.0;
    float fCutOffStep[2] = {};
    float fCutOffHz[2] = {};
    bool fCutOffKnown[2] = {};
    // The settings' value revision at the last block that found the design current (audio thread):
    // until it moves, no fader or cut-off can have moved. Forgotten when buffers are made.
    uint32_t fDesignRevision = 0;
    bool fDesignCurrent = false;
    PtrParm* fConvParm = nullptr;   // "Conv Data"
    PtrParm* fFreqsParm = nullptr;  // the band edges
    PtrParm* fThumbsParm = nullptr; // the fader values of the last design
    // A block of this process's settings through the parameter found in InitBuffers; looked up for
    // other settings.
    template <typename T> T* BlockOf(KorrinSettings* settings, PtrParm* found, uint32_t id);
    KorrinParm* fCutOffParms[2] = {};
    KorrinParm* fOldFreqParms[2] = {};
    // MIDI note memory (audio thread): the fader value a note-on saved, and whether a note is held.
    float fNoteMemory[128] = {};
    bool fNoteHeld[128] = {};
};
