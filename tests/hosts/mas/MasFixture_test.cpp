// The MAS adapter through the simulated MAS host, against the fixture deliverable (the test plug-in
// with the test panel): factory and class, effects, process and buffers, settings stream, pane and
// lifetimes. Everything crosses the module boundary as a MAS host's calls would.
#include "MasFixtureBundle.h"

#include "platform/mas/CoreMIDI.h"
#include "platform/mas/sim/MasHost.h"
#include "platform/mas/MotuPublicObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Parameter IDs of the test plug-in: the six parameters use their index as their ID, which is why
// the settings table can look each one up by its index. Bypass uses a four-character code instead,
// so it has no index.
constexpr MasSettingID kGain = 0, kSteps = 1, kMode = 2, kLabel = 3, kFile = 4, kMemo = 5;
constexpr MasSettingID kBypass = FourCC("byps");

// Each test gets a fresh MasHost with FIXTURE_BUNDLE loaded. Effects are made from that host's
// class through Instance().
class MasFixture : public ::testing::Test
{
protected:
    // Runs once for the suite. It prepares the copy as well, because some tests load a second,
    // separate deliverable from it.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PrepareFixtureBundle(FIXTURE_BUNDLE));
        ASSERT_TRUE(PrepareFixtureBundle(FIXTURE_COPY));
    }
    void SetUp() override
    {
        // Set before Load so every test starts at 44100, whatever rate the previous test left
        // behind.
        MasEngine::SetSampleRate(44100.0);
        std::string error;
        ASSERT_TRUE(host.Load(FIXTURE_BUNDLE, &error)) << error;
    }

    // A slot effect of the variant with its process.
    std::unique_ptr<MasInstance> Instance(int32_t variant = 0, uint32_t frames = 256)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A failed Make or MakeProc is recorded and the half-made instance is
        // still returned.
        auto inst = std::make_unique<MasInstance>(host, variant, frames);
        std::string error;
        EXPECT_TRUE(inst->Make(&error)) << error;
        EXPECT_TRUE(inst->MakeProc(&error)) << error;
        return inst;
    }

    MasHost host;
};

// Copies the raw, native-order bytes of a value, such as a float or int32_t, so they can be put
// into a settings stream.
std::vector<uint8_t> Bytes(const void* p, size_t n)
{
    auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// Reads Gain the way a host would: it writes every setting to a stream and decodes the 4-byte
// float. It returns -1 when Gain is missing or not 4 bytes, a value no test expects.
float GainOf(MasInstance& inst)
{
    MasStream stream;
    std::string error;
    EXPECT_TRUE(inst.WriteSettings(&stream, &error)) << error;
    const MasStream::Setting* s = stream.Find(kGain);
    float v = -1.0f;
    if (s && s->bytes.size() == 4) std::memcpy(&v, s->bytes.data(), 4);
    return v;
}

// ---- Factory and class ----------------------------------------------------------------------------

TEST_F(MasFixture, FactoryServesOnlyTheEffectTypeAndClassZero)
{
    // Any type UUID other than the effect type must be refused, just like a class index other than
    // 0.
    const MotuUUID other = MotuUUIDFromString("501500B2-5C09-11D7-8034-000393BB858D");
    EXPECT_EQ(host.CallFactory(other, 0), nullptr);
    EXPECT_EQ(host.CallFactory(kMasEffectTypeUUID, 1), nullptr);
    // The deliverable's slot for its current class. After Load it holds the class the host got.
    auto** global = static_cast<IMotuUnknown**>(host.KorrinClassGlobal());
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(*global, static_cast<IMotuUnknown*>(host.Class()));

    // A second class is independent; releasing it clears the global it took, and the first works on.
    IMotuUnknown* second = host.CallFactory(kMasEffectTypeUUID, 0);
    // A second factory call makes a distinct class object and takes over the global slot.
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, static_cast<IMotuUnknown*>(host.Class()));
    EXPECT_EQ(*global, second);
    second->Release();
    // Releasing the second class leaves the slot null rather than restoring the first class. The
    // GetName call below shows that the first class still answers.
    EXPECT_EQ(*global, nullptr);
    MasString name;
    host.Class()->GetName(&name);
    EXPECT_STREQ(name.Get(), "Solvane Test");
}

