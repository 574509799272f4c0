// The adapter in-process, behind the simulated host: a probe plug-in (the editor tests' panel plug-in
// with layouts of its own, a "Stereo offset" and a process that records what reaches it), loaded
// through the library's entry linked into this program.
#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/TrackedMemory.h"
#include "framework/editor/KorrinControl.h"
#include "hosts/rtas/DigiKorrinGroup.h"
#include "hosts/rtas/DigiKorrinHost.h"
#include "hosts/rtas/DigiKorrinProcess.h"
#include "hosts/rtas/DigiKorrinView.h"
#include "hosts/rtas/DigiParmControl.h"
#include "platform/digidesign/sim/RtasHost.h"
#include "platform/toolbox/Resources.h"
#include "tests/support/CountingAllocator.h"
#include "TestPanel.h"
#include "UserAndProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int32_t NewMachOPlugIn(const DgHostCallbacks* host, const DgRoutines** routines);
extern "C" void CloseMachOPlugIn();

namespace
{
constexpr uint32_t Code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
constexpr uint32_t kProbeID = Code("DrnR");
constexpr uint32_t kStereoOffset = 6;
constexpr int32_t kBypassIndex = 8; // seven parameters, then the bypass

struct ProbeConfig {
    std::vector<std::pair<int, int>> variants{{1, 2}, {2, 2}, {1, 4}, {2, 4}, {7, 7}, {3, 3}};
    bool wantsMidi = true;
    bool failProcess = false;
};
ProbeConfig gProbe;

struct ContextRecord {
    double tempo, fraction;
    int32_t toNext, position, state, changed;
};
std::vector<ContextRecord> gContexts;
std::vector<uint32_t> gInitBlockSizes;
std::vector<std::array<int, 4>> gMidi;

// out = in x "Gain" (channel c reads input min(c, inputs - 1)); records the context and MIDI.
class ProbeProcess : public KorrinProcess
{
public:
    ~ProbeProcess() override { DisposeBuffers(); }
    OSStatus InitBuffers() override
    {
        if (gProbe.failProcess) return -108;
        gInitBlockSizes.push_back(fHost->GetBufferSize());
        delete fContext;
        fContext = new KorrinContext;
        fContext->SetSampleRate(fSampleRate);
        return noErr;
    }
    // Controller 10 sets "Stereo offset" to value - 64 on the parameter object itself, as a process
    // following MIDI does (the adapter delivers the MIDI inside the render); controller 11 sets
    // "Level" to the value the same way, and 12 through the settings, as a design pushes a parameter.
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override
    {
        gMidi.push_back({status, data1, data2, offset});
        if (status != 0xB0) return;
        if (data1 == 10)
            if (KorrinParm* p = fSettings->GetParameter(kStereoOffset)) p->SetLongValue(int32_t(data2) - 64);
        if (data1 == 11)
            if (KorrinParm* p = fSettings->GetParameter(testpanel::kLevel)) p->SetFloatValue(float(data2));
        if (data1 == 12) fSettings->SetParamFloat(testpanel::kLevel, float(data2));
    }

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override
    {
        const float gain = fSettings->GetParamFloat(testpanel::kGain);
        for (int32_t c = 0; c < fNumOutputs; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                outputs[c][i] = inputs[std::min(c, fNumInputs - 1)][i] * gain;
        KorrinContext* x = GetContext();
        gContexts.push_back({x->GetTempo(), x->GetQuarterPosFraction(), x->GetSamplesToNextBeat(),
                             x->GetSamplePosition(), x->GetTransportState(), x->GetTransportChanged()});
    }
};

class ProbeInfo : public testpanel::TestPanelInfo
{
public:
    ProbeInfo()
    {
        fPlugInID = kProbeID;
        fManufacturerID = Code("Kstv");
    }
    void GetName(char* out) override { std::strcpy(out, "Probe"); }
    int32_t GetNumVariants() override { return int32_t(gProbe.variants.size()); }
    int32_t GetNumInputs(int32_t v) override { return InRange(v) ? gProbe.variants[size_t(v)].first : 0; }
    int32_t GetNumOutputs(int32_t v) override { return InRange(v) ? gProbe.variants[size_t(v)].second : 0; }
    int32_t GetNumParameters(int32_t) override { return 7; }
    KorrinParm* GetParameter(int32_t index) override
    {
        if (index != int32_t(kStereoOffset)) return TestPanelInfo::GetParameter(index);
        auto* p = new LongParm(kStereoOffset, 0, -180, 180);
        p->SetParmName("Stereo offset");
        p->SetAutomatable(1);
        p->SetDataNature(kNatureContinuous);
        return p;
    }
    KorrinProcess* MakeProcess(int32_t) override { return new ProbeProcess; }
    int32_t PlugWantsMidi() override { return gProbe.wantsMidi ? 1 : 0; }
    int32_t GetCategory() override { return 7; }

private:
    bool InRange(int32_t v) const { return v >= 0 && v < int32_t(gProbe.variants.size()); }
};

uint32_t RtasType(int variant)
{
    return (kProbeID & 0xFFFFFF00u) + 0x30 + uint32_t(variant);
}
uint32_t AsType(int variant)
{
    return (kProbeID & 0xFFFFFF00u) + 0x50 + uint32_t(variant);
}

std::vector<std::string>* gXcmdLog = nullptr;
void XcmdHook(int32_t selector, int32_t value, void* data)
{
    if (gXcmdLog)
        gXcmdLog->push_back("xcmd " + std::to_string(selector) + " " + std::to_string(value) +
                            (data ? " data" : " null"));
}

DigiKorrinProcess* Adapted(RtasHost::Instance* p)
{
    return dynamic_cast<DigiKorrinProcess*>(reinterpret_cast<CProcess*>(p->Handle()));
}
KorrinSettings* Settings(RtasHost::Instance* p)
{
    return Adapted(p)->GetDigiHost()->GetSettings();
}

class Adapter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gProbe = ProbeConfig{};
        gContexts.clear();
        gInitBlockSizes.clear();
        gMidi.clear();
        testpanel::gLog.clear();
        // The panel's layouts: the probe's own resource file, current for the whole test.
        savedFile = CurResFile();
        resFile = testpanel::MakeBundle(std::string(SOLVANE_BINARY_DIR) + "/rtas-probe-bundle");
        ASSERT_GE(resFile, 0);
        gXcmdLog = &host.log;
        host.xcmdHook = XcmdHook;
        std::string error;
        ASSERT_TRUE(host.LoadEntry(NewMachOPlugIn, CloseMachOPlugIn, &error)) << error;
        host.UseSimulatedClock();
    }
    void TearDown() override
    {
        host.Unload();
        gXcmdLog = nullptr;
        if (resFile > 0) CloseResFile(resFile);
        UseResFile(savedFile);
    }
    RtasHost::Instance* Make(uint32_t type, int32_t rate = 48000, int in = 0, int out = 0)
    {
        int32_t error = 0;
        RtasHost::Instance* p = host.Instantiate(type, rate, &error, in, out);
        EXPECT_NE(p, nullptr) << "error " << error;
        return p;
    }
    RtasHost host;
    int16_t savedFile = 0;
    int16_t resFile = -1;
};

