// The grain engine of the granular plug-in.
//
// Owns the recording (a snapshot buffer with its 472-point overview), one output ring per output
// into which grains are mixed, the grain scheduler, the envelope tables and the pitch grids. The
// process makes one per instance in InitBuffers, writes the per-block settings into it on the
// audio thread and drains the output rings. Sizes come from the process (DrennicSizes), so two
// instances at different rates never share them.
#pragma once

#include "framework/core/Transceiver.h"
#include "plugins/drennic/dsp/DrennicRecording.h"

#include <cstdint>
#include <string>

class DrennicGrainScheduler;
class DrennicSnapshotBuffer;

constexpr uint32_t kDrennicOverviewPoints = 472;
constexpr uint32_t kDrennicMaxOutputs = 5;
// The grain timing counts ticks: this many per quarter note.
constexpr double kDrennicTicksPerQuarter = 480.0;
// The random generator's starting value: fixed, so renders are reproducible.
constexpr uint32_t kDrennicRandomSeed = 0x2545F491u;

// r = r x 1664525 + 1013904223 (mod 2^32): the generator shared by rendering and placement.
inline uint32_t DrennicNextRandom(uint32_t r)
{
    return r * 1664525u + 1013904223u;
}

class DrennicGranulator : public Transceiver
{
public:
    DrennicGranulator();
    ~DrennicGranulator() override;

    // Before Init: samples per output ring.
    void SetOutputRingLength(uint32_t length) { fOutputRingLength = length; }
    uint32_t GetOutputRingLength() const { return fOutputRingLength; }
    // The rate written into saved files (the snapshot's and every output ring's).
    void SetSampleRate(float rate);
    float GetSampleRate() const { return fSampleRate; }

    // Builds the snapshot, the buffers, the output rings and the scheduler for `outputs` outputs
    // (1..5). Returns 0, or -108 when any of them cannot be made (the granulator must then not run).
    OSErr Init(long outputs, const DrennicSizes& sizes);
    bool IsReady() const { return fReady; }

    // Rebuilds the envelope table from the shape and fractions; the next grain rebuilds its envelope.
    void InitEnvelopes();
    void SetEnvelope(int16_t shape, double attack, double release);
    // Audio thread: switches to one of the process's four envelopes (1 "Triangle", 2 "Square",
    // 3 "Sharp attack", 4 "Cosine"), whose tables Init prepared; any other value changes nothing.
    void SelectEnvelope(int32_t choice);
    // Shape and fractions of envelope choice 1..4; false for any other value.
    static bool EnvelopeOfChoice(int32_t choice, int16_t& shape, double& attack, double& release);
    // The pitch grids are built once for the whole deliverable; selects grid 1.
    void CreateScales();
    // First ratio of the current grid not below `ratio`, or the grid's largest; grid 0 passes through.
    float FindClosestPitch(float ratio) const;

    // Recording transfer (state, editor and DisposeBuffers threads; see DrennicSnapshotBuffer).
    uint32_t GetSnippet(float* buffer, uint32_t count);
    void SetSnippet(const float* samples, uint32_t count);
    OSErr LoadSnippet(const std::string& path);

    // Audio thread: renders one grain into the grain buffer (one draw of the random generator)
    // and returns its length N.
    uint32_t RenderGrain(double pitchBase, double pitchRandom, double pitchFactor, double grainLength);
    const float* GetGrain() const { return fGrainBuffer; }

    DrennicSnapshotBuffer* GetSnapshot() const { return fSnapshot; }
    DrennicSnapshotBuffer* GetOutputRing(uint32_t k) const
    {
        return k < fOutputCount ? fOutputRings[k] : nullptr;
    }
    uint32_t GetOutputCount() const { return fOutputCount; }
    DrennicGrainScheduler* GetScheduler() const { return fScheduler; }
    const DrennicSizes& GetSizes() const { return fSizes; }
    const float* GetEnvelopeTable() const { return fEnvelopeTable; }
    const float* GetGrainEnvelope() const { return fGrainEnvelope; }

    // Per-block settings written by the process (audio thread) and read by the scheduler.
    uint32_t fBlockStart = 0;
    uint32_t fRandom = kDrennicRandomSeed;
    bool fSync = false;
    double fTickPosition = 0.0;
    double fBlockTicks = 0.0;
    bool fResync = false;
    bool fTransportRunning = false;
    double fWindowStart = 0.0;
    int32_t fWindowEnd = 0;
    int16_t fGrid = 0;
    double fSamplesPerQuarter = 22050.0;

private:
    void Free();

    bool fReady = false;
    DrennicSizes fSizes;
    float* fGrainBuffer = nullptr;   // maxGrainLength + 100
    float* fGrainEnvelope = nullptr; // maxGrainLength + 100
    float* fEnvelopeTable = nullptr; // the table in use (one of the two below)
    float* fOwnTable = nullptr;      // shapeLength + 100: InitEnvelopes' table
    float* fChoiceTables[4] = {};    // shapeLength + 100 each: the four envelopes of the process
    uint32_t fOutputRingLength = 100000;
    DrennicSnapshotBuffer* fSnapshot = nullptr;
    DrennicSnapshotBuffer* fOutputRings[kDrennicMaxOutputs] = {};
    uint32_t fOutputCount = 0;
    DrennicGrainScheduler* fScheduler = nullptr;
    float fSampleRate = 44100.0f;
    int16_t fEnvelopeShape = 3;
    double fAttack = 0.1;
    double fRelease = 0.8;
    uint32_t fLastGrainLength = 0xFFFFFFFFu;
    bool fEnvelopeChanged = false;
};