TEST_F(MasFixture, QueryInterfaceAnswersItsOwnAndTheUnknownOnly)
{
    // Starts as a non-null value, so the test can prove that a refused query writes null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(host.Class()->QueryInterface(kIMasEffectUUID, &out), kMotuNoInterface);
    EXPECT_EQ(out, nullptr);
    // A successful query hands out the class itself. The Release below balances it.
    EXPECT_EQ(host.Class()->QueryInterface(kIMotuUnknownUUID, &out), kMotuOK);
    EXPECT_EQ(out, static_cast<void*>(host.Class()));
    host.Class()->Release();
}

// A plain TEST, because it needs its own host loading the copy while the environment variable is
// set. A failed Load must leave the same host able to load again once the variable is removed.
TEST(MasFactory, NullDescriptionMakesNoClass)
{
    ASSERT_TRUE(PrepareFixtureBundle(FIXTURE_COPY));
    setenv("MAS_FIXTURE_NO_DESCRIPTION", "1", 1);
    MasHost host;
    std::string error;
    EXPECT_FALSE(host.Load(FIXTURE_COPY, &error));
    unsetenv("MAS_FIXTURE_NO_DESCRIPTION");
    EXPECT_TRUE(host.Load(FIXTURE_COPY, &error)) << error;
}

TEST_F(MasFixture, PublicSettingsDescribeEveryParameterAndTheBypass)
{
    IMasEffectClass* cls = host.Class();
    // Six public settings, at indexes 0..5. Indexes 6 and -1 fall outside and give kMasNoSetting.
    // Bypass is not among them, yet its info is still answered by ID.
    ASSERT_EQ(cls->GetNumPublicSettings(), 6);
    EXPECT_EQ(cls->GetPublicSettingID(6), kMasNoSetting);
    EXPECT_EQ(cls->GetPublicSettingID(-1), kMasNoSetting);
    struct Row {
        MasSettingID id;
        const char* name;
        int32_t type;
        uint32_t flags;
        double min, max, def;
    };
    // Expected name, type, flags and range for each setting. The text and file settings report
    // zero for min, max and default.
    const Row rows[] = {
        {kGain, "Gain", 12, 0x8000, 0, 2, 1},    {kSteps, "Steps", 0, 0x8005, 1, 24, 8},
        {kMode, "Mode", 0, 1, 0, 1, 0},          {kLabel, "Label", 8, 0, 0, 0, 0},
        {kFile, "File", 10, 2, 0, 0, 0},         {kMemo, "Memo", 10, 2, 0, 0, 0},
        {kBypass, "Bypass", 0, 0x8001, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.id != kBypass) {
            EXPECT_EQ(cls->GetPublicSettingID(int32_t(r.id)), r.id);
        }
        MasString name;
        int32_t type = -7;
        uint32_t flags = 77;
        cls->GetPublicSettingInfo(r.id, &name, &type, &flags);
        EXPECT_STREQ(name.Get(), r.name);
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(flags, r.flags);
        // Sentinel values show which outputs the call wrote. The middle value is checked only for
        // Bypass, which must leave it untouched.
        double min = -9, max = -9, mid = -9, def = -9;
        cls->GetPublicSettingRange(r.id, &min, &max, &mid, &def);
        EXPECT_EQ(min, r.min);
        EXPECT_EQ(max, r.max);
        EXPECT_EQ(def, r.def);
        if (r.id == kBypass) {
            EXPECT_EQ(mid, -9); // left as it was
        }
    }
    MasString text;
    // A known setting gets its value's text. An unknown ID such as 999 leaves the string as it
    // was.
    cls->GetStringForValue(kMode, 1.0, &text);
    EXPECT_STREQ(text.Get(), "On");
    MasString untouched;
    untouched.Set("x");
    cls->GetStringForValue(999, 1.0, &untouched);
    EXPECT_STREQ(untouched.Get(), "x");
    EXPECT_TRUE(cls->SupportsComparingSetting(kGain));
    EXPECT_FALSE(cls->SupportsComparingSetting(kLabel));
    // Gain values are compared as 4-byte floats: equal bytes match, and 0.5 against 0.25 does not.
    const float a = 0.5f, b = 0.5f, c = 0.25f;
    EXPECT_TRUE(cls->SettingsAreEqual(kGain, 4, &a, &b));
    EXPECT_FALSE(cls->SettingsAreEqual(kGain, 4, &a, &c));
    int32_t in = 0, out = 0;
    EXPECT_EQ(cls->GetSurroundModelInfo(1, &in, &out), 1);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 2);
    int32_t hook = 0;
    EXPECT_EQ(cls->Hook(3, nullptr, &hook), 1);
    EXPECT_EQ(hook, 33);
    EXPECT_EQ(cls->Hook(9, nullptr, nullptr), 0);
}

