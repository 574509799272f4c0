/*
 * Implements a float ring whose put position is a relaxed atomic and whose get position is a plain
 * field. Writes start at put and reads at get, and each splits its span at the ring's end into at
 * most two moves. The filtered reads step get back by the filter's history, copy through Get into
 * fScratch and convolve from there, so they advance get as well. GetPitched passes the parts clear
 * of the ring's end to PitchedReadSpan and interpolates the wrap-around samples itself. Until Init
 * succeeds fBuffer is null, so reads give silence and writes do nothing.
 */
#include "framework/core/RingBuffer.h"

#include "framework/core/BufferUtils.h"
#include "framework/core/PitchedRead.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Caller errors (a count above the size, a pitched read beyond one turn): they abort in unoptimised
// builds so the fault is found, and are clamped in optimised builds, where the audio thread runs.
#if defined(__OPTIMIZE__)
#define RING_EXPECT(cond) ((void)0)
#else
#define RING_EXPECT(cond) assert(cond)
#endif

namespace
{

void ZeroSamples(float* destination, int64_t count)
{
    // n equals count in the usual case, so the tail count is zero and nothing is cleared.
    if (count > 0) std::memset(destination, 0, size_t(count) * sizeof(float));
}

// Starts from the divided estimate, then steps it both ways, because the double division can land
// one off. Example: from 0, count 10, origin 5, rate 2, limit 14: estimate ceil(4.5) = 5; position
// 4 is 13 (< 14, kept), position 5 is 15, so the result is 5.
int32_t PitchedSpanEnd(int32_t from, int32_t count, double origin, double rate, double limit)
{
    // The first i in [from, count] with origin + i * rate >= limit (count when there is none).
    if (from >= count || origin + double(from) * rate >= limit) return from;
    // With rate 0 every position equals origin, which the test above found below the limit.
    if (rate <= 0.0) return count;
    const double estimate = std::ceil((limit - origin) / rate);
    // The estimate can be negative or huge, so it is narrowed to [from, count] before use.
    int64_t end = std::clamp<int64_t>(estimate < double(count) ? int64_t(estimate) : count, from, count);
    while (end > from && origin + double(end - 1) * rate >= limit)
        --end;
    while (end < count && origin + double(end) * rate < limit)
        ++end;
    return int32_t(end);
}

} // namespace

RingBuffer::RingBuffer() = default;

RingBuffer::~RingBuffer()
{
    FreeStorage();
}

void RingBuffer::FreeStorage()
{
    // std::free accepts null, so this runs from the destructor and from Init whatever state the
    // ring is in.
    std::free(fBuffer);
    std::free(fScratch);
    fBuffer = nullptr;
    fScratch = nullptr;
    fSize = 0;
    fCapacity = 0;
    fInitialised = false;
}

OSErr RingBuffer::Init(int32_t size, int32_t hostBlockSize)
{
    // Storage is freed and positions reset before the size is checked, so a failed Init leaves a
    // ring with no storage.
    FreeStorage();
    StorePutPos(0);
    fGetPos = 0;
    fHostBlockSize = hostBlockSize;
    if (size < 1) return paramErr;
    fBuffer = static_cast<float*>(std::calloc(size_t(size), sizeof(float)));
    fScratch = static_cast<float*>(std::calloc(size_t(size) + 200, sizeof(float)));
    if (!fBuffer || !fScratch) {
        FreeStorage();
        return memFullErr;
    }
    fSize = size;
    // fCapacity keeps the allocated size so SetBufSize can later shrink the ring and grow it back
    // up to this.
    fCapacity = size;
    fInitialised = true;
    return noErr;
}

int32_t RingBuffer::Wrap(int64_t position) const
{
    if (fSize <= 0) return 0;
    // The % remainder keeps the dividend's sign, so a negative result gets fSize added. Example,
    // size 8: -3 gives 5, and 19 gives 3.
    if (position < 0) {
        position %= fSize;
        if (position < 0) position += fSize;
    } else if (position >= fSize) {
        position %= fSize;
    }
    return int32_t(position);
}

int32_t RingBuffer::ClampCount(int32_t count) const
{
    RING_EXPECT(count >= 0 && count <= fSize);
    // The clamp also runs in optimised builds, where RING_EXPECT does nothing, so a copy never
    // passes the ring's size.
    return std::clamp(count, int32_t(0), fSize);
}

void RingBuffer::SetBufSize(int32_t size)
{
    if (size < 1 || size > fCapacity) return;
    fSize = size;
    // Both positions are rewrapped, since the old ones may lie beyond the new size.
    StorePutPos(Wrap(PutPos()));
    fGetPos = Wrap(fGetPos);
}