int32_t ValueOf(double normalised)
{
    return int32_t(std::trunc(normalised * 4294967295.0 - 2147483648.0));
}

} // namespace

KorrinPlugInInfo* CreatePlugInDescription()
{
    return new ProbeInfo;
}

// ---- group and types ----

TEST_F(Adapter, StemsAndLabelsComeFromTheChannelCountsWhereNoCodeGivesThem)
{
    std::vector<DgTypeInfo> types = host.Types();
    ASSERT_EQ(types.size(), 6u + 3u); // AS: variants 1, 4 and 5
    EXPECT_EQ(types[4].inputStem, 8); // 7 channels
    EXPECT_EQ(types[5].inputStem, -1);
    EXPECT_EQ(types[5].outputStem, -1);
    EXPECT_EQ(types[6].typeID, AsType(1));
    EXPECT_STREQ(types[6].name, "Probe stereo-stereo");
    EXPECT_EQ(types[7].typeID, AsType(4));
    EXPECT_STREQ(types[7].name, "Probe dunno-dunno");
    EXPECT_EQ(types[7].inputStem, 8);
    EXPECT_EQ(types[8].inputStem, -100); // 3 channels
    EXPECT_EQ(types[8].outputStem, -100);
    EXPECT_EQ(types[0].category, 32u);
}

TEST(DigiKorrinGroup, MapsCategories)
{
    const std::pair<int32_t, uint32_t> rows[] = {{0, 0},    {1, 8},    {2, 2048},  {3, 1},  {4, 2},
                                                 {5, 4},    {6, 16},   {7, 32},    {8, 64}, {9, 128},
                                                 {10, 256}, {11, 512}, {12, 2048}, {13, 0}, {-1, 0}};
    for (auto [category, bits] : rows)
        EXPECT_EQ(DigiKorrinGroup::LibraryCategory(category), bits) << category;
    EXPECT_STREQ(RTASType::selector2String(8), "can bypass");
    EXPECT_STREQ(RTASType::selector2String(48), "variable quanta");
    EXPECT_EQ(RTASType::selector2String(9), nullptr);
}

TEST_F(Adapter, AnInitFicErrorIsReturnedAndAFailedFirstInstanceDisconnects)
{
    host.initFicError = -5000;
    int32_t error = 0;
    EXPECT_EQ(host.Instantiate(RtasType(1), 48000, &error), nullptr);
    EXPECT_EQ(error, -5000);
    host.initFicError = 0;
    gProbe.failProcess = true;
    EXPECT_EQ(host.Instantiate(RtasType(1), 48000, &error), nullptr);
    EXPECT_EQ(error, -108);
    EXPECT_EQ(host.initFicCalls, 2);
    // The failed first instance freed the library's objects: the next one connects again.
    gProbe.failProcess = false;
    EXPECT_NE(Make(RtasType(1)), nullptr);
    EXPECT_EQ(host.initFicCalls, 3);
    EXPECT_NE(Make(RtasType(1)), nullptr);
    EXPECT_EQ(host.initFicCalls, 3);
}

TEST_F(Adapter, ChoosesTheVariantFromTheTypeOrTheStreams)
{
    RtasHost::Instance* rtas = Make(RtasType(3));
    ASSERT_NE(rtas, nullptr);
    EXPECT_EQ(Adapted(rtas)->GetChosenVariant(), 3);
    RtasHost::Instance* as = Make(AsType(1), 48000, 2, 2);
    ASSERT_NE(as, nullptr);
    EXPECT_EQ(Adapted(as)->GetChosenVariant(), 1);
    int32_t error = 0;
    EXPECT_EQ(host.Instantiate(AsType(1), 48000, &error, 6, 6), nullptr) << "no variant has 6 and 6";
    EXPECT_NE(error, 0);
}

