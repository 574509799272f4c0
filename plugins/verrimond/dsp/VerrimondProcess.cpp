#include "plugins/verrimond/dsp/VerrimondProcess.h"

#include "framework/core/DenormalFlush.h"
#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/RingBuffer.h"
#include "framework/core/TrackedMemory.h"
#include "plugins/verrimond/dsp/CVecLibFFT.h"
#include "plugins/verrimond/dsp/VerrimondFilterDesign.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondParms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace
{

constexpr int32_t kN = gFFTConvSize;
PtrParm* PointerParm(KorrinSettings* settings, uint32_t id)
{
    return settings ? dynamic_cast<PtrParm*>(settings->GetParameter(id)) : nullptr;
}

template <typename T> T* Block(KorrinSettings* settings, uint32_t id)
{
    PtrParm* p = PointerParm(settings, id);
    return p ? static_cast<T*>(p->GetPtrValue()) : nullptr;
}

RingBuffer* NewRing(int32_t size, int32_t hostBlock)
{
    auto* ring = new (std::nothrow) RingBuffer;
    if (ring && ring->Init(size, hostBlock) != noErr) {
        delete ring;
        return nullptr;
    }
    return ring;
}

} // namespace

template <typename T> T* VerrimondProcess::BlockOf(KorrinSettings* settings, PtrParm* found, uint32_t id)
{
    if (settings == fSettings && found) return static_cast<T*>(found->GetPtrValue());
    return Block<T>(settings, id);
}

VerrimondProcess::VerrimondProcess()
{
    _Log("VerrimondProcess::VerrimondProcess\n");
}

VerrimondProcess::~VerrimondProcess()
{
    VerrimondProcess::DisposeBuffers();
}

