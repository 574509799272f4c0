// Verrimond's signal path against the real-time budget, next to the floor of its design and to
// another 32-band graphic equaliser.
//
//  - BM_Verrimond: ns per sample per channel of VerrimondProcess::Process, 1, 2 and 6 channels, host
//    blocks of 64, 512 and 4096 samples, a non-flat fader curve (no redesign while timed).
//  - BM_VerrimondWorstCall: 6 channels, 64-sample blocks at 192 kHz (budget 0.333 ms per call), a fader
//    moved every 37 calls so filter redesigns land on blocks that also complete a channel's FFT; the
//    worst call overall and the worst call with a redesign, against the budget. Both in wall time
//    (what the host sees, preemption included on a loaded machine) and in the thread's CPU time (the
//    work of the call itself).
//  - BM_FFTWOverlapAdd: the same convolution written directly on FFTW (r2c 4096, multiply, c2r,
//    overlap-add, 2048-sample blocks): what any FFT convolution of this size must pay.
//  - BM_VerrimondVsFloor: the two side by side in paired rounds, the median of the per-round ratios.
//  - BM_LSPGraphEq32: LSP's "Graphic Equalizer x32" (lsp-plugins-ladspa) through a minimal LADSPA host,
//    mono instances for 1 channel, stereo instances for 2 and 6 (three of them), in each of its
//    equaliser modes IIR (its default), FIR and FFT.
//
// Every run's output is checked before timing: Verrimond and the FFTW floor must delay an impulse by
// exactly their latency with a flat curve; LSP, in the mode timed, must bring noise down by at least
// 20 dB with every band at its lowest (-36 dB), so it is filtering and not bypassed, and give finite,
// non-silent output with the timed curve. A failed check reports an error instead of a time.
//
// Times are thread CPU time with the clock's own cost subtracted, per call; ns_smp_ch is their mean
// per sample and channel, median_of_budget and p999_of_budget the median and 99.9th percentile call
// against the call's real-time budget. The program ends with a table of ratios at every size: Verrimond
// against the FFTW floor and against each LSP mode, medians of interleaved repetitions; then the paired
// rounds' ratios to the floor.
#include "bench/support/BenchClock.h"
#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondPlugInInfo.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>
#include <fftw3.h>
#include <ladspa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace solvane_bench;

// The table of this bench.
const std::vector<int64_t> kChannels = {1, 2, 6};
const std::vector<int64_t> kBlocks = {64, 512, 4096};
constexpr double kRate = 44100.0;
constexpr double kWorstRate = 192000.0;
constexpr int32_t kWorstBlock = 64;
constexpr int32_t kWorstChannels = 6;
constexpr int32_t kWorstCalls = 30000; // about 10 s of audio at 192 kHz
constexpr int32_t kRedesignEvery = 37;
const char* const kLSPLibrary = "/usr/lib/ladspa/lsp-plugins-ladspa-1.2.5.so";

using Clock = std::chrono::steady_clock;

int32_t VariantOf(int32_t channels)
{
    return channels == 1 ? 0 : channels == 2 ? 1 : channels == 4 ? 2 : channels == 5 ? 3 : 4;
}

// A host that only reports rate, block size and variant.
class BenchHost : public KorrinHost
{
public:
    BenchHost(double rate, uint32_t block, int32_t variant) : fRate(rate), fBlock(block), fVariant(variant) {}
    double GetSampleRate() override { return fRate; }
    uint32_t GetBufferSize() override { return fBlock; }
    int32_t GetVariant() override { return fVariant; }

private:
    double fRate;
    uint32_t fBlock;
    int32_t fVariant;
};

struct Buffers {
    std::vector<std::vector<float>> in, out;
    std::vector<float*> ip, op;
    Buffers(int32_t channels, size_t n)
        : in(size_t(channels), std::vector<float>(n)), out(size_t(channels), std::vector<float>(n))
    {
        for (int32_t c = 0; c < channels; ++c) {
            ip.push_back(in[size_t(c)].data());
            op.push_back(out[size_t(c)].data());
        }
    }
    void Noise(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (auto& ch : in)
            for (auto& v : ch)
                v = d(rng);
    }
};

