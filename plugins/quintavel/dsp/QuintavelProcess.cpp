/*
 * Runs Quintavel's audio block by block. InitBuffers builds one to three notch banks according to
 * the variant, along with block-sized input copies, the bypass delay line and the AGC;
 * DisposeBuffers undoes all of these except the context. Render reads the parameters from the
 * shared settings, works out the LFO rate from speed, shape and tempo, and pushes the same
 * settings into every bank. Route then copies inputs to outputs and filters them in place, either
 * side by side or bank by bank. Finally Render publishes bank 0's coefficients, applies the AGC
 * and mixes in or substitutes the dry signal for bypass.
 */
#include "plugins/quintavel/dsp/QuintavelProcess.h"

#include "framework/core/BufferUtils.h"
#include "framework/core/DenormalFlush.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/quintavel/dsp/NotchBank.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

// This one figure serves as the reported latency, the bypass delay length and the AGC look-ahead.
constexpr int32_t kLookAhead = 300;
// MIDI controllers (first channel) and the parameter each sets to the normalised value data2 / 128.
struct ControllerMapping {
    unsigned char controller;
    uint32_t parameter;
};
// An incoming controller is compared with every entry; a controller that is not listed changes
// nothing.
constexpr ControllerMapping kControllers[] = {
    {1, kQtvFeedback}, {11, kQtvLow},      {12, kQtvHigh},         {13, kQtvSpread},
    {14, kQtvWetDry},  {15, kQtvLFOSpeed}, {16, kQtvStereoOffset}, {18, kQtvNotchCount},
};
// This controller sets "LFO Choice" to data2 / 127, so 127 reaches the last shape.
constexpr unsigned char kLFOChoiceController = 17;

// The 2-in/5-out layout: its fifth output carries the sum of both inputs.
constexpr uint32_t kSummedOutputVariant = 7;

// One LFO cycle in beats: entry 7k + j is 2^(k - 5) x {1, 8/7, 6/5, 4/3, 3/2, 8/5, 16/9}[j], entry 84
// is 128. Stored as written, to 15 significant digits.
constexpr double kCycleBeats[85] = {
    0.03125, 0.0357142857142857, 0.0375, 0.0416666666666667, 0.046875, 0.05,  0.0555555555555556,
    0.0625,  0.0714285714285714, 0.075,  0.0833333333333333, 0.09375,  0.1,   0.111111111111111,
    0.125,   0.142857142857143,  0.15,   0.166666666666667,  0.1875,   0.2,   0.222222222222222,
    0.25,    0.285714285714286,  0.3,    0.333333333333333,  0.375,    0.4,   0.444444444444444,
    0.5,     0.571428571428571,  0.6,    0.666666666666667,  0.75,     0.8,   0.888888888888889,
    1,       1.14285714285714,   1.2,    1.33333333333333,   1.5,      1.6,   1.77777777777778,
    2,       2.28571428571429,   2.4,    2.66666666666667,   3,        3.2,   3.55555555555556,
    4,       4.57142857142857,   4.8,    5.33333333333333,   6,        6.4,   7.11111111111111,
    8,       9.14285714285714,   9.6,    10.6666666666667,   12,       12.8,  14.2222222222222,
    16,      18.2857142857143,   19.2,   21.3333333333333,   24,       25.6,  28.4444444444444,
    32,      36.5714285714286,   38.4,   42.6666666666667,   48,       51.2,  56.8888888888889,
    64,      73.142856142857,    76.8,   85.333333333,       96,       102.4, 113.777777777778,
    128,
};

// memmove copes with partly overlapping buffers, and identical pointers skip the copy, which
// happens when Route gets the host's shared in/out buffer.
void Copy(float* dst, const float* src, uint32_t n)
{
    if (dst != src) std::memmove(dst, src, size_t(n) * sizeof(float));
}

// True when the half-open ranges [a, a+n) and [b, b+n) intersect: equal pointers with n above 0
// give true, and n of 0 gives false.
bool Overlaps(const float* a, const float* b, uint32_t n)
{
    return a < b + n && b < a + n;
}

} // namespace

QuintavelProcess::QuintavelProcess() = default;

