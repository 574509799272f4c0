// A ring of float samples with a scrolling peak overview, a grain mixer and sound-file load/save.
//
// The granulator uses one instance with its 472-point overview as the recording (the snapshot) and
// one without overview per output channel, into which grains are mixed.
//
// Threads: Put, AddGrain, ApplyPending and the overview update run on the audio thread. The editor
// (through private parameter 19) calls SaveSnippet and LoadSnippet and reads the display overview
// (through parameter 18); the state thread calls GetSnippet and SetSnippet. Those never touch the
// ring's positions: they copy the newest samples from a published put position, and a new recording
// goes through the mailbox, swapped in by the audio thread at the start of its next block.
//
// A copy of the recording is consistent: while one reads the ring, the audio thread does not write
// it. The two meet at a gate: the audio thread writes the ring only while it holds the gate, and a
// copy holds it while it reads (waiting for a write under way to end, which is short and never
// blocks). What the audio thread records meanwhile waits in a holding buffer and goes into the ring
// at its next write; it never waits.
#pragma once

#include "framework/core/RingBuffer.h"
#include "plugins/drennic/dsp/DrennicRecording.h"

#include <atomic>
#include <cstdint>
#include <string>

class DrennicSnapshotBuffer : public RingBuffer
{
public:
    DrennicSnapshotBuffer();
    ~DrennicSnapshotBuffer() override;

    void CreateOverview(bool on) { fOverviewOn = on; }
    void SetOverviewLength(long points) { fOverviewLength = points > 0 ? uint32_t(points) : 0; }
    void SetSampleRate(float rate) { fSampleRate = rate; }
    float GetSampleRate() const { return fSampleRate; }
    // The overview the editor draws (overview-length values 0..1), or null.
    float* GetOverViewPointer() { return fDisplayOverview; }
    uint32_t GetOverviewLength() const { return fOverviewLength; }

    // The ring, and for the recording also the overview and the recording mailbox. -108 without memory.
    OSErr Init(int32_t size, int32_t block) override;
    // Audio thread: appends samples (the recording) and updates the overview.
    int32_t Put(const float* samples, int32_t count) override;
    // Audio thread: running peak; a new point each ring-size/overview-length samples.
    void PutInOverView(const float* samples, int32_t count);
    // Audio thread: adds a grain at the put position (wrapping), then advances put by count.
    void AddGrain(const float* grain, int32_t count);

    // Audio thread, start of a block: puts a recording published by SetSnippet or LoadSnippet into
    // the ring. Returns whether one was put.
    bool ApplyPending();

    // Any thread but the audio thread: the min(count, ring size) newest samples of the current
    // recording, oldest first (a published recording not yet swapped in counts as current).
    // Returns the number copied.
    uint32_t GetSnippet(float* buffer, uint32_t count);
    // Any thread but the audio thread: makes the count samples the newest of the recording
    // (swapped in at the start of the next block). NaN and infinity become 0.
    void SetSnippet(const float* samples, uint32_t count);
    // Editor thread: the recording as a mono 24-bit AIFF file at this buffer's rate.
    // bdNamErr (-37) for an empty path; otherwise the writer's status.
    OSErr SaveSnippet(const std::string& path);
    // Editor thread: channel 0 of an AIFF, AIFF-C, WAV or SD2 file, zero-padded to the ring size,
    // becomes the recording. A file that cannot be read leaves the recording untouched and
    // returns the error (fnfErr when no reader accepts the path).
    OSErr LoadSnippet(const std::string& path);
    // Stores the path and loads it.
    OSErr SetSnippetSpec(const std::string& path);

    // The editor handshake flags (the process copies private flags 20-22 into them).
    int32_t GetDrawing() const { return fDrawing.load(std::memory_order_relaxed); }
    void SetDrawing(int32_t d) { fDrawing.store(d, std::memory_order_relaxed); }
    int32_t GetChanged() const { return fChanged.load(std::memory_order_relaxed); }
    void SetChanged(int32_t c) { fChanged.store(c, std::memory_order_relaxed); }
    const std::string& GetPath() const { return fPath; }

private:
    // The current recording's newest count samples; call with the mailbox's writer lock held.
    uint32_t CopyCurrent(float* buffer, uint32_t count);
    void CopyToDisplay();
    // Off the audio thread: the overview a whole new recording brings (overview length points, then
    // the running peak and the countdown) into side.
    void PrepareOverview(const float* samples, uint32_t count, float* side) const;
    void PublishPut() { fPublishedPut.store(GetPutPos(), std::memory_order_release); }
    // Audio thread: takes the gate for a write (false while a copy reads the ring).
    bool EnterWrite();
    void LeaveWrite() { fRingGate.store(kGateFree, std::memory_order_release); }
    // Audio thread, holding the gate: the samples held back during a copy go into the ring.
    void DrainHeld();
    // Other threads: waits for a write under way, then holds the audio thread's writes off.
    void EnterCopy();
    void LeaveCopy() { fRingGate.store(kGateFree, std::memory_order_release); }

    bool fOverviewOn = false;
    uint32_t fOverviewLength = 0;
    float* fOverview = nullptr;        // working overview, newest point last (audio thread)
    float* fDisplayOverview = nullptr; // written by the audio thread, read by the editor
    uint32_t fSampleCounter = 0;
    float fRunningPeak = 0.0f;
    float fSamplesPerPoint = 0.0f;
    double fUntilNextPoint = 0.0; // samples left before the next point (a countdown that never drifts)
    // Writer: the editor through flag 22 (copied by the process); reader: the audio thread.
    std::atomic<int32_t> fDrawing{0};
    // Writer: audio thread (new point) and the process (from flag 20); reader: the audio thread.
    std::atomic<int32_t> fChanged{1};
    std::string fPath; // editor thread only
    float fSampleRate = 44100.0f;
    // Put position as of the last audio-thread write; read by the snippet copies on other threads.
    std::atomic<int32_t> fPublishedPut{0};
    DrennicRecordingMailbox fMailbox;
    // The gate between the audio thread's writes and copies on other threads (recording only).
    static constexpr int32_t kGateFree = 0, kGateWriting = 1, kGateCopying = 2;
    std::atomic<int32_t> fRingGate{kGateFree};
    // Samples recorded while a copy held the gate (audio thread only); beyond its capacity, samples
    // recorded during one copy are dropped.
    float* fHeld = nullptr;
    uint32_t fHeldCapacity = 0;
    uint32_t fHeldCount = 0;
};