struct Verrimond {
    BenchHost host;
    KorrinSettings* settings = nullptr;
    KorrinProcess* process = nullptr;
    Verrimond(double rate, uint32_t block, int32_t channels) : host(rate, block, VariantOf(channels))
    {
        host.SetInfo(CreatePlugInDescription());
        settings = host.GetSettings();
        settings->IKorrinSettings(VariantOf(channels));
        process = host.GetInfo()->MakeProcess(VariantOf(channels));
        if (process && process->InitKorrinProcess(&host, uint32_t(VariantOf(channels))) != noErr) {
            delete process;
            process = nullptr;
        }
    }
    void Curve()
    {
        for (int32_t k = 0; k < kVrmNumFaders; ++k)
            settings->GetParameter(kVrmFirstFader + uint32_t(k))->SetLongValue(100 + (k * 37) % 130);
    }
};

// Flat curve: an impulse must come out exactly `latency` samples later on every channel.
bool CheckDelay(const std::function<void(float**, float**, uint32_t)>& process, int32_t channels,
                uint32_t block, int32_t latency)
{
    const size_t length = size_t(latency) + 2 * std::max<size_t>(block, 4096);
    Buffers b(channels, length);
    for (int32_t c = 0; c < channels; ++c)
        b.in[size_t(c)][size_t(50 + c)] = 1.0f;
    std::vector<float*> ip(static_cast<size_t>(channels)), op(static_cast<size_t>(channels));
    for (size_t pos = 0; pos + block <= length; pos += block) {
        for (int32_t c = 0; c < channels; ++c) {
            ip[size_t(c)] = b.in[size_t(c)].data() + pos;
            op[size_t(c)] = b.out[size_t(c)].data() + pos;
        }
        process(ip.data(), op.data(), block);
    }
    for (int32_t c = 0; c < channels; ++c) {
        const size_t at = size_t(50 + c + latency);
        if (std::abs(b.out[size_t(c)][at] - 1.0f) > 1e-3f) return false;
        for (size_t t = 0; t + block <= length; ++t)
            if (t != at && std::abs(b.out[size_t(c)][t]) > 1e-3f) return false;
    }
    return true;
}

// ns per sample and channel of every timed run, by size ("2 ch, 512") and by name ("Verrimond",
// "FFTW floor", "LSP IIR"...), with the run's iteration count, for the table of ratios.
std::map<std::string, std::map<std::string, Runs>>& Figures()
{
    static std::map<std::string, std::map<std::string, Runs>> figures;
    return figures;
}

std::string SizeName(int64_t channels, int64_t block)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld ch, %4lld", (long long)channels, (long long)block);
    return text;
}

template <typename Fn>
void Time(benchmark::State& state, Fn&& call, int64_t block, int64_t channels, double rate,
          const std::string& name)
{
    std::vector<double> calls;
    calls.reserve(1 << 20);
    double total = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuNs();
        call();
        const double ns = std::max(0.0, ThreadCpuNs() - t0 - ClockCostNs());
        total += ns;
        calls.push_back(ns);
    }
    if (calls.empty()) return;
    const double perSample = total / double(int64_t(calls.size()) * block * channels);
    const double budgetNs = double(block) / rate * 1e9;
    state.counters["ns_smp_ch"] = perSample;
    state.counters["median_of_budget"] = Quantile(calls, 0.5) / budgetNs;
    state.counters["p999_of_budget"] = Quantile(calls, 0.999) / budgetNs;
    Figures()[SizeName(channels, block)][name].emplace_back(int64_t(state.iterations()), perSample);
}