int32_t RingBuffer::Put(const float* source, int32_t count)
{
    if (!fBuffer || count <= 0) return 0;
    const int32_t n = ClampCount(count);
    const int32_t pos = Wrap(PutPos());
    // Example: size 8, pos 6, n 5: first = 2 fills [6, 7], the other 3 go to [0, 2], and put
    // becomes 3.
    const int32_t first = std::min(n, fSize - pos);
    std::memcpy(fBuffer + pos, source, size_t(first) * sizeof(float));
    std::memcpy(fBuffer, source + first, size_t(n - first) * sizeof(float));
    StorePutPos(Wrap(int64_t(pos) + n));
    return 0;
}

void RingBuffer::Get(float* destination, int32_t count)
{
    if (count <= 0) return;
    if (!fBuffer) {
        ZeroSamples(destination, count);
        return;
    }
    const int32_t n = ClampCount(count);
    const int32_t pos = Wrap(fGetPos);
    const int32_t first = std::min(n, fSize - pos);
    std::memcpy(destination, fBuffer + pos, size_t(first) * sizeof(float));
    std::memcpy(destination + first, fBuffer, size_t(n - first) * sizeof(float));
    // Only a count above the size leaves a tail; it is filled with silence.
    ZeroSamples(destination + n, int64_t(count) - n);
    fGetPos = Wrap(int64_t(pos) + n);
}

void RingBuffer::GetAndClear(float* destination, int32_t count)
{
    if (count <= 0) return;
    if (!fBuffer) {
        ZeroSamples(destination, count);
        return;
    }
    const int32_t n = ClampCount(count);
    const int32_t pos = Wrap(fGetPos);
    const int32_t first = std::min(n, fSize - pos);
    std::memcpy(destination, fBuffer + pos, size_t(first) * sizeof(float));
    std::memcpy(destination + first, fBuffer, size_t(n - first) * sizeof(float));
    // Both read segments are cleared so the next accumulation into them starts from silence.
    ZeroSamples(fBuffer + pos, first);
    ZeroSamples(fBuffer, n - first);
    ZeroSamples(destination + n, int64_t(count) - n);
    fGetPos = Wrap(int64_t(pos) + n);
}

void RingBuffer::Add(const float* source, int32_t count, float gain)
{
    if (!fBuffer || count <= 0) return;
    const int32_t n = ClampCount(count);
    int32_t pos = Wrap(PutPos());
    // Goes sample by sample, wrapping pos itself, because each slot's old contents are scaled by
    // gain before the source is added.
    for (int32_t i = 0; i < n; ++i) {
        fBuffer[pos] = gain * fBuffer[pos] + source[i];
        if (++pos == fSize) pos = 0;
    }
    StorePutPos(pos);
}

void RingBuffer::AddFast(const float* source, int32_t count)
{
    if (!fBuffer || count <= 0) return;
    const int32_t n = ClampCount(count);
    const int32_t pos = Wrap(PutPos());
    const int32_t first = std::min(n, fSize - pos);
    AddBuffer(source, fBuffer + pos, first);
    AddBuffer(source + first, fBuffer, n - first);
    StorePutPos(Wrap(int64_t(pos) + n));
}

namespace
{

// to[i] = gain * (sources[0][from + i] + ... + sources[N - 1][from + i]), summed in that order; N known to
// the compiler, so one loop reads every source.
template <int N>
void SumSpan(const float* const* sources, int32_t from, float* to, int32_t length, float gain)
{
    const float* s[N];
    for (int c = 0; c < N; ++c)
        s[c] = sources[c] + from;
    for (int32_t i = 0; i < length; ++i) {
        float sum = s[0][i];
        for (int c = 1; c < N; ++c)
            sum += s[c][i];
        to[i] = gain * sum;
    }
}

void SumSpan(const float* const* sources, int32_t numSources, int32_t from, float* to, int32_t length,
             float gain)
{
    switch (numSources) {
    case 1:
        // Multiplying by 1 leaves a float unchanged, so the plain copy gives the same bits as
        // SumSpan<1>.
        if (gain == 1.0f)
            std::memcpy(to, sources[0] + from, size_t(length) * sizeof(float));
        else
            SumSpan<1>(sources, from, to, length, gain);
        return;
    case 2:
        return SumSpan<2>(sources, from, to, length, gain);
    case 3:
        return SumSpan<3>(sources, from, to, length, gain);
    case 4:
        return SumSpan<4>(sources, from, to, length, gain);
    case 5:
        return SumSpan<5>(sources, from, to, length, gain);
    case 6:
        return SumSpan<6>(sources, from, to, length, gain);
    case 7:
        return SumSpan<7>(sources, from, to, length, gain);
    case 8:
        return SumSpan<8>(sources, from, to, length, gain);
    default:
        break;
    }
    // More sources: summed a short run at a time in a scratch that stays in the first-level cache.
    constexpr int32_t kRun = 256;
    // Each run is copied from the first source, has the others added, and is then scaled into to.
    for (int32_t done = 0; done < length; done += kRun) {
        const int32_t m = std::min(kRun, length - done);
        float run[kRun];
        std::memcpy(run, sources[0] + from + done, size_t(m) * sizeof(float));
        for (int32_t c = 1; c < numSources; ++c)
            AddBuffer(sources[c] + from + done, run, m);
        for (int32_t i = 0; i < m; ++i)
            to[done + i] = gain * run[i];
    }
}

} // namespace