QuintavelProcess::~QuintavelProcess()
{
    DisposeBuffers();
}

double QuintavelProcess::CycleBeats(int32_t index)
{
    // Indices out of range clamp to the table ends: -5 gives 1/32 beat, and 90 gives 128 beats.
    return kCycleBeats[std::clamp(index, 0, 84)];
}

double QuintavelProcess::UsableSampleRate() const
{
    // A non-finite or non-positive host rate falls back to 44100 for everything derived from it,
    // while the context is still given the raw value.
    return (std::isfinite(fSampleRate) && fSampleRate > 0.0) ? fSampleRate : 44100.0;
}

OSStatus QuintavelProcess::InitBuffers()
{
    // A previous context or bank set would leak on every sample-rate change.
    DisposeBuffers();
    // The context is replaced here rather than in DisposeBuffers, so a plain disposal leaves it
    // alive.
    delete fContext;
    fContext = new (std::nothrow) KorrinContext();
    if (!fContext) return memFullErr;
    fContext->SetSampleRate(fSampleRate);

    const double sr = UsableSampleRate();
    // Variants 0 to 2 run one bank, 3 to 5 run two, and 6 to 11 run three; Route gives bank b
    // outputs 2b and 2b + 1.
    const int32_t nBanks = fVariant <= 2 ? 1 : fVariant <= 5 ? 2 : 3;
    // These phases space the banks around the LFO cycle: 0 and 0.5 for two banks, roughly thirds
    // for three. The third entry is read only when there are three banks.
    const float phases[3] = {0.0f, fVariant <= 5 ? 0.5f : 0.3333f, 0.6666f};
    for (int32_t i = 0; i < nBanks; ++i) {
        fBanks[i] = new (std::nothrow) NotchBank(fSettings);
        if (!fBanks[i]) return memFullErr;
        // The bank takes its rate from the settings; use the one the process runs at (and a usable one
        // when the host gave none), so the first block's rate and range are right.
        fBanks[i]->SampleRate(float(sr));
        // Six stages equals the default notch count of 3 doubled; Render sets the real count on
        // every block.
        fBanks[i]->NumStages(6);
        fBanks[i]->lfoPhase(phases[i]);
    }

    // Input copies and bank schedules are sized to the host block size, at least one frame; Render
    // skips the copy for any longer block.
    fInputCopyFrames = std::max<uint32_t>(fBlockSize, 1);
    for (int32_t i = 0; i < nBanks; ++i)
        fBanks[i]->PrepareBlocks(SInt32(fInputCopyFrames));
    for (int32_t c = 0; c < std::min(fNumInputs, int32_t(kMaxIO)); ++c) {
        fInputCopy[c] = new (std::nothrow) float[fInputCopyFrames]();
        if (!fInputCopy[c]) return memFullErr;
    }

    // Without its delay line the bypass falls back to the undelayed dry copies.
    fBypassDelay.Init(fNumOutputs, uint32_t(kLookAhead), fInputCopyFrames, sr, IsBypassed() != 0);

    // 0.06 dB down per sample above the threshold, 18 dB per half second back up.
    const double attenuation = std::pow(10.0, -0.003);
    // Over 0.5 x sr samples the per-sample factors multiply to 10^(18/20); at 44100 Hz the
    // exponent is 18/441000 per sample.
    const double recovery = std::pow(10.0, 18.0 / (0.5 * sr * 20.0));
    return InitAGC(1.0f, 1.0f, float(attenuation), float(recovery), 0.5f, kLookAhead);
}

void QuintavelProcess::DisposeBuffers()
{
    // Pointers are set to null so a later InitBuffers, or the destructor after a failed init,
    // never frees anything twice.
    for (NotchBank*& b : fBanks) {
        delete b;
        b = nullptr;
    }
    for (float*& s : fInputCopy) {
        delete[] s;
        s = nullptr;
    }
    // With zero frames, Render's size check never picks the copies.
    fInputCopyFrames = 0;
    ExitAGC();
}

int32_t QuintavelProcess::GetLatency()
{
    return kLookAhead;
}

void QuintavelProcess::ClearTails()
{
    // Banks that were never built stay null and are skipped.
    for (NotchBank* b : fBanks)
        if (b) b->ClearState();
}