void BM_Verrimond(benchmark::State& state)
{
    const int32_t channels = int32_t(state.range(0));
    const uint32_t block = uint32_t(state.range(1));
    {
        Verrimond check(kRate, block, channels);
        if (!check.process ||
            !CheckDelay([&](float** i, float** o, uint32_t n) { check.process->Process(i, o, n); }, channels,
                        block, 3072)) {
            state.SkipWithError("Verrimond: flat curve is not a 3072-sample delay");
            return;
        }
    }
    Verrimond v(kRate, block, channels);
    v.Curve();
    Buffers b(channels, block);
    b.Noise(1);
    for (int i = 0; i < 64; ++i)
        v.process->Process(b.ip.data(), b.op.data(), block); // design, warm up
    Time(
        state, [&] { v.process->Process(b.ip.data(), b.op.data(), block); }, block, channels, kRate,
        "Verrimond");
}

void BM_VerrimondWorstCall(benchmark::State& state)
{
    Verrimond v(kWorstRate, kWorstBlock, kWorstChannels);
    if (!v.process) {
        state.SkipWithError("no process");
        return;
    }
    v.Curve();
    Buffers b(kWorstChannels, kWorstBlock);
    b.Noise(2);
    const double budgetNs = double(kWorstBlock) / kWorstRate * 1e9;
    double worst = 0, worstRedesign = 0, worstCpu = 0, worstRedesignCpu = 0, total = 0;
    int64_t calls = 0;
    std::vector<double> cpuTimes, redesignCpuTimes;
    cpuTimes.reserve(kWorstCalls);
    redesignCpuTimes.reserve(kWorstCalls / kRedesignEvery + 1);
    for (auto _ : state) {
        for (int32_t k = 0; k < kWorstCalls; ++k) {
            const bool redesign = k % kRedesignEvery == 0;
            if (redesign)
                v.settings->GetParameter(kVrmFirstFader + uint32_t(k % 32))->SetLongValue(90 + k % 150);
            const double c0 = ThreadCpuNs();
            const auto t0 = Clock::now();
            v.process->Process(b.ip.data(), b.op.data(), kWorstBlock);
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
            const double cpu = ThreadCpuNs() - c0;
            if (k < 64) continue; // first design and cache warm-up
            total += ns;
            ++calls;
            worst = std::max(worst, ns);
            worstCpu = std::max(worstCpu, cpu);
            cpuTimes.push_back(cpu);
            if (redesign) {
                redesignCpuTimes.push_back(cpu);
                worstRedesign = std::max(worstRedesign, ns);
                worstRedesignCpu = std::max(worstRedesignCpu, cpu);
            }
        }
    }
    state.counters["ns/smp/ch"] = total / double(calls * kWorstBlock * kWorstChannels);
    state.counters["budget_us"] = budgetNs / 1000.0;
    state.counters["worst_wall_us"] = worst / 1000.0;
    state.counters["worst_cpu_us"] = worstCpu / 1000.0;
    state.counters["worst_cpu/budget"] = worstCpu / budgetNs;
    state.counters["redesign_wall_us"] = worstRedesign / 1000.0;
    state.counters["redesign_cpu_us"] = worstRedesignCpu / 1000.0;
    state.counters["redesign_cpu/budget"] = worstRedesignCpu / budgetNs;
    // The tails: on a machine shared with other work the single worst call measures the machine.
    state.counters["p999_cpu_us"] = Quantile(cpuTimes, 0.999) / 1000.0;
    state.counters["redesign_median_cpu_us"] = Quantile(redesignCpuTimes, 0.5) / 1000.0;
    state.counters["calls_over_budget"] =
        double(std::count_if(cpuTimes.begin(), cpuTimes.end(), [&](double t) { return t > budgetNs; }));
}