void RingBuffer::PutSum(const float* const* sources, int32_t numSources, int32_t count, float gain)
{
    if (!fBuffer || count <= 0) return;
    const int32_t n = ClampCount(count);
    const int32_t pos = Wrap(PutPos());
    const int32_t first = std::min(n, fSize - pos);
    // Silence is written and put still advances by n.
    if (!sources || numSources < 1) {
        ZeroSamples(fBuffer + pos, first);
        ZeroSamples(fBuffer, n - first);
    } else {
        SumSpan(sources, numSources, 0, fBuffer + pos, first, gain);
        // from = first, so the sources are read on from where the first segment stopped.
        SumSpan(sources, numSources, first, fBuffer, n - first, gain);
    }
    StorePutPos(Wrap(int64_t(pos) + n));
}

void RingBuffer::Scale(int32_t count, float gain)
{
    if (!fBuffer || count <= 0) return;
    const int32_t n = ClampCount(count);
    // Example: size 8, put 2, n 4: start 6, so [6, 7] and then [0, 1] are scaled.
    const int32_t start = Wrap(int64_t(PutPos()) - n);
    const int32_t first = std::min(n, fSize - start);
    ScaleBuffer(fBuffer + start, gain, first);
    ScaleBuffer(fBuffer, gain, n - first);
}

void RingBuffer::Clear()
{
    if (fBuffer) ZeroSamples(fBuffer, fSize);
}

void RingBuffer::GetPitched(float* destination, float rate, int32_t count)
{
    if (count <= 0) return;
    // A rate that is negative, not finite or so large that the read position would leave the
    // 32-bit range is a caller error; the read then gives silence and leaves the position alone.
    const bool usable = fBuffer && std::isfinite(rate) && rate >= 0.0f && double(count) * rate < 1073741824.0;
    if (!usable) {
        RING_EXPECT(!fBuffer);
        ZeroSamples(destination, count);
        return;
    }
    // In optimised builds a read of a full turn or more goes on; the last loop below wraps it.
    RING_EXPECT(double(count) * rate < fSize);
    const int32_t start = Wrap(fGetPos);
    const double step = rate;
    const double size = double(fSize);
    const auto position = [&](int32_t i) { return double(start) + double(i) * step; };

    // The first turn up to two samples before the end of the ring; then the samples near the end,
    // whose right neighbour may be the ring's first sample; then the second turn from the start.
    const double nearEnd = size - 2.0;
    // PitchedReadSpan needs positions below size - 2, so the vector read takes only those.
    int32_t i = PitchedSpanEnd(0, count, double(start), step, nearEnd);
    PitchedReadSpan(fBuffer, fSize, double(start), step, 0, i, destination);
    // Positions in [size - 2, size): the right neighbour of the ring's last sample is sample 0.
    for (; i < count && position(i) < size; ++i) {
        const int64_t k = int64_t(position(i));
        const float f = float(position(i) - double(k));
        destination[i] = (1.0f - f) * fBuffer[k] + f * fBuffer[k + 1 == fSize ? 0 : k + 1];
    }
    // Shifting the origin by -size maps the second turn onto the ring's start. Example: size 100,
    // start 95, rate 1, count 10: 95 to 97 go to the span read, 98 and 99 to the loop above, and i
    // = 5 to 9 read positions 0 to 4.
    const int32_t second = PitchedSpanEnd(i, count, double(start) - size, step, nearEnd);
    PitchedReadSpan(fBuffer, fSize, double(start) - size, step, i, second, destination);
    // Beyond one turn, a caller error: kept inside the ring.
    for (i = second; i < count; ++i) {
        // fmod brings a position beyond one turn back into [0, size).
        const double x = std::fmod(position(i), size);
        const int64_t k = int64_t(x);
        const float f = float(x - double(k));
        destination[i] = (1.0f - f) * fBuffer[k] + f * fBuffer[k + 1 == fSize ? 0 : k + 1];
    }
    // The same example moves get to 105, which wraps to 5.
    fGetPos = Wrap(int64_t(start) + int64_t(float(count) * rate));
}

