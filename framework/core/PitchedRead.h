// The inner loops of RingBuffer::GetPitched and of adding one buffer into another (audio thread; no
// allocation, no lock).
//
// The read runs in groups of eight samples starting at `from`. A group starting at sample i takes
// its position x = origin + i * rate in double precision (exact for every position a ring can hold,
// so no error builds up along a long read), splits it into k0 = trunc(x) and r = x - k0 (rounded to
// float), and places its samples at k0 + (r + j * rate), the offsets worked out in float (j = 0..7):
// sample i + j is (1 - f) * s[k0 + m] + f * s[k0 + m + 1] with m = trunc(r + j * rate) and f the
// fraction left, multiplied and added without fusing. The vector forms give the same bits as the
// plain loop.
//
// The vector unit is chosen once, when the module is loaded: AVX2 where the processor has it, else the
// plain loops.
#pragma once

#include <cstdint>

// destination[i] for i in [from, to): the sample of `samples` (size values) at origin + i * rate
// (origin >= 0, rate >= 0). The caller guarantees origin + i * rate < size - 2 for every such i, so
// that both neighbours stay inside even where the float offset rounds up to the next sample.
void PitchedReadSpan(const float* samples, int32_t size, double origin, double rate, int32_t from, int32_t to,
                     float* destination);

// The same read with the plain loops whatever the processor: the vector forms must match it bit for
// bit.
void PitchedReadSpanPlain(const float* samples, double origin, double rate, int32_t from, int32_t to,
                          float* destination);

// destination[i] += source[i] for i < count; the two must not overlap.
void AddSamples(const float* source, float* destination, int32_t count);