TEST_F(Adapter, TrackedMemoryReturnsToWhereItStarted)
{
    const int32_t blocks = GetNumPtrsInUse();
    RtasHost::Instance* p = Make(AsType(1), 48000, 2, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(GetNumPtrsInUse(), blocks);
    host.Delete(p);
    EXPECT_EQ(GetNumPtrsInUse(), blocks);
}

// ---- controls ----

TEST_F(Adapter, DescribesEachControlByItsParameterKind)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NumControls(), kBypassIndex);
    struct Row {
        int32_t index;
        const char* name;
        int32_t flag, steps, automatable, defaultValue;
    } rows[] = {
        {1, "Gain", 1, 100, 1, 0}, // float 0.5 of 0..1: the middle truncated from -0.5
        {2, "Mode", 1, 10, 0, ValueOf(double(float(1.0 / 9.0)))},
        {3, "Level", 1, 100, 1, -1073741824},
        {4, "Switch", 0, 2, 1, INT32_MIN},
        {7, "Stereo offset", 1, 361, 1, 0},
        {kBypassIndex, "bypass", 0, 2, 1, INT32_MIN},
    };
    for (const Row& r : rows) {
        DgControlInfo info{};
        ASSERT_TRUE(p->Info(r.index, &info));
        EXPECT_STREQ(info.name, r.name);
        EXPECT_EQ(info.flag, r.flag) << r.name;
        EXPECT_EQ(info.steps, r.steps) << r.name;
        EXPECT_EQ(info.automatable, r.automatable) << r.name;
        EXPECT_EQ(info.defaultValue, r.defaultValue) << r.name;
    }
}

TEST_F(Adapter, ControlValuesReachTheParameters)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    KorrinSettings* s = Settings(p);
    // A switch: the bottom turns it off, any positive value on.
    p->Automate(4, 1);
    EXPECT_EQ(s->GetParamLong(testpanel::kSwitch), 1);
    EXPECT_EQ(p->ValueText(4, INT32_MAX), "On");
    EXPECT_EQ(p->ValueText(4, INT32_MIN), "Off");
    p->Automate(4, INT32_MIN);
    EXPECT_EQ(s->GetParamLong(testpanel::kSwitch), 0);
    // A float at its minimum and maximum.
    p->Automate(1, INT32_MIN);
    EXPECT_EQ(s->GetParamFloat(testpanel::kGain), 0.0f);
    p->Automate(1, INT32_MAX);
    EXPECT_EQ(s->GetParamFloat(testpanel::kGain), 1.0f);
    // The bypass: 0 is on, negative off.
    p->Automate(kBypassIndex, 0);
    EXPECT_EQ(s->GetBypass(), 1);
    p->Automate(kBypassIndex, -1);
    EXPECT_EQ(s->GetBypass(), 0);
    // While the editor touches a parameter, the host's values neither change it nor its control.
    s->Override(testpanel::kLevel, true);
    const int32_t before = p->Value(3);
    p->Automate(3, INT32_MAX);
    EXPECT_EQ(s->GetParamFloat(testpanel::kLevel), 25.0f);
    EXPECT_EQ(p->Value(3), before);
    s->Override(testpanel::kLevel, false);
    p->Automate(3, INT32_MAX);
    EXPECT_EQ(s->GetParamFloat(testpanel::kLevel), 100.0f);
}

TEST_F(Adapter, NamesFitTheLengthAsked)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name(7, 31), "Stereo offset");
    EXPECT_EQ(p->Name(7, 4), "Str "); // vowels dropped
    EXPECT_EQ(p->Name(7, 1), "S");
    EXPECT_EQ(p->Name(7, 0), "");
    EXPECT_EQ(p->Name(kBypassIndex, 5), "bps");
    EXPECT_EQ(p->Name(kBypassIndex, 2), "bp");
    EXPECT_EQ(p->Name(kBypassIndex, 6), "bypass");
}

// Every value of a long parameter recorded as automation comes back as itself.
TEST_F(Adapter, AutomationOfALongParameterComesBackExactly)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    KorrinSettings* s = Settings(p);
    p->SetLaneMode(7, RtasHost::LaneMode::Write);
    for (int32_t v = -180; v <= 180; ++v)
        s->SetParamLongWithForce(kStereoOffset, v);
    const auto lane = p->Lane(7);
    ASSERT_EQ(lane.size(), 361u);
    RtasHost::Instance* fresh = Make(RtasType(1));
    ASSERT_NE(fresh, nullptr);
    for (int32_t v = -180; v <= 180; ++v) {
        fresh->Automate(7, lane[size_t(v + 180)].value);
        ASSERT_EQ(Settings(fresh)->GetParamLong(kStereoOffset), v);
    }
}

// ---- host object ----

TEST(DigiKorrinHost, MapsNormalisedValuesToControlValues)
{
    const std::pair<double, int32_t> rows[] = {
        {0.0, INT32_MIN},    {1.0, INT32_MAX},       {0.5, 0},
        {0.25, -1073741824}, {1.0000001, INT32_MAX}, {-0.1, INT32_MIN}};
    for (auto [n, value] : rows)
        EXPECT_EQ(DigiKorrinHost::ControlValueFromNormalized(n), value) << n;
    EXPECT_EQ(DigiParmControl::NormalizedToValue(std::nan("")), INT32_MIN);
    EXPECT_EQ(DigiParmControl::ValueToNormalized(INT32_MIN), 0.0f);
    EXPECT_EQ(DigiParmControl::ValueToNormalized(INT32_MAX), 1.0f);
}

