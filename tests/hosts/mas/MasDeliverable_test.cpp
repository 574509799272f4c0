// One MAS deliverable (PLUGIN_BUNDLE) through the simulated MAS host against the same plug-in's
// description and process linked into this test: the class's settings, render at two rates with
// tempo changes and transport toggles against the process behind the test host, bypass in time with
// the reported latency, automation against values set at slice boundaries, and the settings round
// trip; for the equaliser its filter design's push, and for the granulator a MIDI controller, on their
// way from the slice to the ramps. Built once per plug-in (PLUGIN_KIND: 0 Drennic, 1 Quintavel,
// 2 Verrimond).
#include "platform/mas/CoreMIDI.h"
#include "platform/mas/sim/MasHost.h"
#include "platform/mas/MotuPublicObjects.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "tests/support/CountingAllocator.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kSlice = 256;

// The test signal: a sum of two sines and a little noise, different on every channel.
float Signal(int channel, int64_t n)
{
    uint32_t x = uint32_t(n * 2654435761u + uint32_t(channel) * 40503u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    const float noise = float(x & 0xFFFF) / 65536.0f - 0.5f;
    return 0.3f * std::sin(0.031f * float(n) + float(channel)) + 0.2f * std::sin(0.0037f * float(n)) +
           0.02f * noise;
}

struct Rendered {
    std::vector<std::vector<float>> out; // per output channel
};

// Buffers for single slices of a constant input, made before a counted slice.
struct SliceIO {
    explicit SliceIO(MasInstance& inst)
        : in(size_t(inst.Inputs()), std::vector<float>(kSlice, 0.1f)),
          out(size_t(inst.Outputs()), std::vector<float>(kSlice))
    {
        for (auto& b : in)
            ip.push_back(b.data());
        for (auto& b : out)
            op.push_back(b.data());
    }
    bool Run(MasInstance& inst) { return inst.RunSlice(ip.data(), op.data()); }

    std::vector<std::vector<float>> in, out;
    std::vector<const float*> ip;
    std::vector<float*> op;
};

// The value the process reads: the float setting as the effect writes it (its four bytes).
[[maybe_unused]] float ProcessFloat(MasInstance& inst, MasSettingID id)
{
    MasStream stream;
    MasExceptionRecord e;
    stream.BeginWrite(id);
    inst.settings->WriteSetting(&e, id, &stream);
    const MasStream::Setting* s = stream.Find(id);
    float v = NAN;
    if (!e.raised && s && s->bytes.size() == 4) std::memcpy(&v, s->bytes.data(), 4);
    return v;
}

// The line the ramp set's log holds for a value handed to it.
[[maybe_unused]] std::string ValueLine(MasSettingID id, float v)
{
    char line[64];
    std::snprintf(line, sizeof line, "value %u %g", unsigned(id), double(v));
    return line;
}

// A plug-in that plays what it recorded (PLUGIN_RECORD_ID, -1 for none: Drennic) records the first 100
// slices, with its read window (the needles, settings 13 and 14) on the newest 2.5 % of its buffer.
constexpr int32_t kRecordID = PLUGIN_RECORD_ID;
int32_t RecordAt(int s)
{
    return s < 100 ? 1 : 0;
}
constexpr uint32_t kLeftNeedle = 13, kRightNeedle = 14;
constexpr float kLeftAt = 460.0f, kRightAt = 472.0f;

// What both sides do at slice s: the tempo and transport of the context.
double TempoAt(int s)
{
    return s < 40 ? 120.0 : s < 80 ? 97.5 : 140.0;
}
bool PlayingAt(int s)
{
    return !(s >= 25 && s < 35) && !(s >= 90 && s < 92);
}

class MasDeliverable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MasEngine::SetSampleRate(44100.0);
        std::string error;
        ASSERT_TRUE(host.Load(PLUGIN_BUNDLE, &error)) << error;
        info.reset(CreatePlugInDescription());
        ASSERT_NE(info, nullptr);
    }

    std::unique_ptr<MasInstance> Instance(int32_t variant)
    {
        auto inst = std::make_unique<MasInstance>(host, variant, kSlice);
        std::string error;
        EXPECT_TRUE(inst->Make(&error)) << error;
        EXPECT_TRUE(inst->MakeProc(&error)) << error;
        return inst;
    }

    // Renders `slices` slices of the test signal through the MAS instance; `before(s)` runs ahead of
    // every slice.
    template <class Before> Rendered RenderMas(MasInstance& inst, int slices, Before before)
    {
        const int32_t in = inst.Inputs(), outs = inst.Outputs();
        std::vector<std::vector<float>> ib(static_cast<size_t>(in), std::vector<float>(kSlice));
        std::vector<std::vector<float>> ob(static_cast<size_t>(outs), std::vector<float>(kSlice));
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (auto& b : ib)
            ip.push_back(b.data());
        for (auto& b : ob)
            op.push_back(b.data());
        Rendered run;
        run.out.resize(size_t(outs));
        for (int s = 0; s < slices; ++s) {
            if (kRecordID >= 0 && (s == 0 || RecordAt(s) != RecordAt(s - 1))) {
                auto put = [&](uint32_t id, const void* value) {
                    MasStream stream;
                    std::vector<uint8_t> bytes(4);
                    std::memcpy(bytes.data(), value, 4);
                    stream.Put(id, bytes);
                    std::string error;
                    EXPECT_TRUE(inst.ReadSetting(stream, id, &error)) << error;
                };
                const int32_t on = RecordAt(s);
                put(uint32_t(kRecordID), &on);
                if (s == 0) {
                    put(kLeftNeedle, &kLeftAt);
                    put(kRightNeedle, &kRightAt);
                }
            }
            before(s);
            inst.tempo = TempoAt(s);
            inst.playing = PlayingAt(s);
            for (int32_t c = 0; c < in; ++c)
                for (uint32_t i = 0; i < kSlice; ++i)
                    ib[size_t(c)][i] = Signal(c, int64_t(s) * kSlice + i);
            EXPECT_TRUE(inst.RunSlice(ip.data(), op.data()));
            for (int32_t c = 0; c < outs; ++c)
                run.out[size_t(c)].insert(run.out[size_t(c)].end(), ob[size_t(c)].begin(),
                                          ob[size_t(c)].end());
        }
        return run;
    }

    template <class Before> Rendered RenderDirect(double rate, int32_t variant, int slices, Before before)
    {
        TestHost th(rate, kSlice, variant);
        th.Install(CreatePlugInDescription());
        KorrinProcess* p = th.MakeProcess();
        EXPECT_NE(p, nullptr);
        Rendered run;
        if (!p) return run;
        const int32_t in = p->GetNumInputs(), outs = p->GetNumOutputs();
        std::vector<std::vector<float>> ib(static_cast<size_t>(in), std::vector<float>(kSlice));
        std::vector<std::vector<float>> ob(static_cast<size_t>(outs), std::vector<float>(kSlice));
        std::vector<float*> ip, op;
        for (auto& b : ib)
            ip.push_back(b.data());
        for (auto& b : ob)
            op.push_back(b.data());
        run.out.resize(size_t(outs));
        for (int s = 0; s < slices; ++s) {
            if (kRecordID >= 0) {
                KorrinSettings* settings = th.GetSettings();
                if (KorrinParm* p = settings->GetParameter(uint32_t(kRecordID))) p->SetLongValue(RecordAt(s));
                if (s == 0) {
                    settings->GetParameter(kLeftNeedle)->SetFloatValue(kLeftAt);
                    settings->GetParameter(kRightNeedle)->SetFloatValue(kRightAt);
                }
            }
            before(s, *th.GetSettings());
            th.SetHostTempo(TempoAt(s));
            th.SetTransportPlaying(PlayingAt(s));
            for (int32_t c = 0; c < in; ++c)
                for (uint32_t i = 0; i < kSlice; ++i)
                    ib[size_t(c)][i] = Signal(c, int64_t(s) * kSlice + i);
            th.Render(ip.data(), op.data(), kSlice);
            for (int32_t c = 0; c < outs; ++c)
                run.out[size_t(c)].insert(run.out[size_t(c)].end(), ob[size_t(c)].begin(),
                                          ob[size_t(c)].end());
        }
        return run;
    }

    static void ExpectSame(const Rendered& mas, const Rendered& direct, float tolerance)
    {
        ASSERT_EQ(mas.out.size(), direct.out.size());
        double energy = 0;
        for (size_t c = 0; c < mas.out.size(); ++c) {
            ASSERT_EQ(mas.out[c].size(), direct.out[c].size());
            for (size_t i = 0; i < mas.out[c].size(); ++i) {
                energy += double(direct.out[c][i]) * direct.out[c][i];
                if (tolerance == 0.0f)
                    ASSERT_EQ(mas.out[c][i], direct.out[c][i]) << "channel " << c << " sample " << i;
                else
                    ASSERT_NEAR(mas.out[c][i], direct.out[c][i], tolerance)
                        << "channel " << c << " sample " << i;
            }
        }
        EXPECT_GT(energy, 0.0) << "silence everywhere: the comparison proves nothing";
    }

    // Automatable float parameters (at most two).
    std::vector<uint32_t> AutomatableFloats()
    {
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < info->GetNumParameters(0) && ids.size() < 2; ++i) {
            std::unique_ptr<KorrinParm> p(info->GetParameter(i));
            if (p && p->GetAutomatable() && p->GetParmType() == kParmTypeFloat) ids.push_back(p->GetParmID());
        }
        return ids;
    }

    MasHost host;
    std::unique_ptr<KorrinPlugInInfo> info;
};

