// A cyclic buffer of float samples with independent write (put) and read (get) positions.
//
// Used on the audio thread: after Init nothing allocates, and every copy is at most two block moves.
// Every operation wraps the position it uses into 0..size-1 before and after moving it.
//
// Counts above the size, and pitched reads that would pass the get position by more than one
// turn, are caller errors: they abort in unoptimised builds and are clamped (or wrapped) in
// optimised ones, so a release build never reads or writes outside the ring.
// A ring whose Init failed (or was never called) reads as silence and ignores writes.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <atomic>
#include <cstdint>

class RingBuffer
{
public:
    RingBuffer();
    virtual ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Allocates size zeroed samples and a zeroed scratch of size + 200 samples; positions 0.
    // Returns 0, memFullErr (-108) when either allocation fails, paramErr for a size below 1.
    // Outside the audio thread. Calling it again replaces the old storage.
    virtual OSErr Init(int32_t size, int32_t hostBlockSize);
    // Copies count samples in at the put position and advances it. Returns 0.
    virtual int32_t Put(const float* source, int32_t count);

    // Copies count samples out from the get position and advances it.
    void Get(float* destination, int32_t count);
    // As Get, and zeroes the samples it read (rings used for accumulation).
    void GetAndClear(float* destination, int32_t count);
    // ring[put + i] = gain * ring[put + i] + source[i], then put += count.
    void Add(const float* source, int32_t count, float gain);
    // ring[put + i] += source[i], then put += count.
    void AddFast(const float* source, int32_t count);
    // ring[put + i] = gain * (sources[0][i] + sources[1][i] + ...), summed in that order, then
    // put += count: the Put of the first source, the AddFast of the others at the same place and the
    // Scale, in one pass. No source (or none given) puts silence.
    void PutSum(const float* const* sources, int32_t numSources, int32_t count, float gain);
    // Multiplies the count samples just before the put position by gain; positions unchanged.
    void Scale(int32_t count, float gain);
    // Zeroes every sample; positions unchanged.
    void Clear();

    // Reads count samples from the get position stepping by rate (>= 0) samples, with linear
    // interpolation; the get position then advances by trunc(count * rate). count * rate must stay
    // below the size. Sample i is read at get + i * rate, computed exactly (not by summing the steps).
    void GetPitched(float* destination, float rate, int32_t count);
    // Polyphase read with caller-supplied prototype filter of taps coefficients. Mode 0
    // interpolates by factor, mode 1 decimates by factor; other modes do nothing.
    void GetResampled(float* destination, int32_t factor, int32_t mode, const float* coefficients,
                      int32_t taps, int32_t count);
    // FIR-filtered read with taps coefficients, used in groups of four (a remainder is ignored).
    void GetFIRRED(float* destination, int32_t count, const float* coefficients, int32_t taps);

    int32_t GetPutPos() const { return PutPos(); }
    int32_t GetGetPos() const { return fGetPos; }
    void SetPutPos(int32_t position) { StorePutPos(Wrap(position)); }
    void SetGetPos(int32_t position) { fGetPos = Wrap(position); }
    void OffsetPutPos(int32_t delta) { StorePutPos(Wrap(int64_t(PutPos()) + delta)); }
    void OffsetGetPos(int32_t delta) { fGetPos = Wrap(int64_t(fGetPos) + delta); }
    // Advance by the host block size.
    void IncreasePutPos() { StorePutPos(Wrap(int64_t(PutPos()) + fHostBlockSize)); }
    void IncreaseGetPos() { fGetPos = Wrap(int64_t(fGetPos) + fHostBlockSize); }
    // Samples between get and put: put - get, 0 when equal, put + size - get when put is behind.
    int32_t Gettable() const;
    // Copies the count samples just before the put position (the newest ones) into destination,
    // oldest first, without moving either position, and returns the put position it copied up to.
    // For a reader on another thread than the writer (a display): the position is read once, so the
    // copy stays inside the ring, but samples the writer overwrites meanwhile may be torn.
    int32_t CopyNewest(float* destination, int32_t count) const;
    bool HasNan() const;

    int32_t GetBufSize() const { return fSize; }
    // Uses only the first size samples of the storage; a size outside 1..the allocated size is ignored.
    void SetBufSize(int32_t size);
    float* GetBufPtr() const { return fBuffer; }
    void SetHostBufferSize(int32_t hostBlockSize) { fHostBlockSize = hostBlockSize; }
    bool IsInitialised() const { return fInitialised; }

protected:
    // Wraps a position into 0..size-1 (0 for a ring without storage).
    int32_t Wrap(int64_t position) const;
    // A count clamped to 0..size (caller errors abort in unoptimised builds).
    int32_t ClampCount(int32_t count) const;
    void FreeStorage();

    int32_t PutPos() const { return fPutPos.load(std::memory_order_relaxed); }
    void StorePutPos(int32_t position) { fPutPos.store(position, std::memory_order_relaxed); }

    // Written by the writer (the audio thread for a display ring), read by CopyNewest on another.
    std::atomic<int32_t> fPutPos{0};
    int32_t fGetPos = 0;
    float* fBuffer = nullptr;
    int32_t fSize = 0;
    int32_t fHostBlockSize = 0;
    float* fScratch = nullptr; // size + 200 samples, for the filtered reads
    bool fInitialised = false;
    int32_t fCapacity = 0; // samples allocated in fBuffer
};