OSStatus VerrimondProcess::InitBuffers()
{
    _Log("VerrimondProcess::InitBuffers\n");
    DisposeBuffers(); // a second InitBuffers without DisposeBuffers leaks nothing
    delete fContext;
    fContext = new (std::nothrow) KorrinContext;
    if (!fContext) return memFullErr;
    fContext->SetSampleRate(fSampleRate);

    KorrinSettings* settings = fSettings;
    if (!Block<float>(settings, kVrmConvData) || !Block<float>(settings, kVrmFreqs) ||
        !Block<int16_t>(settings, kVrmCompareThumbs))
        return memFullErr;
    fConvParm = PointerParm(settings, kVrmConvData);
    fFreqsParm = PointerParm(settings, kVrmFreqs);
    fThumbsParm = PointerParm(settings, kVrmCompareThumbs);
    for (int32_t k = 0; k < kVrmNumFaders; ++k)
        fFaderParms[k] = settings->GetParameter(kVrmFirstFader + uint32_t(k));
    fCutOffParms[0] = settings->GetParameter(kVrmLoCutOff);
    fCutOffParms[1] = settings->GetParameter(kVrmHiCutOff);
    fOldFreqParms[0] = settings->GetParameter(kVrmOldLoFreq);
    fOldFreqParms[1] = settings->GetParameter(kVrmOldHiFreq);
    fDesignCurrent = false;

    const int32_t B = int32_t(std::min<uint32_t>(fBlockSize, 0x1000000u));
    const int32_t ringSize = 4 * std::max(2 * kN, B);

    // Stagger the channels so their 2048-sample blocks complete in different host blocks.
    fFill =
        reinterpret_cast<int32_t*>(NewTrackedPtrClear(int32_t(sizeof(int32_t)) * std::max(fNumInputs, 1)));
    if (!fFill) return memFullErr;
    for (int32_t i = 0; i < fNumInputs; ++i)
        fFill[i] = int32_t((uint32_t(B) * uint32_t(i)) % uint32_t(kBlock));

    // Output rings: each read position starts kOutputLag - fill[i] behind the write position, so that
    // output available plus input pending is always kOutputLag.
    fOutputRings = new (std::nothrow) RingBuffer*[size_t(std::max(fNumOutputs, 1))]();
    if (!fOutputRings) return memFullErr;
    fNumOutputRings = fNumOutputs;
    for (int32_t i = 0; i < fNumOutputs; ++i) {
        fOutputRings[i] = NewRing(ringSize, B);
        if (!fOutputRings[i]) return memFullErr;
        fOutputRings[i]->OffsetGetPos((i < fNumInputs ? fFill[i] : 0) - kOutputLag);
    }

    // Display ring, published for the display.
    const int32_t D = std::clamp(settings->GetParamLong(kVrmDrawFFTSize), int32_t(32), int32_t(16384));
    const int32_t displayLead = std::max(2 * D, B);
    fDisplayRing = NewRing(4 * displayLead, B);
    if (!fDisplayRing) return memFullErr;
    fDisplayRing->OffsetGetPos(-displayLead);
    if (PtrParm* drawBuf = PointerParm(settings, kVrmDrawBuf)) drawBuf->SetPtrValue(fDisplayRing);

    fInputRings = new (std::nothrow) RingBuffer*[size_t(std::max(fNumInputs, 1))]();
    if (!fInputRings) return memFullErr;
    fNumInputRings = fNumInputs;
    for (int32_t i = 0; i < fNumInputs; ++i) {
        fInputRings[i] = NewRing(ringSize, B);
        if (!fInputRings[i]) return memFullErr;
        fInputRings[i]->OffsetPutPos(fFill[i]);
    }

    // The work block and the convolution's output after it, starting on a cache line: the transforms
    // read and write them with wide loads. Zeroed, and the work block's second half stays so.
    const size_t workBytes = 2 * sizeof(float) * kN;
    fWorkBlock = NewTrackedPtrClear(int32_t(workBytes + kWorkAlignment));
    if (!fWorkBlock) return memFullErr;
    void* aligned = fWorkBlock;
    size_t space = workBytes + kWorkAlignment;
    fWork = static_cast<float*>(std::align(kWorkAlignment, workBytes, aligned, space));
    fConvOut = fWork + kN;

    fConvFFT = new (std::nothrow) CVecLibFFT;
    if (!fConvFFT || fConvFFT->Init(kN) != noErr) return memFullErr;
    fDesignFFT = new (std::nothrow) CVecLibFFT;
    if (!fDesignFFT || fDesignFFT->Init(kN) != noErr) return memFullErr;

    // The bypass delay line; without it, bypass falls back to the undelayed inputs.
    fBypassDelay.Init(fNumOutputs, uint32_t(kVrmLatency), uint32_t(std::max(B, 1)), fSampleRate,
                      IsBypassed() != 0);

    std::fill(std::begin(fNoteHeld), std::end(fNoteHeld), false);
    return noErr;
}

void VerrimondProcess::DisposeBuffers()
{
    _Log("VerrimondProcess::DisposeBuffers\n");
    // The display finds the ring through "DrawBuf": withdraw the address before the ring goes.
    if (PtrParm* drawBuf = PointerParm(fSettings, kVrmDrawBuf)) drawBuf->SetPtrValue(nullptr);
    if (fOutputRings) {
        for (int32_t i = 0; i < fNumOutputRings; ++i)
            delete fOutputRings[i];
        delete[] fOutputRings;
        fOutputRings = nullptr;
    }
    if (fInputRings) {
        for (int32_t i = 0; i < fNumInputRings; ++i)
            delete fInputRings[i];
        delete[] fInputRings;
        fInputRings = nullptr;
    }
    fNumOutputRings = fNumInputRings = 0;
    DisposeTrackedPtr(reinterpret_cast<Ptr>(fFill));
    fFill = nullptr;
    DisposeTrackedPtr(fWorkBlock);
    fWorkBlock = nullptr;
    fWork = fConvOut = nullptr;
    delete fDisplayRing;
    fDisplayRing = nullptr;
    delete fConvFFT;
    fConvFFT = nullptr;
    delete fDesignFFT;
    fDesignFFT = nullptr;
}

