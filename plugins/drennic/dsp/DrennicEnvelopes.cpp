/*
 * Builds grain envelopes in two stages: DrennicFillEnvelopeTable writes a full-length table of
 * attack, hold and release, DrennicBuildGrainEnvelope resamples it to one grain's length, and
 * DrennicApplyGrainEnvelope multiplies a grain by the result. Build and Apply must get the same
 * shape, attack and release, since Apply recomputes the counts and, outside shape 3, touches only
 * those samples.
 */
#include "plugins/drennic/dsp/DrennicEnvelopes.h"

#include <cmath>

namespace
{

constexpr double kEnvelopePi = 3.1415926528;

// Zero, negative and NaN products give a count of 0; positive ones are truncated, so length 1000
// with attack 0.25 gives 250.
uint32_t CountOf(double lengthTimesFraction)
{
    if (!(lengthTimesFraction > 0.0)) return 0;
    return uint32_t(lengthTimesFraction);
}

} // namespace

void DrennicFillEnvelopeTable(float* table, uint32_t length, int shape, double attack, double release)
{
    const uint32_t L = length;
    const uint32_t A = CountOf(double(L) * attack);
    const uint32_t R = CountOf(double(L) * release);
    // A release covering the whole table leaves the hold empty instead of wrapping in unsigned
    // arithmetic; when attack and release overlap, the release loop runs last and overwrites the
    // shared samples.
    const uint32_t holdEnd = (R < L) ? L - R : 0; // first sample of the release part
    switch (shape) {
    case 0:
    case 1:
        for (uint32_t i = 0; i < A && i < L; ++i)
            table[i] = float(i) / float(A);
        for (uint32_t i = A; i < holdEnd; ++i)
            table[i] = 1.0f;
        for (uint32_t j = 0; j < R && j < L; ++j)
            table[L - 1 - j] = float(j) / float(R);
        break;
    case 2:
        for (uint32_t i = 0; i < A && i < L; ++i)
            table[i] = float(0.5 - 0.5 * std::cos(kEnvelopePi * double(float(i) / float(A))));
        for (uint32_t i = A; i < holdEnd; ++i)
            table[i] = 1.0f;
        for (uint32_t j = 0; j < R && j < L; ++j)
            table[L - 1 - j] = float(0.5 - 0.5 * std::cos(kEnvelopePi * double(float(j) / float(R))));
        break;
    case 3: {
        // The rise takes the first 40% of the attack samples up to about 1, the rest falls by 0.8
        // to about 0.2, and the release continues down from whatever v reached; with A = 100, B =
        // 40 and each step rises 0.025.
        const uint32_t B = uint32_t(double(A) * 0.4);
        float v = 0.0f;
        if (B > 0) {
            const float rise = 1.0f / float(B);
            for (uint32_t i = 0; i < B && i < L; ++i) {
                table[i] = v;
                v += rise;
            }
        }
        if (A > B) {
            const float fall = 0.8f / float(A - B);
            for (uint32_t i = B; i < A && i < L; ++i) {
                table[i] = v;
                v -= fall;
            }
        }
        for (uint32_t i = A; i < holdEnd; ++i)
            table[i] = 0.2f;
        if (R > 0) {
            const float tail = 0.2f / float(R);
            for (uint32_t i = holdEnd; i < L; ++i) {
                table[i] = v;
                v -= tail;
            }
        }
        break;
    }
    default:
        break;
    }
}

void DrennicBuildGrainEnvelope(float* grainEnvelope, uint32_t N, const float* table, uint32_t tableLength,
                               int shape, double attack, double release)
{
    if (N == 0) return;
    // Maps grain samples onto table entries: a 4096-entry table and a 1024-sample grain give step
    // 4, so sample 10 reads entry 40.
    const float step = float(tableLength) / float(N);
    // The table is readable 100 entries past its length, so rounding at the end stays inside.
    auto at = [&](uint32_t i) {
        uint32_t k = uint32_t(float(i) * step);
        if (k >= tableLength + 100) k = tableLength + 99;
        return table[k];
    };
    if (shape == 3) {
        for (uint32_t i = 0; i < N; ++i)
            grainEnvelope[i] = at(i);
        return;
    }
    uint32_t A = CountOf(double(N) * attack);
    uint32_t R = CountOf(double(N) * release);
    if (A > N) A = N;
    if (R > N) R = N;
    for (uint32_t i = 0; i < A; ++i)
        grainEnvelope[i] = at(i);
    for (uint32_t i = A; i < N - R; ++i)
        grainEnvelope[i] = 1.0f;
    for (uint32_t i = N - R; i < N; ++i)
        grainEnvelope[i] = at(i);
}

void DrennicApplyGrainEnvelope(float* grain, const float* grainEnvelope, uint32_t N, int shape, double attack,
                               double release)
{
    if (shape == 3) {
        for (uint32_t i = 0; i < N; ++i)
            grain[i] *= grainEnvelope[i];
        return;
    }
    uint32_t A = CountOf(double(N) * attack);
    uint32_t R = CountOf(double(N) * release);
    if (A > N) A = N;
    if (R > N) R = N;
    for (uint32_t i = 0; i < A; ++i)
        grain[i] *= grainEnvelope[i];
    for (uint32_t i = N - R; i < N; ++i)
        grain[i] *= grainEnvelope[i];
}