int32_t QuintavelProcess::GetNumNotches()
{
    // The float value is truncated to a whole count.
    return int32_t(fSettings->GetParamFloat(kQtvNotchCount));
}
float QuintavelProcess::GetFeedBack()
{
    return fSettings->GetParamFloat(kQtvFeedback);
}
float QuintavelProcess::GetFreqCenter()
{
    // Returns the Low parameter, which Render passes as the first argument of Range.
    return fSettings->GetParamFloat(kQtvLow);
}
float QuintavelProcess::GetFreqRange()
{
    return fSettings->GetParamFloat(kQtvHigh);
}
float QuintavelProcess::GetSpread()
{
    return fSettings->GetParamFloat(kQtvSpread);
}
float QuintavelProcess::GetWetDry()
{
    return fSettings->GetParamFloat(kQtvWetDry);
}
int32_t QuintavelProcess::GetLFOChoice()
{
    return fSettings->GetParamLong(kQtvLFOChoice);
}
int32_t QuintavelProcess::GetLFOSpeed()
{
    return fSettings->GetParamLong(kQtvLFOSpeed);
}
float QuintavelProcess::GetOneShotEnd()
{
    return fSettings->GetParamFloat(kQtvOneShotEnd);
}
int32_t QuintavelProcess::GetOneShotDirection()
{
    return fSettings->GetParamLong(kQtvOneShotDirection);
}
float QuintavelProcess::GetStereoOffset()
{
    // Degrees from -180 to 180 map to -1 to 1, so 90 gives 0.5.
    return float(fSettings->GetParamLong(kQtvStereoOffset)) / 180.0f;
}

double QuintavelProcess::LFORate(int32_t speed, int32_t shape, bool synced, double sampleRate,
                                 double samplesPerBeat)
{
    const bool sampleAndHold = shape == kQtvSampleAndHold;
    // Free-running, every 5 steps of speed double the rate: speed 21 gives 2^4.2 / 256, about
    // 0.072. Sample and hold multiplies that by 8, since 0.03125 is 8 x 0.00390625.
    if (!synced) return std::pow(2.0, speed / 5.0) * (sampleAndHold ? 0.03125 : 0.00390625);
    // Sample and hold runs eight times faster: its table starts 21 entries further down. Speeds above 63
    // would index below the table; they stay at its first entry (1/32 beat).
    const int32_t index = sampleAndHold ? 63 - speed : 84 - speed;
    // Cycles per second: at 44100 Hz and 22050 samples a beat, a 4-beat cycle gives 44100 / 88200
    // = 0.5.
    return sampleRate / (samplesPerBeat * CycleBeats(index));
}