// The mean cost, in thread CPU time, of a call that redesigns the filter (a fader moves before every
// call): robust to the preemption that dominates single worst calls on a loaded machine.
void BM_VerrimondRedesignCall(benchmark::State& state)
{
    Verrimond v(kWorstRate, kWorstBlock, kWorstChannels);
    if (!v.process) {
        state.SkipWithError("no process");
        return;
    }
    Buffers b(kWorstChannels, kWorstBlock);
    b.Noise(5);
    int32_t k = 0;
    double total = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        v.settings->GetParameter(kVrmFirstFader + uint32_t(k % 32))->SetLongValue(90 + (k * 7) % 150);
        ++k;
        const double t0 = ThreadCpuNs();
        v.process->Process(b.ip.data(), b.op.data(), kWorstBlock);
        total += std::max(0.0, ThreadCpuNs() - t0 - ClockCostNs());
        ++calls;
    }
    const double budgetNs = double(kWorstBlock) / kWorstRate * 1e9;
    state.counters["mean_us"] = total / double(calls) / 1000.0;
    state.counters["mean/budget"] = total / double(calls) / budgetNs;
}

// The floor: the same FFT convolution on FFTW directly, per channel, without rings or packing, written
// to be as quick as its design allows: inputs gathered in spans (memcpy) straight into the channel's
// own transform input (whose second half stays zero: the inverse transform writes elsewhere), outputs
// read in spans, the spectrum multiplied in plain float arithmetic (std::complex's operator checks for
// infinities and NaNs in a library call per bin), the 1/N of the inverse transform folded into the
// filter, and the overlap-add in contiguous spans.
class FFTWOverlapAdd
{
public:
    static constexpr int N = 4096, L = 2048, Lag = 2048, Centre = 1024;
    FFTWOverlapAdd(int32_t channels, const std::vector<std::complex<float>>& H)
    {
        for (const auto& h : H) {
            fHre.push_back(h.real() / float(N));
            fHim.push_back(h.imag() / float(N));
        }
        fTime = fftwf_alloc_real(N);
        fFreq = fftwf_alloc_complex(N / 2 + 1);
        fForward = fftwf_plan_dft_r2c_1d(N, fTime, fFreq, FFTW_MEASURE);
        fInverse = fftwf_plan_dft_c2r_1d(N, fFreq, fTime, FFTW_MEASURE);
        for (int32_t c = 0; c < channels; ++c) {
            fCh.emplace_back();
            // Aligned as the planned arrays, so the plans run on it directly.
            fCh.back().block = fftwf_alloc_real(N);
            std::fill(fCh.back().block, fCh.back().block + N, 0.0f);
        }
    }
    ~FFTWOverlapAdd()
    {
        fftwf_destroy_plan(fForward);
        fftwf_destroy_plan(fInverse);
        fftwf_free(fTime);
        fftwf_free(fFreq);
        for (Channel& ch : fCh)
            fftwf_free(ch.block);
    }
    FFTWOverlapAdd(const FFTWOverlapAdd&) = delete;
    FFTWOverlapAdd& operator=(const FFTWOverlapAdd&) = delete;
    void Process(float** in, float** out, uint32_t n)
    {
        for (size_t c = 0; c < fCh.size(); ++c) {
            Channel& ch = fCh[c];
            for (uint32_t done = 0; done < n;) {
                // Input up to the end of the block being gathered, output as much from the ready line.
                const uint32_t take = std::min<uint32_t>(n - done, uint32_t(L - ch.fill));
                std::memcpy(ch.block + ch.fill, in[c] + done, sizeof(float) * take);
                std::memcpy(out[c] + done, ch.ready.data() + ch.fill, sizeof(float) * take);
                ch.fill += int(take);
                done += take;
                if (ch.fill == L) {
                    Convolve(ch);
                    ch.fill = 0;
                }
            }
        }
    }

private:
    struct Channel {
        float* block = nullptr; // N floats: the input block being gathered, then L zeros
        // The output of the blocks so far: ready (the next L outputs, played as the next input block
        // arrives) and tail (the second half of the last convolution, added to the next one).
        std::vector<float> ready = std::vector<float>(L);
        std::vector<float> tail = std::vector<float>(L);
        int fill = 0;
    };

