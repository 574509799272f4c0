/*
 * Sizes the recording and its rings for a sample rate, reads and writes the snippet-data layout
 * (an 8-byte header of two floats, then samples), copies the newest samples out of a ring without
 * moving it, and runs the single-slot mailbox. The mailbox's state word is all it shares with the
 * audio thread: writers go from empty or published to filling to published, the audio thread goes
 * from published to applying to empty, and a writer that meets applying yields until that block
 * ends. Init must come before the other mailbox calls, and a non-null Pending must be followed by
 * EndPending.
 */
#include "plugins/drennic/dsp/DrennicRecording.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

DrennicSizes DrennicSizes::ForRate(double sampleRate)
{
    DrennicSizes s;
    // NaN fails both tests, so NaN, zero, negative rates and rates of 1e7 or more all fall back to
    // 44100; at 44100 the recording is 205065 samples.
    if (!(sampleRate > 0.0) || !(sampleRate < 1.0e7)) sampleRate = 44100.0;
    s.snapShotSize = uint32_t(sampleRate * 4.65);
    s.maxGrainLength = uint32_t(sampleRate);
    s.shapeLength = uint32_t(sampleRate);
    // The output ring grows with the rate but never drops below 100000: 48000 Hz gives
    // ceil(108843.5) = 108844, while 22050 Hz stays at 100000.
    double ring = std::ceil(100000.0 * sampleRate / 44100.0);
    s.outputRingLength = ring > 100000.0 ? uint32_t(ring) : 100000u;
    return s;
}

void DrennicWriteSnippetHeader(void* data, float sampleRate)
{
    float header[2] = {float(kDrennicSnippetCapacity), sampleRate};
    std::memcpy(data, header, sizeof header);
}

void DrennicClearNonFinite(float* samples, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i])) samples[i] = 0.0f;
}

bool DrennicReadSnippetData(const void* data, uint32_t size, float* copy)
{
    // Data of 8 to 11 bytes still returns true with `copy` all zero, since fewer than four sample
    // bytes make no whole float.
    if (data == nullptr || size < 8) return false;
    uint32_t bytes = size - 8;
    if (bytes > kDrennicSnippetCapacity * 4) bytes = kDrennicSnippetCapacity * 4;
    uint32_t floats = bytes / 4;
    // Zeroing the whole copy first makes every sample past a short block silence rather than
    // whatever `copy` held before.
    std::memset(copy, 0, sizeof(float) * kDrennicSnippetCapacity);
    std::memcpy(copy, static_cast<const char*>(data) + 8, size_t(floats) * 4);
    DrennicClearNonFinite(copy, floats);
    return true;
}

void DrennicCopyNewest(const float* ring, int32_t ringSize, int32_t put, float* dest, uint32_t count)
{
    if (count == 0) return;
    if (ring == nullptr || ringSize <= 0) {
        std::memset(dest, 0, size_t(count) * sizeof(float));
        return;
    }
    uint32_t n = count > uint32_t(ringSize) ? uint32_t(ringSize) : count;
    // The leading part of dest beyond what the ring holds stays silent.
    uint32_t lead = count - n;
    if (lead) std::memset(dest, 0, size_t(lead) * sizeof(float));
    float* out = dest + lead;
    // A negative put is folded into range first. Example: ringSize 10, put 3, count 5 gives start
    // 8, so ring[8..9] are copied first and ring[0..2] follow.
    int64_t p = put % ringSize;
    if (p < 0) p += ringSize;
    int64_t start = p - int64_t(n);
    if (start < 0) start += ringSize;
    uint32_t first = uint32_t(ringSize - start);
    if (first > n) first = n;
    std::memcpy(out, ring + start, size_t(first) * sizeof(float));
    if (n > first) std::memcpy(out + first, ring, size_t(n - first) * sizeof(float));
}

DrennicRecordingMailbox::~DrennicRecordingMailbox()
{
    std::free(fSlot);
    std::free(fWork);
    std::free(fSlotSide);
    std::free(fWorkSide);
}

