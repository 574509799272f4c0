// Cost of the Quintavel phaser per sample and channel, and of the multi-stage phasers Debian ships as
// LADSPA plug-ins, in the same run. Every figure is also given per all-pass section, since the designs
// differ in stage count: a Quintavel section is second order (one notch, two poles); the LADSPA phasers
// use first-order all-pass stages (two per notch), so their per-section figure is per first-order stage
// and the per-pole figures compare directly.
//
// Before anything is timed, the notch bank's output is checked against the straightforward per-sample
// loop in double precision (within float rounding), and every timed run checks its output is finite.
#include "bench/support/BenchClock.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/quintavel/dsp/NotchBank.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"
#include "plugins/quintavel/dsp/QuintavelPlugInInfo.h"
#include "plugins/quintavel/dsp/QuintavelProcess.h"
#include "tests/support/PlainCascade.h"
#include "tools/support/TestHost.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if SOLVANE_HAVE_LILV
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>
#endif

#if SOLVANE_HAVE_LADSPA
#include <dlfcn.h>
#include <ladspa.h>
#endif

namespace
{
using namespace solvane_bench;

// Block size and sample rates of every run; notch counts and layouts of the Quintavel runs.
constexpr uint32_t kBlock = 512;
const std::vector<int64_t> kRates = {48000, 96000};
const std::vector<int64_t> kNotchCounts = {1, 3, 8, 24}; // 3 is the default
const std::vector<int64_t> kVariants = {0, 2, 5, 11};    // 1->1, 2->2, 4->4, 6->6

// ns per first-order pole of every run, by a short name ("quintavel/3", "lfoPhaser"...), for the table
// of ratios printed at the end (the median of the repetitions).
std::map<std::string, Runs>& PoleFigures()
{
    static std::map<std::string, Runs> figures;
    return figures;
}

std::vector<float> Noise(size_t n, unsigned seed, float amplitude)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// Times blocks in thread CPU time (the clock's own cost subtracted) and reports ns per sample per
// channel, per section and per pole, and the median and 99.9th percentile block as fractions of the
// block's real-time budget. A single worst block on a shared machine measures the machine, so no
// maximum is given.
//
// Reading the thread clock is a system call here, costing about as much as a small block: its
// subtracted median cannot stand for what it really costs around a block (the call also disturbs the
// caches the block then uses). Runs that go into the table therefore also Sweep: the same number of
// blocks again, timed by one pair of readings, and the per-sample figures come from that.
struct BlockTimer {
    std::vector<double> blocks;
    double sweptNs = -1.0; // per block, from Sweep
    BlockTimer() { blocks.reserve(1 << 20); }
    template <class F> void Time(F&& render)
    {
        const double t0 = ThreadCpuNs();
        render();
        blocks.push_back(std::max(0.0, ThreadCpuNs() - t0 - ClockCostNs()));
    }
    template <class F> void Sweep(F&& render, int64_t count)
    {
        const double t0 = ThreadCpuNs();
        for (int64_t i = 0; i < count; ++i) {
            render();
            benchmark::ClobberMemory();
        }
        sweptNs = (ThreadCpuNs() - t0 - ClockCostNs()) / double(std::max<int64_t>(count, 1));
    }
    double Quantile(double q) { return solvane_bench::Quantile(blocks, q); }
    // `figure` names the run in the table of ratios; empty for runs the table does not show.
    void Report(benchmark::State& state, double channels, double sections, double polesPerSection,
                double rate, const std::string& figure = "")
    {
        double total = 0.0;
        for (double b : blocks)
            total += b;
        const double perBlock = sweptNs >= 0.0 ? sweptNs : total / double(blocks.size());
        const double perSample = perBlock / (double(kBlock) * channels);
        const double budget = double(kBlock) / rate * 1e9;
        state.counters["ns_smp_ch"] = perSample;
        state.counters["ns_section"] = perSample / sections;
        state.counters["ns_pole"] = perSample / (sections * polesPerSection);
        state.counters["median_of_budget"] = Quantile(0.5) / budget;
        state.counters["p999_of_budget"] = Quantile(0.999) / budget;
        if (!figure.empty())
            PoleFigures()[figure].emplace_back(int64_t(state.iterations()),
                                               perSample / (sections * polesPerSection));
    }
};

bool AllFinite(const std::vector<std::vector<float>>& chans)
{
    for (const auto& c : chans)
        for (float x : c)
            if (!std::isfinite(x)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Quintavel as a whole effect behind the test host (gain control, routing and parameter reads included).

void BM_Quintavel(benchmark::State& state)
{
    const int32_t variant = int32_t(state.range(0));
    const int32_t notches = int32_t(state.range(1));
    const double rate = double(state.range(2));
    const bool sideBySide = state.range(3) != 0;
    TestHost host(rate, kBlock, variant);
    KorrinSettings* settings = host.Install(CreatePlugInDescription());
    KorrinProcess* process = host.MakeProcess();
    if (!process) {
        state.SkipWithError("process not made");
        return;
    }
    static_cast<QuintavelProcess*>(process)->UseSideBySide(sideBySide);
    settings->GetParameter(kQtvNotchCount)->SetLongValue(notches);
    const int32_t nIn = settings->GetInfo()->GetNumInputs(variant);
    const int32_t nOut = settings->GetInfo()->GetNumOutputs(variant);
    std::vector<std::vector<float>> in, out(static_cast<size_t>(nOut), std::vector<float>(kBlock));
    std::vector<float*> ip, op;
    for (int32_t i = 0; i < nIn; ++i)
        in.push_back(Noise(kBlock, unsigned(i), 0.25f));
    for (auto& c : in)
        ip.push_back(c.data());
    for (auto& c : out)
        op.push_back(c.data());
    for (int i = 0; i < 20; ++i)
        process->Process(ip.data(), op.data(), kBlock);

    BlockTimer timer;
    auto render = [&] { process->Process(ip.data(), op.data(), kBlock); };
    for (auto _ : state) {
        timer.Time(render);
        benchmark::ClobberMemory();
    }
    timer.Sweep(render, state.iterations());
    if (!AllFinite(out)) state.SkipWithError("non-finite output");
    const bool tabled = variant == 2 && rate == 48000.0 && sideBySide;
    timer.Report(state, double(nOut), double(notches), 2.0, rate,
                 tabled ? "Quintavel 2->2, notches " + std::string(notches < 10 ? " " : "") +
                              std::to_string(notches)
                        : "");
}
BENCHMARK(BM_Quintavel)
    ->ArgNames({"variant", "notches", "rate", "sideBySide"})
    ->ArgsProduct({kVariants, kNotchCounts, kRates, {1}})
    ->Unit(benchmark::kMicrosecond);
// The stereo layout at every other notch count up to 12, and 16, for the table.
BENCHMARK(BM_Quintavel)
    ->ArgNames({"variant", "notches", "rate", "sideBySide"})
    ->ArgsProduct({{2}, {2, 4, 5, 6, 7, 12, 16}, {48000}, {1}})
    ->Unit(benchmark::kMicrosecond);
// The multichannel layouts with their banks run one after the other, for comparison.
BENCHMARK(BM_Quintavel)
    ->ArgNames({"variant", "notches", "rate", "sideBySide"})
    ->ArgsProduct({{5, 11}, kNotchCounts, {48000}, {0}})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------------
// The notch bank alone, and the straightforward loop (in double precision) it must match up to float
// rounding: every sample runs the left cascade, then the right one, each a chain of sections where
// every section waits for the one before it.

using solvane_test::PlainCascade; // the reference, in double precision

struct BankRig {
    TestHost host;
    KorrinSettings* settings;
    std::unique_ptr<NotchBank> bank;

    BankRig(double rate, int notches) : host(rate, kBlock, 2)
    {
        settings = host.Install(CreatePlugInDescription());
        bank = std::make_unique<NotchBank>(settings);
        bank->SampleRate(float(rate));
        bank->Range(100.0f, 4000.0f);
        bank->Spread(0.175f);
        bank->Feedback(0.8f);
        bank->NumStages(2 * notches);
        bank->lfoOffset(0.25f);
        bank->Rate(0.4f);
    }
};

// The bank's pair and single outputs against the reference loop, with the LFO held (constant
// coefficients): within 2e-5 everywhere (float rounding along the recurrence; a fault gives 1e-2 or
// more). Returns false on the first sample further off.
bool BankMatchesReference(int notches)
{
    BankRig rig(48000.0, notches);
    rig.settings->SetParamLong(kQtvHold, 1);
    rig.settings->SetParamFloat(kQtvUIFPosition, 0.3f);
    const size_t n = 20000;
    auto l = Noise(n, 1, 0.5f), r = Noise(n, 2, 0.5f);
    auto bl = l, br = r;
    rig.bank->UpdateTwoBuffers(bl.data(), br.data(), int32_t(n));
    auto one = l;
    BankRig single(48000.0, notches);
    single.settings->SetParamLong(kQtvHold, 1);
    single.settings->SetParamFloat(kQtvUIFPosition, 0.3f);
    single.bank->UpdateOneBuffer(one.data(), int32_t(n));

    float num[3], denL[3], denR[3], denOne[3];
    rig.bank->GetLeftFilterCoefs(num, denL);
    rig.bank->GetRightFilterCoefs(num, denR);
    single.bank->GetLeftFilterCoefs(num, denOne);
    PlainCascade refL(denL), refR(denR), refOne(denOne);
    for (size_t i = 0; i < n; ++i) {
        const double fb = double(0.8f);
        const double el = refL.Run(l[i], fb, 1.0, notches, true);
        const double er = refR.Run(r[i], fb, 1.0, notches, false);
        const double eo = refOne.Run(l[i], fb, 1.0, notches, false);
        const double worst = std::max({std::abs(el - bl[i]), std::abs(er - br[i]), std::abs(eo - one[i])});
        if (!(worst <= 2e-5)) {
            std::fprintf(stderr, "notch bank differs from the reference loop at sample %zu (%d notches)\n", i,
                         notches);
            return false;
        }
    }
    return true;
}

void BM_NotchBankPair(benchmark::State& state)
{
    const int notches = int(state.range(0));
    BankRig rig(48000.0, notches);
    const auto l0 = Noise(kBlock, 1, 0.25f), r0 = Noise(kBlock, 2, 0.25f);
    auto l = l0, r = r0;
    BlockTimer timer;
    for (auto _ : state) {
        l = l0;
        r = r0;
        timer.Time([&] { rig.bank->UpdateTwoBuffers(l.data(), r.data(), kBlock); });
        benchmark::ClobberMemory();
    }
    if (!AllFinite({l, r})) state.SkipWithError("non-finite output");
    timer.Report(state, 2.0, double(notches), 2.0, 48000.0);
}
BENCHMARK(BM_NotchBankPair)->ArgName("notches")->ArgsProduct({kNotchCounts})->Unit(benchmark::kMicrosecond);

void BM_NotchBankSingle(benchmark::State& state)
{
    const int notches = int(state.range(0));
    BankRig rig(48000.0, notches);
    const auto x0 = Noise(kBlock, 1, 0.25f);
    auto x = x0;
    BlockTimer timer;
    for (auto _ : state) {
        x = x0;
        timer.Time([&] { rig.bank->UpdateOneBuffer(x.data(), kBlock); });
        benchmark::ClobberMemory();
    }
    if (!AllFinite({x})) state.SkipWithError("non-finite output");
    timer.Report(state, 1.0, double(notches), 2.0, 48000.0);
}
BENCHMARK(BM_NotchBankSingle)->ArgName("notches")->ArgsProduct({kNotchCounts})->Unit(benchmark::kMicrosecond);

void BM_ReferencePair(benchmark::State& state)
{
    const int notches = int(state.range(0));
    BankRig rig(48000.0, notches);
    const auto l0 = Noise(kBlock, 1, 0.25f), r0 = Noise(kBlock, 2, 0.25f);
    auto l = l0, r = r0;
    rig.bank->UpdateTwoBuffers(l.data(), r.data(), 1);
    float num[3], denL[3], denR[3];
    rig.bank->GetLeftFilterCoefs(num, denL);
    rig.bank->GetRightFilterCoefs(num, denR);
    PlainCascade refL(denL), refR(denR);
    BlockTimer timer;
    for (auto _ : state) {
        l = l0;
        r = r0;
        timer.Time([&] {
            for (uint32_t i = 0; i < kBlock; ++i) {
                l[i] = refL.Run(l[i], 0.8f, 1.0f, notches, true);
                r[i] = refR.Run(r[i], 0.8f, 1.0f, notches, false);
            }
        });
        benchmark::ClobberMemory();
    }
    if (!AllFinite({l, r})) state.SkipWithError("non-finite output");
    timer.Report(state, 2.0, double(notches), 2.0, 48000.0);
}
BENCHMARK(BM_ReferencePair)->ArgName("notches")->ArgsProduct({kNotchCounts})->Unit(benchmark::kMicrosecond);

#if SOLVANE_HAVE_LADSPA
// ---------------------------------------------------------------------------------------------------
// A small LADSPA host: loads a plug-in by file and label, sets every control to its default (with the
// overrides given), connects one audio input and one output, and runs it.

struct LadspaPhaser {
    const char* file;
    const char* label;
    int nominalStages;                                 // first-order all-pass stages of the design
    std::vector<std::pair<std::string, float>> frozen; // controls that hold the sweep still, no feedback
    bool sweeps; // whether its notches move on a steady input (an LFO); the others follow the input
};

// nominalStages: the stage counts of the designs (swh: six stages in both phasers and four four-pole
// filters; caps PhaserII: twelve). MeasureStages checks them from the frozen plug-in's response.
const LadspaPhaser kPhasers[] = {
    {"phasers_1217.so", "lfoPhaser", 6, {{"LFO rate (Hz)", 0.0f}, {"Feedback", 0.0f}}, true},
    {"phasers_1217.so", "autoPhaser", 6, {{"Modulation depth", 0.0f}, {"Feedback", 0.0f}}, false},
    {"phasers_1217.so",
     "fourByFourPole",
     16,
     {{"Feedback 1", 0.0f}, {"Feedback 2", 0.0f}, {"Feedback 3", 0.0f}, {"Feedback 4", 0.0f}},
     false},
    {"caps.so", "PhaserII", 12, {{"rate", 0.0f}, {"resonance", 0.0f}}, true},
};

class LadspaHost
{
public:
    LadspaHost(const LadspaPhaser& p, unsigned long rate, bool frozen) : fRate(rate)
    {
        const std::string path = std::string("/usr/lib/ladspa/") + p.file;
        fLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!fLib) return;
        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(fLib, "ladspa_descriptor"));
        for (unsigned long i = 0; entry && (fDesc = entry(i)) != nullptr; ++i)
            if (std::string(fDesc->Label) == p.label) break;
        if (!fDesc) return;
        fHandle = fDesc->instantiate(fDesc, rate);
        if (!fHandle) return;
        fControls.assign(fDesc->PortCount, 0.0f);
        for (unsigned long port = 0; port < fDesc->PortCount; ++port) {
            const LADSPA_PortDescriptor pd = fDesc->PortDescriptors[port];
            if (LADSPA_IS_PORT_CONTROL(pd)) {
                fControls[port] = Default(fDesc->PortRangeHints[port]);
                if (frozen)
                    for (const auto& [name, value] : p.frozen)
                        if (name == fDesc->PortNames[port]) fControls[port] = value;
                fDesc->connect_port(fHandle, port, &fControls[port]);
            } else if (LADSPA_IS_PORT_INPUT(pd)) {
                fAudioIn = port;
            } else {
                fAudioOut = port;
            }
        }
        if (fDesc->activate) fDesc->activate(fHandle);
    }
    ~LadspaHost()
    {
        if (fHandle) {
            if (fDesc->deactivate) fDesc->deactivate(fHandle);
            fDesc->cleanup(fHandle);
        }
        if (fLib) dlclose(fLib);
    }
    bool Ok() const { return fHandle && fAudioIn != ~0ul && fAudioOut != ~0ul; }
    void Run(float* in, float* out, unsigned long n)
    {
        fDesc->connect_port(fHandle, fAudioIn, in);
        fDesc->connect_port(fHandle, fAudioOut, out);
        fDesc->run(fHandle, n);
    }

private:
    float Default(const LADSPA_PortRangeHint& h) const
    {
        const auto d = h.HintDescriptor;
        float lo = LADSPA_IS_HINT_BOUNDED_BELOW(d) ? h.LowerBound : 0.0f;
        float hi = LADSPA_IS_HINT_BOUNDED_ABOVE(d) ? h.UpperBound : 1.0f;
        if (LADSPA_IS_HINT_SAMPLE_RATE(d)) {
            lo *= float(fRate);
            hi *= float(fRate);
        }
        const bool lg = LADSPA_IS_HINT_LOGARITHMIC(d) && lo > 0.0f && hi > 0.0f;
        auto mix = [&](float t) {
            return lg ? std::exp(std::log(lo) * (1 - t) + std::log(hi) * t) : lo * (1 - t) + hi * t;
        };
        if (LADSPA_IS_HINT_DEFAULT_MINIMUM(d)) return lo;
        if (LADSPA_IS_HINT_DEFAULT_LOW(d)) return mix(0.25f);
        if (LADSPA_IS_HINT_DEFAULT_MIDDLE(d)) return mix(0.5f);
        if (LADSPA_IS_HINT_DEFAULT_HIGH(d)) return mix(0.75f);
        if (LADSPA_IS_HINT_DEFAULT_MAXIMUM(d)) return hi;
        if (LADSPA_IS_HINT_DEFAULT_0(d)) return 0.0f;
        if (LADSPA_IS_HINT_DEFAULT_1(d)) return 1.0f;
        if (LADSPA_IS_HINT_DEFAULT_100(d)) return 100.0f;
        if (LADSPA_IS_HINT_DEFAULT_440(d)) return 440.0f;
        return lo;
    }

    unsigned long fRate;
    void* fLib = nullptr;
    const LADSPA_Descriptor* fDesc = nullptr;
    LADSPA_Handle fHandle = nullptr;
    std::vector<float> fControls;
    unsigned long fAudioIn = ~0ul, fAudioOut = ~0ul;
};

// First-order stages of a frozen phaser, from its impulse response: a phaser mixing dry and all-pass
// signals has one notch per two stages; a bare all-pass (flat magnitude) turns its phase by pi per
// stage between 0 Hz and Nyquist. 0 when the response tells nothing clear.
int StagesOfResponse(const std::function<void(float*, float*, int)>& run)
{
    const int N = 8192;
    std::vector<float> silence(N, 0.0f), out(N), ir(N);
    for (int i = 0; i < 4; ++i)
        run(silence.data(), out.data(), N); // let smoothed controls settle
    std::vector<float> imp(N, 0.0f);
    imp[0] = 1.0f;
    run(imp.data(), ir.data(), N);

    const int K = 2048;
    std::vector<std::complex<double>> H(K + 1);
    for (int k = 0; k <= K; ++k) {
        const std::complex<double> step = std::polar(1.0, -M_PI * k / K);
        std::complex<double> rot = 1.0, acc = 0.0;
        for (int n = 0; n < N; ++n) {
            acc += double(ir[size_t(n)]) * rot;
            rot *= step;
        }
        H[size_t(k)] = acc;
    }
    double lo = 1e30, hi = 0.0;
    for (const auto& v : H) {
        lo = std::min(lo, std::abs(v));
        hi = std::max(hi, std::abs(v));
    }
    if (hi - lo > 0.1 * hi) {
        int minima = 0;
        for (int k = 1; k < K; ++k) {
            const double m = std::abs(H[size_t(k)]);
            bool isMin = true;
            for (int d = -8; d <= 8 && isMin; ++d)
                if (d && k + d >= 0 && k + d <= K && std::abs(H[size_t(k + d)]) < m) isMin = false;
            if (isMin && m < lo + 0.5 * (hi - lo)) ++minima;
        }
        return 2 * minima;
    }
    double phase = 0.0, prev = std::arg(H[0]);
    for (int k = 1; k <= K; ++k) {
        const double a = std::arg(H[size_t(k)]);
        phase += std::remainder(a - prev, 2.0 * M_PI);
        prev = a;
    }
    return int(std::lround(-phase / M_PI));
}

int MeasureStages(const LadspaPhaser& p)
{
    LadspaHost h(p, 48000, true);
    if (!h.Ok()) return 0;
    return StagesOfResponse([&](float* in, float* out, int n) { h.Run(in, out, (unsigned long)n); });
}

void BM_Ladspa(benchmark::State& state, const LadspaPhaser& p, int stages)
{
    const auto rate = static_cast<unsigned long>(state.range(0));
    LadspaHost h(p, rate, false);
    if (!h.Ok()) {
        state.SkipWithError("LADSPA plug-in not available");
        return;
    }
    auto in = Noise(kBlock, 1, 0.25f);
    std::vector<float> out(kBlock);
    for (int i = 0; i < 20; ++i)
        h.Run(in.data(), out.data(), kBlock);
    BlockTimer timer;
    auto render = [&] { h.Run(in.data(), out.data(), kBlock); };
    for (auto _ : state) {
        timer.Time(render);
        benchmark::ClobberMemory();
    }
    timer.Sweep(render, state.iterations());
    if (!AllFinite({out})) state.SkipWithError("non-finite output");
    state.counters["stages"] = stages;
    state.counters["sweeps"] = p.sweeps ? 1 : 0;
    timer.Report(state, 1.0, double(stages), 1.0, double(rate),
                 rate == 48000 ? std::string(p.label) + (p.sweeps ? " (sweeps)" : " (steady input: no sweep)")
                               : "");
}
#endif

#if SOLVANE_HAVE_LILV
// ---------------------------------------------------------------------------------------------------
// The Calf phaser (LV2, stereo, 1 to 12 first-order stages) through a small lilv host: every control at
// its default except those given, both audio inputs fed the same signal, the event ports connected to
// empty sequences.

class CalfPhaser
{
public:
    CalfPhaser(double rate, int stages, bool frozen)
    {
        fWorld = lilv_world_new();
        lilv_world_load_all(fWorld);
        LilvNode* uri = lilv_new_uri(fWorld, "http://calf.sourceforge.net/plugins/Phaser");
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(fWorld), uri);
        lilv_node_free(uri);
        if (!plugin) return;
        fMap.handle = this;
        fMap.map = [](LV2_URID_Map_Handle h, const char* u) -> LV2_URID {
            auto& uris = static_cast<CalfPhaser*>(h)->fUris;
            for (size_t i = 0; i < uris.size(); ++i)
                if (uris[i] == u) return LV2_URID(i + 1);
            uris.emplace_back(u);
            return LV2_URID(uris.size());
        };
        fMapFeature = {LV2_URID__map, &fMap};
        const LV2_Feature* features[] = {&fMapFeature, nullptr};
        fInstance = lilv_plugin_instantiate(plugin, rate, features);
        if (!fInstance) return;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        fControls.assign(ports, 0.0f);
        std::vector<float> mins(ports), maxs(ports), defs(ports);
        lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
        LilvNode* audio = lilv_new_uri(fWorld, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(fWorld, LV2_CORE__ControlPort);
        LilvNode* input = lilv_new_uri(fWorld, LV2_CORE__InputPort);
        const uint32_t sequence = fMap.map(this, LV2_ATOM__Sequence);
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            if (lilv_port_is_a(plugin, port, audio)) {
                if (lilv_port_is_a(plugin, port, input))
                    fAudioIn.push_back(i);
                else
                    fAudioOut.push_back(i);
            } else if (lilv_port_is_a(plugin, port, control)) {
                fControls[i] = std::isnan(defs[i]) ? 0.0f : defs[i];
                if (symbol == "stages") fControls[i] = float(stages);
                if (frozen && (symbol == "mod_depth" || symbol == "feedback")) fControls[i] = 0.0f;
                if (frozen && symbol == "dry") fControls[i] = 1.0f;
                lilv_instance_connect_port(fInstance, i, &fControls[i]);
            } else {
                // An event port: an empty sequence in, room for one out.
                auto& buffer = fEvents.emplace_back(std::vector<uint8_t>(4096, 0));
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
                const bool in = lilv_port_is_a(plugin, port, input);
                seq->atom.size =
                    in ? sizeof(LV2_Atom_Sequence_Body) : uint32_t(buffer.size() - sizeof(LV2_Atom));
                seq->atom.type = in ? sequence : 0;
                lilv_instance_connect_port(fInstance, i, buffer.data());
            }
        }
        lilv_node_free(audio);
        lilv_node_free(control);
        lilv_node_free(input);
        if (!Ok()) return;
        lilv_instance_activate(fInstance);
        fActive = true;
    }
    ~CalfPhaser()
    {
        if (fInstance) {
            if (fActive) lilv_instance_deactivate(fInstance);
            lilv_instance_free(fInstance);
        }
        lilv_world_free(fWorld);
    }
    bool Ok() const { return fInstance && fAudioIn.size() == 2 && fAudioOut.size() == 2; }
    // Both inputs take `in`; the outputs go to outL and outR.
    void Run(float* in, float* outL, float* outR, uint32_t n)
    {
        lilv_instance_connect_port(fInstance, fAudioIn[0], in);
        lilv_instance_connect_port(fInstance, fAudioIn[1], in);
        lilv_instance_connect_port(fInstance, fAudioOut[0], outL);
        lilv_instance_connect_port(fInstance, fAudioOut[1], outR);
        lilv_instance_run(fInstance, n);
    }

private:
    LilvWorld* fWorld = nullptr;
    LilvInstance* fInstance = nullptr;
    bool fActive = false;
    LV2_URID_Map fMap{};
    LV2_Feature fMapFeature{};
    std::vector<std::string> fUris;
    std::vector<float> fControls;
    std::vector<std::vector<uint8_t>> fEvents;
    std::vector<uint32_t> fAudioIn, fAudioOut;
};

