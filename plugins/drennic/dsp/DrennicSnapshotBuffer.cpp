#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"

#include "framework/core/PitchedRead.h"

#include "plugins/drennic/files/CAIFFFile.h"
#include "plugins/drennic/files/CSD2File.h"
#include "plugins/drennic/files/CWaveFile.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

DrennicSnapshotBuffer::DrennicSnapshotBuffer() = default;

namespace
{
// Samples the holding buffer keeps while a copy reads the recording: well over a second at any rate
// for a copy that takes a few milliseconds.
constexpr uint32_t kHeldCapacity = 262144;
} // namespace

DrennicSnapshotBuffer::~DrennicSnapshotBuffer()
{
    delete[] fOverview;
    delete[] fDisplayOverview;
    delete[] fHeld;
}

OSErr DrennicSnapshotBuffer::Init(int32_t size, int32_t block)
{
    OSErr err = RingBuffer::Init(size, block);
    if (err != noErr) return err;
    if (!IsInitialised() || GetBufPtr() == nullptr) return memFullErr;
    if (fOverviewOn && fOverviewLength > 0) {
        if (!fOverview) fOverview = new (std::nothrow) float[fOverviewLength]();
        if (!fDisplayOverview) fDisplayOverview = new (std::nothrow) float[fOverviewLength]();
        if (!fOverview || !fDisplayOverview) return memFullErr;
        fRunningPeak = 0.0f;
        fSampleCounter = 0;
        fSamplesPerPoint = float(size) / float(fOverviewLength);
        fUntilNextPoint = fSamplesPerPoint;
        // Only the recording is loaded, saved and restored; output rings need no mailbox.
        if (fMailbox.Init(uint32_t(size), fOverviewLength + 2) != noErr) return memFullErr;
        if (!fHeld) {
            fHeld = new (std::nothrow) float[kHeldCapacity];
            if (!fHeld) return memFullErr;
            fHeldCapacity = kHeldCapacity;
        }
        fHeldCount = 0;
    }
    PublishPut();
    return noErr;
}

bool DrennicSnapshotBuffer::EnterWrite()
{
    int32_t free = kGateFree;
    return fRingGate.compare_exchange_strong(free, kGateWriting, std::memory_order_acquire);
}

void DrennicSnapshotBuffer::DrainHeld()
{
    if (fHeldCount == 0) return;
    RingBuffer::Put(fHeld, int32_t(fHeldCount));
    fHeldCount = 0;
}

void DrennicSnapshotBuffer::EnterCopy()
{
    for (;;) {
        int32_t free = kGateFree;
        if (fRingGate.compare_exchange_weak(free, kGateCopying, std::memory_order_acquire)) return;
        std::this_thread::yield();
    }
}

int32_t DrennicSnapshotBuffer::Put(const float* samples, int32_t count)
{
    if (!fHeld) { // an output ring: only the audio thread uses it
        RingBuffer::Put(samples, count);
        if (fOverviewOn) PutInOverView(samples, count);
        PublishPut();
        return 0;
    }
    if (EnterWrite()) {
        DrainHeld();
        RingBuffer::Put(samples, count);
        PublishPut();
        LeaveWrite();
    } else if (count > 0) {
        // A copy is reading the ring: hold the samples back for the next write.
        const uint32_t room = fHeldCapacity - fHeldCount;
        const uint32_t n = uint32_t(count) < room ? uint32_t(count) : room;
        std::memcpy(fHeld + fHeldCount, samples, sizeof(float) * n);
        fHeldCount += n;
    }
    if (fOverviewOn) PutInOverView(samples, count);
    return 0;
}

void DrennicSnapshotBuffer::PutInOverView(const float* samples, int32_t count)
{
    if (!fOverview || fOverviewLength == 0) return;
    float peak = fRunningPeak;
    double until = fUntilNextPoint;
    for (int32_t i = 0; i < count; ++i) {
        float a = std::fabs(samples[i]);
        if (a > peak) peak = a;
        if (until < 0.0) {
            std::memmove(fOverview, fOverview + 1, sizeof(float) * (fOverviewLength - 1));
            fOverview[fOverviewLength - 1] = peak > 1.0f ? 1.0f : peak;
            peak = 0.0f;
            fChanged.store(1, std::memory_order_relaxed);
            until += fSamplesPerPoint;
        }
        until -= 1.0;
        ++fSampleCounter;
    }
    fRunningPeak = peak;
    fUntilNextPoint = until;
    if (fDrawing.load(std::memory_order_relaxed) == 0 && fChanged.load(std::memory_order_relaxed) != 0)
        CopyToDisplay();
}

