// The granular process at its worst case, through the test host:
// "Grain speed" 286 (2000 grains per second), "Grain length" 286 and "Pitch" 0 with the lowest
// fine-tune (grains of one full second), "Grain speed random" 286, 5 outputs, two inputs recording.
// Reported per rate and block, in thread CPU time with the clock's own cost subtracted: the real-time
// factor (processing time / audio time), ns per sample per output channel, and for the blocks that
// start a grain (where a whole grain is rendered) the median and the 99.9th percentile of their time,
// in microseconds and as a fraction of the block's real-time budget. A single worst call on a shared
// machine measures the machine, not the code, so no maximum is reported.
// Also: GetCustomData / SetCustomData of a full recording, and the block that swaps one in.
#include "bench/support/BenchClock.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicPlugInInfo.h"
#include "plugins/drennic/dsp/DrennicProcess.h"
#include "plugins/drennic/dsp/DrennicRecording.h"
#include "tools/support/TestHost.h"

#include <benchmark/benchmark.h>

#include "plugins/drennic/dsp/DrennicGrainScheduler.h"
#include "plugins/drennic/dsp/DrennicGranulator.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using namespace solvane_bench;

const double kRates[] = {44100.0, 96000.0, 192000.0};
const uint32_t kBlocks[] = {32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
constexpr double kSecondsPerRun = 3.0;
constexpr int32_t kVariant = 5; // 2 inputs, 5 outputs

struct Rig {
    std::unique_ptr<TestHost> host;
    KorrinSettings* settings = nullptr;
    DrennicProcess* process = nullptr;
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;
    uint64_t frame = 0;

    Rig(double rate, uint32_t block, bool worstCase = true)
    {
        host = std::make_unique<TestHost>(rate, block, kVariant);
        settings = host->Install(new DrennicPlugInInfo);
        process = dynamic_cast<DrennicProcess*>(host->MakeProcess());
        if (!process) std::abort();
        auto set = [&](uint32_t id, float v) { settings->GetParameter(id)->SetFloatValue(v); };
        in.assign(2, std::vector<float>(block));
        out.assign(5, std::vector<float>(block));
        for (auto& c : in)
            inPtr.push_back(c.data());
        for (auto& c : out)
            outPtr.push_back(c.data());
        if (!worstCase) return;
        set(kDrennicGrainSpeed, 286);
        set(kDrennicGrainLength, 286);
        set(kDrennicPitch, 0);
        set(kDrennicFineTune, settings->GetParameter(kDrennicFineTune)->GetMinFloatValue());
        set(kDrennicGrainSpeedRandom, 286);
        set(kDrennicMonoStereo, 40);
        settings->GetParameter(kDrennicRecord)->SetLongValue(1);
    }

    void Block(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i) {
            in[0][i] = float(0.5 * std::sin(0.01 * double(frame + i)));
            in[1][i] = float(0.3 * std::sin(0.017 * double(frame + i)));
        }
        host->Render(inPtr.data(), outPtr.data(), frames);
        frame += frames;
    }
};

// Before timing: the grains are sounding, finite, and the recording holds the input mix.
bool CheckReference(Rig& r, uint32_t block)
{
    // The grains read 1.5 s back into a 4.65 s recording: record it full first.
    const uint32_t warm = uint32_t(5.0 * r.host->GetSampleRate()) / block + 2;
    for (uint32_t b = 0; b < warm; ++b)
        r.Block(block);
    double energy = 0;
    for (auto& c : r.out)
        for (float v : c) {
            if (!std::isfinite(v)) {
                std::fprintf(stderr, "non-finite output\n");
                return false;
            }
            energy += double(v) * v;
        }
    std::vector<float> newest(block);
    if (r.process->GetSnippet(newest.data(), block) != block) return false;
    for (uint32_t i = 0; i < block; ++i) {
        float want = (r.in[0][i] + r.in[1][i]) * 0.707f;
        if (newest[i] != want) {
            std::fprintf(stderr, "recording differs at %u: %g != %g\n", i, newest[i], want);
            return false;
        }
    }
    if (!(energy > 0)) std::fprintf(stderr, "silent output\n");
    return energy > 0;
}

// The thread's CPU time and the clock's own cost, in seconds.
double ThreadSeconds()
{
    return 1e-9 * ThreadCpuNs();
}
double ClockCost()
{
    return 1e-9 * ClockCostNs();
}