void BM_Calf(benchmark::State& state, int stages)
{
    const double rate = double(state.range(0));
    CalfPhaser calf(rate, stages, false);
    if (!calf.Ok()) {
        state.SkipWithError("Calf phaser not available");
        return;
    }
    auto in = Noise(kBlock, 1, 0.25f);
    std::vector<float> l(kBlock), r(kBlock);
    for (int i = 0; i < 20; ++i)
        calf.Run(in.data(), l.data(), r.data(), kBlock);
    BlockTimer timer;
    auto render = [&] { calf.Run(in.data(), l.data(), r.data(), kBlock); };
    for (auto _ : state) {
        timer.Time(render);
        benchmark::ClobberMemory();
    }
    timer.Sweep(render, state.iterations());
    if (!AllFinite({l, r})) state.SkipWithError("non-finite output");
    state.counters["stages"] = stages;
    state.counters["sweeps"] = 1;
    timer.Report(state, 2.0, double(stages), 1.0, rate,
                 rate == 48000 ? "Calf Phaser, " + std::to_string(stages) + " stages (sweeps)" : "");
}

int MeasureCalfStages(int stages)
{
    CalfPhaser calf(48000.0, stages, true);
    if (!calf.Ok()) return 0;
    std::vector<float> right(8192);
    return StagesOfResponse(
        [&](float* in, float* out, int n) { calf.Run(in, out, right.data(), uint32_t(n)); });
}
#endif