TEST_F(MasDeliverable, TheClassDescribesEverySettingAsTheDescriptionHasIt)
{
    IMasEffectClass* cls = host.Class();
    ASSERT_EQ(cls->GetNumVariants(), info->GetNumVariants());
    for (int32_t v = 0; v < info->GetNumVariants(); ++v) {
        int32_t in = -1, out = -1;
        const int32_t model = cls->GetSurroundModelInfo(v, &in, &out);
        EXPECT_EQ(in, info->GetNumInputs(v));
        EXPECT_EQ(out, info->GetNumOutputs(v));
        EXPECT_EQ(model, out == 4 ? 2 : out == 6 ? 4 : 1);
    }
    const int32_t n = info->GetNumParameters(0);
    ASSERT_EQ(cls->GetNumPublicSettings(), n);
    EXPECT_EQ(cls->GetPublicSettingID(n), kMasNoSetting);
    for (int32_t i = 0; i < n; ++i) {
        std::unique_ptr<KorrinParm> p(info->GetParameter(i));
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(p->ParmName());
        const MasSettingID id = cls->GetPublicSettingID(i);
        EXPECT_EQ(id, p->GetParmID());
        MasString name;
        int32_t type = -1;
        uint32_t flags = 0xFFFF;
        cls->GetPublicSettingInfo(id, &name, &type, &flags);
        EXPECT_STREQ(name.Get(), p->ParmName());
        const int32_t t = p->GetParmType();
        EXPECT_EQ(type, t == kParmTypeFloat ? 12 : t == kParmTypeLong ? 0 : t == kParmTypeCString ? 8 : 10);
        const int32_t nature = p->GetDataNature();
        const uint32_t base = nature <= 0 ? 0 : nature == 1 ? 1 : nature == 2 ? 5 : 2;
        EXPECT_EQ(flags, base + (p->GetAutomatable() ? 0x8000u : 0u));
        double min = 0, max = 0, mid = 0, def = 0;
        cls->GetPublicSettingRange(id, &min, &max, &mid, &def);
        if (t == kParmTypeFloat) {
            EXPECT_EQ(min, p->GetMinFloatValue());
            EXPECT_EQ(max, p->GetMaxFloatValue());
            EXPECT_EQ(def, p->GetFloatValue());
            EXPECT_EQ(mid, p->GetCenterValue());
        } else if (t == kParmTypeLong) {
            EXPECT_EQ(min, p->GetMinLongValue());
            EXPECT_EQ(max, p->GetMaxLongValue());
            EXPECT_EQ(def, p->GetLongValue());
        }
        MasString text;
        cls->GetStringForValue(id, def, &text);
        char expected[kKorrinTextSize] = {};
        p->GetValueStringBounded(expected, sizeof expected);
        EXPECT_STREQ(text.Get(), expected);
    }
}