    void Convolve(Channel& ch)
    {
        fftwf_execute_dft_r2c(fForward, ch.block, fFreq);
        float* f = reinterpret_cast<float*>(fFreq);
        const float* hr = fHre.data();
        const float* hi = fHim.data();
        for (int k = 0; k <= N / 2; ++k) {
            const float re = f[2 * k], im = f[2 * k + 1];
            f[2 * k] = re * hr[k] - im * hi[k];
            f[2 * k + 1] = re * hi[k] + im * hr[k];
        }
        fftwf_execute_dft_c2r(fInverse, fFreq, fTime);
        float* ready = ch.ready.data();
        float* tail = ch.tail.data();
        for (int k = 0; k < L; ++k) {
            ready[k] = fTime[k] + tail[k];
            tail[k] = fTime[L + k];
        }
    }

    std::vector<float> fHre, fHim;
    std::vector<Channel> fCh;
    float* fTime;
    fftwf_complex* fFreq;
    fftwf_plan fForward, fInverse;
};

// A 2048-tap filter centred at 1024: flat (a pure delay) or with a gentle slope.
std::vector<std::complex<float>> FloorFilter(bool flat)
{
    std::vector<std::complex<float>> H(FFTWOverlapAdd::N / 2 + 1);
    for (size_t k = 0; k < H.size(); ++k) {
        const double gain = flat ? 1.0 : 0.5 + double(k) / double(H.size());
        H[k] = std::polar(float(gain),
                          float(-2 * M_PI * double(k) * FFTWOverlapAdd::Centre / FFTWOverlapAdd::N));
    }
    return H;
}

void BM_FFTWOverlapAdd(benchmark::State& state)
{
    const int32_t channels = int32_t(state.range(0));
    const uint32_t block = uint32_t(state.range(1));
    {
        FFTWOverlapAdd check(channels, FloorFilter(true));
        if (!CheckDelay([&](float** i, float** o, uint32_t n) { check.Process(i, o, n); }, channels, block,
                        FFTWOverlapAdd::Lag + FFTWOverlapAdd::Centre)) {
            state.SkipWithError("FFTW floor: flat filter is not a 3072-sample delay");
            return;
        }
    }
    FFTWOverlapAdd floor(channels, FloorFilter(false));
    Buffers b(channels, block);
    b.Noise(3);
    for (int i = 0; i < 64; ++i)
        floor.Process(b.ip.data(), b.op.data(), block);
    Time(
        state, [&] { floor.Process(b.ip.data(), b.op.data(), block); }, block, channels, kRate,
        "FFTW overlap-add floor");
}

// Per size ("2 ch, 512"): the median ratio of Verrimond to the floor over paired rounds, and each
// one's median ns per sample and channel in those rounds.
struct Paired {
    double ratio = 0, verrimond = 0, floor = 0;
};
std::map<std::string, Paired>& PairedFigures()
{
    static std::map<std::string, Paired> figures;
    return figures;
}

// Verrimond and the floor side by side in the same loop: rounds of 8192 samples (at least one call),
// one round of each after the other, the order swapped every round, each round timed as a whole
// (no clock reading per call). The median of the per-round ratios: load that comes and goes on a
// shared machine falls on both sides of a pair, where separate runs of each would each catch their own.
void BM_VerrimondVsFloor(benchmark::State& state)
{
    const int32_t channels = int32_t(state.range(0));
    const uint32_t block = uint32_t(state.range(1));
    Verrimond v(kRate, block, channels);
    if (!v.process) {
        state.SkipWithError("no process");
        return;
    }
    v.Curve();
    FFTWOverlapAdd floor(channels, FloorFilter(false));
    Buffers b(channels, block);
    b.Noise(6);
    for (int i = 0; i < 64; ++i) {
        v.process->Process(b.ip.data(), b.op.data(), block); // design, warm up
        floor.Process(b.ip.data(), b.op.data(), block);
    }
    const int calls = int(std::max<uint32_t>(1, 8192 / block));
    const double samples = double(calls) * block * channels;
    auto round = [&](auto&& call) {
        const double t0 = ThreadCpuNs();
        for (int k = 0; k < calls; ++k)
            call();
        return ThreadCpuNs() - t0;
    };
    auto verrimond = [&] { v.process->Process(b.ip.data(), b.op.data(), block); };
    auto bare = [&] { floor.Process(b.ip.data(), b.op.data(), block); };
    std::vector<double> ratios, vs, fs;
    bool verrimondFirst = true;
    for (auto _ : state) {
        double tv, tf;
        if (verrimondFirst) {
            tv = round(verrimond);
            tf = round(bare);
        } else {
            tf = round(bare);
            tv = round(verrimond);
        }
        verrimondFirst = !verrimondFirst;
        ratios.push_back(tv / tf);
        vs.push_back(tv / samples);
        fs.push_back(tf / samples);
    }
    Paired p{Median(ratios), Median(vs), Median(fs)};
    state.counters["ratio"] = p.ratio;
    state.counters["verrimond_ns_smp_ch"] = p.verrimond;
    state.counters["floor_ns_smp_ch"] = p.floor;
    PairedFigures()[SizeName(channels, block)] = p;
}

