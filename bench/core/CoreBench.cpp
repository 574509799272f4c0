// Cost of the gain control (SolvaneProcess::AGC) per sample and channel, and of RingBuffer::GetPitched
// per output sample, for the block sizes and sample rates below.
//
// Before anything is timed, each run's output is checked against a straightforward per-sample
// version; a run whose output differs reports an error instead of a time.
// Figures: ns per sample per channel (ns/smp/ch) and the worst block as a fraction of its real-time
// budget at the given sample rate (worst/budget).
#include "framework/core/RingBuffer.h"
#include "framework/core/SolvaneProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace
{

const std::vector<int64_t> kBlockSizes = {32, 256, 512, 4096, 65536};
const std::vector<int64_t> kSampleRates = {44100, 96000};
const std::vector<int64_t> kChannels = {1, 2, 6};
// Pitched-read speeds, in thousandths: an octave down, unison, a fifth up, an octave up.
const std::vector<int64_t> kRatesMilli = {500, 1000, 1498, 2000};
constexpr int32_t kLookAhead = 300;
constexpr int32_t kRingSize = 205000; // about 4.65 s at 44.1 kHz, the granular snapshot

using Clock = std::chrono::steady_clock;

std::vector<std::vector<float>> Noise(size_t channels, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<std::vector<float>> v(channels, std::vector<float>(n));
    for (auto& ch : v) {
        float amplitude = 0.1f;
        for (size_t i = 0; i < n; ++i) {
            if (i % 2000 == 0) amplitude = amplitude > 0.5f ? 0.1f : 1.5f; // quiet and loud stretches
            ch[i] = amplitude * d(rng);
        }
    }
    return v;
}

class AgcProcess : public SolvaneProcess
{
public:
    explicit AgcProcess(int32_t outputs) { fNumOutputs = outputs; }

protected:
    void Render(float**, float**, uint32_t) override {}
};

// The phaser's gain-control settings at a sample rate.
OSStatus InitPhaserAGC(SolvaneProcess& p, double sr)
{
    return p.InitAGC(1.0f, 1.0f, float(std::pow(10.0, -0.003)),
                     float(std::pow(10.0, 18.0 / (0.5 * sr * 20.0))), 0.5f, kLookAhead);
}

// The per-sample version the block code must match exactly.
bool AgcMatchesReference(size_t channels, uint32_t block, double sr)
{
    const size_t n = size_t(block) * 24 + 7;
    auto signal = Noise(channels, n, 7);
    auto expected = signal;
    float gain = 1.0f, level = 0.0f;
    const float ceiling = 1.0f, att = float(std::pow(10.0, -0.003)),
                rec = float(std::pow(10.0, 18.0 / (0.5 * sr * 20.0))), thr = 0.5f;
    std::vector<std::deque<float>> lines(channels, std::deque<float>(kLookAhead, 0.0f));
    for (size_t i = 0; i < n; ++i) {
        if (level > thr) gain *= att;
        if (ceiling > gain) gain *= rec;
        float peak = 0.0f;
        for (size_t c = 0; c < channels; ++c) {
            const float in = expected[c][i];
            expected[c][i] = lines[c].front() * gain;
            lines[c].pop_front();
            lines[c].push_back(in);
            peak = std::max(peak, std::fabs(in));
        }
        level = gain * peak;
    }
    AgcProcess p{static_cast<int32_t>(channels)};
    if (InitPhaserAGC(p, sr) != noErr) return false;
    std::vector<float*> ptrs(channels);
    for (size_t at = 0; at < n; at += block) {
        const uint32_t len = uint32_t(std::min<size_t>(block, n - at));
        for (size_t c = 0; c < channels; ++c)
            ptrs[c] = signal[c].data() + at;
        p.AGC(ptrs.data(), len);
    }
    return signal == expected;
}

// Both figures from the block timings themselves: mean ns per sample (per channel) and the worst
// block over its real-time budget.
void SetFigures(benchmark::State& state, double samplesPerBlock, double totalNs, double worstNs,
                double budgetNs)
{
    const double blocks = double(state.iterations());
    state.counters["ns/smp/ch"] = blocks > 0 ? totalNs / (blocks * samplesPerBlock) : 0.0;
    state.counters["worst/budget"] = worstNs / budgetNs;
}

void BM_AGC(benchmark::State& state)
{
    const uint32_t block = uint32_t(state.range(0));
    const double sr = double(state.range(1));
    const size_t channels = size_t(state.range(2));
    if (!AgcMatchesReference(channels, block, sr)) {
        state.SkipWithError("AGC output differs from the per-sample reference");
        return;
    }
    AgcProcess p{static_cast<int32_t>(channels)};
    InitPhaserAGC(p, sr);
    const auto source = Noise(channels, size_t(block) * 64, 3);
    auto work = source;
    std::vector<float*> ptrs(channels);
    size_t cursor = 0;
    double worst = 0.0, total = 0.0;
    DenormalFlush flush;
    for (auto _ : state) {
        for (size_t c = 0; c < channels; ++c)
            ptrs[c] = work[c].data() + cursor * block;
        const auto t0 = Clock::now();
        p.AGC(ptrs.data(), block);
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        worst = std::max(worst, ns);
        total += ns;
        benchmark::DoNotOptimize(ptrs[0][0]);
        if (++cursor == 64) {
            cursor = 0;
            state.PauseTiming();
            work = source;
            state.ResumeTiming();
        }
    }
    SetFigures(state, double(block) * double(channels), total, worst, double(block) / sr * 1e9);
}

// The pitched read written plainly: position start + i * rate in double, linear interpolation, index
// modulo size. The read itself adds the offsets within a group of eight in float, so the two agree to
// a few float steps.
bool PitchedMatchesReference(float rate, int32_t block)
{
    const auto data = Noise(1, kRingSize, 11)[0];
    RingBuffer ring;
    if (ring.Init(kRingSize, block) != noErr) return false;
    ring.Put(data.data(), kRingSize);
    const int32_t start = kRingSize - block / 2 - 3; // the read crosses the end of the ring
    ring.SetGetPos(start);
    std::vector<float> got(static_cast<size_t>(block));
    ring.GetPitched(got.data(), rate, block);
    for (int32_t i = 0; i < block; ++i) {
        const double x = double(start) + double(i) * double(rate);
        const int64_t k = int64_t(x);
        const float f = float(x - double(k));
        const float a = data[size_t(k % kRingSize)], b = data[size_t((k + 1) % kRingSize)];
        if (std::fabs(got[size_t(i)] - ((1.0f - f) * a + f * b)) > 2e-6f) return false;
    }
    return ring.GetGetPos() == int32_t((int64_t(start) + int64_t(float(block) * rate)) % kRingSize);
}

void BM_GetPitched(benchmark::State& state)
{
    const int32_t block = int32_t(state.range(0));
    const double sr = double(state.range(1));
    const float rate = float(state.range(2)) / 1000.0f;
    if (!PitchedMatchesReference(rate, block)) {
        state.SkipWithError("GetPitched output differs from the plain reference");
        return;
    }
    RingBuffer ring;
    ring.Init(kRingSize, block);
    const auto data = Noise(1, kRingSize, 5)[0];
    ring.Put(data.data(), kRingSize);
    std::vector<float> out(static_cast<size_t>(block));
    double worst = 0.0, total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ring.GetPitched(out.data(), rate, block);
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        worst = std::max(worst, ns);
        total += ns;
        benchmark::DoNotOptimize(out.data());
    }
    SetFigures(state, double(block), total, worst, double(block) / sr * 1e9);
}

} // namespace

BENCHMARK(BM_AGC)->ArgsProduct({kBlockSizes, kSampleRates, kChannels})->ArgNames({"block", "rate", "ch"});
BENCHMARK(BM_GetPitched)
    ->ArgsProduct({kBlockSizes, kSampleRates, kRatesMilli})
    ->ArgNames({"block", "rate", "speed_milli"});

BENCHMARK_MAIN();