TEST(DigiKorrinHost, BeforeInitialisationSendsNothingAndAnswers512)
{
    DigiKorrinHost h(nullptr, 0);
    EXPECT_EQ(h.GetBufferSize(), 512u);
    h.Override(3, true);
    EXPECT_EQ(h.Overridden(3), 0);
    Rect box{1, 2, 3, 4};
    h.GetBox(&box);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(h.GetKeyFocus(true), 1);
}

TEST_F(Adapter, AnUntouchedChangeWaitsForTheEchoATouchedOneDoesNot)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    KorrinSettings* s = Settings(p);
    // A lane that plays automation does not echo: the editor's value is recorded but not applied.
    p->SetLaneMode(3, RtasHost::LaneMode::Read);
    s->SetParamFloat(testpanel::kLevel, 75.0f);
    EXPECT_EQ(s->GetParamFloat(testpanel::kLevel), 25.0f);
    // Touched, it is applied at once.
    s->SetParamFloatWithForce(testpanel::kLevel, 75.0f);
    EXPECT_EQ(s->GetParamFloat(testpanel::kLevel), 75.0f);
    // With the echo the untouched value arrives.
    p->SetLaneMode(3, RtasHost::LaneMode::Off);
    host.log.clear();
    s->SetParamFloat(testpanel::kLevel, 50.0f);
    EXPECT_EQ(s->GetParamFloat(testpanel::kLevel), 50.0f);
    const std::vector<std::string> expected{"set 3 0", "update 3 0", "graphic 3"};
    EXPECT_EQ(host.log, expected);
}

TEST_F(Adapter, OverriddenIsTheTouchedParameterOnly)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    DigiKorrinHost* h = Adapted(p)->GetDigiHost();
    host.log.clear();
    h->Override(testpanel::kGain, true);
    EXPECT_EQ(h->Overridden(testpanel::kGain), 1);
    EXPECT_EQ(h->Overridden(testpanel::kLevel), 0);
    h->Override(testpanel::kGain, false);
    for (uint32_t id = 0; id < 7; ++id)
        EXPECT_EQ(h->Overridden(id), 0);
    // The bypass touches its own control; an unknown ID touches nothing.
    h->Override(kBypassParmID, true);
    h->Override(kBypassParmID, false);
    h->Override(kNoParmID, true);
    h->Override(kNoParmID, false);
    const std::vector<std::string> expected{"touch 1", "release 1", "touch 8", "release 8"};
    EXPECT_EQ(host.log, expected);
}

TEST_F(Adapter, IdleServesThePanelsTheLibraryAndTheHook)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->OpenView());
    DigiKorrinHost* h = Adapted(p)->GetDigiHost();
    host.log.clear();
    testpanel::gLog.clear();
    h->Idle();
    EXPECT_NE(std::find(testpanel::gLog.begin(), testpanel::gLog.end(), "idle 10"), testpanel::gLog.end());
    const std::vector<std::string> expected{"tokenIdle", "xcmd 16 0 null"};
    EXPECT_EQ(host.log, expected);
    KorrinWindow* w = h->GetExtraWindow(nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(h->GetExtraWindow(nullptr, nullptr), w);
}

// ---- rendering ----

TEST_F(Adapter, TheProcessSees512DuringInitThenTheQuantum)
{
    host.maximumQuantum = 64;
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    // Made at 512 during init, then re-made for the quantum the host sets (buffers follow the block size).
    EXPECT_EQ(gInitBlockSizes, (std::vector<uint32_t>{512u, 64u}));
    EXPECT_EQ(p->BufferSize(), 64);
    EXPECT_EQ(Adapted(p)->GetKorrinProcess()->GetBufferSize(), 64u);
    host.variableQuanta = false;
    RtasHost::Instance* q = Make(RtasType(1));
    EXPECT_EQ(q->BufferSize(), 32);
    RtasHost::Instance* a = Make(AsType(1), 48000, 2, 2);
    EXPECT_EQ(a->BufferSize(), 256);
}

TEST_F(Adapter, SyncCarriesTheTickPositionBetweenReports)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    host.transport = RtasHost::Transport{120.0, 1920000, true, false};
    std::vector<float> in(512, 0.0f), out(1024);
    float* i[2] = {in.data(), in.data()};
    float* o[2] = {out.data(), out.data() + 512};
    p->Render(i, o, 512);
    p->Render(i, o, 512);
    ASSERT_EQ(gContexts.size(), 2u);
    EXPECT_EQ(gContexts[0].fraction, 0.0);
    EXPECT_EQ(gContexts[0].toNext, 24000);
    EXPECT_NEAR(gContexts[1].fraction, 20480.0 / 960000.0, 1e-12);
    EXPECT_EQ(gContexts[1].toNext, 23488);
    EXPECT_EQ(gContexts[1].position - gContexts[0].position, 512);
    // No tempo from the host plays at 120.
    host.transport.tempo = 0.0;
    p->Render(i, o, 512);
    EXPECT_EQ(gContexts.back().tempo, 120.0);
    host.transport.tempo = std::nan("");
    p->Render(i, o, 512);
    EXPECT_EQ(gContexts.back().tempo, 120.0);
}

TEST_F(Adapter, TransportChangesAreFlaggedOnce)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    std::vector<float> in(64, 0.0f), out(128);
    float* i[2] = {in.data(), in.data()};
    float* o[2] = {out.data(), out.data() + 64};
    for (bool playing : {true, true, false, false}) {
        host.transport.playing = playing;
        p->Render(i, o, 64);
    }
    ASSERT_EQ(gContexts.size(), 4u);
    const int32_t changed[] = {1, 0, 1, 0};
    const int32_t state[] = {1, 1, 0, 0};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(gContexts[k].changed, changed[k]) << k;
        EXPECT_EQ(gContexts[k].state, state[k]) << k;
    }
}