TEST_F(MasDeliverable, RenderEqualsTheProcessBehindTheTestHostAtTwoRates)
{
    const int32_t last = info->GetNumVariants() - 1;
    for (double rate : {44100.0, 96000.0}) {
        for (int32_t variant : {int32_t(0), last}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, variant " << variant);
            MasEngine::SetSampleRate(rate);
            auto inst = Instance(variant);
            const Rendered mas = RenderMas(*inst, 120, [](int) {});
            const Rendered direct = RenderDirect(rate, variant, 120, [](int, KorrinSettings&) {});
            ExpectSame(mas, direct, PLUGIN_TOLERANCE);
        }
    }
}

TEST_F(MasDeliverable, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    auto inst = Instance(0);
    const uint32_t latency = inst->proc->GetLatency();
    EXPECT_EQ(int32_t(latency), inst->effect ? int32_t(latency) : -1);
    inst->settings->SetIsBypassed(true);
    const Rendered run = RenderMas(*inst, 80, [](int) {});
    const int32_t inputs = inst->Inputs();
    for (size_t c = 0; c < run.out.size(); ++c)
        for (size_t i = 4 * 4096; i < run.out[c].size(); ++i)
            ASSERT_NEAR(run.out[c][i],
                        Signal(int(std::min<size_t>(c, size_t(inputs - 1))), int64_t(i) - int64_t(latency)),
                        1e-6f)
                << "channel " << c << " sample " << i;
}