void DrennicSnapshotBuffer::CopyToDisplay()
{
    if (fDisplayOverview && fOverview)
        std::memcpy(fDisplayOverview, fOverview, sizeof(float) * fOverviewLength);
}

void DrennicSnapshotBuffer::AddGrain(const float* grain, int32_t count)
{
    const int32_t size = GetBufSize();
    float* ring = GetBufPtr();
    if (!ring || size <= 0 || count <= 0) return;
    if (count > size) count = size;
    int32_t put = GetPutPos(); // already wrapped into 0..size-1
    int32_t first = size - put;
    if (first > count) first = count;
    AddSamples(grain, ring + put, first);
    AddSamples(grain + first, ring, count - first);
    OffsetPutPos(count);
}

void DrennicSnapshotBuffer::PrepareOverview(const float* samples, uint32_t count, float* side) const
{
    // The points a fresh overview makes of these samples, then its running peak and countdown.
    const uint32_t L = fOverviewLength;
    std::memset(side, 0, sizeof(float) * (L + 2));
    if (L == 0) return;
    float peak = 0.0f;
    double until = fSamplesPerPoint;
    for (uint32_t i = 0; i < count; ++i) {
        float a = std::fabs(samples[i]);
        if (a > peak) peak = a;
        if (until < 0.0) {
            std::memmove(side, side + 1, sizeof(float) * (L - 1));
            side[L - 1] = peak > 1.0f ? 1.0f : peak;
            peak = 0.0f;
            until += fSamplesPerPoint;
        }
        until -= 1.0;
    }
    side[L] = peak;
    side[L + 1] = float(until);
}

bool DrennicSnapshotBuffer::ApplyPending()
{
    // While a copy reads the ring the new recording waits for a later block.
    if (!fHeld || !EnterWrite()) return false;
    uint32_t count = 0;
    const float* samples = fMailbox.TakeForAudio(count);
    if (!samples) {
        // Samples held back during a copy go in now, recording or not.
        if (fHeldCount) {
            DrainHeld();
            PublishPut();
        }
        LeaveWrite();
        return false;
    }
    fHeldCount = 0; // the new recording replaces what was held back
    if (fOverviewOn && fOverview && count == uint32_t(GetBufSize()) && count == fMailbox.GetSize()) {
        // A whole recording: its storage becomes the ring's (oldest sample first, so put is 0), and
        // the overview the writer prepared replaces ours. No sample is copied here.
        fBuffer = fMailbox.ExchangeSlot(fBuffer);
        SetPutPos(0);
        const float* side = fMailbox.TakenSide();
        std::memcpy(fOverview, side, sizeof(float) * fOverviewLength);
        fRunningPeak = side[fOverviewLength];
        fUntilNextPoint = side[fOverviewLength + 1];
        fSampleCounter += count;
    } else {
        RingBuffer::Put(samples, int32_t(count));
        if (fOverviewOn) PutInOverView(samples, int32_t(count));
    }
    if (fOverviewOn) {
        // A new recording is shown at once, even while the editor draws the old one.
        CopyToDisplay();
        fChanged.store(1, std::memory_order_relaxed);
    }
    PublishPut();
    LeaveWrite();
    fMailbox.DoneOnAudio();
    return true;
}

uint32_t DrennicSnapshotBuffer::CopyCurrent(float* buffer, uint32_t count)
{
    const uint32_t size = uint32_t(GetBufSize());
    uint32_t n = count < size ? count : size;
    if (n == 0) return 0;
    uint32_t pending = 0;
    const float* slot = fMailbox.Pending(pending);
    EnterCopy();
    const int32_t put = fPublishedPut.load(std::memory_order_acquire);
    if (!slot || pending == 0) {
        DrennicCopyNewest(GetBufPtr(), int32_t(size), put, buffer, n);
    } else if (n <= pending) {
        std::memcpy(buffer, slot + (pending - n), sizeof(float) * n);
    } else {
        DrennicCopyNewest(GetBufPtr(), int32_t(size), put, buffer, n - pending);
        std::memcpy(buffer + (n - pending), slot, sizeof(float) * pending);
    }
    LeaveCopy();
    if (slot) fMailbox.EndPending();
    return n;
}

