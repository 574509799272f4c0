// The audio process of the granular plug-in.
//
// Per block: keeps the grain timing in step with the host's tempo and position, records the input
// into the snapshot while "Record" is on, walks the read window between the needles, hands the
// grain settings to the granulator and its scheduler, drains the output rings, applies the gain
// control and the mono-stereo spread, and answers bypass (the inputs, delayed by the reported latency
// and crossfaded, BypassDelay). Maps MIDI to parameters, publishes its
// buffers to the editor through private parameters 18 and 19, and hands the recording to the
// snippet-data parameter when its buffers go (so it survives sample-rate changes and travels in
// the state).
//
// Threads: Render and ReceiveMidi on the audio thread; InitBuffers/DisposeBuffers on the host's
// thread outside processing; GetSnippet/SetSnippet/LoadSnippet on the state or editor thread
// (they go through the snapshot's mailbox, never the ring positions); the cursor from the editor
// and from MIDI.
#pragma once

#include "framework/core/BypassDelay.h"
#include "framework/core/KorrinContext.h"
#include "framework/core/SolvaneProcess.h"
#include "plugins/drennic/dsp/DrennicRecording.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class DrennicGranulator;

class DrennicProcess : public SolvaneProcess
{
public:
    static constexpr uint32_t kScratchFrames = 8192; // recording is done in pieces of at most this
    static constexpr int32_t kLatency = 300;

    DrennicProcess();
    ~DrennicProcess() override;

    OSStatus InitBuffers() override;
    void DisposeBuffers() override;
    int32_t GetLatency() override { return kLatency; }
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;

    // The read window's left edge in overview points (0..472). Any thread, the audio thread included
    // (MIDI moves it). A value outside 0..472 is held at the nearer end, so a hostile state cannot
    // put the window (or the display that draws it) far outside the recording; NaN and infinity are
    // ignored.
    float GetCursorLeft() const { return fCursor.load(std::memory_order_relaxed); }
    void SetCursorLeft(float cursor);

    // The recording's count newest samples (at most the snapshot), oldest first; 0 without buffers.
    // `fromProcess`, when given, tells whether the process had buffers to copy from. The state and
    // editor calls here hold the buffers' lock, so InitBuffers/DisposeBuffers on another thread
    // cannot free the granulator under them.
    uint32_t GetSnippet(float* buffer, uint32_t count, bool* fromProcess = nullptr);
    // Makes min(count, snapshot) samples the recording. False (nothing taken) without buffers.
    bool SetSnippet(const float* samples, uint32_t count);
    OSErr LoadSnippet(const std::string& path);

    bool HasGranulator() const { return fGranulator != nullptr; }
    DrennicGranulator* GetGranulator() const { return fGranulator; }
    const DrennicSizes& GetSizes() const { return fSizes; }

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override;

private:
    // One piece of at most kScratchFrames frames starting `offset` frames into the host's block.
    void RenderPiece(float** inputs, float** outputs, uint32_t frames, uint32_t offset);
    void Record(float** inputs, uint32_t frames);
    void MoveReadWindow(uint32_t frames);
    // The undelayed dry outputs, for a process without buffers.
    void Bypass(float** inputs, float** outputs, uint32_t frames);
    void BypassSources(float** inputs, BypassDelay::Source* sources) const;
    void SetFlag(uint32_t id, int32_t value);
    int32_t Flag(uint32_t id);

    // Held by InitBuffers, DisposeBuffers and the snippet calls (never by the audio thread, which the
    // buffers-ready flag keeps out): the granulator's lifetime against the state and editor threads.
    // Recursive: InitBuffers hands a stored recording back through SetSnippet.
    std::recursive_mutex fBuffersLock;
    DrennicGranulator* fGranulator = nullptr;
    DrennicSizes fSizes;
    float* fInputScratch = nullptr;
    int32_t fWalkStep = 0;
    uint32_t fLeftNeedle = 0;
    uint32_t fRightNeedle = 0;
    int32_t fLastEnvelope = INT32_MIN;
    TempoInfo fTempoInfo{0.0, 22050.0, 120.0};
    double fBlockTicks = 0.0;
    double fTickPosition = 0.0;
    double fLastGrainLength = -1.0;
    float fLastSpeedStep = -1.0f;
    int32_t fLastCursor = -1;
    bool fWasRhythmic = true;
    // Writers: the editor (grain glass), MIDI and Render; reader: Render and the editor.
    std::atomic<float> fCursor{150.0f};
    double fLastPosition = 0.0;
    float fRate = 44100.0f;
    // Bypassed output: the inputs delayed by the reported latency. Kept across re-made buffers and
    // resets.
    BypassDelay fBypassDelay;
};