TEST_F(MasDeliverable, AutomationOnTwoParametersEqualsValuesSetAtSliceBoundaries)
{
    const std::vector<uint32_t> ids = AutomatableFloats();
    ASSERT_FALSE(ids.empty());
    auto curveValue = [&](uint32_t id, int64_t t) {
        std::unique_ptr<KorrinParm> p(info->GetParameter(int32_t(id)));
        const double lo = p->GetMinFloatValue(), hi = p->GetMaxFloatValue();
        const double f = 0.5 + 0.4 * std::sin(double(t) / 9000.0 + id);
        return float(lo + (hi - lo) * f);
    };
    auto inst = Instance(0);
    MasEffectRampSet* set = inst->settings->GetRampSet();
    for (uint32_t id : ids) {
        std::vector<std::pair<int64_t, float>> points;
        for (int64_t t = 0; t <= 100 * int64_t(kSlice); t += kSlice)
            points.push_back({t, curveValue(id, t)});
        MasEngine::SetCurve(set, id, points);
    }
    const Rendered mas = RenderMas(*inst, 100, [](int) {});
    const Rendered direct = RenderDirect(44100.0, 0, 100, [&](int s, KorrinSettings& settings) {
        for (uint32_t id : ids)
            if (KorrinParm* p = settings.GetParameter(id))
                p->SetFloatValue(curveValue(id, int64_t(s) * kSlice));
    });
    ExpectSame(mas, direct, PLUGIN_TOLERANCE);
}

// The slice path, host side included, in every variant: no allocation, no free, and no lock but the
// ramp iterator's, once per slice; with automation playing, tempo and transport moving, MIDI waiting
// for the counted slices (sent beforehand, as the MIDI thread does), bypassed and not.
TEST_F(MasDeliverable, SlicesAllocateNothingAndLockOnlyTheRampIterator)
{
    for (int32_t variant = 0; variant < info->GetNumVariants(); ++variant) {
        SCOPED_TRACE(variant);
        auto inst = Instance(variant);
        const int32_t in = inst->Inputs(), outs = inst->Outputs();
        std::vector<std::vector<float>> ib(static_cast<size_t>(in), std::vector<float>(kSlice, 0.1f));
        std::vector<std::vector<float>> ob(static_cast<size_t>(outs), std::vector<float>(kSlice));
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (auto& b : ib)
            ip.push_back(b.data());
        for (auto& b : ob)
            op.push_back(b.data());
        MasEngine::SetCurve(inst->settings->GetRampSet(), AutomatableFloats().front(),
                            {{0, 0.0f}, {40000, 1.0f}});
        for (int s = 0; s < 4; ++s)
            inst->RunSlice(ip.data(), op.data()); // settle
        const MIDIEndpointRef midi = SolvaneMIDI::FindDestination("Insert 1");
        ASSERT_NE(midi, 0u);
        constexpr int kSlices = 16;
        for (bool bypassed : {false, true}) {
            inst->settings->SetIsBypassed(bypassed); // the host's main thread, between slices
            const int64_t first = inst->engineTime;
            for (int s = 0; s < kSlices; s += 3)
                ASSERT_EQ(SolvaneMIDI::Send(midi, {0x90, uint8_t(60 + s), 100, 0xB0, 1, uint8_t(s)},
                                            MIDITimeStamp(first + s * int64_t(kSlice) + 17)),
                          0);
            bool ok = true;
            solvane_test::CountingScope scope;
            for (int s = 0; s < kSlices; ++s) {
                inst->tempo = s % 2 ? 97.5 : 140.0;
                inst->playing = s % 5 != 2;
                ok &= inst->RunSlice(ip.data(), op.data());
            }
            scope.Stop();
            EXPECT_TRUE(ok);
            EXPECT_EQ(scope.Counts().allocations, 0) << bypassed << ": " << scope.Describe();
            EXPECT_EQ(scope.Counts().frees, 0) << bypassed << ": " << scope.Describe();
            // The iterator's lock is taken inside the module: it is counted too.
            EXPECT_EQ(scope.Counts().locks, kSlices) << bypassed << ": " << scope.Describe();
        }
    }
}