// ---- Effects --------------------------------------------------------------------------------------

TEST_F(MasFixture, MakeEffectRefusesAVariantItDoesNotHave)
{
    // Variant 2 is refused: Instance only ever uses variants 0 and 1. The refusal is reported
    // through the exception record with kMasErrParam instead of an effect.
    MasExceptionRecord e;
    EXPECT_EQ(host.Class()->MakeEffect(&e, 2, 1), nullptr);
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.exception.code, kMasErrParam);
}

TEST_F(MasFixture, RegionOperationHasNoNameIsNotRealTimeAndKeepsItsRamps)
{
    MasExceptionRecord e;
    // The third argument becomes the instance ID, checked as 7 below.
    IMasEffect* effect = host.Class()->MakeEffect(&e, 0, 7);
    ASSERT_NE(effect, nullptr);
    // An effect counts as real-time until it is initialized as a region operation.
    EXPECT_TRUE(effect->IsBeingUsedInRealTimeContext());
    effect->InitializeAsRegionOp(0, 44100);
    EXPECT_FALSE(effect->IsBeingUsedInRealTimeContext());
    EXPECT_EQ(effect->GetInstanceID(), 7);
    ASSERT_NE(effect->GetSettings()->GetRampSet(), nullptr);
    // Only Gain, Steps and Bypass get ramps. These are the three rows whose flags in the table
    // above include 0x8000.
    EXPECT_EQ(MasEngine::RampIDs(effect->GetSettings()->GetRampSet()),
              (std::vector<MasSettingID>{kGain, kSteps, kBypass}));
    // A 4-byte buffer takes three characters plus the terminator, so the bus name is cut short.
    char bus[4];
    effect->GetBusName(0, bus, sizeof bus);
    EXPECT_STREQ(bus, "Mai"); // never more than the buffer holds
    effect->Release();
}

// ---- Process and buffers --------------------------------------------------------------------------

TEST_F(MasFixture, ProcessReportsTheTrueLatencyToTheHost)
{
    // The process reports 300 samples of latency and has told the host at least once through
    // procHost.
    auto inst = Instance();
    EXPECT_EQ(inst->proc->GetLatency(), 300u);
    EXPECT_GE(inst->procHost.latencyChanges, 1);
}

TEST_F(MasFixture, SlicesCarryTheInputThroughTheGainControlWithItsLatency)
{
    // Variant 1 is stereo, with 256-frame slices. Eight slices give 2048 left-channel samples. The
    // sine's phase uses the absolute sample index, so the signal runs on unbroken across slices.
    auto inst = Instance(1, 256);
    std::vector<float> inL(256), inR(256), outL(256), outR(256);
    std::vector<float> got;
    for (int s = 0; s < 8; ++s) {
        for (int i = 0; i < 256; ++i) {
            inL[size_t(i)] = 0.25f * std::sin(0.01f * float(s * 256 + i));
            inR[size_t(i)] = -inL[size_t(i)];
        }
        const float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        ASSERT_TRUE(inst->RunSlice(in, out));
        got.insert(got.end(), outL.begin(), outL.end());
        // Every pool buffer taken during the slice must be back before the next one.
        EXPECT_EQ(inst->procHost.InUse(), 0);
    }
    // With the default gain of 1, output sample i equals the input at i - 300. The first 300
    // samples are the latency and are not checked.
    for (size_t i = 300; i < got.size(); ++i)
        ASSERT_NEAR(got[i], 0.25f * std::sin(0.01f * float(i - 300)), 1e-5f) << i;
}