OSStatus VerrimondProcess::SetBufferSize(uint32_t frames)
{
    fBlockSize = frames;
    return RemakeBuffers();
}

int32_t VerrimondProcess::GetLatency()
{
    return kVrmLatency;
}

void VerrimondProcess::ClearTails()
{
    for (int32_t i = 0; fInputRings && i < fNumInputRings; ++i)
        if (fInputRings[i]) fInputRings[i]->Clear();
    for (int32_t i = 0; fOutputRings && i < fNumOutputRings; ++i)
        if (fOutputRings[i]) fOutputRings[i]->Clear();
}

float VerrimondProcess::GetCurveLatency()
{
    return fSettings ? fSettings->GetParamFloat(kVrmCurveLatency) : 0.0f;
}

float VerrimondProcess::GetGooeyness()
{
    return fSettings ? fSettings->GetParamFloat(kVrmGooeyness) : 0.0f;
}

void VerrimondProcess::ConvolveChannel(int32_t i, const float* spectrum)
{
    RingBuffer* in = fInputRings[i];
    RingBuffer* out = fOutputRings[i];
    while (fFill[i] >= kBlock) {
        // work[2048..4095] is zero from InitBuffers on: the convolution reads work and writes elsewhere.
        in->Get(fWork, kBlock);
        fFill[i] -= kBlock;
        fConvFFT->Convolve(fWork, fConvOut, spectrum, kN); // Forward, MultiplyPackedSpectrum, Inverse
        out->AddFast(fConvOut, kBlock);                    // overlap onto the tail of the block before
        out->Put(fConvOut + kBlock, kBlock);               // the new tail
        out->OffsetPutPos(-kBlock);
    }
}

void VerrimondProcess::Render(float** inputs, float** outputs, uint32_t frames)
{
    DenormalFlush flush;
    KorrinSettings* settings = fSettings;
    const float* spectrum = BlockOf<float>(settings, fConvParm, kVrmConvData);
    if (!spectrum || !fWork || !fConvFFT || !fDesignFFT || !fInputRings || !fOutputRings || !fDisplayRing ||
        !fFill) {
        for (int32_t c = 0; c < fNumOutputs; ++c)
            std::memset(outputs[c], 0, sizeof(float) * frames);
        return;
    }
    UpdateFreqs(settings);

    // The dry signal enters the bypass delay before the outputs (which may be the inputs' memory) are
    // written.
    const bool bypassed = IsBypassed() != 0;
    BypassDelay::Source sources[kMaxChannels];
    for (int32_t j = 0; j < fNumOutputs && j < kMaxChannels; ++j)
        sources[j] = BypassDelay::Source{j < fNumInputs ? inputs[j] : nullptr, nullptr};
    fBypassDelay.Feed(sources, frames);

    // The filter keeps running while bypassed, so leaving bypass crossfades into a settled signal.
    const int32_t n = int32_t(frames);
    const int32_t channels = std::min(fNumInputRings, fNumOutputRings);
    for (int32_t i = 0; i < channels; ++i) {
        fInputRings[i]->Put(inputs[i], n);
        fFill[i] += n;
        ConvolveChannel(i, spectrum);
    }
    for (int32_t j = 0; j < fNumOutputRings; ++j)
        fOutputRings[j]->Get(outputs[j], n);

    if (fBypassDelay.Ready())
        fBypassDelay.Mix(outputs, frames, bypassed);
    else if (bypassed)
        for (int32_t i = 0; i < channels; ++i)
            std::memcpy(outputs[i], inputs[i], sizeof(float) * frames);

    // What the host receives, summed in channel order and divided by sqrt(count), into the display ring
    // (a single output's gain is exactly 1): while bypassed the display shows the delayed input.
    const float displayGain = fNumOutputRings > 1 ? 1.0f / std::sqrt(float(fNumOutputRings)) : 1.0f;
    if (fNumOutputRings > 0) fDisplayRing->PutSum(outputs, fNumOutputRings, n, displayGain);
}