OSErr DrennicRecordingMailbox::Init(uint32_t size, uint32_t sideSize)
{
    std::free(fSlot);
    std::free(fWork);
    std::free(fSlotSide);
    std::free(fWorkSide);
    // A zero size still allocates one float, so a null pointer can only mean a failed allocation.
    fSlot = static_cast<float*>(std::calloc(size ? size : 1, sizeof(float)));
    fWork = static_cast<float*>(std::calloc(size ? size : 1, sizeof(float)));
    fSlotSide = static_cast<float*>(std::calloc(sideSize ? sideSize : 1, sizeof(float)));
    fWorkSide = static_cast<float*>(std::calloc(sideSize ? sideSize : 1, sizeof(float)));
    fSize = size;
    fSlotCount = 0;
    fState.store(kEmpty, std::memory_order_relaxed);
    // Any failed allocation frees all four buffers and leaves the mailbox not ready, so Publish
    // does nothing and Pending returns null afterwards.
    if (!fSlot || !fWork || !fSlotSide || !fWorkSide) {
        std::free(fSlot);
        std::free(fWork);
        std::free(fSlotSide);
        std::free(fWorkSide);
        fSlot = fWork = fSlotSide = fWorkSide = nullptr;
        fSize = 0;
        fReady = false;
        return memFullErr;
    }
    fReady = true;
    return noErr;
}

float* DrennicRecordingMailbox::ExchangeSlot(float* storage)
{
    // There is no state check here: the caller must hold the applying state from TakeForAudio, so
    // that no writer swaps fSlot meanwhile.
    float* slot = fSlot;
    fSlot = storage;
    return slot;
}

int32_t DrennicRecordingMailbox::Enter(int32_t to)
{
    // compare_exchange_weak may fail spuriously or because the state moved; the loop reloads and
    // retries. The state it replaced is returned.
    for (;;) {
        int32_t s = fState.load(std::memory_order_acquire);
        if (s == kApplying) {
            // The audio thread is inside one block putting the slot into the ring.
            std::this_thread::yield();
            continue;
        }
        if (fState.compare_exchange_weak(s, to, std::memory_order_acq_rel)) return s;
    }
}

void DrennicRecordingMailbox::Publish(uint32_t count)
{
    if (!IsReady()) return;
    Enter(kFilling);
    // After the swap the old slot becomes the next work buffer, so a published recording the audio
    // thread never took is replaced, not queued.
    std::swap(fSlot, fWork);
    std::swap(fSlotSide, fWorkSide);
    fSlotCount = count > fSize ? fSize : count;
    fState.store(kPublished, std::memory_order_release);
}

const float* DrennicRecordingMailbox::Pending(uint32_t& count)
{
    count = 0;
    if (!IsReady()) return nullptr;
    for (;;) {
        int32_t s = fState.load(std::memory_order_acquire);
        if (s == kApplying) {
            std::this_thread::yield();
            continue;
        }
        if (s != kPublished) return nullptr;
        // Hold the slot while the caller reads it: the audio thread would otherwise take it and
        // exchange its storage into the ring, writing over the samples being read. The audio
        // thread leaves it for a later block meanwhile (it never waits).
        if (!fState.compare_exchange_weak(s, kFilling, std::memory_order_acquire, std::memory_order_relaxed))
            continue;
        count = fSlotCount;
        return fSlot;
    }
}

void DrennicRecordingMailbox::EndPending()
{
    fState.store(kPublished, std::memory_order_release);
}

const float* DrennicRecordingMailbox::TakeForAudio(uint32_t& count)
{
    // The strong exchange keeps a spurious failure from leaving a published slot for a later
    // block; any other state returns null at once, so the audio thread never waits.
    int32_t expected = kPublished;
    if (!fState.compare_exchange_strong(expected, kApplying, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
        count = 0;
        return nullptr;
    }
    count = fSlotCount;
    return fSlot;
}

void DrennicRecordingMailbox::DoneOnAudio()
{
    fState.store(kEmpty, std::memory_order_release);
}