TEST_F(MasDeliverable, ThePaneShowsThePlugInsEditorAndIdlesUntilReleased)
{
    auto inst = Instance(0);
    const int chores = MotuPublicObjects::CountIdleChores();
    std::string error;
    ASSERT_TRUE(inst->OpenPane(&error)) << error;
    EXPECT_EQ(MotuPublicObjects::CountIdleChores(), chores + 1);
    for (int tick = 0; tick < 3; ++tick)
        MotuPublicObjects::RunIdleChores();
    Rect box;
    inst->hostingPane->GetBox(&box);
    if (PLUGIN_HAS_EDITOR) {
        // The editor's background fills the pane, sized to the panel: many colours, no white left.
        EXPECT_GT(box.right - box.left, 100);
        EXPECT_GT(box.bottom - box.top, 100);
        int white = 0, samples = 0;
        uint32_t first = inst->hostingPane->Pixel(0, 0);
        bool varied = false;
        for (int16_t v = 0; v < box.bottom; v += 9)
            for (int16_t h = 0; h < box.right; h += 9) {
                const uint32_t px = inst->hostingPane->Pixel(h, v) & 0xFFFFFF;
                white += px == 0xFFFFFF;
                varied |= px != (first & 0xFFFFFF);
                ++samples;
            }
        EXPECT_TRUE(varied);
        EXPECT_LT(white, samples / 20);
    }
    inst->ReleasePane();
    EXPECT_EQ(MotuPublicObjects::CountIdleChores(), chores);
}

TEST_F(MasDeliverable, SettingsReadIntoFreshEffectsComeBackWholeAndRenderTheSame)
{
    auto first = Instance(0);
    // Move every automatable float to a quarter of its range, through the stream as a host restores,
    // and let a recording plug-in record two seconds.
    MasStream edit;
    for (uint32_t id : AutomatableFloats()) {
        std::unique_ptr<KorrinParm> p(info->GetParameter(int32_t(id)));
        const float v = p->GetMinFloatValue() + 0.25f * (p->GetMaxFloatValue() - p->GetMinFloatValue());
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &v, 4);
        edit.Put(id, bytes);
    }
    std::string error;
    ASSERT_TRUE(first->ReadSettings(edit, &error)) << error;
    if (kRecordID >= 0) RenderMas(*first, 2 * 44100 / int(kSlice) + 40, [](int) {});
    MasStream saved;
    ASSERT_TRUE(first->WriteSettings(&saved, &error)) << error;
    auto second = Instance(0);
    auto third = Instance(0);
    ASSERT_TRUE(second->ReadSettings(saved, &error)) << error;
    ASSERT_TRUE(third->ReadSettings(saved, &error)) << error;
    MasStream again;
    ASSERT_TRUE(second->WriteSettings(&again, &error));
    EXPECT_EQ(again.Serialize(), saved.Serialize()) << "every setting, a recording among them, comes back";
    const Rendered a = RenderMas(*second, 40, [](int) {});
    const Rendered b = RenderMas(*third, 40, [](int) {});
    ExpectSame(a, b, 0.0f);
}

