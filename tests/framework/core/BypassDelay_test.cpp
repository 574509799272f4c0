// The bypass delay on its own: bypassed output is the dry signal delayed by exactly the latency for any
// block split, a switch crossfades without a jump, and re-initialising with the same shape keeps the
// delayed signal (no gap of silence after re-made buffers).
#include "framework/core/BypassDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

std::vector<float> Sine(size_t n, double cyclesPerSample, float amplitude)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = float(amplitude * std::sin(2.0 * M_PI * cyclesPerSample * double(i)));
    return v;
}

// Runs `in` through the delay in blocks of random size up to maxBlock; `wet` is what the plug-in
// rendered, `bypassedAt(i)` the bypass state of the block starting at i. Returns the outputs.
template <class Bypassed>
std::vector<float> RunThrough(BypassDelay& d, const std::vector<float>& in, const std::vector<float>& wet,
                              uint32_t maxBlock, Bypassed bypassedAt, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::vector<float> out = wet;
    for (size_t at = 0; at < in.size();) {
        const uint32_t n = uint32_t(std::min<size_t>(1 + rng() % maxBlock, in.size() - at));
        BypassDelay::Source src{in.data() + at, nullptr};
        d.Feed(&src, n);
        float* o = out.data() + at;
        d.Mix(&o, n, bypassedAt(at));
        at += n;
    }
    return out;
}

} // namespace

TEST(BypassDelay, BypassedOutputIsTheDryDelayedByTheLatencyForAnyBlockSplit)
{
    for (uint32_t latency : {1u, 300u, 3072u}) {
        for (uint32_t maxBlock : {1u, 64u, 4096u}) {
            SCOPED_TRACE(testing::Message() << "latency " << latency << " block " << maxBlock);
            BypassDelay d;
            ASSERT_EQ(d.Init(1, latency, maxBlock, 48000.0, true), 0);
            const std::vector<float> in = Sine(20000, 0.013, 0.5f);
            const std::vector<float> wet(in.size(), 7.0f); // never heard while bypassed
            const auto out = RunThrough(
                d, in, wet, maxBlock, [](size_t) { return true; }, latency + maxBlock);
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], i < latency ? 0.0f : in[i - latency]) << i;
        }
    }
}

// A 300-sample-latency effect whose processed output is the input delayed by 300 with another gain: a
// switch either way moves smoothly between the two, never in one step larger than the sine's own
// steps, and reaches the other side within 5 ms.
TEST(BypassDelay, SwitchingCrossfadesWithoutAJump)
{
    const double sr = 48000.0;
    const uint32_t L = 300;
    const std::vector<float> in = Sine(48000, 1000.0 / sr, 0.3f);
    std::vector<float> wet(in.size(), 0.0f);
    for (size_t i = L; i < in.size(); ++i)
        wet[i] = -0.8f * in[i - L]; // a processed signal far from the dry one
    BypassDelay d;
    ASSERT_EQ(d.Init(1, L, 512, sr, false), 0);
    const size_t on = 10000, off = 30000;
    const auto out = RunThrough(d, in, wet, 512, [&](size_t at) { return at >= on && at < off; });

    float normalStep = 0.0f;
    for (size_t i = L + 1; i < in.size(); ++i)
        normalStep = std::max(normalStep, std::abs(in[i] - in[i - 1]));
    float maxStep = 0.0f;
    for (size_t i = L + 1; i < out.size(); ++i)
        maxStep = std::max(maxStep, std::abs(out[i] - out[i - 1]));
    EXPECT_LE(maxStep, 1.1f * normalStep);

    const size_t fade = size_t(sr * BypassDelay::kCrossfadeSeconds);
    // The block containing a switch starts at or after it; allow one block of 512 for the split.
    for (size_t i = on + 512 + fade; i < off; ++i)
        ASSERT_EQ(out[i], in[i - L]) << i;
    for (size_t i = off + 512 + fade; i < out.size(); ++i)
        ASSERT_EQ(out[i], wet[i]) << i;
}

// Sources: a second input adds to the first; no source is silence.
TEST(BypassDelay, SourcesSumOrSilence)
{
    BypassDelay d;
    ASSERT_EQ(d.Init(3, 2, 8, 48000.0, true), 0);
    const float a[4] = {1, 2, 3, 4}, b[4] = {10, 20, 30, 40};
    BypassDelay::Source src[3] = {{a, nullptr}, {a, b}, {}};
    float o0[4] = {9, 9, 9, 9}, o1[4] = {9, 9, 9, 9}, o2[4] = {9, 9, 9, 9};
    float* out[3] = {o0, o1, o2};
    d.Feed(src, 4);
    d.Mix(out, 4, true);
    EXPECT_EQ(std::vector<float>(o0, o0 + 4), (std::vector<float>{0, 0, 1, 2}));
    EXPECT_EQ(std::vector<float>(o1, o1 + 4), (std::vector<float>{0, 0, 11, 22}));
    EXPECT_EQ(std::vector<float>(o2, o2 + 4), (std::vector<float>{0, 0, 0, 0}));
}

// Buffers re-made with the same shape (a rate change, a reset) keep the delayed signal: no gap.
TEST(BypassDelay, ReinitialisingWithTheSameShapeKeepsTheDelayedSignal)
{
    BypassDelay d;
    ASSERT_EQ(d.Init(1, 4, 4, 48000.0, true), 0);
    const float a[4] = {1, 2, 3, 4};
    BypassDelay::Source src{a, nullptr};
    float o[4];
    float* out = o;
    d.Feed(&src, 4);
    d.Mix(&out, 4, true);
    ASSERT_EQ(d.Init(1, 4, 4, 44100.0, true), 0);
    const float z[4] = {};
    BypassDelay::Source zero{z, nullptr};
    d.Feed(&zero, 4);
    d.Mix(&out, 4, true);
    EXPECT_EQ(std::vector<float>(o, o + 4), (std::vector<float>{1, 2, 3, 4}));
}