void VerrimondProcess::UpdateFreqs(KorrinSettings* settings)
{
    if (!settings || !fDesignFFT) return;
    // The parameters as InitBuffers found them in this process's settings; looked up for any other.
    const bool cached = settings == fSettings && fFaderParms[0];
    // In this process's settings, no value (nor a block's address) changed since the last block found
    // the design current: nothing to compare. The revision is read before any value.
    const uint32_t revision = settings->GetValueRevision();
    if (cached && fDesignCurrent && revision == fDesignRevision && fScaleRate == fSampleRate) return;

    int16_t* compareThumbs = BlockOf<int16_t>(settings, fThumbsParm, kVrmCompareThumbs);
    float* freqs = BlockOf<float>(settings, fFreqsParm, kVrmFreqs);
    float* conv = BlockOf<float>(settings, fConvParm, kVrmConvData);
    if (!compareThumbs || !freqs || !conv) return;

    // Nothing to do when the cut-offs (exactly, as stored) and all faders are as last designed.
    auto parm = [&](KorrinParm* found, uint32_t id) { return cached ? found : settings->GetParameter(id); };
    // The scale and the two cut-off frequencies are worked out again only when the rate or a step moved.
    if (fScaleRate != fSampleRate) {
        fScale = MakeVerrimondScale(fSampleRate);
        fScaleRate = fSampleRate;
        fCutOffKnown[0] = fCutOffKnown[1] = false;
    }
    const VerrimondScale scale = fScale;
    auto cutOffHz = [&](int32_t i, float step) {
        if (!fCutOffKnown[i] || step != fCutOffStep[i]) {
            fCutOffStep[i] = step;
            fCutOffHz[i] = CutOffStepToHz(scale, step);
            fCutOffKnown[i] = true;
        }
        return fCutOffHz[i];
    };
    float lo = cutOffHz(0, KorrinSettings::FloatOf(parm(fCutOffParms[0], kVrmLoCutOff)));
    float hi = cutOffHz(1, KorrinSettings::FloatOf(parm(fCutOffParms[1], kVrmHiCutOff)));
    const float oldLo = KorrinSettings::FloatOf(parm(fOldFreqParms[0], kVrmOldLoFreq));
    const float oldHi = KorrinSettings::FloatOf(parm(fOldFreqParms[1], kVrmOldHiFreq));
    bool same = lo == oldLo && hi == oldHi;
    // A fader still at its designed value needs no clamping to say so (the designed value is in range).
    for (int32_t k = 0; k < kVrmNumFaders && same; ++k) {
        KorrinParm* fader = parm(fFaderParms[k], kVrmFirstFader + uint32_t(k));
        same = fader && fader->GetLongValue() == compareThumbs[k];
    }
    if (same) {
        fDesignCurrent = cached;
        fDesignRevision = revision;
        return;
    }
    int32_t faders[kVrmNumFaders];
    for (int32_t k = 0; k < kVrmNumFaders; ++k)
        faders[k] = KorrinSettings::LongOf(parm(fFaderParms[k], kVrmFirstFader + uint32_t(k)));

    // Gains.
    float gains[kVrmNumFaders];
    for (int32_t k = 0; k < kVrmNumFaders; ++k)
        gains[k] = FaderPositionToGain(faders[k]);

    // Keep the lowest band at least one bin wide: move the cut-off the user did not move.
    // The design uses, and remembers, the frequency of the step it pushes, exactly as the next block
    // will compute it from that step: remembering the unrounded frequency would make the next block
    // see the moved cut-off as a user move and push the other one back.
    const float hiMin = ComputeHiMin(scale, lo);
    const float loMax = ComputeLoMax(scale, hi);
    if (lo > loMax || hiMin > hi) {
        if (lo != oldLo && hiMin > hi) {
            const float step = CutOffHzToStep(scale, hiMin);
            hi = CutOffStepToHz(scale, step);
            settings->SetParamFloat(kVrmHiCutOff, step);
        } else if (hi != oldHi && lo > loMax) {
            const float step = CutOffHzToStep(scale, loMax);
            lo = CutOffStepToHz(scale, step);
            settings->SetParamFloat(kVrmLoCutOff, step);
        }
    }

    // Band edges, staircase spectrum, windowed 2048-tap response centred at 1024.
    ComputeBandEdges(scale, lo, hi, freqs);
    thumbs2fftcoefsHerm(freqs, gains, conv);
    fDesignFFT->Inverse(conv, kN);
    halfShiftAndHanPad(conv, kN);
    fDesignFFT->Forward(conv, kN);

    // Remember the design.
    for (int32_t k = 0; k < kVrmNumFaders; ++k)
        compareThumbs[k] = int16_t(faders[k]);
    settings->SetParamFloat(kVrmOldHiFreq, hi);
    settings->SetParamFloat(kVrmOldLoFreq, lo);
}