// A minimal LADSPA host for one plug-in label.
class LadspaPlugin
{
public:
    LadspaPlugin(const char* library, const char* labelEnd, unsigned long rate, uint32_t maxBlock)
    {
        fLib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!fLib) return;
        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(fLib, "ladspa_descriptor"));
        if (!entry) return;
        for (unsigned long i = 0; const LADSPA_Descriptor* d = entry(i); ++i) {
            const std::string label = d->Label;
            if (label.size() >= std::strlen(labelEnd) &&
                label.compare(label.size() - std::strlen(labelEnd), std::string::npos, labelEnd) == 0) {
                fDesc = d;
                break;
            }
        }
        if (!fDesc) return;
        fHandle = fDesc->instantiate(fDesc, rate);
        if (!fHandle) return;
        fControls.assign(fDesc->PortCount, 0.0f);
        for (unsigned long p = 0; p < fDesc->PortCount; ++p) {
            const LADSPA_PortDescriptor pd = fDesc->PortDescriptors[p];
            if (LADSPA_IS_PORT_AUDIO(pd)) {
                fAudio.emplace_back(maxBlock, 0.0f);
                (LADSPA_IS_PORT_INPUT(pd) ? fInputs : fOutputs).push_back(p);
            } else {
                fControls[p] = Default(fDesc->PortRangeHints[p]);
                // Band gains away from unity, so every band filters.
                if (LADSPA_IS_PORT_INPUT(pd) && std::strstr(fDesc->PortNames[p], "Band gain"))
                    fControls[p] = (p % 2) ? 0.5f : 2.0f;
                fDesc->connect_port(fHandle, p, &fControls[p]);
            }
        }
        if (fDesc->activate) fDesc->activate(fHandle);
    }
    ~LadspaPlugin()
    {
        if (fHandle) {
            if (fDesc->deactivate) fDesc->deactivate(fHandle);
            fDesc->cleanup(fHandle);
        }
        if (fLib) dlclose(fLib);
    }
    bool Ready() const { return fHandle != nullptr; }
    // Sets every input control whose name contains `part`; returns how many it set.
    int SetControls(const char* part, float value)
    {
        int n = 0;
        for (unsigned long p = 0; fDesc && p < fDesc->PortCount; ++p) {
            const LADSPA_PortDescriptor pd = fDesc->PortDescriptors[p];
            if (LADSPA_IS_PORT_CONTROL(pd) && LADSPA_IS_PORT_INPUT(pd) &&
                std::strstr(fDesc->PortNames[p], part)) {
                fControls[p] = value;
                ++n;
            }
        }
        return n;
    }
    size_t NumInputs() const { return fInputs.size(); }
    void Run(float* const* in, float* const* out, uint32_t n)
    {
        for (size_t i = 0; i < fInputs.size(); ++i)
            fDesc->connect_port(fHandle, fInputs[i], in[i]);
        for (size_t i = 0; i < fOutputs.size(); ++i)
            fDesc->connect_port(fHandle, fOutputs[i], out[i]);
        fDesc->run(fHandle, n);
    }