void RingBuffer::GetResampled(float* destination, int32_t factor, int32_t mode, const float* coefficients,
                              int32_t taps, int32_t count)
{
    // Any other mode returns without writing destination.
    if (count <= 0 || (mode != 0 && mode != 1)) return;
    const bool usable = fBuffer && coefficients && factor >= 1 && taps >= 0;
    // The samples the read needs must fit the ring (and so the scratch).
    const int64_t needed = mode == 0 ? (int64_t(taps) + count) / std::max(factor, 1)
                                     : int64_t(count) * std::max(factor, 1) + taps;
    if (!usable || needed > fSize) {
        RING_EXPECT(!fBuffer);
        ZeroSamples(destination, count);
        return;
    }
    if (mode == 0) {
        const int32_t perPhase = taps / factor;
        // Stepping back taps / factor gives the first outputs their history; Get then moves get
        // forward by needed, a net advance of needed - perPhase.
        OffsetGetPos(-perPhase);
        Get(fScratch, int32_t(needed));
        for (int32_t i = 0; i < count; ++i) {
            // q is the input sample and r the phase. Example, factor 2: i = 0 gives q 0, r 1 and
            // coefficients 0, 2, 4…; i = 1 gives q 1, r 0 and coefficients 1, 3, 5….
            const int32_t k = factor - 1 + i;
            const int32_t q = k / factor;
            const int32_t r = k % factor;
            float sum = 0.0f;
            for (int32_t j = 0; j < perPhase; ++j)
                sum += fScratch[q + j] * coefficients[(factor - 1 - r) + j * factor];
            destination[i] = sum;
        }
    } else {
        OffsetGetPos(-taps);
        Get(fScratch, int32_t(needed));
        for (int32_t i = 0; i < count; ++i) {
            // Each output starts factor input samples after the one before, so get moves on by
            // count * factor in all.
            const float* in = fScratch + int64_t(i) * factor;
            float sum = 0.0f;
            for (int32_t j = 0; j < taps; ++j)
                sum += in[j] * coefficients[j];
            destination[i] = sum;
        }
    }
}

void RingBuffer::GetFIRRED(float* destination, int32_t count, const float* coefficients, int32_t taps)
{
    if (count <= 0) return;
    const bool usable = fBuffer && coefficients && taps >= 0 && int64_t(taps) + count <= fSize;
    if (!usable) {
        RING_EXPECT(!fBuffer);
        ZeroSamples(destination, count);
        return;
    }
    // After stepping back taps, Get moves forward taps + count, so get advances by count.
    OffsetGetPos(-taps);
    Get(fScratch, taps + count);
    // Taps are rounded down to a multiple of four, so with taps 10 only the first 8 coefficients
    // are used.
    const int32_t used = 4 * (taps / 4);
    for (int32_t i = 0; i < count; ++i) {
        const float* in = fScratch + i;
        float sum = 0.0f;
        for (int32_t j = 0; j < used; j += 4)
            sum += in[j] * coefficients[j] + in[j + 1] * coefficients[j + 1] +
                   in[j + 2] * coefficients[j + 2] + in[j + 3] * coefficients[j + 3];
        destination[i] = sum;
    }
}

int32_t RingBuffer::Gettable() const
{
    // Put is loaded once so that the test and the result use the same value.
    const int32_t put = PutPos();
    if (put > fGetPos) return put - fGetPos;
    if (put == fGetPos) return 0;
    return put + fSize - fGetPos;
}

int32_t RingBuffer::CopyNewest(float* destination, int32_t count) const
{
    // Loaded once, so the copy and the returned position agree even while the writer moves on.
    const int32_t put = Wrap(PutPos());
    if (count <= 0) return put;
    if (!fBuffer) {
        std::memset(destination, 0, size_t(count) * sizeof(float));
        return put;
    }
    const int32_t n = ClampCount(count);
    const int32_t start = Wrap(int64_t(put) - n);
    const int32_t first = std::min(n, fSize - start);
    std::memcpy(destination, fBuffer + start, size_t(first) * sizeof(float));
    std::memcpy(destination + first, fBuffer, size_t(n - first) * sizeof(float));
    if (n < count) std::memset(destination + n, 0, size_t(count - n) * sizeof(float));
    return put;
}

bool RingBuffer::HasNan() const
{
    // A ring without storage has fSize 0, so the loop never reads through the null pointer.
    for (int32_t i = 0; i < fSize; ++i)
        if (std::isnan(fBuffer[i])) return true;
    return false;
}