void VerrimondProcess::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t)
{
    if (data1 > 127 || data2 > 127) return; // not data bytes
    KorrinSettings* settings = fSettings;
    if (!settings) return;
    auto rangeValue = [](KorrinParm* p, unsigned char d) {
        const float min = p->GetMinFloatValue(), max = p->GetMaxFloatValue();
        return min + (max - min) * float(d) * 0.0078125f;
    };
    const unsigned kind = status & 0xF0u;
    const bool noteOn = kind == 0x90 && data2 != 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && data2 == 0);
    if (noteOn || noteOff) {
        int32_t folded = data1;
        while (folded < 60)
            folded += 36;
        while (folded > 95)
            folded -= 36;
        const int32_t f = folded - 60;
        if (f >= kVrmNumFaders) return;
        KorrinParm* fader = settings->GetParameter(kVrmFirstFader + uint32_t(f));
        if (!fader) return;
        if (noteOn) {
            fNoteMemory[data1] = settings->GetParamFloat(kVrmFirstFader + uint32_t(f));
            fNoteHeld[data1] = true;
            fader->SetFloatValue(rangeValue(fader, data2));
        } else if (fNoteHeld[data1]) {
            fader->SetFloatValue(fNoteMemory[data1]);
            fNoteHeld[data1] = false;
        }
        return;
    }
    if (kind == 0xB0) {
        if (data1 >= 32 && data1 <= 63) {
            if (KorrinParm* fader = settings->GetParameter(uint32_t(data1) - 26))
                fader->SetFloatValue(rangeValue(fader, data2));
        } else if (data1 == 64 || data1 == 65) {
            if (KorrinParm* cutOff = settings->GetParameter(data1 == 64 ? kVrmLoCutOff : kVrmHiCutOff))
                cutOff->SetValueNormalized(float(data2) * 0.0078125f);
        }
        return;
    }
    if (kind == 0xE0) {
        KorrinParm* loParm = settings->GetParameter(kVrmLoCutOff);
        KorrinParm* hiParm = settings->GetParameter(kVrmHiCutOff);
        if (!loParm || !hiParm) return;
        const float b = float(int16_t(int32_t(data1) + 128 * int32_t(data2) - 8192)) * (1.0f / 8192.0f);
        const float loValue = loParm->GetFloatValue(), loMin = loParm->GetMinFloatValue();
        const float hiValue = hiParm->GetFloatValue(), hiMax = hiParm->GetMaxFloatValue();
        const float d = (b >= 0.0f || std::isnan(b)) ? b * (hiMax - hiValue) : b * (loValue - loMin);
        loParm->SetFloatValue(loValue + d);
        hiParm->SetFloatValue(hiValue + d);
    }
}
