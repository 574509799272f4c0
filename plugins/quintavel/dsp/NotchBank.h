// The phaser's signal engine: one low-frequency oscillator sweeping a cascade of second-order all-pass
// sections between a low and a high frequency, with feedback from the last section to the first and
// the cascade output added to the dry signal (one notch per section).
//
// Each section is run as a normalised lattice (two plane rotations per section): the same all-pass
// as the direct form the coefficients describe, but one that cannot gain energy when its coefficients
// jump. At the fastest LFO the sweep moves the poles across the whole range every control update; a
// direct form then amplifies its own history at every jump, and with feedback near 1 the internal state
// grows until it overflows. With lossless sections and a feedback gain below 1 the loop is stable for
// any sweep.
//
// A bank filters one channel (UpdateOneBuffer) or one pair of channels (UpdateTwoBuffers) in place.
// It is owned and configured by QuintavelProcess and runs on the host's audio thread only. The LFO is
// shared with the editor through the plug-in's private parameters: every control update (every 123
// samples) publishes the LFO position and direction there and reads back the position it filters
// with, and takes the hold, user-update and at-end flags from there. Nothing allocates after
// construction.
//
// The bank's code, by concern: NotchBank.cpp (construction, controls, reset, the choice of path),
// NotchLFO.cpp (the LFO's state machine), NotchSections.cpp (the coefficients and the lattice run sample
// by sample), NotchChunks.cpp (four samples at a time: the maps and the four-lane kernels),
// NotchChunksWide.cpp (the eight-lane kernels, for AVX2 and FMA) and NotchSideBySide.cpp (several banks
// in the lanes of one vector).
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <vector>

class KorrinSettings;

class NotchBank
{
public:
    // Histories hold this many sections per channel; the process asks for at most 24.
    static constexpr SInt32 kMaxSections = 48;
    // Samples between two control updates; one LFO cycle is 2 phase units, so a step of
    // cycles-per-second / sample rate x 246 per update makes the cycle exact.
    static constexpr UInt32 kControlInterval = 123;

    struct Coefs {
        float den[3]; // a0, a1, a2 (published for the notch display)
        float num[3]; // b0, b1, b2
        // The same section as a normalised lattice: reflection coefficients k and their cosines
        // c = sqrt(1 - k^2); k2 = a2, k1 = a1 / (1 + a2).
        float k1, c1, k2, c2;
    };

    // The settings are not owned; the sample rate is taken from them now.
    explicit NotchBank(KorrinSettings* settings);

    // Controls, set by the process before every block.
    void Range(float lowHz, float highHz);
    void Rate(float cyclesPerSecond);
    void Spread(float spread) { fSpread = spread; }
    void SampleRate(float sampleRate) { fSampleRate = sampleRate; }
    void lfoPhase(float phase) { fPhase = phase; }
    void lfoDirection(SInt32 direction) { fDirection = direction; }
    void lfoOffset(float offset) { fOffset = offset; }
    void lfoShape(SInt16 shape);
    void Feedback(float feedback) { fFeedback = feedback; }
    void NumStages(SInt32 stages) { fStages = stages; }
    void Depth(float depth) { fDepth = depth; }
    void OneShotEnd(float end) { fOneShotEnd = end; }
    void OneShotDirection(SInt16 direction) { fOneShotDirection = direction; }

    void GetLeftFilterCoefs(float* numerator, float* denominator) const;
    void GetRightFilterCoefs(float* numerator, float* denominator) const;

    // Filter in place. frames <= 0 does nothing.
    void UpdateOneBuffer(float* samples, SInt32 frames);
    void UpdateTwoBuffers(float* left, float* right, SInt32 frames);

    // Filters the channels of several banks side by side: bank i filters left[i] and right[i] as a pair
    // when pair[i], else left[i] alone. The samples are exactly those of calling each bank's
    // UpdateTwoBuffers or UpdateOneBuffer in turn (the control updates still run bank by bank, in
    // order); only the filtering of the independent channels is interleaved. Returns false, having
    // done nothing, when the banks cannot run together (different section counts or update rhythm, a
    // block longer than PrepareBlocks allowed, more than six channels) or need not (few enough
    // sections to run four samples at a time, which is faster); the caller then runs them one by one.
    static bool UpdateSideBySide(NotchBank* const* banks, const bool* pair, float* const* left,
                                 float* const* right, SInt32 count, SInt32 frames);
    // Makes room for the coefficient schedule of blocks of up to maxFrames samples (outside the audio
    // thread). Without it, UpdateSideBySide declines.
    void PrepareBlocks(SInt32 maxFrames);

    // Channels run four samples at a time use eight-lane kernels (fused multiply-adds; a pair's two
    // channels in one vector) where the processor has AVX2 and FMA; they differ from the four-lane ones
    // by float rounding only. Off, or on a processor without them, the four-lane kernels run. For tests;
    // set before filtering.
    void UseWideKernels(bool on);
    static bool WideKernelsAvailable();

    // Empties the filter histories and the feedback memories (a host's reset); the LFO is left as it is.
    void ClearState();