// The table of ratios: Quintavel's ns per pole at each notch count against every peer's, medians of
// the repetitions.
void PrintRatios()
{
    auto& figures = PoleFigures();
    std::printf(
        "\nns per first-order pole at 48 kHz, blocks of %u (thread CPU time, median of repetitions)\n",
        kBlock);
    std::vector<std::pair<std::string, double>> peers;
    for (const auto& [name, v] : figures)
        if (name.rfind("Quintavel", 0) != 0) peers.emplace_back(name, MedianOfRepetitions(v));
    for (const auto& [name, v] : figures) {
        if (name.rfind("Quintavel", 0) != 0) continue;
        const double q = MedianOfRepetitions(v);
        std::printf("%-32s %6.3f\n", name.c_str(), q);
        for (const auto& [peer, p] : peers)
            std::printf("    vs %-44s %6.3f  ratio %5.2f\n", peer.c_str(), p, p > 0 ? q / p : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (int notches : {1, 3, 8, 24})
        if (!BankMatchesReference(notches)) return 1;
    std::printf("notch bank output matches the straightforward loop within 2e-5 (1, 3, 8, 24 notches)\n");

#if SOLVANE_HAVE_LADSPA
    for (const LadspaPhaser& p : kPhasers) {
        const int measured = MeasureStages(p);
        std::printf("%-15s %2d first-order stages by design, %2d measured from its response\n", p.label,
                    p.nominalStages, measured);
        benchmark::RegisterBenchmark((std::string("BM_Ladspa/") + p.label).c_str(), BM_Ladspa, p,
                                     p.nominalStages)
            ->ArgName("rate")
            ->ArgsProduct({kRates})
            ->Unit(benchmark::kMicrosecond);
    }
#endif

#if SOLVANE_HAVE_LILV
    for (int stages : {6, 12}) {
        std::printf("Calf Phaser     %2d first-order stages set, %2d measured from its response\n", stages,
                    MeasureCalfStages(stages));
        benchmark::RegisterBenchmark(("BM_Calf/stages:" + std::to_string(stages)).c_str(), BM_Calf, stages)
            ->ArgName("rate")
            ->ArgsProduct({kRates})
            ->Unit(benchmark::kMicrosecond);
    }
#endif

    solvane_bench::RunInterleavedRepetitions(argc, argv);
    PrintRatios();
    return 0;
}