TEST_F(Adapter, WithoutMidiTheTempoIs120AndNothingElseMoves)
{
    gProbe.wantsMidi = false;
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    host.transport = RtasHost::Transport{90.0, 123456, true, true};
    std::vector<float> in(64, 0.0f), out(128);
    float* i[2] = {in.data(), in.data()};
    float* o[2] = {out.data(), out.data() + 64};
    p->Render(i, o, 64);
    p->Render(i, o, 64);
    ASSERT_EQ(gContexts.size(), 2u);
    EXPECT_EQ(gContexts[1].tempo, 120.0);
    EXPECT_EQ(gContexts[1].position, 0);
    EXPECT_EQ(gContexts[1].state, 0);
    EXPECT_EQ(p->SendMidi(0x90, 1, 2), -1) << "no node to deliver to";
}

// A request of 1000 samples renders all of them (three blocks of 256 and one of 232) and reports
// 1000; the flag path reports silence.
TEST_F(Adapter, OfflineRequestsRenderEverySampleTheyReport)
{
    RtasHost::Instance* p = Make(AsType(1), 48000, 2, 2);
    ASSERT_NE(p, nullptr);
    std::vector<float> l(1000), r(1000), ol(1000, 9.0f), orr(1000, 9.0f);
    for (int s = 0; s < 1000; ++s) {
        l[size_t(s)] = float(s);
        r[size_t(s)] = -float(s);
    }
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    std::vector<int32_t> outCounts, inCounts;
    EXPECT_EQ(p->ProcessOffline(in, out, 1000, false, &outCounts, &inCounts), 1000);
    EXPECT_EQ(outCounts, (std::vector<int32_t>{1000, 1000}));
    EXPECT_EQ(inCounts, (std::vector<int32_t>{0, 0}));
    for (int s = 0; s < 1000; ++s) {
        ASSERT_EQ(ol[size_t(s)], 0.5f * float(s)) << s;
        ASSERT_EQ(orr[size_t(s)], -0.5f * float(s)) << s;
    }
    ASSERT_EQ(gContexts.size(), 4u) << "one sync and one render per block";
    EXPECT_EQ(gContexts[3].position - gContexts[2].position, 232);

    std::fill(ol.begin(), ol.end(), 9.0f);
    EXPECT_EQ(p->ProcessOffline(in, out, 1000, true, &outCounts, &inCounts), 1000);
    EXPECT_EQ(outCounts, (std::vector<int32_t>{1000, 1000}));
    for (int s = 0; s < 1000; ++s) {
        ASSERT_EQ(ol[size_t(s)], 0.0f);
        ASSERT_EQ(l[size_t(s)], 0.0f);
    }
    // A request without an input connection is empty.
    EXPECT_EQ(host.Routines()->processAudio(p->Handle(), nullptr, 0, nullptr, 0, 0), 0);
}

TEST_F(Adapter, MidiBytesArriveOnTheNextRenderWithOffsetZero)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SendMidi(0xB1, 7, 100), 0);
    EXPECT_TRUE(gMidi.empty()) << "MIDI waits for the audio thread";
    DirectMidiPacket packet{};
    packet.bytes[8] = 0x90;
    DigiKorrinProcess::KorrinDirectMIDINodeCallback(1, &packet, Adapted(p)); // flag set: ignored
    DigiKorrinProcess::KorrinDirectMIDINodeCallback(0, &packet, nullptr);    // no reference: ignored
    std::vector<float> in(32, 0.0f), out(64);
    float* i[2] = {in.data(), in.data()};
    float* o[2] = {out.data(), out.data() + 32};
    p->Render(i, o, 32);
    ASSERT_EQ(gMidi.size(), 1u);
    EXPECT_EQ(gMidi[0], (std::array<int, 4>{0xB1, 7, 100, 0}));
}

// ---- chunk ----

TEST_F(Adapter, TheChunkHeaderIsTheLibrarysLayout)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> chunk = p->SaveChunk();
    ASSERT_GT(chunk.size(), 56u);
    std::vector<uint8_t> header(56, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
    put(0, uint32_t(chunk.size()));
    put(4, 5);
    put(8, Code("Kstv"));
    put(12, kProbeID);
    put(16, kProbeID);
    put(20, Code("totl"));
    const uint8_t name[] = {5, 'T', 'o', 't', 'a', 'l'};
    std::memcpy(header.data() + 24, name, sizeof name);
    EXPECT_EQ(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 56), header);
    // The records follow, the first named "Gain".
    EXPECT_STREQ(reinterpret_cast<const char*>(chunk.data() + 56), "Gain");
    EXPECT_EQ(std::count(chunk.begin(), chunk.end(), uint8_t(0xAA)), 0)
        << "no byte of the host's block is left";
}

