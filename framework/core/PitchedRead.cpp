#include "framework/core/PitchedRead.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SOLVANE_X86 1
#endif

namespace
{

constexpr int32_t kGroup = 8;

// The start of the group at sample i: the integer part of its position and the fraction, and the
// float offsets j * rate of its eight samples.
struct GroupStart {
    int32_t k0;
    float r;
};

inline GroupStart StartOf(double origin, double rate, int32_t i)
{
    const double x = origin + double(i) * rate;
    int32_t k0 = int32_t(x);
    float r = float(x - double(k0));
    if (r >= 1.0f) { // within half a float step of the next sample
        ++k0;
        r = 0.0f;
    }
    return {k0, r};
}

inline float Sample(const float* samples, GroupStart g, float offset)
{
    const float rel = g.r + offset;
    const int32_t m = int32_t(rel);
    const float f = rel - float(m);
    const float* s = samples + g.k0 + m;
    return (1.0f - f) * s[0] + f * s[1];
}

// Samples [i, end) of the group starting at i, one by one.
inline void GroupPlain(const float* samples, double origin, float rate, const float* offsets, int32_t i,
                       int32_t end, float* destination)
{
    const GroupStart g = StartOf(origin, double(rate), i);
    for (int32_t j = 0; j < kGroup && i + j < end; ++j)
        destination[i + j] = Sample(samples, g, offsets[j]);
}

void Offsets(float rate, float* offsets)
{
    for (int32_t j = 0; j < kGroup; ++j)
        offsets[j] = float(j) * rate;
}

} // namespace

void PitchedReadSpanPlain(const float* samples, double origin, double rate, int32_t from, int32_t to,
                          float* destination)
{
    float offsets[kGroup];
    Offsets(float(rate), offsets);
    for (int32_t i = from; i < to; i += kGroup)
        GroupPlain(samples, origin, float(rate), offsets, i, to, destination);
}

namespace
{

void AddPlain(const float* __restrict source, float* __restrict destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] += source[i];
}

#if SOLVANE_X86

// Offsets m (relative to k0) and fractions f of a group's eight samples.
__attribute__((target("avx2"))) inline void Split8(float r, __m256 offsets, __m256i& m, __m256& f)
{
    const __m256 rel = _mm256_add_ps(_mm256_set1_ps(r), offsets);
    m = _mm256_cvttps_epi32(rel);
    f = _mm256_sub_ps(rel, _mm256_cvtepi32_ps(m));
}

__attribute__((target("avx2"))) inline __m256 Interpolate8(__m256 a, __m256 b, __m256 f)
{
    const __m256 g = _mm256_sub_ps(_mm256_set1_ps(1.0f), f);
    return _mm256_add_ps(_mm256_mul_ps(g, a), _mm256_mul_ps(f, b));
}

// Where a group's samples lie within eight samples of k0 (rates up to 1), two unaligned loads and two
// lane permutes fetch every neighbour; otherwise the group gathers.
__attribute__((target("avx2"))) void PitchedReadAVX2(const float* samples, int32_t size, double origin,
                                                     double rate, int32_t from, int32_t to,
                                                     float* destination)
{
    float offsetArray[kGroup];
    Offsets(float(rate), offsetArray);
    const __m256 offsets = _mm256_loadu_ps(offsetArray);
    const bool permutable = rate <= 1.0;
    int32_t i = from;
    for (; i + kGroup <= to; i += kGroup) {
        const GroupStart g = StartOf(origin, rate, i);
        __m256i m;
        __m256 f;
        Split8(g.r, offsets, m, f);
        __m256 a, b;
        // The last sample's offset is the largest: computed as the vector does, it says whether
        // every offset fits the eight lanes; the window reads samples[k0 .. k0 + 8].
        if (permutable && int32_t(g.r + offsetArray[kGroup - 1]) < kGroup && g.k0 + kGroup < size) {
            a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(samples + g.k0), m);
            b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(samples + g.k0 + 1), m);
        } else {
            a = _mm256_i32gather_ps(samples + g.k0, m, 4);
            b = _mm256_i32gather_ps(samples + g.k0 + 1, m, 4);
        }
        _mm256_storeu_ps(destination + i, Interpolate8(a, b, f));
    }
    if (i < to) GroupPlain(samples, origin, float(rate), offsetArray, i, to, destination);
}

__attribute__((target("avx2"))) void AddAVX2(const float* source, float* destination, int32_t count)
{
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(destination + i,
                         _mm256_add_ps(_mm256_loadu_ps(destination + i), _mm256_loadu_ps(source + i)));
    for (; i < count; ++i)
        destination[i] += source[i];
}

// Read once, when the module is loaded, so the audio thread never meets a guarded initialisation.
const bool kHasAVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

#endif

} // namespace

void PitchedReadSpan(const float* samples, int32_t size, double origin, double rate, int32_t from, int32_t to,
                     float* destination)
{
#if SOLVANE_X86
    if (kHasAVX2) {
        PitchedReadAVX2(samples, size, origin, rate, from, to, destination);
        return;
    }
#endif
    PitchedReadSpanPlain(samples, origin, rate, from, to, destination);
}

void AddSamples(const float* source, float* destination, int32_t count)
{
#if SOLVANE_X86
    if (kHasAVX2) {
        AddAVX2(source, destination, count);
        return;
    }
#endif
    AddPlain(source, destination, count);
}