TEST_F(MasFixture, WithoutAProcessTheOutputsAreSilence)
{
    // Unset right after the instance is made, so later instances in this program get a process.
    setenv("MAS_FIXTURE_NO_PROCESS", "1", 1);
    auto inst = Instance(0, 64);
    unsetenv("MAS_FIXTURE_NO_PROCESS");
    ASSERT_NE(inst->proc, nullptr);
    // Every pool buffer is filled with 0.7 and returned, so silence cannot come from freshly
    // zeroed buffers. The output is also prefilled with 1.0. A maximum of 0 afterwards shows that
    // neither value got through.
    std::vector<float*> taken; // leave old sound in every pool buffer
    while (float* b = inst->procHost.Take()) {
        std::fill(b, b + 64, 0.7f);
        taken.push_back(b);
    }
    for (float* b : taken)
        inst->procHost.Give(b);
    std::vector<float> in(64, 0.5f), out(64, 1.0f);
    const float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
}

TEST_F(MasFixture, AProcessThatCannotMakeItsBuffersIsRefused)
{
    // Only the effect is made here. The process is requested by hand so that its exception record
    // can be inspected.
    auto inst = std::make_unique<MasInstance>(host, 0);
    std::string error;
    ASSERT_TRUE(inst->Make(&error));
    setenv("MAS_FIXTURE_FAIL_INIT", "1", 1);
    MasExceptionRecord e;
    EXPECT_EQ(inst->effect->MakeProc(&e, &inst->procHost, 0), nullptr);
    unsetenv("MAS_FIXTURE_FAIL_INIT");
    EXPECT_TRUE(e.raised);
    // A refused process leaves the effect able to make a working process once the failure is
    // switched off.
    EXPECT_EQ(e.exception.code, -108);
    EXPECT_TRUE(inst->MakeProc(&error)) << error; // the effect is still usable
}

TEST_F(MasFixture, FailingBufferPoolEndsTheSliceAndLeaksNothing)
{
    auto inst = Instance(1, 128);
    std::vector<float> a(128, 0.1f), b(128, 0.1f), oa(128), ob(128);
    const float* in[] = {a.data(), b.data()};
    float* out[] = {oa.data(), ob.data()};
    // With no buffer left, or only one, the slice fails with kMasErrNoBuffer and still returns
    // whatever it took.
    for (int32_t left : {0, 1}) {
        inst->procHost.allocationsLeft = left; // the host's inputs come from Take, not the hook
        MasExceptionRecord e;
        EXPECT_FALSE(inst->RunSlice(in, out, &e));
        EXPECT_TRUE(e.raised);
        EXPECT_EQ(e.exception.code, kMasErrNoBuffer);
        EXPECT_EQ(inst->procHost.InUse(), 0) << "allocations left " << left;
    }
    // With the limit lifted, 10000 slices in a row run and leave no buffer in use, so no slice
    // keeps one.
    inst->procHost.allocationsLeft = -1;
    for (int s = 0; s < 10000; ++s)
        ASSERT_TRUE(inst->RunSlice(in, out));
    EXPECT_EQ(inst->procHost.InUse(), 0);
}

// ---- Settings stream ------------------------------------------------------------------------------

TEST_F(MasFixture, EverySettingTravelsWithItsTypesByteCount)
{
    auto inst = Instance();
    MasStream stream;
    std::string error;
    ASSERT_TRUE(inst->WriteSettings(&stream, &error)) << error;
    // Four bytes for each float or long. Label is "Solvane" plus its terminator, 7 + 1 = 8 bytes.
    // File is 1 + 2 + 4 = 7 bytes. Memo is exactly 64 bytes.
    const std::pair<MasSettingID, size_t> sizes[] = {
        {kGain, 4}, {kSteps, 4}, {kMode, 4}, {kLabel, 8}, {kFile, 1 + 2 + 4}, {kMemo, 64}, {kBypass, 4}};
    for (auto [id, size] : sizes) {
        const MasStream::Setting* s = stream.Find(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_EQ(s->bytes.size(), size) << id;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Find(kLabel)->bytes.data())), "Solvane");
    float gain;
    std::memcpy(&gain, stream.Find(kGain)->bytes.data(), 4);
    EXPECT_EQ(gain, 1.0f);
}