TEST_F(Adapter, ChunkVersionsAndPartialComparisons)
{
    RtasHost::Instance* a = Make(RtasType(1));
    RtasHost::Instance* b = Make(RtasType(1));
    ASSERT_TRUE(a && b);
    Settings(a)->SetParamFloatWithForce(testpanel::kLevel, 80.0f);
    std::vector<uint8_t> chunk = a->SaveChunk();
    int32_t four = 4;
    std::memcpy(chunk.data() + 4, &four, 4);
    EXPECT_EQ(b->RestoreChunk(chunk), 0);
    EXPECT_EQ(Settings(b)->GetParamFloat(testpanel::kLevel), 80.0f);
    EXPECT_EQ(b->NumChanges(), 1);
    // A stored chunk shorter than the current one is compared over its own length only.
    std::vector<uint8_t> shortChunk(chunk.begin(), chunk.begin() + 100);
    int32_t hundred = 100, five = 5;
    std::memcpy(shortChunk.data(), &hundred, 4);
    std::memcpy(shortChunk.data() + 4, &five, 4);
    bool equal = false;
    b->CompareChunk(shortChunk, &equal);
    EXPECT_FALSE(equal) << "the size field differs from the current chunk's";
    std::vector<uint8_t> current = b->SaveChunk();
    std::vector<uint8_t> prefix(current.begin(), current.begin() + 100);
    b->CompareChunk(prefix, &equal);
    EXPECT_TRUE(equal);
    prefix[99] ^= 1;
    b->CompareChunk(prefix, &equal);
    EXPECT_FALSE(equal);
}

// A chunk may carry a long outside its range: it is stored as it comes, but the library reads the
// control's current value as the process does, within the range.
TEST_F(Adapter, ALongOutsideItsRangeReadsWithinIt)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t> saved = p->SaveChunk();
    const struct {
        int32_t control;
        uint32_t id;
        int32_t stored, reads;
    } rows[] = {
        {2, testpanel::kMode, 1000, 9}, {2, testpanel::kMode, -5, 0},   {2, testpanel::kMode, INT32_MIN, 0},
        {4, testpanel::kSwitch, 7, 1},  {4, testpanel::kSwitch, -1, 0},
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> chunk = saved;
        // After the 56-byte header, one 80-byte record per parameter in ID order, its value at 76.
        std::memcpy(chunk.data() + 56 + 80 * r.id + 76, &r.stored, 4);
        ASSERT_EQ(p->RestoreChunk(chunk), 0);
        ASSERT_EQ(Settings(p)->GetParameter(r.id)->GetLongValue(), r.stored);
        auto* control = dynamic_cast<CProcessControl*>(Adapted(p)->GetControl(r.control));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->ConvertStringToValue(""), r.reads) << r.id << " " << r.stored;
    }
}

// After a chunk the host reads every control as the restored parameter: the control value (the
// mapping the controls start with, of the value the process reads) and its text. The parameters are
// not set again: a save gives back the very bytes restored.
TEST_F(Adapter, AfterAChunkEachControlShowsTheRestoredValue)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t> saved = p->SaveChunk();
    auto ofFloat = [](float v) {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits;
    };
    const struct {
        int32_t control;
        uint32_t id;
        int32_t stored; // the record's payload: a long, or a float's bits
        int32_t value;
        const char* text;
    } rows[] = {
        {2, testpanel::kMode, 5, ValueOf(double(float(5.0 / 9.0))), "5"},
        {2, testpanel::kMode, 9, INT32_MAX, "9"},
        {2, testpanel::kMode, 1000, INT32_MAX, "9"}, // stored as it came, read within the range
        {2, testpanel::kMode, -5, INT32_MIN, "0"},
        {1, testpanel::kGain, ofFloat(0.75f), 1073741823, "0.750000"},
        {1, testpanel::kGain, ofFloat(0.0f), INT32_MIN, "0.000000"},
        {3, testpanel::kLevel, ofFloat(80.0f), ValueOf(double(0.8f)), "80.000000"},
        {4, testpanel::kSwitch, 7, INT32_MAX, "On"},
        {7, kStereoOffset, -90, -1073741824, "-90"},
        {7, kStereoOffset, -1000, INT32_MIN, "-180"},
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> chunk = saved;
        // After the 56-byte header, one 80-byte record per parameter in ID order, its value at 76.
        std::memcpy(chunk.data() + 56 + 80 * r.id + 76, &r.stored, 4);
        ASSERT_EQ(p->RestoreChunk(chunk), 0);
        EXPECT_EQ(p->Value(r.control), r.value) << r.id << " " << r.stored;
        EXPECT_EQ(p->ValueText(r.control, p->Value(r.control)), r.text) << r.id << " " << r.stored;
        EXPECT_EQ(p->SaveChunk(), chunk) << r.id << " " << r.stored;
    }
}

// A chunk may carry the bypass (a record named as the bypass parameter): its control follows.
TEST_F(Adapter, TheBypassControlShowsABypassAChunkRestores)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Value(kBypassIndex), INT32_MIN);
    std::vector<uint8_t> chunk = p->SaveChunk();
    uint8_t* record = chunk.data() + 56; // the first record becomes the bypass
    std::memset(record, 0, 64);
    std::memcpy(record, "Bypass", 6);
    const uint32_t header[3] = {kBypassParmID, 1, 4};
    const int32_t on = 1;
    std::memcpy(record + 64, header, sizeof header);
    std::memcpy(record + 76, &on, 4);
    ASSERT_EQ(p->RestoreChunk(chunk), 0);
    EXPECT_EQ(Settings(p)->GetBypass(), 1);
    EXPECT_EQ(p->Value(kBypassIndex), INT32_MAX);
}