#if PLUGIN_KIND == 2
// The filter design pushes the high cut-off up when the user brings the low one too close. The push
// happens inside the slice, where nothing of the host may be called (the ramp set locks and records);
// the process reads the pushed step from the next block on, and the host's ramp hears of it from the
// effect's next idle, with the pane open or closed.
TEST_F(MasDeliverable, TheDesignsPushIsSetAtOnceAndReachesTheRampFromTheNextIdle)
{
    constexpr MasSettingID kLo = 2, kHi = 3;
    const double rate = 44100.0, h = rate / 2, bw = rate / 4096;
    const double lnR = std::log(h / 18.0) / 418.0; // one step of the cut-off scale
    const double lo = h * std::exp((298.0 - 418.0) * lnR);
    ASSERT_GT(lo, 352.0);
    const double hiMin = lo * std::exp(30.0 * bw / lo);
    const double pushed = std::log(hiMin / h) / lnR + 418.0;
    ASSERT_NEAR(pushed, 304.63, 0.01);
    for (bool paneOpen : {true, false}) {
        SCOPED_TRACE(paneOpen ? "pane open" : "pane closed");
        auto inst = Instance(0);
        std::string error;
        if (paneOpen) {
            ASSERT_TRUE(inst->OpenPane(&error)) << error;
        }
        MasEffectRampSet* set = inst->settings->GetRampSet();
        SliceIO io(*inst);
        for (int s = 0; s < 4; ++s)
            ASSERT_TRUE(io.Run(*inst));
        MotuPublicObjects::RunIdleChores();
        ASSERT_EQ(ProcessFloat(*inst, kLo), 40.0f);
        ASSERT_EQ(ProcessFloat(*inst, kHi), 300.0f);

        // The editor moves the untouched Low Cut: the host object hands the value to the ramp, and the
        // next slice applies it.
        MasEffectRampSet_SetOverrideValue(set, kLo, 298.0f);
        MasEngine::TakeLog(set);
        solvane_test::CountingScope scope;
        const bool ok = io.Run(*inst);
        scope.Stop();
        EXPECT_TRUE(ok);
        EXPECT_EQ(scope.Counts().allocations, 0) << scope.Describe();
        EXPECT_EQ(scope.Counts().frees, 0) << scope.Describe();
        EXPECT_EQ(scope.Counts().locks, 1) << "the iterator's only: " << scope.Describe();
        EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{}) << "the slice called the ramp set";

        EXPECT_EQ(ProcessFloat(*inst, kLo), 298.0f);
        const float inProcess = ProcessFloat(*inst, kHi);
        EXPECT_NEAR(inProcess, pushed, 1e-3);
        EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kHi), 300.0f) << "told before the idle";
        for (int s = 0; s < 2; ++s) { // slices before the idle keep the pushed value
            ASSERT_TRUE(io.Run(*inst));
            EXPECT_EQ(ProcessFloat(*inst, kHi), inProcess);
        }

        MotuPublicObjects::RunIdleChores();
        EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{ValueLine(kHi, inProcess)});
        EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kHi), inProcess);
        EXPECT_EQ(MasEffectRampSet_GetCurrentRampValue(set, kHi), inProcess);
        MotuPublicObjects::RunIdleChores();
        EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{}) << "told twice";

        for (int s = 0; s < 8; ++s) { // nothing moves back and forth
            ASSERT_TRUE(io.Run(*inst));
            MotuPublicObjects::RunIdleChores();
            EXPECT_EQ(ProcessFloat(*inst, kLo), 298.0f);
            EXPECT_EQ(ProcessFloat(*inst, kHi), inProcess);
        }
        EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{});
        EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kLo), 298.0f);
        EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kHi), inProcess);
    }
}

