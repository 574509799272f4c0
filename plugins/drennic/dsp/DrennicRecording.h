// The recording of the granular plug-in and every road it travels.
//
// The recording (up to 4.65 s of mono input) lives in four places: the snapshot ring the grains
// read, the stored copy of the snippet-data parameter while no process holds it, the state record
// every host format saves (the snippet-data format below), and AIFF files. This file owns how it
// moves between them:
//   - the snippet-data format: header (capacity, sample rate) and the samples, checked on the way in;
//   - copying the S newest samples out of a ring from its put position (never moving its get position);
//   - the mailbox through which a restored or loaded recording reaches the ring: prepared off the
//     audio thread, swapped in by the audio thread at the start of a block.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// Samples the snippet data carries: 4.65 s at 192000 Hz.
constexpr uint32_t kDrennicSnippetCapacity = 892800;
// Bytes of the snippet data: the 8-byte header and the capacity in floats.
constexpr uint32_t kDrennicSnippetDataSize = kDrennicSnippetCapacity * 4 + 8; // 3571208

// Recording, grain and envelope lengths for one sample rate. Each process holds its own.
struct DrennicSizes {
    uint32_t snapShotSize = 0;     // trunc(rate x 4.65): samples of the recording
    uint32_t maxGrainLength = 0;   // trunc(rate): longest grain
    uint32_t shapeLength = 0;      // trunc(rate): envelope table
    uint32_t outputRingLength = 0; // max(100000, ceil(100000 x rate / 44100))

    static DrennicSizes ForRate(double sampleRate);
};

// Writes the header of the snippet data (capacity as a float, then the sample rate as a float)
// into the first 8 bytes of `data`.
void DrennicWriteSnippetHeader(void* data, float sampleRate);

// Reads snippet data of `size` bytes into `copy` (kDrennicSnippetCapacity floats). Data shorter
// than the 8-byte header returns false and leaves `copy` untouched (the caller keeps its current
// recording). Otherwise `copy` is zero-filled and receives min(size - 8, capacity x 4) bytes in
// whole floats; NaN and infinite samples become 0. The header's values are not used.
bool DrennicReadSnippetData(const void* data, uint32_t size, float* copy);

// Copies the `count` newest samples of a ring of `ringSize` samples whose next write goes to
// `put`, oldest first, into `dest`. Reads only; count above the ring size is cut to it and the
// rest of `dest` up to count is zero. Used off the audio thread: it never moves a ring position.
void DrennicCopyNewest(const float* ring, int32_t ringSize, int32_t put, float* dest, uint32_t count);

// Zeroes NaN and infinite samples in place.
void DrennicClearNonFinite(float* samples, uint32_t count);

// A single-slot mailbox of one recording of up to `size` samples, with a small side block that
// travels with it (the recording's overview, worked out by the writer).
//
// Writers (UI and state threads) serialise on a mutex among themselves, fill a work buffer they
// own, and publish it by swapping it with the slot. The audio thread takes a published slot at the
// start of a block (TakeForAudio/DoneOnAudio) without locking; it may exchange the slot's storage
// for a ring's storage of the same size (both come from calloc). Readers of "the current
// recording" (state saves, file saves, DisposeBuffers) see a published slot that the audio thread
// has not yet taken as the newest recording.
class DrennicRecordingMailbox
{
public:
    DrennicRecordingMailbox() = default;
    ~DrennicRecordingMailbox();
    DrennicRecordingMailbox(const DrennicRecordingMailbox&) = delete;
    DrennicRecordingMailbox& operator=(const DrennicRecordingMailbox&) = delete;

    // Allocates the slot and the work buffer (size floats each) and their side blocks (sideSize
    // floats each), zeroed, with calloc. Outside the audio thread.
    OSErr Init(uint32_t size, uint32_t sideSize);
    // Set by Init; the slot pointer itself changes hands with the audio thread, so it is not read here.
    bool IsReady() const { return fReady; }
    uint32_t GetSize() const { return fSize; }

    // Writer side. Hold the returned lock while using the work buffer.
    std::unique_lock<std::mutex> LockWriters() { return std::unique_lock<std::mutex>(fWriters); }
    float* WorkBuffer() { return fWork; }
    float* WorkSide() { return fWorkSide; }
    // Publishes the first `count` samples of the work buffer as the recording to swap in.
    // Call with the writers' lock held.
    void Publish(uint32_t count);
    // The published recording not yet taken by the audio thread, or null (count set to its length).
    // Call with the writers' lock held; waits while the audio thread is swapping one in. A non-null
    // result stays valid (the audio thread does not take it) until EndPending, which must follow.
    const float* Pending(uint32_t& count);
    void EndPending();

    // Audio thread, start of a block: the published recording to put into the ring, or null.
    const float* TakeForAudio(uint32_t& count);
    // Audio thread, between TakeForAudio and DoneOnAudio: the taken slot's side block, and the
    // exchange of the slot's storage (size floats from calloc) for `storage`; returns the slot's.
    const float* TakenSide() const { return fSlotSide; }
    float* ExchangeSlot(float* storage);
    // Audio thread: the taken recording is in the ring.
    void DoneOnAudio();

private:
    enum : int32_t { kEmpty = 0, kFilling = 1, kPublished = 2, kApplying = 3 };
    // Waits while the audio thread applies a recording, then moves to `to` from empty or published.
    int32_t Enter(int32_t to);

    std::mutex fWriters;
    // Written by writers (empty/published -> filling -> published) and by the audio thread
    // (published -> applying -> empty); acquire/release so the slot's samples travel with it.
    std::atomic<int32_t> fState{kEmpty};
    float* fSlot = nullptr;
    float* fWork = nullptr;
    float* fSlotSide = nullptr;
    float* fWorkSide = nullptr;
    uint32_t fSize = 0;
    bool fReady = false;
    uint32_t fSlotCount = 0; // samples in the published slot; written before the release store
};