TEST_F(MasFixture, SettingsReadIntoAFreshEffectComeBackByteForByte)
{
    auto first = Instance();
    MasStream edited;
    std::string error;
    ASSERT_TRUE(first->WriteSettings(&edited, &error));
    const float gain = 0.375f;
    edited.Put(kGain, Bytes(&gain, 4));
    const int32_t steps = 17, on = 1;
    edited.Put(kSteps, Bytes(&steps, 4));
    edited.Put(kMode, Bytes(&on, 4));
    edited.Put(kBypass, Bytes(&on, 4));
    // A label longer than the default shows that text settings travel at their own length.
    const char label[] = "A longer label";
    edited.Put(kLabel, Bytes(label, sizeof label));
    std::vector<uint8_t> memo(64);
    for (size_t i = 0; i < memo.size(); ++i)
        memo[i] = uint8_t(i * 7);
    edited.Put(kMemo, memo);
    // Edited settings are read into the first effect, written out, read into a fresh effect and
    // written again. Identical serializations prove a byte-for-byte round trip.
    ASSERT_TRUE(first->ReadSettings(edited, &error)) << error;

    MasStream written;
    ASSERT_TRUE(first->WriteSettings(&written, &error));
    auto second = Instance();
    ASSERT_TRUE(second->ReadSettings(written, &error)) << error;
    MasStream again;
    ASSERT_TRUE(second->WriteSettings(&again, &error));
    EXPECT_EQ(again.Serialize(), written.Serialize());
    EXPECT_EQ(again.Find(kMemo)->bytes, memo);
    EXPECT_EQ(again.Find(kSteps)->bytes, Bytes(&steps, 4));
    EXPECT_TRUE(second->settings->GetIsBypassed());
}

TEST_F(MasFixture, MalformedSettingsLeaveTheStateAndTheNextSettingIntact)
{
    auto inst = Instance();
    MasStream before;
    std::string error;
    ASSERT_TRUE(inst->WriteSettings(&before, &error));
    // Wrong sizes: a float or long other than 4 bytes, a Bypass of 2, a Memo that is not exactly
    // 64, a Label of 300 over the 256-byte limit, and a File of 3 bytes instead of 7. Each must be
    // refused, and none may change the state written before.
    const std::pair<MasSettingID, std::vector<uint8_t>> bad[] = {
        {kGain, {1, 2, 3}},
        {kGain, {0, 0, 0, 63, 9}},
        {kSteps, {}},
        {kBypass, {1, 0}},
        {kMemo, {}},
        {kMemo, {1, 2, 3, 4}},
        {kMemo, {1, 2, 3, 4, 5, 6, 7}},
        {kMemo, std::vector<uint8_t>(65, 9)},
        {kLabel, std::vector<uint8_t>(300, 'x')},
        {kFile, {'a', 0, 1}},
    };
    for (const auto& [id, bytes] : bad) {
        MasStream stream;
        stream.Put(id, bytes);
        EXPECT_FALSE(inst->ReadSetting(stream, id, &error)) << id << " " << bytes.size();
    }
    MasStream after;
    ASSERT_TRUE(inst->WriteSettings(&after, &error));
    EXPECT_EQ(after.Serialize(), before.Serialize());

    // A setting the plug-in no longer has is dropped whole; the next one still reads right.
    MasStream stream;
    // An unknown ID carrying 13 bytes is skipped whole. The Gain after it must still be read as
    // 1.5.
    stream.Put(FourCC("gone"), std::vector<uint8_t>(13, 0xEE));
    const float gain = 1.5f;
    stream.Put(kGain, Bytes(&gain, 4));
    ASSERT_TRUE(inst->ReadSettings(stream, &error)) << error;
    EXPECT_EQ(GainOf(*inst), 1.5f);
}

TEST_F(MasFixture, ATextOf255CharactersIsTheLongestThatReads)
{
    auto inst = Instance();
    // 255 characters plus the terminator make 256 bytes. This is accepted and written back at the
    // same size, while 300 bytes was refused above.
    std::string text(255, 'q');
    MasStream stream;
    stream.Put(kLabel, Bytes(text.c_str(), text.size() + 1));
    std::string error;
    ASSERT_TRUE(inst->ReadSetting(stream, kLabel, &error)) << error;
    MasStream written;
    ASSERT_TRUE(inst->WriteSettings(&written, &error));
    EXPECT_EQ(written.Find(kLabel)->bytes.size(), 256u);
}