// A control whose parameter the editor touches keeps its value through a restore; it shows the
// parameter again once the editor lets go (at the next idle).
TEST_F(Adapter, AControlTheEditorTouchesIsLeftAloneByARestore)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    KorrinSettings* s = Settings(p);
    std::vector<uint8_t> chunk = p->SaveChunk();
    const float level = 80.0f;
    std::memcpy(chunk.data() + 56 + 80 * testpanel::kLevel + 76, &level, 4);
    const int32_t before = p->Value(3);
    s->Override(testpanel::kLevel, true);
    ASSERT_EQ(p->RestoreChunk(chunk), 0);
    EXPECT_EQ(s->GetParamFloat(testpanel::kLevel), 80.0f);
    EXPECT_EQ(p->Value(3), before);
    p->Idle();
    EXPECT_EQ(p->Value(3), before);
    s->Override(testpanel::kLevel, false);
    p->Idle();
    EXPECT_EQ(p->Value(3), ValueOf(double(0.8f)));
}

// Values set past the controls reach them: a touched edit at once (the control refuses the library's
// echo while touched), an edit of a parameter the host does not automate and a value the process sets
// at the next idle. A value the host's automation gave a control stays as the host sent it.
TEST_F(Adapter, ValuesSetPastTheControlsReachThem)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    KorrinSettings* s = Settings(p);
    s->Override(testpanel::kGain, true);
    s->SetParamFloat(testpanel::kGain, 0.25f);
    EXPECT_EQ(s->GetParamFloat(testpanel::kGain), 0.25f);
    EXPECT_EQ(p->Value(1), -1073741824);
    s->Override(testpanel::kGain, false);

    s->SetParamLong(testpanel::kMode, 6); // not automatable: set at once, the host is not told
    s->GetParameter(testpanel::kSwitch)->SetLongValue(1);
    p->Idle();
    EXPECT_EQ(p->Value(2), ValueOf(double(float(6.0 / 9.0))));
    EXPECT_EQ(p->ValueText(2, p->Value(2)), "6");
    EXPECT_EQ(p->Value(4), INT32_MAX);

    p->Automate(3, 12345);
    p->Idle();
    EXPECT_EQ(p->Value(3), 12345);
}

// A value the process sets on a parameter itself during a render (here following MIDI) reaches its
// control from the host object's idle too (the one the panel gives during a drag): nothing of the host
// is called from the render, the control shows the value without anything going to the library's
// automation, and the idle after that tells nothing more. A control the editor touches is left to the
// editor, and catches up once it lets go.
TEST_F(Adapter, AValueTheProcessSetsInARenderReachesItsControlUnrecorded)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    DigiKorrinHost* h = Adapted(p)->GetDigiHost();
    KorrinSettings* s = Settings(p);
    const int32_t offsetControl = 7;
    p->SetLaneMode(offsetControl, RtasHost::LaneMode::Write);
    std::vector<float> in(32, 0.0f), out(64);
    float* i[2] = {in.data(), in.data()};
    float* o[2] = {out.data(), out.data() + 32};
    const int32_t before = p->Value(offsetControl);
    const std::vector<std::string> idleOnly{"tokenIdle", "xcmd 16 0 null"};
    gMidi.reserve(8); // the probe's own records must not allocate in the counted render
    gContexts.reserve(8);

    p->SendMidi(0xB0, 10, 64 + 90);
    host.log.clear();
    {
        solvane_test::CountingScope scope;
        p->Render(i, o, 32);
        scope.Stop();
        EXPECT_TRUE(scope.Clean()) << scope.Describe();
    }
    EXPECT_TRUE(host.log.empty()) << testing::PrintToString(host.log);
    EXPECT_EQ(s->GetParamLong(kStereoOffset), 90);
    EXPECT_EQ(p->Value(offsetControl), before);

    h->Idle();
    EXPECT_EQ(p->Value(offsetControl), ValueOf(0.75)); // 90 of -180..180
    EXPECT_EQ(p->ValueText(offsetControl, p->Value(offsetControl)), "90");
    EXPECT_TRUE(p->Lane(offsetControl).empty());
    EXPECT_EQ(host.log, idleOnly);
    host.log.clear();
    h->Idle();
    p->Idle();
    EXPECT_EQ(p->Value(offsetControl), ValueOf(0.75));
    EXPECT_EQ(host.log, idleOnly);

    // Touched in the editor: its control keeps the editor's value until the release.
    s->Override(kStereoOffset, true);
    p->SendMidi(0xB0, 10, 64 - 45);
    p->Render(i, o, 32);
    EXPECT_EQ(s->GetParamLong(kStereoOffset), -45);
    h->Idle();
    EXPECT_EQ(p->Value(offsetControl), ValueOf(0.75));
    s->Override(kStereoOffset, false);
    p->Idle();
    EXPECT_EQ(p->Value(offsetControl), ValueOf(135.0 / 360.0));
    EXPECT_TRUE(p->Lane(offsetControl).empty());
}

// ---- view ----