void QuintavelProcess::Render(float** inputs, float** outputs, uint32_t frames)
{
    DenormalFlush flush;
    KorrinSettings& settings = *fSettings;

    fContext->GetTempo(&fTempo);
    fSynced = settings.GetParamLong(kQtvSyncToBeats);
    // A transport change or a new speed value marks the LFO for resync; only the synced
    // sample-and-hold branch below acts on that mark.
    fResync = fContext->GetTransportChanged();
    const int32_t speed = GetLFOSpeed();
    if (fResync == 0 && fLastSpeed != speed) fResync = 1;
    fLastSpeed = speed;

    const bool bypassed = IsBypassed() != 0;

    // A host that hands the same memory as input and output would have the copies below read filtered
    // samples; take the inputs aside first.
    const int32_t nIn = std::min(fNumInputs, int32_t(kMaxIO));
    const int32_t nOut = std::min(fNumOutputs, int32_t(kMaxIO));
    float* in[kMaxIO] = {};
    bool aliased = false;
    for (int32_t i = 0; i < nIn; ++i)
        for (int32_t o = 0; o < nOut; ++o)
            aliased = aliased || Overlaps(inputs[i], outputs[o], frames);
    for (int32_t i = 0; i < nIn; ++i) {
        in[i] = inputs[i];
        // If the block is longer than the copies, or their allocation failed, the input keeps
        // pointing at the shared memory.
        if (aliased && fInputCopy[i] && frames <= fInputCopyFrames) {
            Copy(fInputCopy[i], inputs[i], frames);
            in[i] = fInputCopy[i];
        }
    }

    BypassDelay::Source sources[kMaxIO];
    BypassSources(in, sources);
    // The bypass delay is fed the dry sources before filtering overwrites the outputs.
    fBypassDelay.Feed(sources, frames);

    const float feedback = GetFeedBack();
    const float low = GetFreqCenter();
    const float high = GetFreqRange();
    const float wet = GetWetDry();
    // Two stages per notch, so 3 notches run 6 stages.
    const int32_t stages = 2 * GetNumNotches();
    // Spread below 2 is raised to 2 and then divided by 200: 35 becomes 0.175 and 0 becomes 0.01.
    const float spread = std::max(GetSpread(), 2.0f) / 200.0f;
    const int32_t shape = GetLFOChoice();
    for (NotchBank* b : fBanks)
        if (b) b->lfoShape(SInt16(shape));

    const double sr = UsableSampleRate();
    double samplesPerBeat = fTempo.samplesPerBeat;
    if (!(std::isfinite(samplesPerBeat) && samplesPerBeat > 0.0)) samplesPerBeat = sr * 0.5; // 120 bpm
    const bool synced = fSynced != 0;
    const double rate = LFORate(speed, shape, synced, sr, samplesPerBeat);

    if (synced && shape == kQtvSampleAndHold && fResync) {
        // With a cycle of one beat the phase then reaches 0, where the next value is drawn, on the beat.
        const double d = 2.0 * double(fContext->GetSamplesToNextBeat()) / samplesPerBeat;
        for (NotchBank* b : fBanks) {
            if (!b) continue;
            if (d > 1.0) {
                b->lfoPhase(float(2.0 - d));
                b->lfoDirection(1);
            } else {
                b->lfoPhase(float(d));
                b->lfoDirection(-1);
            }
        }
        fResync = 0;
    }

    const float oneShotEnd = GetOneShotEnd();
    const int32_t oneShotDirection = GetOneShotDirection();
    for (NotchBank* b : fBanks) {
        if (!b) continue;
        b->Rate(float(rate));
        b->Spread(spread);
        b->Range(low, high);
        b->Feedback(feedback);
        // The sample rate is pushed on every block too, using the fallback rather than the raw
        // host value.
        b->SampleRate(float(sr));
        b->NumStages(stages);
        b->OneShotEnd(oneShotEnd);
        b->OneShotDirection(SInt16(oneShotDirection));
        b->Depth(wet);
    }

    Route(in, outputs, frames);

    // Bank 0's coefficients for the notch display.
    float* leftNum = static_cast<float*>(settings.GetParamPtr(kQtvLeftNum));
    float* leftDen = static_cast<float*>(settings.GetParamPtr(kQtvLeftDen));
    if (leftNum && leftDen) fBanks[0]->GetLeftFilterCoefs(leftNum, leftDen);
    // The right coefficients are fetched only when there is a second output.
    if (fNumOutputs > 1) {
        float* rightNum = static_cast<float*>(settings.GetParamPtr(kQtvRightNum));
        float* rightDen = static_cast<float*>(settings.GetParamPtr(kQtvRightDen));
        if (rightNum && rightDen) fBanks[0]->GetRightFilterCoefs(rightNum, rightDen);
    }

    // Cleared once this block is filtered, so a flag set to 1 stays set for one block only.
    settings.SetParamLong(kQtvUserUpdate, 0);

    // The AGC works on the filtered outputs before any bypass signal is mixed or copied in.
    AGC(outputs, frames);

    // With a ready delay line, the delayed dry signal is mixed according to the bypass state;
    // without one, a bypassed block simply gets the undelayed dry copies.
    if (fBypassDelay.Ready())
        fBypassDelay.Mix(outputs, frames, bypassed);
    else if (bypassed)
        Bypass(in, outputs, frames);
}