// While the host's automation plays on the high cut-off, the ramp gives the curve's value, not the
// override value: the pushed step holds as long as the curve stays where it was (the slices apply
// only changes, and the curve's value is recorded as applied), and the curve rules again as soon as
// it moves, when the design moves the low cut-off instead (told from the next idle).
TEST_F(MasDeliverable, AutomationPlayingOnThePushedCutOffRulesOnceItMoves)
{
    constexpr MasSettingID kLo = 2, kHi = 3;
    auto inst = Instance(0);
    MasEffectRampSet* set = inst->settings->GetRampSet();
    MasEngine::SetCurve(set, kHi, {{0, 300.0f}});
    SliceIO io(*inst);
    for (int s = 0; s < 4; ++s)
        ASSERT_TRUE(io.Run(*inst));
    MotuPublicObjects::RunIdleChores();
    MasEffectRampSet_SetOverrideValue(set, kLo, 298.0f);
    MasEngine::TakeLog(set);
    solvane_test::CountingScope scope;
    const bool ok = io.Run(*inst);
    scope.Stop();
    EXPECT_TRUE(ok);
    EXPECT_EQ(scope.Counts().allocations, 0) << scope.Describe();
    EXPECT_EQ(scope.Counts().locks, 1) << scope.Describe();
    const float pushed = ProcessFloat(*inst, kHi);
    EXPECT_NEAR(pushed, 304.63f, 0.01f);

    for (int s = 0; s < 6; ++s) { // an idle in the middle
        if (s == 3) MotuPublicObjects::RunIdleChores();
        ASSERT_TRUE(io.Run(*inst));
        EXPECT_EQ(ProcessFloat(*inst, kLo), 298.0f);
        EXPECT_EQ(ProcessFloat(*inst, kHi), pushed);
    }
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{ValueLine(kHi, pushed)});
    EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kHi), pushed);
    EXPECT_EQ(MasEffectRampSet_GetCurrentRampValue(set, kHi), 300.0f) << "the curve plays";

    // The curve rises from 300 to 310 over 40 slices, a tenth of the way at the next slice.
    const int64_t t = inst->engineTime;
    MasEngine::SetCurve(set, kHi, {{t - 4 * int64_t(kSlice), 300.0f}, {t + 36 * int64_t(kSlice), 310.0f}});
    ASSERT_TRUE(io.Run(*inst));
    EXPECT_EQ(ProcessFloat(*inst, kHi), 301.0f);
    const float lowered = ProcessFloat(*inst, kLo);
    EXPECT_LT(lowered, 298.0f);
    MotuPublicObjects::RunIdleChores();
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{ValueLine(kLo, lowered)});
    for (int s = 0; s < 4; ++s) {
        ASSERT_TRUE(io.Run(*inst));
        MotuPublicObjects::RunIdleChores();
        EXPECT_EQ(ProcessFloat(*inst, kLo), lowered);
        EXPECT_EQ(ProcessFloat(*inst, kHi), 301.0f + 0.25f * float(s + 1));
    }
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{});
}
#endif

#if PLUGIN_KIND == 0
// A MIDI controller sets "Grain speed" on the parameter itself, inside the slice: the ramp set is not
// called there, and the effect's next idle hands the value to the ramp, which otherwise would keep the
// old one. (A parameter the user is touching is left to the user: MasInProcess_test, where the test
// shares the plug-in's objects.)
TEST_F(MasDeliverable, AControllersValueReachesTheRampFromTheNextIdle)
{
    constexpr MasSettingID kGrainSpeed = 1;
    auto inst = Instance(0);
    MasEffectRampSet* set = inst->settings->GetRampSet();
    SliceIO io(*inst);
    for (int s = 0; s < 4; ++s)
        ASSERT_TRUE(io.Run(*inst));
    MotuPublicObjects::RunIdleChores();
    const MIDIEndpointRef midi = SolvaneMIDI::FindDestination("Insert 1");
    ASSERT_NE(midi, 0u);
    const float initial = ProcessFloat(*inst, kGrainSpeed);
    ASSERT_EQ(MasEffectRampSet_GetOverrideValue(set, kGrainSpeed), initial);

    ASSERT_EQ(SolvaneMIDI::Send(midi, {0xB0, 14, 64}, MIDITimeStamp(inst->engineTime + 17)), 0);
    MasEngine::TakeLog(set);
    solvane_test::CountingScope scope;
    const bool ok = io.Run(*inst);
    scope.Stop();
    EXPECT_TRUE(ok);
    EXPECT_EQ(scope.Counts().allocations, 0) << scope.Describe();
    EXPECT_EQ(scope.Counts().frees, 0) << scope.Describe();
    EXPECT_EQ(scope.Counts().locks, 1) << "the iterator's only: " << scope.Describe();
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{});
    const float expected = 1.0f + 64.0f * 285.0f / 128.0f; // 143.5
    EXPECT_EQ(ProcessFloat(*inst, kGrainSpeed), expected);
    EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kGrainSpeed), initial);

    MotuPublicObjects::RunIdleChores();
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{"value 1 143.5"});
    EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kGrainSpeed), expected);
    MotuPublicObjects::RunIdleChores();
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{}) << "told twice";
    for (int s = 0; s < 4; ++s) {
        ASSERT_TRUE(io.Run(*inst));
        EXPECT_EQ(ProcessFloat(*inst, kGrainSpeed), expected);
    }
}
#endif
} // namespace