TEST_F(Adapter, TheViewIsTheLayoutsSizeAndRebuildsItsPanelWithAPort)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->OpenView());
    int16_t w = 0, h = 0;
    p->Size(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    DigiKorrinHost* digiHost = Adapted(p)->GetDigiHost();
    KorrinControl* first = digiHost->GetControl();
    ASSERT_NE(first, nullptr);
    p->RemovePort();
    EXPECT_EQ(digiHost->GetControl(), nullptr);
    p->RestorePort();
    ASSERT_NE(digiHost->GetControl(), nullptr);
    EXPECT_NE(digiHost->GetControl()->GetWindow(), nullptr);
    p->Draw();
    // A view without a host handles no keys.
    DigiKorrinView orphan;
    EventRecord key{};
    bool handled = true;
    orphan.DoKeyCommand(&key, &handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(orphan.GetNeededRectSize().right, 0);
}

TEST_F(Adapter, ADragOnTheViewTouchesSetsAndReleases)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->OpenView());
    p->SetLaneMode(1, RtasHost::LaneMode::Touch);
    host.log.clear();
    const int16_t to[2] = {30, 170};
    p->Click(30, 70, 0, to, 6);
    ASSERT_GE(host.log.size(), 3u);
    EXPECT_EQ(host.log.front(), "touch 1");
    EXPECT_EQ(host.log.back(), "release 1");
    for (size_t k = 1; k + 1 < host.log.size(); ++k)
        EXPECT_TRUE(host.log[k].rfind("set 1 ", 0) == 0 || host.log[k].rfind("update 1 ", 0) == 0 ||
                    host.log[k] == "graphic 1" || host.log[k] == "tokenIdle" ||
                    host.log[k].rfind("xcmd", 0) == 0)
            << host.log[k];
    EXPECT_FALSE(p->Lane(1).empty());
    // The slider ended at three quarters of its width.
    EXPECT_NEAR(Settings(p)->GetParamFloat(testpanel::kGain), 0.75f, 0.01f);
    // ChooseControl: the slider is control 1, an unbound control and an empty spot are 0.
    EXPECT_EQ(p->ChooseControl(30, 100), 1);
    EXPECT_EQ(p->ChooseControl(180, 30), 0);
    EXPECT_EQ(p->ChooseControl(5, 5), 0);
}

TEST_F(Adapter, IdleRedrawsAControlThatAutomationChanged)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->OpenView());
    p->Draw();
    testpanel::gLog.clear();
    p->Automate(1, INT32_MAX); // the library's echo path ends in UpdateControlGraphic
    EXPECT_NE(std::find(testpanel::gLog.begin(), testpanel::gLog.end(), "draw 10"), testpanel::gLog.end());
    testpanel::gLog.clear();
    Settings(p)->GetParameter(testpanel::kGain)->SetChanged(1);
    p->Idle();
    EXPECT_NE(std::find(testpanel::gLog.begin(), testpanel::gLog.end(), "draw 10"), testpanel::gLog.end());
}

TEST_F(Adapter, TheLibraryDeletesAViewBeforeItsProcess)
{
    RtasHost::Instance* p = Make(RtasType(1));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->OpenView());
    DgView* view = host.Routines()->createView(p->Handle());
    EXPECT_EQ(view, nullptr) << "one view per process";
    // The process goes while the host still shows its view: the library takes the view first, and
    // the panel goes with it (the sanitizer builds see any use after free).
    host.DeleteWithViewOpen(p);
    RtasHost::Instance* q = Make(RtasType(1));
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->OpenView());
}

// ---- the user and the process on one parameter between two idles ----

namespace
{
// "Level" (0..100, control 3) of a fresh stereo instance. The user acts through the settings as the
// editor's control does (touch, set, release); the process moves Level on controller 11 (directly)
// or 12 (through the settings). The host knows its control's value.
class RtasUserAndProcess : public userandprocess::Leg
{
public:
    explicit RtasUserAndProcess(RtasHost& host) : fHost(host)
    {
        int32_t error = 0;
        fInstance = fHost.Instantiate(RtasType(1), 48000, &error);
        EXPECT_NE(fInstance, nullptr) << "error " << error;
        if (fInstance) fSettings = Settings(fInstance);
    }
    ~RtasUserAndProcess() override
    {
        if (fInstance) fHost.Delete(fInstance);
    }
    double ValueOf(uint8_t step) const override { return step; }
    double Tolerance() const override { return 1e-3; }
    void Touch(bool on) override { fSettings->Override(testpanel::kLevel, on); }
    void UserSets(uint8_t step) override { fSettings->SetParamFloat(testpanel::kLevel, float(step)); }
    void ProcessSets(uint8_t step) override { Controller(11, step); }
    void ProcessPushes(uint8_t step) override { Controller(12, step); }
    void HostPlays(uint8_t step) override
    {
        fInstance->Automate(kLevelControl, ::ValueOf(step / 100.0)); // the control value of the step
    }
    void Render() override
    {
        float* i[2] = {fIn.data(), fIn.data()};
        float* o[2] = {fLeft.data(), fRight.data()};
        const int32_t before = fInstance->Value(kLevelControl);
        fInstance->Render(i, o, 32);
        EXPECT_EQ(fInstance->Value(kLevelControl), before) << "the host heard of it during the render";
    }
    void Idle() override { fInstance->Idle(); }
    void SaveState() override { fState = fInstance->SaveChunk(); }
    void RestoreState() override { EXPECT_EQ(fInstance->RestoreChunk(fState), 0); }
    double PluginHolds() override { return fSettings->GetParamFloat(testpanel::kLevel); }
    double HostKnows() override
    {
        return 100.0 * (double(fInstance->Value(kLevelControl)) + 2147483648.0) / 4294967295.0;
    }

private:
    static constexpr int32_t kLevelControl = int32_t(testpanel::kLevel) + 1;
    void Controller(uint8_t cc, uint8_t step)
    {
        EXPECT_EQ(fInstance->SendMidi(0xB0, cc, step), 0);
        Render();
    }

    RtasHost& fHost;
    RtasHost::Instance* fInstance = nullptr;
    KorrinSettings* fSettings = nullptr;
    std::vector<uint8_t> fState;
    std::vector<float> fIn = std::vector<float>(32, 0.0f), fLeft = std::vector<float>(32),
                       fRight = std::vector<float>(32);
};
} // namespace

TEST_F(Adapter, WhatTheHostWasLastToldIsWhatThePlugInHolds)
{
    userandprocess::RunEverySequence([&] { return std::make_unique<RtasUserAndProcess>(host); });
}