// ---- Automation -----------------------------------------------------------------------------------

TEST_F(MasFixture, AutomationReachesTheParameterAtSliceBoundaries)
{
    auto inst = Instance(0, 64);
    MasEffectRampSet* set = inst->settings->GetRampSet();
    // The curve holds 0.25 up to sample 640 and 1.75 from 641. Slices of 64 frames start at 0, 64,
    // … 640, all reading 0.25. The twelfth slice starts at 704 and reads 1.75.
    MasEngine::SetCurve(set, kGain, {{0, 0.25f}, {640, 0.25f}, {641, 1.75f}});
    std::vector<float> in(64, 0.0f), out(64);
    const float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_EQ(GainOf(*inst), 0.25f);
    for (int s = 0; s < 10; ++s)
        ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_EQ(GainOf(*inst), 0.25f) << "the slice starting at 640 still reads 0.25";
    ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_EQ(GainOf(*inst), 1.75f);

    // Without a curve the ramp carries the override value the host holds for the setting.
    MasEngine::SetCurve(set, kGain, {});
    // With the curve removed, the next slice takes the host's override value of 0.75.
    MasEffectRampSet_SetOverrideValue(set, kGain, 0.75f);
    ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_EQ(GainOf(*inst), 0.75f);
}

// A value the stream carries outside its range reaches the host's ramp within the range, as the
// process reads it: a long (Steps, 1..24) at the nearer end, a float (Gain, 0..2, holding 1) that the
// parameter refuses, NaN and infinities included, as the parameter's current value.
TEST_F(MasFixture, ReadingAnAutomatableSettingTouchesSetsAndReleases)
{
    // Steps is clamped into 1..24: 1000 gives 24, while -3 and INT32_MIN give 1. A Gain out of
    // range, NaN or infinite keeps the fresh effect's value of 1.
    const auto asLong = [](int32_t v) { return Bytes(&v, 4); };
    const auto asFloat = [](float v) { return Bytes(&v, 4); };
    const struct {
        MasSettingID id;
        std::vector<uint8_t> bytes;
        const char* toHost;
    } rows[] = {
        {kSteps, asLong(12), "value 1 12"},      {kSteps, asLong(1000), "value 1 24"},
        {kSteps, asLong(-3), "value 1 1"},       {kSteps, asLong(INT32_MIN), "value 1 1"},
        {kGain, asFloat(0.5f), "value 0 0.5"},   {kGain, asFloat(1e9f), "value 0 1"},
        {kGain, asFloat(-1e9f), "value 0 1"},    {kGain, asFloat(NAN), "value 0 1"},
        {kGain, asFloat(INFINITY), "value 0 1"}, {kGain, asFloat(-INFINITY), "value 0 1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.toHost);
        auto inst = Instance();
        MasEffectRampSet* set = inst->settings->GetRampSet();
        // Clears what creating the effect logged, so only the read's entries are compared.
        MasEngine::TakeLog(set);
        MasStream stream;
        stream.Put(r.id, r.bytes);
        std::string error;
        ASSERT_TRUE(inst->ReadSetting(stream, r.id, &error)) << error;
        const std::string on = "override " + std::to_string(r.id) + " on";
        const std::string off = "override " + std::to_string(r.id) + " off";
        // The read touches the ramp (override on), sets the value, then releases it (override
        // off), in that order.
        EXPECT_EQ(MasEngine::TakeLog(set), (std::vector<std::string>{on, r.toHost, off}));
    }
}

// ---- Pane -----------------------------------------------------------------------------------------

TEST_F(MasFixture, PaneSizesTheHostingPaneDrawsTheWholePanelAndIdlesUntilReleased)
{
    auto inst = Instance();
    // Baseline count, since earlier effects may still hold chores. Opening the pane must add
    // exactly one.
    const int before = MotuPublicObjects::CountIdleChores();
    std::string error;
    ASSERT_TRUE(inst->OpenPane(&error)) << error;
    Rect box;
    inst->hostingPane->GetBox(&box);
    EXPECT_EQ(box.bottom - box.top, 200);
    EXPECT_EQ(box.right - box.left, 300);
    EXPECT_EQ(MotuPublicObjects::CountIdleChores(), before + 1);

    // The panel is filled magenta, then drawn with a 1×1 rect. A grid sampled every 7 pixels must
    // show no magenta left.
    inst->hostingPane->Fill(0xFFFF00FF);
    Rect tiny{0, 0, 1, 1};
    inst->pane->Draw(&tiny);
    int magenta = 0;
    for (int16_t v = 0; v < 200; v += 7)
        for (int16_t h = 0; h < 300; h += 7)
            magenta += (inst->hostingPane->Pixel(h, v) & 0xFFFFFF) == 0xFF00FF;
    EXPECT_EQ(magenta, 0) << "a draw with any rect paints the whole panel";
    // The pane's chore runs along with the rest. Releasing the pane takes the count back to the
    // baseline.
    EXPECT_EQ(MotuPublicObjects::RunIdleChores(), before + 1);
    inst->ReleasePane();
    EXPECT_EQ(MotuPublicObjects::CountIdleChores(), before);
}

TEST_F(MasFixture, AKeyBeforeInitializeIsNotTaken)
{
    auto inst = Instance();
    MasExceptionRecord e;
    // The pane is made but never initialized or opened, so the hand-made key event must be
    // refused.
    IMasEffectPane* pane = inst->effect->MakePane(&e);
    ASSERT_NE(pane, nullptr);
    EventRecord key{};
    key.what = 3;
    key.message = 'a';
    EXPECT_FALSE(pane->DoKey(&key));
    pane->Release();
}

// ---- Lifetimes ------------------------------------------------------------------------------------

TEST_F(MasFixture, EveryReleaseOrderFreesEverythingOnce)
{
    // Baselines for ramp sets, idle chores and MIDI destinations. All six release orders of
    // effect, process and pane come from next_permutation, starting from the sorted order.
    const int sets = MasEngine::CountRampSets();
    const int chores = MotuPublicObjects::CountIdleChores();
    const auto midi = SolvaneMIDI::DestinationNames().size();
    std::array<int, 3> order{0, 1, 2}; // effect, process, pane
    do {
        auto inst = Instance();
        std::string error;
        ASSERT_TRUE(inst->OpenPane(&error)) << error;
        std::vector<float> in(256, 0.1f), out(256);
        const float* ins[] = {in.data()};
        float* outs[] = {out.data()};
        for (int step : order) {
            if (step == 0) inst->ReleaseEffect();
            if (step == 1) inst->ReleaseProc();
            if (step == 2) inst->ReleasePane();
            // What is still held keeps working.
            if (inst->proc) {
                ASSERT_TRUE(inst->RunSlice(ins, outs));
            }
            if (inst->pane) {
                inst->DrawPane();
                MotuPublicObjects::RunIdleChores();
            }
        }
        // After every order the counts return to their baselines: no ramp set, chore or MIDI
        // destination outlives the instance.
        EXPECT_EQ(MasEngine::CountRampSets(), sets);
        EXPECT_EQ(MotuPublicObjects::CountIdleChores(), chores);
        EXPECT_EQ(SolvaneMIDI::DestinationNames().size(), midi);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(MasFixture, TwoDeliverablesInOneProcessShareNothing)
{
    // A second host loads the copy, with its own class global.
    MasHost other;
    std::string error;
    ASSERT_TRUE(other.Load(FIXTURE_COPY, &error)) << error;
    EXPECT_NE(other.KorrinClassGlobal(), host.KorrinClassGlobal());
    auto a = Instance();
    MasInstance b(other, 0);
    // This effect lives in the slot "Other", while a uses "Insert 1".
    ASSERT_TRUE(b.Make(&error, "Other"));
    ASSERT_TRUE(b.MakeProc(&error));
    MasStream stream;
    const float gain = 0.125f;
    stream.Put(kGain, Bytes(&gain, 4));
    // Gain set on b leaves a at its default of 1, and the two slots' MIDI destinations differ.
    ASSERT_TRUE(b.ReadSetting(stream, kGain, &error)) << error;
    EXPECT_EQ(GainOf(b), 0.125f);
    EXPECT_EQ(GainOf(*a), 1.0f);
    EXPECT_NE(SolvaneMIDI::FindDestination("Other"), SolvaneMIDI::FindDestination("Insert 1"));
}
} // namespace