void BM_WorstCase(benchmark::State& state, double rate, uint32_t block)
{
    Rig rig(rate, block);
    if (!CheckReference(rig, block)) {
        state.SkipWithError("output differs from the reference");
        return;
    }
    const DrennicGrainScheduler* scheduler = rig.process->GetGranulator()->GetScheduler();
    const double blockSeconds = double(block) / rate;
    const double clock = ClockCost();
    std::vector<double> starting;
    starting.reserve(size_t(state.max_iterations));
    double total = 0;
    uint64_t blocks = 0;
    for (auto _ : state) {
        const double lastGrain = scheduler->fLastGrainTime;
        const double t0 = ThreadSeconds();
        rig.Block(block);
        const double s = std::max(0.0, ThreadSeconds() - t0 - clock);
        total += s;
        ++blocks;
        if (scheduler->fLastGrainTime != lastGrain) starting.push_back(s);
        benchmark::DoNotOptimize(rig.out[0][0]);
    }
    const double audio = double(blocks) * blockSeconds;
    const double median = Quantile(starting, 0.5), p999 = Quantile(starting, 0.999);
    state.counters["rate"] = rate;
    state.counters["rtf"] = total / audio;
    state.counters["ns_smp_ch"] = total * 1e9 / (double(blocks) * block * 5);
    state.counters["start_blocks"] = double(starting.size());
    state.counters["start_median_us"] = median * 1e6;
    state.counters["start_p999_us"] = p999 * 1e6;
    state.counters["median_budgets"] = median / blockSeconds;
    state.counters["p999_budgets"] = p999 / blockSeconds;
}

// Full recordings through the state calls.
void BM_GetCustomData(benchmark::State& state)
{
    Rig rig(kRates[state.range(0)], 512);
    auto* data = dynamic_cast<DrennicSnippetData*>(rig.settings->GetParameter(kDrennicSnippetDataID));
    const uint32_t S = rig.process->GetSizes().snapShotSize;
    for (uint32_t done = 0; done < S; done += 512)
        rig.Block(512);
    std::vector<char> buffer(kDrennicSnippetDataSize);
    for (auto _ : state) {
        uint32_t size = uint32_t(buffer.size());
        benchmark::DoNotOptimize(data->GetCustomData(buffer.data(), size));
    }
    state.counters["rate"] = kRates[state.range(0)];
}

void BM_SetCustomData(benchmark::State& state)
{
    Rig rig(kRates[state.range(0)], 512);
    auto* data = dynamic_cast<DrennicSnippetData*>(rig.settings->GetParameter(kDrennicSnippetDataID));
    std::vector<char> buffer(kDrennicSnippetDataSize);
    uint32_t size = uint32_t(buffer.size());
    data->GetCustomData(buffer.data(), size);
    for (auto _ : state) {
        data->SetCustomData(buffer.data(), size);
        state.PauseTiming();
        rig.Block(512); // the audio thread takes it, so every restore goes the whole way
        state.ResumeTiming();
    }
    state.counters["rate"] = kRates[state.range(0)];
}

// The one audio block that swaps a restored recording into the ring (32 frames, default settings),
// against the same block without a swap.
void BM_SwapInBlock(benchmark::State& state)
{
    Rig rig(kRates[state.range(0)], 32, false);
    auto* data = dynamic_cast<DrennicSnippetData*>(rig.settings->GetParameter(kDrennicSnippetDataID));
    std::vector<char> buffer(kDrennicSnippetDataSize);
    uint32_t size = uint32_t(buffer.size());
    data->GetCustomData(buffer.data(), size);
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(1)) data->SetCustomData(buffer.data(), size);
        state.ResumeTiming();
        rig.Block(32);
    }
    state.counters["rate"] = kRates[state.range(0)];
    state.counters["block_seconds"] = 32.0 / kRates[state.range(0)];
}

} // namespace

BENCHMARK(BM_GetCustomData)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetCustomData)->DenseRange(0, 2)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapInBlock)->ArgsProduct({{0, 1, 2}, {0, 1}})->Iterations(300)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Each worst-case run covers the same stretch of audio, so every block size sees many grains.
    for (double rate : kRates)
        for (uint32_t block : kBlocks) {
            char name[64];
            std::snprintf(name, sizeof name, "BM_WorstCase/%d/%u", int(rate), block);
            const auto blocks = int64_t(std::ceil(kSecondsPerRun * rate / block));
            benchmark::RegisterBenchmark(name, BM_WorstCase, rate, block)
                ->Iterations(blocks)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