uint32_t DrennicSnapshotBuffer::GetSnippet(float* buffer, uint32_t count)
{
    if (!buffer) return 0;
    if (!fMailbox.IsReady()) {
        // An output ring: copy what it holds.
        const uint32_t size = uint32_t(GetBufSize());
        uint32_t n = count < size ? count : size;
        DrennicCopyNewest(GetBufPtr(), int32_t(size), fPublishedPut.load(std::memory_order_acquire), buffer,
                          n);
        return n;
    }
    auto lock = fMailbox.LockWriters();
    return CopyCurrent(buffer, count);
}

void DrennicSnapshotBuffer::SetSnippet(const float* samples, uint32_t count)
{
    if (!samples || !fMailbox.IsReady()) return;
    auto lock = fMailbox.LockWriters();
    uint32_t n = count < fMailbox.GetSize() ? count : fMailbox.GetSize();
    float* work = fMailbox.WorkBuffer();
    std::memcpy(work, samples, sizeof(float) * n);
    DrennicClearNonFinite(work, n);
    PrepareOverview(work, n, fMailbox.WorkSide());
    fMailbox.Publish(n);
}

OSErr DrennicSnapshotBuffer::SaveSnippet(const std::string& path)
{
    if (path.empty()) return bdNamErr;
    if (!fMailbox.IsReady()) return memFullErr;
    auto lock = fMailbox.LockWriters();
    const uint32_t frames = fMailbox.GetSize();
    float* work = fMailbox.WorkBuffer();
    CopyCurrent(work, frames);
    CAIFFFile file(path, double(fSampleRate), 1, 3);
    if (!file.IsOpen()) return CFile::Exists(path) ? OSErr(dupFNErr) : OSErr(fnOpnErr);
    return file.Write(work, 0, frames);
}

namespace
{

// Reads channel 0 of up to `frames` frames with one format's reader; frames comes back as read.
template <class Reader> OSErr ReadWith(std::unique_ptr<Reader> reader, float* dest, uint32_t& frames)
{
    if (!reader) return fnfErr;
    OSErr err = reader->Open();
    if (err != noErr) return err;
    UInt32 n = frames;
    err = reader->Read(dest, 0, n, 0);
    if (err != noErr && err != eofErr) return err;
    frames = n > frames ? frames : n;
    return noErr;
}

} // namespace

OSErr DrennicSnapshotBuffer::LoadSnippet(const std::string& path)
{
    fPath = path;
    if (path.empty()) return bdNamErr;
    if (!fMailbox.IsReady()) return memFullErr;
    auto lock = fMailbox.LockWriters();
    const uint32_t size = fMailbox.GetSize();
    float* work = fMailbox.WorkBuffer();
    // The first reader that accepts the path and reads it wins; a failing one hands on to the next.
    OSErr err = fnfErr;
    uint32_t frames = 0;
    for (int format = 0; format < 3; ++format) {
        frames = size;
        OSErr e;
        if (format == 0)
            e = ReadWith(CAIFFFile::Make(path), work, frames);
        else if (format == 1)
            e = ReadWith(CWaveFile::Make(path), work, frames);
        else
            e = ReadWith(CSD2File::Make(path), work, frames);
        if (e == noErr) {
            err = noErr;
            break;
        }
        if (err == fnfErr) err = e;
    }
    if (err != noErr) return err;
    if (frames < size) std::memset(work + frames, 0, sizeof(float) * (size - frames));
    DrennicClearNonFinite(work, frames);
    PrepareOverview(work, size, fMailbox.WorkSide());
    fMailbox.Publish(size);
    return noErr;
}

OSErr DrennicSnapshotBuffer::SetSnippetSpec(const std::string& path)
{
    return LoadSnippet(path);
}