private:
    static float Default(const LADSPA_PortRangeHint& h)
    {
        const auto d = h.HintDescriptor;
        const float lo = h.LowerBound, hi = h.UpperBound;
        const bool log = LADSPA_IS_HINT_LOGARITHMIC(d) && lo > 0 && hi > 0;
        auto mix = [&](float w) {
            return log ? std::exp(std::log(lo) * (1 - w) + std::log(hi) * w) : lo * (1 - w) + hi * w;
        };
        switch (d & LADSPA_HINT_DEFAULT_MASK) {
        case LADSPA_HINT_DEFAULT_MINIMUM:
            return lo;
        case LADSPA_HINT_DEFAULT_LOW:
            return mix(0.25f);
        case LADSPA_HINT_DEFAULT_MIDDLE:
            return mix(0.5f);
        case LADSPA_HINT_DEFAULT_HIGH:
            return mix(0.75f);
        case LADSPA_HINT_DEFAULT_MAXIMUM:
            return hi;
        case LADSPA_HINT_DEFAULT_1:
            return 1.0f;
        case LADSPA_HINT_DEFAULT_100:
            return 100.0f;
        case LADSPA_HINT_DEFAULT_440:
            return 440.0f;
        default:
            return LADSPA_IS_HINT_BOUNDED_BELOW(d) ? lo : 0.0f;
        }
    }

    void* fLib = nullptr;
    const LADSPA_Descriptor* fDesc = nullptr;
    LADSPA_Handle fHandle = nullptr;
    std::vector<float> fControls;
    std::vector<std::vector<float>> fAudio;
    std::vector<unsigned long> fInputs, fOutputs;
};

// LSP's equaliser modes ("Equalizer mode"): its default IIR, and the FIR and FFT forms, which work as
// Verrimond does, by blocks of a long filter.
const char* const kLSPModes[] = {"IIR", "FIR", "FFT"};

// `instances` LSP equalisers side by side over `channels` channels, in one mode.
struct LSPBank {
    std::vector<std::unique_ptr<LadspaPlugin>> eq;
    bool mono;
    LSPBank(int32_t channels, uint32_t block, int32_t mode) : mono(channels == 1)
    {
        const int32_t instances = mono ? 1 : channels / 2;
        for (int32_t i = 0; i < instances; ++i) {
            eq.push_back(std::make_unique<LadspaPlugin>(
                kLSPLibrary, mono ? "graph_equalizer_x32_mono" : "graph_equalizer_x32_stereo",
                (unsigned long)kRate, block));
            LadspaPlugin& e = *eq.back();
            if (!e.Ready() || e.NumInputs() != (mono ? 1u : 2u) ||
                e.SetControls("Equalizer mode", float(mode)) != 1) {
                eq.clear();
                return;
            }
            e.SetControls("Bypass", 0.0f);
        }
    }
    bool Ready() const { return !eq.empty(); }
    void SetBandGains(float gain)
    {
        for (auto& e : eq)
            e->SetControls("Band gain", gain);
    }
    void Run(Buffers& b, uint32_t block)
    {
        for (size_t i = 0; i < eq.size(); ++i) {
            const size_t first = mono ? 0 : 2 * i;
            eq[i]->Run(b.ip.data() + first, b.op.data() + first, block);
        }
    }
};

// With every band at -36 dB, one second of noise must come out at least 20 dB quieter on every
// channel (measured over its last half, past any latency).
bool LSPAttenuates(int32_t channels, int32_t mode)
{
    const uint32_t block = 512;
    LSPBank bank(channels, block, mode);
    if (!bank.Ready()) return false;
    bank.SetBandGains(0.01585f);
    Buffers b(channels, block);
    const int blocks = int(kRate) / int(block);
    std::vector<double> in(static_cast<size_t>(channels)), out(static_cast<size_t>(channels));
    for (int k = 0; k < blocks; ++k) {
        b.Noise(unsigned(100 + k));
        bank.Run(b, block);
        if (k < blocks / 2) continue;
        for (int32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < block; ++i) {
                in[size_t(c)] += double(b.in[size_t(c)][i]) * b.in[size_t(c)][i];
                out[size_t(c)] += double(b.out[size_t(c)][i]) * b.out[size_t(c)][i];
            }
    }
    for (int32_t c = 0; c < channels; ++c)
        if (!(out[size_t(c)] < in[size_t(c)] * 0.01)) return false;
    return true;
}