    // Read-only views for tests and the bench.
    float GetPhase() const { return fPhase; }
    SInt32 GetDirection() const { return fDirection; }
    float GetRate() const { return fRate; }
    float GetLow() const { return fLow; }
    float GetHigh() const { return fHigh; }
    UInt32 GetRandomState() const { return fRandomState; }
    SInt32 GetSectionCount() const;

private:
    friend struct NotchChunks; // the four-sample kernels (NotchChunks.h)

    // Per section the lattice's two delayed values: s0 after the inner rotation, s1 after the outer.
    struct History {
        float s0[kMaxSections];
        float s1[kMaxSections];
    };

    // Up to this many sections a channel runs four samples at a time (see NotchChunks.h): between two
    // control updates the cascade with its feedback is a fixed linear recurrence whose state is the
    // sections' delays and the feedback memory, so the outputs of four samples and the state after
    // them follow from the state before them and their inputs by fixed maps. The maps cost the square
    // of the section count; one channel gains up to 12 sections, a pair (whose two channels already
    // overlap their waits) up to 7.
    static constexpr SInt32 kMaxChunkSections = 12;
    static constexpr SInt32 kMaxChunkSectionsPair = 7;
    static constexpr SInt32 kChunkState = 2 * kMaxChunkSections + 1;
    typedef float Lanes __attribute__((vector_size(16)));
    struct ChunkMaps {
        SInt32 sections = 0; // 0: none made yet
        float feedback = 0.0f;
        bool smoothed = false;
        // Column m of the outputs of a chunk's four samples (lane j: sample j): m < d for the state at
        // the chunk's start (d = 2 x sections + 1: every s0, every s1, the feedback memory), d + i for
        // the chunk's input i.
        Lanes out[kChunkState + 4];
        // The same columns for the state after the chunk (rows 4v..4v + 3 in next[m][v]).
        Lanes next[kChunkState + 4][(kChunkState + 3) / 4];
        // What they were made from (a chunk cut short is finished sample by sample with these).
        Coefs coefs{};
    };
    // The maps as the eight-lane kernels read them (see UseWideKernels): column sets of d + 4 vectors,
    // a pair's two channels side by side, or one channel's sets two to a vector. Made from the maps
    // above when those are made, not on every run.
    typedef float WideLanes __attribute__((vector_size(32)));
    static constexpr SInt32 kWideMapVectors = 4 * (kChunkState + 4); // one channel, 12 sections: the most
    enum class WideMaps : uint8_t { none, pair, one };
    // A chunk whose samples arrived in more than one call: the inputs so far, and how many. The
    // histories hold the state at its start meanwhile.
    struct OpenChunk {
        float inputs[4] = {};
        SInt32 count = 0;
    };

    void ControlUpdate(bool pair);
    // Fits the maps of both channels (one when !pair) to the coefficients and controls in force,
    // closing a chunk left open under others first.
    void FitChunkMaps(bool pair, SInt32 sections, bool smoothedLeft);
    // Closes the open chunks of both channels (before the coefficients or the section count change).
    void CloseChunks();
    // Filters one channel (right null) or a pair four samples at a time.
    void UpdateChunked(float* left, float* right, SInt32 frames, SInt32 sections);
    // The same sample by sample, closing any open chunks first.
    void UpdateSampled(float* left, float* right, SInt32 frames, SInt32 sections);
    static bool MakeCoefs(float low, float high, float spread, float v, Coefs& out);

    float fLow;
    float fHigh;
    float fFeedback = 0.7f;
    float fPhase = 0.0f;
    float fOffset = 0.0f;
    float fSampleRate;
    float fPreviousPhase = 0.0f;
    float fRate;
    SInt32 fDirection = 1;
    SInt32 fShape = kSineShape;
    float fDepth = 1.0f;
    SInt32 fStages = 0;
    float fLeftFeedback = 0.0f;
    float fRightFeedback = 0.0f;
    History fLeft{};
    History fRight{};
    ChunkMaps fLeftMaps{};
    ChunkMaps fRightMaps{};
    OpenChunk fLeftChunk{};
    OpenChunk fRightChunk{};
    bool fWide = false;                     // see UseWideKernels
    WideMaps fWideMapsFor = WideMaps::none; // what fWideMaps were made for from the maps in force
    WideLanes fWideMaps[kWideMapVectors];
    // Samples left until the next control update; 0 means one is due now. Counting down instead of
    // up keeps the every-123-samples rhythm without ever overflowing.
    UInt32 fCountdown = 0;
    Coefs fLeftCoefs{};
    Coefs fRightCoefs{};
    float fSpread = 0.0f;
    UInt32 fRandomState = 2349857;
    float fOneShotEnd = 0.5f;
    SInt32 fOneShotDirection = 0;
    KorrinSettings* fSettings;
    // The coefficient sets of one block, one per control update (plus the set in force at its start).
    std::vector<Coefs> fScheduleLeft;
    std::vector<Coefs> fScheduleRight;

    static constexpr SInt32 kSineShape = 1;
};