void QuintavelProcess::Route(float** in, float** out, uint32_t frames)
{
    const int32_t nIn = fNumInputs, nOut = fNumOutputs;
    // Outputs cycle through the inputs: with 2 inputs and 5 outputs, outputs 0 to 4 get inputs 0,
    // 1, 0, 1, 0, and output 4 then adds input 1 so it carries their sum.
    for (int32_t k = 0; k < nOut; ++k)
        Copy(out[k], in[k % nIn], frames);
    if (fVariant == kSummedOutputVariant) AddBuffer(in[1], out[4], int32_t(frames));

    const SInt32 n = SInt32(frames);
    // A single output means a single bank, which filters it alone.
    if (nOut == 1) {
        fBanks[0]->UpdateOneBuffer(out[0], n);
        return;
    }
    const float offset = GetStereoOffset();
    NotchBank* banks[3];
    bool pair[3];
    float* left[3];
    float* right[3];
    int32_t count = 0;
    // Bank b takes outputs 2b and 2b + 1 and runs as a pair when the second output exists, so with
    // 5 outputs bank 2 filters output 4 alone. The loop stops at the first missing bank.
    for (int32_t bank = 0; bank < 3 && fBanks[bank]; ++bank) {
        const int32_t first = 2 * bank;
        banks[count] = fBanks[bank];
        pair[count] = first + 1 < nOut;
        left[count] = out[first];
        right[count] = pair[count] ? out[first + 1] : nullptr;
        // The third bank keeps offset 0: outputs 4 and 5 sweep together.
        if (pair[count] && bank < 2) fBanks[bank]->lfoOffset(offset);
        ++count;
    }
    // Side by side is tried only with two or more banks and when enabled; if it declines, each
    // bank filters its own buffers below.
    if (count > 1 && fSideBySide && NotchBank::UpdateSideBySide(banks, pair, left, right, count, n)) return;
    for (int32_t b = 0; b < count; ++b) {
        if (pair[b])
            banks[b]->UpdateTwoBuffers(left[b], right[b], n);
        else
            banks[b]->UpdateOneBuffer(left[b], n);
    }
}

void QuintavelProcess::Bypass(float** in, float** out, uint32_t frames)
{
    // The dry copies the routing feeds, undelayed.
    const int32_t nIn = fNumInputs, nOut = fNumOutputs;
    // Uses the same routing as Route without filtering, so each output gets the same dry mix it
    // would have been filtered from.
    for (int32_t k = 0; k < nOut; ++k)
        Copy(out[k], in[k % nIn], frames);
    if (fVariant == kSummedOutputVariant) AddBuffer(in[1], out[4], int32_t(frames));
}

void QuintavelProcess::BypassSources(float** in, BypassDelay::Source* sources) const
{
    // Each output's dry source matches Route's copy; the summed output gets input 1 as a second
    // source.
    const int32_t nIn = fNumInputs, nOut = std::min(fNumOutputs, int32_t(kMaxIO));
    for (int32_t k = 0; k < nOut; ++k)
        sources[k] = BypassDelay::Source{in[k % nIn], nullptr};
    if (fVariant == kSummedOutputVariant) sources[4].b = in[1];
}

void QuintavelProcess::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t)
{
    // Data bytes above 127 are rejected, and nothing is set before the settings exist.
    if (data1 > 127 || data2 > 127 || !fSettings) return;
    const float normalized = float(data2) * 0.0078125f;
    auto set = [this](uint32_t id, float n) {
        if (KorrinParm* p = fSettings->GetParameter(id)) p->SetValueNormalized(n);
    };
    // Only control changes and note-ons on the first channel are handled, since the channel bits
    // must be zero.
    if (status == 0xB0) {
        // Controller 17 is handled on its own and returns before the table is searched.
        if (data1 == kLFOChoiceController) {
            set(kQtvLFOChoice, float(data2 / 127.0));
            return;
        }
        for (const ControllerMapping& m : kControllers)
            if (m.controller == data1) set(m.parameter, normalized);
    } else if (status == 0x90 && data2 > 0) {
        // The note number sets the notch count, wrapping every 24: note 60 gives 13 and note 23
        // gives 24. The velocity then sets Spread, with 64 giving 0.5; a note-on with velocity 0
        // is ignored.
        if (KorrinParm* p = fSettings->GetParameter(kQtvNotchCount)) p->SetLongValue(data1 % 24 + 1);
        set(kQtvSpread, normalized);
    }
}