void BM_LSPGraphEq32(benchmark::State& state)
{
    const int32_t channels = int32_t(state.range(0));
    const uint32_t block = uint32_t(state.range(1));
    const int32_t mode = int32_t(state.range(2));
    if (!LSPAttenuates(channels, mode)) {
        state.SkipWithError(
            "LSP Graphic Equalizer x32 not loadable, or not filtering with every band at -36 dB");
        return;
    }
    LSPBank bank(channels, block, mode);
    Buffers b(channels, block);
    b.Noise(4);
    // Past the latency of the FIR and FFT modes (thousands of samples) before the output is checked.
    for (uint32_t done = 0; done < 65536; done += block)
        bank.Run(b, block);
    double energy = 0;
    bool finite = true;
    for (const auto& ch : b.out)
        for (float v : ch) {
            finite = finite && std::isfinite(v);
            energy += double(v) * v;
        }
    if (!finite || energy == 0.0) {
        state.SkipWithError("LSP output is silent or not finite");
        return;
    }
    Time(
        state, [&] { bank.Run(b, block); }, block, channels, kRate, std::string("LSP ") + kLSPModes[mode]);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t c : kChannels)
        for (int64_t n : kBlocks)
            b->Args({c, n});
    b->ArgNames({"ch", "block"});
}

void SizesAndModes(benchmark::internal::Benchmark* b)
{
    for (int64_t c : kChannels)
        for (int64_t n : kBlocks)
            for (int64_t mode = 0; mode < 3; ++mode)
                b->Args({c, n, mode});
    b->ArgNames({"ch", "block", "mode"});
}

// Verrimond's ns per sample and channel at each size against every other run of that size (ratio below
// 1: Verrimond is faster), medians of the repetitions.
void PrintRatios()
{
    std::printf("\nns per sample and channel at %.0f Hz (thread CPU time, median of repetitions); ratio = "
                "Verrimond / other\n",
                kRate);
    for (const auto& [size, runs] : Figures()) {
        const auto own = runs.find("Verrimond");
        if (own == runs.end()) continue;
        const double v = MedianOfRepetitions(own->second);
        std::printf("%s  Verrimond %7.3f\n", size.c_str(), v);
        for (const auto& [name, figures] : runs) {
            if (name == "Verrimond") continue;
            const double p = MedianOfRepetitions(figures);
            std::printf("    vs %-24s %7.3f  ratio %5.2f\n", name.c_str(), p, p > 0 ? v / p : 0.0);
        }
    }
    if (PairedFigures().empty()) return;
    std::printf(
        "\nVerrimond against the FFTW floor in paired rounds of 8192 samples (median of the per-round "
        "ratios; ns per sample and channel, medians)\n");
    for (const auto& [size, p] : PairedFigures())
        std::printf("%s  Verrimond %7.3f  floor %7.3f  ratio %5.2f\n", size.c_str(), p.verrimond, p.floor,
                    p.ratio);
}

} // namespace

BENCHMARK(BM_Verrimond)->Apply(Sizes);
BENCHMARK(BM_FFTWOverlapAdd)->Apply(Sizes);
BENCHMARK(BM_VerrimondVsFloor)->Apply(Sizes)->Iterations(1500)->Repetitions(1);
BENCHMARK(BM_LSPGraphEq32)->Apply(SizesAndModes);
BENCHMARK(BM_VerrimondWorstCall)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerrimondRedesignCall);

int main(int argc, char** argv)
{
    solvane_bench::RunInterleavedRepetitions(argc, argv);
    PrintRatios();
    return 0;
}
