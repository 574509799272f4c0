// The Audio Unit effect through the simulated AU host, on the fixture bundle: a real deliverable's
// build of the test panel's plug-in whose process records what the adapter tells it.
#include "AuFixturePlugin.h"
#include "TestPanel.h"
#include "platform/audiounit/sim/AuHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Bundle directory that SetUp opens for every fixture test and that Probe reads by default;
// AU_BUNDLES comes from the build.
const std::string kFixture = std::string(AU_BUNDLES) + "/au-fixture";
// A second bundle holding the same plug-in, used to show that two loaded modules keep separate
// counters and probes.
const std::string kFixtureCopy = std::string(AU_BUNDLES) + "/au-fixture-copy";

// Looks up an exported symbol in the bundle's module, and only if that module is already loaded.
// It returns null when the bundle fails to load, when the module is not loaded yet or when the
// symbol is missing, so a caller checks the pointer before calling it.
template <class Fn> Fn Export(const std::string& bundle, const char* name)
{
    std::string error;
    const AuBundle* b = AuLoadBundle(bundle, &error);
    if (!b) return nullptr;
    // RTLD_NOLOAD never loads the module; it only returns a handle when some AuHost has already
    // opened the bundle.
    void* module = dlopen(b->module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    Fn fn = module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
    // dlclose drops only the reference that dlopen took here, so the pointer stays valid while a
    // host keeps the module loaded.
    if (module) dlclose(module);
    return fn;
}

// Copies the fixture's recorded state out of the module through its exported getter.
AuFixtureProbe Probe(const std::string& bundle = kFixture)
{
    // Zero-initialised, so a test sees all zeros when the getter cannot be found.
    AuFixtureProbe p{};
    if (auto fn = Export<AuFixtureGetProbeFn>(bundle, "AuFixtureGetProbe")) fn(&p);
    return p;
}

// Every TEST_F gets a fresh AuHost that has opened the fixture bundle but is not initialised,
// which lets tests change the format, the maximum frames or the transport before calling Start.
struct AUFixture : ::testing::Test {
    AuHost host;
    // Reused by each Render call and left holding the last block, so tests can read the output
    // after the call.
    std::vector<float> inL, inR, outL, outR;

    // ASSERT_TRUE inside SetUp stops the test before its body runs if the bundle cannot be opened.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Open(kFixture, &error)) << error;
    }
    // Stereo (variant 1) at the rate and maximum frames, initialised.
    void Start(double rate = 44100.0, UInt32 maxFrames = 512, UInt32 inputs = 2, UInt32 outputs = 2)
    {
        // The order matters: format and maximum frames are set while uninitialised, and later
        // tests show SetMaxFrames is refused with kAudioUnitErr_Initialized once the unit is
        // initialised.
        ASSERT_EQ(host.SetFormat(inputs, outputs, rate), noErr);
        // The maximum set here is the limit Render checks; the defaults give 512, so a Render(513)
        // fails.
        ASSERT_EQ(host.SetMaxFrames(maxFrames), noErr);
        ASSERT_EQ(host.Initialize(), noErr);
    }
    // Renders one block of constant input on both channels and returns the host's status.
    OSStatus Render(UInt32 frames, float value = 0.5f)
    {
        inL.assign(frames, value);
        inR.assign(frames, value);
        // Outputs are pre-filled with 7.0, a value the unit never writes, so a test can tell
        // written samples from untouched ones; the silence test relies on seeing 0 instead of 7.
        outL.assign(frames, 7.0f);
        outR.assign(frames, 7.0f);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        return host.Render(in, out, frames);
    }
};
} // namespace

TEST_F(AUFixture, TheComponentListRegistersTheEffectAndItsView)
{
    const AuBundle* b = host.Bundle();
    EXPECT_EQ(b->effectDescription.componentType, FourCC("aumf"));
    EXPECT_EQ(b->effectDescription.componentSubType, FourCC("AuFx"));
    EXPECT_EQ(b->effectDescription.componentManufacturer, FourCC("Kstv"));
    ASSERT_NE(b->view, nullptr);
    std::vector<ComponentDescription> views = host.ViewDescriptions();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].componentType, FourCC("auvw"));
    EXPECT_EQ(views[0].componentSubType, FourCC("AuFx"));
    EXPECT_EQ(views[0].componentManufacturer, FourCC("Kstv"));
    EXPECT_EQ(views[0].componentFlags, 0u);
    EXPECT_EQ(views[0].componentFlagsMask, 0u);
}

TEST_F(AUFixture, ChannelConfigurationsAreTheVariantsAndStayPut)
{
    std::vector<AUChannelInfo> table = host.ChannelConfigurations();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].inChannels, 1);
    EXPECT_EQ(table[0].outChannels, 1);
    EXPECT_EQ(table[1].inChannels, 2);
    EXPECT_EQ(table[1].outChannels, 2);
    EXPECT_EQ(table[2].inChannels, 1);
    EXPECT_EQ(table[2].outChannels, 2);
}

// One row per refusal the unit defines.
TEST_F(AUFixture, ErrorCodes)
{
    // The raw handle is needed for the calls that go straight to the Audio Unit API instead of
    // through AuHost helpers.
    AudioUnit u = host.Unit();
    EXPECT_EQ(Render(64), kAudioUnitErr_Uninitialized);
    // Refused at once because no channel variant has 3 inputs.
    EXPECT_EQ(host.SetFormat(3, 3, 44100), kAudioUnitErr_FormatNotSupported); // no variant has 3 inputs
    ASSERT_EQ(host.SetFormat(2, 1, 44100), noErr);                            // each side exists somewhere...
    EXPECT_EQ(host.Initialize(), kAudioUnitErr_FormatNotSupported);           // ...but no variant is 2 -> 1
    Start();

    AudioUnitParameterInfo info{};
    // Parameters exist only in the global scope, so asking in the input scope is refused like an
    // unknown ID.
    EXPECT_EQ(host.ParameterInfo(testpanel::kGain, &info, nullptr, kAudioUnitScope_Input),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(host.ParameterInfo(999, &info), kAudioUnitErr_InvalidParameter);
    OSStatus status = noErr;
    host.ValueStrings(999, &status);
    EXPECT_EQ(status, kAudioUnitErr_InvalidProperty);
    // kFixtureLabel exists as a parameter, yet it gives the same status as the unknown ID 999,
    // because a C-string parameter offers no list of value strings.
    host.ValueStrings(kFixtureLabel, &status); // a C string has no value strings
    EXPECT_EQ(status, kAudioUnitErr_InvalidProperty);
    // A channel layout is defined only for the input and output scopes.
    host.ChannelLayout(kAudioUnitScope_Global, &status);
    EXPECT_EQ(status, kAudioUnitErr_InvalidScope);
    UInt32 size = 0;
    // Element 1 does not exist on the input scope, so even the size query is refused.
    EXPECT_EQ(AudioUnitGetPropertyInfo(u, kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 1,
                                       &size, nullptr),
              kAudioUnitErr_InvalidElement);
    // The text is set before the failing call so the test can show that a refused lookup leaves
    // the caller's string untouched.
    std::string text = "untouched";
    const Float32 v = 0.5f;
    EXPECT_EQ(host.StringFromValue(999, &v, &text), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(host.Set(999, 1.0f), kAudioUnitErr_InvalidParameter);
    // One frame over the 512 maximum set by Start.
    EXPECT_EQ(Render(513), kAudioUnitErr_TooManyFramesToProcess);

    // Replacing the host's input callback with a null one leaves the unit with no source, so the
    // next render reports kAudioUnitErr_NoConnection instead of pulling input.
    AURenderCallbackStruct none{nullptr, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(u, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &none,
                                   sizeof none),
              noErr);
    EXPECT_EQ(Render(64), kAudioUnitErr_NoConnection);
}

TEST_F(AUFixture, WithoutAProcessTheUnitRendersSilence)
{
    // The 1-in/2-out variant is accepted and initialises, but the plug-in makes no process for it.
    Start(44100, 512, 1, 2); // variant 2 makes no process
    EXPECT_EQ(Render(128, 0.5f), noErr);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(outL[i], 0.0f);
        ASSERT_EQ(outR[i], 0.0f);
    }
    // Outputs were pre-filled with 7.0 and now read 0, so the unit wrote real zeros; the silence
    // action flag is still not raised.
    EXPECT_EQ(host.lastFlags & kAudioUnitRenderAction_OutputIsSilence, 0u);
}

TEST_F(AUFixture, RendersTheProcessWithTheHostsBeatAndTempo)
{
    Start(44100);
    struct Case {
        double beat, tempo;
        double expectTempo;
        int32_t toNextBeat;
        double fraction;
    } cases[] = {
        {3.25, 120, 120, 16537, 0.25}, // 22050 samples per beat
        {3.0, 120, 120, 22050, 0.0},   // exactly on a beat: a whole beat to the next
        {7.5, 90, 90, 14700, 0.5},     // 29400 per beat
        {1.0, 0.0, 120, 22050, 0.0},   // no usable tempo: 120
        {1.0, -30, 120, 22050, 0.0},
    };
    // Each case expects values worked out from the beat it sets, so the transport must not move
    // between cases.
    host.transport.advance = false;
    for (const Case& c : cases) {
        host.transport.beat = c.beat;
        host.transport.tempo = c.tempo;
        // Worked case: at 44100 Hz and 120 bpm a beat is 44100 * 60 / 120 = 22050 samples; from
        // beat 3.25 the next beat is 0.75 * 22050 = 16537.5 samples away, reported truncated as
        // 16537, with 0.25 as the fraction. At 90 bpm a beat is 29400 samples, so beat 7.5 leaves
        // 14700. A tempo of zero or below is reported as 120.
        ASSERT_EQ(Render(256), noErr);
        const AuFixtureProbe p = Probe();
        EXPECT_DOUBLE_EQ(p.tempo, c.expectTempo) << c.beat;
        EXPECT_EQ(p.samplesToNextBeat, c.toNextBeat) << c.beat;
        EXPECT_DOUBLE_EQ(p.quarterFraction, c.fraction) << c.beat;
    }
    // Gain keeps its default of 0.5 because no test case sets it, so the input of 0.5 comes out as
    // 0.25.
    EXPECT_FLOAT_EQ(outL[10], 0.5f * 0.5f); // the input times "Gain" (0.5)
}

TEST_F(AUFixture, APositionMovesOnlyWithABeatCallback)
{
    Start();
    // With the default transport the sample position goes up by each block's length: 100 + 100 =
    // 200.
    ASSERT_EQ(Render(100), noErr);
    ASSERT_EQ(Render(100), noErr);
    EXPECT_EQ(Probe().samplePosition, 200);
}

TEST_F(AUFixture, WithoutABeatCallbackTheProcessPlaysAt120FromTheMusicalTime)
{
    // Without a beat-and-tempo callback the tempo falls back to 120, and the distance to the next
    // beat is taken from the musical-time data (777 here).
    host.transport.hasBeatAndTempo = false;
    host.transport.deltaToNextBeat = 777;
    Start();
    ASSERT_EQ(Render(100), noErr);
    ASSERT_EQ(Render(100), noErr);
    AuFixtureProbe p = Probe();
    EXPECT_DOUBLE_EQ(p.tempo, 120.0);
    EXPECT_EQ(p.samplesToNextBeat, 777);
    // The position stays at 0 across both blocks when there is no beat callback.
    EXPECT_EQ(p.samplePosition, 0);

    // The transport fields are changed while uninitialised, and Start then initialises again with
    // the same format.
    host.Uninitialize();
    host.transport.hasMusicalTime = false;
    Start();
    ASSERT_EQ(Render(100), noErr);
    // With neither callback the distance to the next beat falls back to 0.
    EXPECT_EQ(Probe().samplesToNextBeat, 0);
}

TEST_F(AUFixture, ATransportChangeIsFlaggedForOneBlock)
{
    // changed is raised once by the test, and the probe must show it for only the block rendered
    // right after.
    Start();
    host.transport.playing = true;
    host.transport.changed = true;
    ASSERT_EQ(Render(64), noErr);
    EXPECT_EQ(Probe().transportChanged, 1);
    EXPECT_EQ(Probe().transportState, 1);
    // The second block with the same playing state must report no change, while the state itself
    // stays playing.
    ASSERT_EQ(Render(64), noErr);
    EXPECT_EQ(Probe().transportChanged, 0);
    EXPECT_EQ(Probe().transportState, 1);

    host.transport.playing = false;
    host.transport.changed = true;
    // Stopping is flagged the same way: one block with the flag raised, then a block without it.
    ASSERT_EQ(Render(64), noErr);
    EXPECT_EQ(Probe().transportChanged, 1);
    EXPECT_EQ(Probe().transportState, 0);
    ASSERT_EQ(Render(64), noErr);
    EXPECT_EQ(Probe().transportChanged, 0);
}

TEST_F(AUFixture, AUnitInsertedDuringPlaybackSeesPlayingWithoutAChange)
{
    // The transport is already playing before the unit is initialised, so the first block sees
    // playing without a change flag.
    host.transport.playing = true;
    host.transport.changed = false;
    Start();
    ASSERT_EQ(Render(64), noErr);
    EXPECT_EQ(Probe().transportState, 1);
    EXPECT_EQ(Probe().transportChanged, 0);
}

TEST_F(AUFixture, ReinitialisingKeepsTheProcessUnlessTheLayoutChanges)
{
    Start(44100, 512);
    // The count of processes made so far, used as a base because earlier setup may already have
    // made one.
    const int made = Probe().processes;
    ASSERT_EQ(host.Uninitialize(), noErr); // Cleanup deletes the process...
    ASSERT_EQ(host.Initialize(), noErr);   // ...so a new one is made
    EXPECT_EQ(Probe().processes, made + 1);

    // A new format and a larger maximum are set while uninitialised; the next Initialize must
    // build a process for both.
    ASSERT_EQ(host.Uninitialize(), noErr);
    ASSERT_EQ(host.SetFormat(1, 1, 48000), noErr);
    ASSERT_EQ(host.SetMaxFrames(1024), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    EXPECT_EQ(Probe().processes, made + 2);
    EXPECT_DOUBLE_EQ(Probe().sampleRate, 48000.0);
    // Mono buffers sized for the new 1024-frame maximum, which is twice the old 512 limit.
    std::vector<float> in(1024, 1.0f), out(1024, 0.0f);
    float* i[1] = {in.data()};
    float* o[1] = {out.data()};
    // Rendered through the host directly, because the fixture's Render helper always passes two
    // channels.
    ASSERT_EQ(host.Render(i, o, 1024), noErr);
    EXPECT_EQ(Probe().largestBlock, 1024u); // the process was made for the new maximum
    // The input of 1.0 times the default gain of 0.5 gives 0.5, checked on the last frame so the
    // whole 1024-frame block has been processed.
    EXPECT_FLOAT_EQ(out[1023], 0.5f);
}

TEST_F(AUFixture, ParameterInformationFollowsTheParameterKinds)
{
    struct Row {
        AudioUnitParameterID id;
        const char* name;
        UInt32 flags;
        AudioUnitParameterUnit unit;
        float min, max, def;
    } rows[] = {
        // Gain: float 0..1, automatable, nature unset (no ramping).
        {testpanel::kGain, "Gain", 0x50000001 | 0x08200000 | 0x80000000, kAudioUnitParameterUnit_Generic, 0,
         1, 0.5f},
        // Mode: long 0..9, not automatable: indexed, non-real-time.
        {testpanel::kMode, "Mode", 0x50000001 | 0x08200000 | 0x01000000, kAudioUnitParameterUnit_Indexed, 0,
         9, 1},
        // Switch: a switch is a Boolean.
        {testpanel::kSwitch, "Switch", 0x50000001 | 0x08200000 | 0x80000000, kAudioUnitParameterUnit_Boolean,
         0, 1, 0},
        // Label: a C string is writable only; its range is not set.
        {kFixtureLabel, "Label", 0x50000001 | 0x08200000 | 0x80000000 | 0x01000000, 0, 0, 0, 0},
        // Memo: custom data says it has no strings.
        {kFixtureMemo, "Memo", 0x50000001 | 0x80000000 | 0x01000000, 0, 0, 0, 0},
    };
    // The flags are compared whole, so any bit gained or lost against the row fails the test.
    for (const Row& r : rows) {
        AudioUnitParameterInfo info{};
        std::string name;
        ASSERT_EQ(host.ParameterInfo(r.id, &info, &name), noErr) << r.name;
        EXPECT_EQ(name, r.name);
        // The C name array must stay empty; the name comes through the separate string output
        // instead.
        EXPECT_EQ(info.name[0], 0) << r.name;
        EXPECT_EQ(info.flags, r.flags) << r.name;
        EXPECT_EQ(info.unit, r.unit) << r.name;
        EXPECT_FLOAT_EQ(info.minValue, r.min) << r.name;
        EXPECT_FLOAT_EQ(info.maxValue, r.max) << r.name;
        EXPECT_FLOAT_EQ(info.defaultValue, r.def) << r.name;
    }
}

TEST_F(AUFixture, TheDefaultIsTheInitialValueNotTheCurrentOne)
{
    // The values are changed first so the check below can tell the default from the current value.
    ASSERT_EQ(host.Set(testpanel::kGain, 0.9f), noErr);
    ASSERT_EQ(host.Set(testpanel::kMode, 7.0f), noErr);
    AudioUnitParameterInfo info{};
    ASSERT_EQ(host.ParameterInfo(testpanel::kGain, &info), noErr);
    // 0.5 and 1 are the declared initial values, not the 0.9 and 7 just set.
    EXPECT_FLOAT_EQ(info.defaultValue, 0.5f);
    ASSERT_EQ(host.ParameterInfo(testpanel::kMode, &info), noErr);
    EXPECT_FLOAT_EQ(info.defaultValue, 1.0f);
}

TEST_F(AUFixture, ThePublishedParametersAreThePublicLongAndFloatOnes)
{
    const std::vector<AudioUnitParameterID> ids = host.ParameterList();
    // Six IDs in order; kFixtureLabel and kFixtureMemo have parameter info but are not in this
    // list.
    EXPECT_EQ(ids, (std::vector<AudioUnitParameterID>{0, 1, 2, 3, 4, 5}));
}

TEST_F(AUFixture, ValueStringsOnePerStep)
{
    OSStatus status = -1;
    // Float 0..1 in 100 steps of 0.01: index 0 is 0.000000 and index 99 is 0.990000, so 1.0 itself
    // has no string.
    std::vector<std::string> gain = host.ValueStrings(testpanel::kGain, &status); // float 0..1, 100 steps
    ASSERT_EQ(status, noErr);
    ASSERT_EQ(gain.size(), 100u);
    // Six decimals, as printf's %f formats them.
    EXPECT_EQ(gain[0], "0.000000");
    EXPECT_EQ(gain[1], "0.010000");
    EXPECT_EQ(gain[99], "0.990000");
    std::vector<std::string> mode = host.ValueStrings(testpanel::kMode, &status); // long 0..9
    ASSERT_EQ(status, noErr);
    ASSERT_EQ(mode.size(), 10u);
    EXPECT_EQ(mode[4], "4");
    std::vector<std::string> sw = host.ValueStrings(testpanel::kSwitch, &status);
    EXPECT_EQ(sw, (std::vector<std::string>{"Off", "On"}));
    UInt32 size = 0;
    // A size query with null for the writable flag still succeeds, showing that the strings exist
    // without fetching them.
    EXPECT_EQ(AudioUnitGetPropertyInfo(host.Unit(), kAudioUnitProperty_ParameterValueStrings,
                                       kAudioUnitScope_Global, testpanel::kGain, &size, nullptr),
              noErr); // asked without a result: strings exist
}

TEST_F(AUFixture, ValueStringForAValueAndForTheCurrentOne)
{
    std::string text;
    // 3.9 for the long Mode shows truncation toward zero: it reads "3", not "4".
    const Float32 quarter = 0.25f, on = 1.0f, three = 3.9f;
    ASSERT_EQ(host.StringFromValue(testpanel::kGain, &quarter, &text), noErr);
    EXPECT_EQ(text, "0.250000");
    ASSERT_EQ(host.StringFromValue(testpanel::kSwitch, &on, &text), noErr);
    EXPECT_EQ(text, "On");
    ASSERT_EQ(host.StringFromValue(testpanel::kMode, &three, &text), noErr);
    EXPECT_EQ(text, "3");
    // A null value asks for the current value, here the default gain of 0.5.
    ASSERT_EQ(host.StringFromValue(testpanel::kGain, nullptr, &text), noErr);
    EXPECT_EQ(text, "0.500000");
}

TEST_F(AUFixture, SetParameterClampsTruncatesAndIgnoresNaN)
{
    struct Row {
        AudioUnitParameterID id;
        float set, expect;
    } rows[] = {
        {testpanel::kGain, 5.0f, 1.0f},     {testpanel::kGain, -2.0f, 0.0f}, {testpanel::kGain, NAN, 0.0f},
        {testpanel::kMode, 4.7f, 4.0f},     {testpanel::kMode, -3.0f, 0.0f}, {testpanel::kMode, 1e30f, 9.0f},
        {testpanel::kMode, INFINITY, 9.0f}, {testpanel::kMode, NAN, 9.0f},
    };
    // The rows run in order and share the unit, so a NaN row keeps whatever the row before left:
    // gain stays 0 after -2, and Mode stays 9 after INFINITY.
    for (const Row& r : rows) {
        EXPECT_EQ(host.Set(r.id, r.set), noErr) << r.set;
        // Float gain is clamped to 0..1; long Mode is truncated (4.7 reads 4), then clamped to
        // 0..9, so 1e30 and INFINITY both give 9.
        EXPECT_FLOAT_EQ(host.Get(r.id), r.expect) << r.id << " " << r.set;
    }
}

TEST_F(AUFixture, AutomationWhileTheControlIsHeldIsStoredButNotApplied)
{
    Start();
    // The touch export is only found once the host has loaded the module, which SetUp has already
    // done.
    auto touch = Export<AuFixtureTouchFn>(kFixture, "AuFixtureTouch");
    ASSERT_NE(touch, nullptr);
    // Holding the control down: the host's value of 0.8 is stored, but the process keeps the old
    // gain.
    touch(testpanel::kGain, 1);
    ASSERT_EQ(host.Set(testpanel::kGain, 0.8f), noErr);
    ASSERT_EQ(Render(32, 1.0f), noErr);
    EXPECT_FLOAT_EQ(outL[0], 0.5f); // still the old gain
    // After release the value is set again, and this time the process applies it to the next
    // block.
    touch(testpanel::kGain, 0);
    ASSERT_EQ(host.Set(testpanel::kGain, 0.8f), noErr);
    ASSERT_EQ(Render(32, 1.0f), noErr);
    EXPECT_FLOAT_EQ(outL[0], 0.8f);
}

TEST_F(AUFixture, TheHostsOwnAutomationIsNotEchoedToIt)
{
    // A second listener, standing for another part of the host (an automation lane display).
    struct Heard {
        int values = 0;
        float last = -1;
    } heard;
    // A separate listener registered on the same parameter, so the test can tell "not echoed to
    // the sender" from "not sent at all".
    AUEventListenerRef other = nullptr;
    ASSERT_EQ(AUEventListenerCreate(
                  [](void* ref, void*, const AudioUnitEvent* e, UInt64, Float32 v) {
                      // Only value changes are counted; any other event type is ignored.
                      if (e->mEventType != kAudioUnitEvent_ParameterValueChange) return;
                      static_cast<Heard*>(ref)->values++;
                      static_cast<Heard*>(ref)->last = v;
                  },
                  &heard, nullptr, nullptr, 0, 0, &other),
              noErr);
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_ParameterValueChange;
    e.mArgument.mParameter = {host.Unit(), testpanel::kGain, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUEventListenerAddEventType(other, nullptr, &e), noErr);
    // Cleared so that only events caused by the Automate call below are counted.
    host.events.clear();
    ASSERT_EQ(host.Automate(testpanel::kGain, 0.75f), noErr);
    // The host's own listener hears nothing back, while the other listener gets exactly one change
    // with the new value, and the parameter takes it.
    EXPECT_TRUE(host.events.empty()); // the sender does not hear itself
    EXPECT_EQ(heard.values, 1);
    EXPECT_FLOAT_EQ(heard.last, 0.75f);
    EXPECT_FLOAT_EQ(host.Get(testpanel::kGain), 0.75f);
    AUListenerDispose(other);
}

TEST_F(AUFixture, BypassPropertyTakesOnlyZeroAndOneAndClearsTails)
{
    Start();
    const int before = Probe().clearTails;
    // Bypass starts off.
    EXPECT_EQ(host.Bypass(), 0u);
    ASSERT_EQ(host.SetBypass(1), noErr);
    EXPECT_EQ(host.Bypass(), 1u);
    EXPECT_EQ(Probe().clearTails, before + 1);
    // A value other than 0 or 1 is accepted with noErr but leaves bypass as it was.
    ASSERT_EQ(host.SetBypass(2), noErr); // not a bypass value: unchanged
    EXPECT_EQ(host.Bypass(), 1u);
    ASSERT_EQ(host.SetBypass(0), noErr);
    EXPECT_EQ(host.Bypass(), 0u);
    UInt32 on = 1;
    // Only the global scope controls bypass; setting it on the input scope returns noErr and
    // changes nothing.
    EXPECT_EQ(AudioUnitSetProperty(host.Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Input, 0,
                                   &on, sizeof on),
              noErr); // another scope: accepted and ignored
    EXPECT_EQ(host.Bypass(), 0u);
    ASSERT_EQ(host.Reset(), noErr);
    // By the end of the bypass changes and the reset, the process has cleared its tails four times
    // since the base count.
    EXPECT_EQ(Probe().clearTails, before + 4);
}

TEST_F(AUFixture, LatencyIsTheProcessLatencyInSecondsAndChangesAreAnnounced)
{
    Start(48000);
    // The process latency of 64 samples is reported in seconds: 64 / 48000 is about 1.33 ms.
    EXPECT_DOUBLE_EQ(host.Latency(), 64.0 / 48000.0);
    EXPECT_DOUBLE_EQ(host.TailTime(), 200000.0);
    host.propertyChanges.clear();
    // The unit ignores a latency written by the host, yet the write still triggers one change
    // notice for the latency property.
    Float64 ignored = 5.0;
    ASSERT_EQ(AudioUnitSetProperty(host.Unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0,
                                   &ignored, sizeof ignored),
              noErr);
    EXPECT_EQ(host.propertyChanges, (std::vector<AudioUnitPropertyID>{kAudioUnitProperty_Latency}));
    EXPECT_DOUBLE_EQ(host.Latency(), 64.0 / 48000.0);
}

TEST_F(AUFixture, ChannelLayoutsDescribeTheCurrentVariant)
{
    Start(44100, 512, 1, 2); // variant 2: 1 in, 2 out
    OSStatus status = -1;
    std::vector<uint8_t> in = host.ChannelLayout(kAudioUnitScope_Input, &status);
    ASSERT_EQ(status, noErr);
    // Size worked from AudioChannelLayout: 12 bytes of header (tag, bitmap, description count)
    // plus 20 bytes per description (label, flags, three float coordinates); 12 + 20 = 32 for one
    // channel.
    ASSERT_EQ(in.size(), 32u);
    auto* mono = reinterpret_cast<const AudioChannelLayout*>(in.data());
    EXPECT_EQ(mono->mChannelLayoutTag, 0x640001u);
    EXPECT_EQ(mono->mChannelBitmap, 1u);
    EXPECT_EQ(mono->mChannelDescriptions[0].mChannelLabel, 3u);
    EXPECT_EQ(mono->mChannelDescriptions[0].mChannelFlags, 2u);
    std::vector<uint8_t> out = host.ChannelLayout(kAudioUnitScope_Output, &status);
    // Two descriptions: 12 + 2 * 20 = 52 bytes.
    ASSERT_EQ(out.size(), 52u);
    auto* stereo = reinterpret_cast<const AudioChannelLayout*>(out.data());
    EXPECT_EQ(stereo->mChannelLayoutTag, 0x650002u);
    EXPECT_EQ(stereo->mChannelBitmap, 3u);
    EXPECT_EQ(stereo->mChannelDescriptions[1].mChannelLabel, 2u);
    EXPECT_FLOAT_EQ(stereo->mChannelDescriptions[0].mCoordinates[0], -45.0f);
    EXPECT_FLOAT_EQ(stereo->mChannelDescriptions[1].mCoordinates[0], 45.0f);
    UInt32 size = 0;
    // Set to true first, so the false read back really comes from the query.
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(host.Unit(), kAudioUnitProperty_AudioChannelLayout,
                                       kAudioUnitScope_Output, 0, &size, &writable),
              noErr);
    EXPECT_FALSE(writable);
    EXPECT_EQ(AudioUnitSetProperty(host.Unit(), kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output,
                                   0, out.data(), UInt32(out.size())),
              kAudioUnitErr_PropertyNotWritable);
}

TEST_F(AUFixture, MidiReachesTheProcessWithItsChannel)
{
    Start();
    // In a MIDI note-on status byte the low nibble is the channel, so 0x91 must arrive unchanged
    // rather than folded to 0x90.
    ASSERT_EQ(host.SendMidi(0x91, 60, 100), noErr);
    AuFixtureProbe p = Probe();
    EXPECT_EQ(p.midiStatus, 0x91);
    EXPECT_EQ(p.midiData1, 60);
    EXPECT_EQ(p.midiData2, 100);
}

TEST_F(AUFixture, VersionAndMaximumFrames)
{
    // The version is called through the component dispatcher with no arguments, and the whole
    // returned value is compared.
    EXPECT_EQ(SolvaneCallComponent(host.Unit(), kComponentVersionSelect, {}), 0x00020604);
    UInt32 frames = 0, size = sizeof frames;
    ASSERT_EQ(AudioUnitGetProperty(host.Unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                   kAudioUnitScope_Global, 0, &frames, &size),
              noErr);
    // The unit's maximum before any SetMaxFrames call.
    EXPECT_EQ(frames, 1156u);
    Start(44100, 4096);
    // Start has initialised the unit, so changing the maximum is refused.
    EXPECT_EQ(host.SetMaxFrames(256), kAudioUnitErr_Initialized); // only while uninitialised
}

// ---- Closed instances and two deliverables ----------------------------------------------------------

TEST_F(AUFixture, ACallOnAClosedInstanceIsAnErrorNeverACrash)
{
    Start();
    // The handle is kept past CloseUnit so the test can call every entry point with a handle that
    // is no longer open.
    AudioUnit stale = host.Unit();
    ASSERT_EQ(host.CloseUnit(), noErr);
    Float32 v = 0;
    UInt32 size = 4;
    Float64 latency = 0;
    // Every API call on the closed handle, closing it again included, must return
    // badComponentInstance.
    EXPECT_EQ(AudioUnitInitialize(stale), badComponentInstance);
    EXPECT_EQ(AudioUnitGetParameter(stale, 0, kAudioUnitScope_Global, 0, &v), badComponentInstance);
    EXPECT_EQ(AudioUnitSetParameter(stale, 0, kAudioUnitScope_Global, 0, 1.0f, 0), badComponentInstance);
    EXPECT_EQ(
        AudioUnitGetProperty(stale, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, &size),
        badComponentInstance);
    EXPECT_EQ(MusicDeviceMIDIEvent(stale, 0x90, 1, 1, 0), badComponentInstance);
    EXPECT_EQ(CloseComponent(stale), badComponentInstance);
    const AudioUnitParameter p{stale, 0, kAudioUnitScope_Global, 0};
    // AUParameterSet is called with no listener; the stale unit inside the parameter is still
    // caught.
    EXPECT_EQ(AUParameterSet(nullptr, nullptr, &p, 1.0f, 0), badComponentInstance);
    // A new instance never gets the old handle back.
    ASSERT_EQ(host.OpenComponent(host.Bundle()->effect), noErr);
    // Reopening must hand out a new handle, and the old one must stay invalid after that.
    EXPECT_NE(host.Unit(), stale);
    EXPECT_EQ(AudioUnitInitialize(stale), badComponentInstance);
}

TEST(AUFixtureModules, TwoDeliverablesInOneProcessShareNothing)
{
    // Two instances from the first bundle and one from the copy, all in this one process.
    AuHost a1, a2, b1;
    std::string error;
    ASSERT_TRUE(a1.Open(kFixture, &error)) << error;
    ASSERT_TRUE(a2.Open(kFixture, &error)) << error;
    ASSERT_TRUE(b1.Open(kFixtureCopy, &error)) << error;
    auto countA = Export<AuFixtureCountFn>(kFixture, "AuFixtureInstances");
    auto countB = Export<AuFixtureCountFn>(kFixtureCopy, "AuFixtureInstances");
    ASSERT_TRUE(countA && countB);
    // Each bundle's module gets its own code, so the same export name resolves to two different
    // addresses.
    EXPECT_NE(reinterpret_cast<void*>(countA), reinterpret_cast<void*>(countB));
    // The counts are kept per module: 2 for the first bundle and 1 for the copy.
    EXPECT_EQ(countA(), 2);
    EXPECT_EQ(countB(), 1);
    // Parameter values belong to each instance, so a2 in the same module keeps the default as well
    // as b1.
    ASSERT_EQ(a1.Set(testpanel::kGain, 0.125f), noErr);
    EXPECT_FLOAT_EQ(b1.Get(testpanel::kGain), 0.5f);
    EXPECT_FLOAT_EQ(a2.Get(testpanel::kGain), 0.5f);
    ASSERT_EQ(b1.SetFormat(2, 2, 44100), noErr);
    ASSERT_EQ(b1.Initialize(), noErr);
    ASSERT_EQ(a1.SetFormat(1, 1, 48000), noErr);
    ASSERT_EQ(a1.Initialize(), noErr);
    // Each module's probe records only its own instances, so the copy still shows 44100 after a1
    // is initialised at 48000.
    EXPECT_DOUBLE_EQ(Probe(kFixtureCopy).sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(Probe(kFixture).sampleRate, 48000.0);
    // Closing one instance lowers only its own module's count.
    a2.CloseUnit();
    EXPECT_EQ(countA(), 1);
    EXPECT_EQ(countB(), 1);
}

// ---- State --------------------------------------------------------------------------------------------

namespace
{
// A key or text for one lookup. The tests use them inline, and some callers release theirs: the list
// holds one more reference to each, so every string stays valid until the program ends.
CFStringRef S(const char* text)
{
    // Allocated once and never freed, so the extra references it holds last until the program
    // ends.
    static auto* made = new std::vector<CFStringRef>;
    CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
    made->push_back(s);
    CFRetain(s);
    return s;
}

void Put(CFMutableDictionaryRef d, const char* key, CFTypeRef value)
{
    // The key goes through S, so releasing it here still leaves the list's reference.
    CFStringRef k = S(key);
    CFDictionarySetValue(d, k, value);
    CFRelease(k);
    // Put consumes one reference to value, so callers pass objects freshly made by a Create call,
    // Num or S; an S string stays alive through the list's reference.
    CFRelease(value);
}

CFNumberRef Num(int32_t v)
{
    // The caller owns the returned number; passing it to Put hands that reference over.
    return CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
}

CFMutableDictionaryRef MutableCopy(CFPropertyListRef state)
{
    // The copy is shallow: nested dictionaries such as "Parameters" are still shared and
    // immutable, which is why ParametersOf copies that one as well.
    return CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(state));
}

CFMutableDictionaryRef ParametersOf(CFMutableDictionaryRef state)
{
    CFStringRef k = S("Parameters");
    // The entry under "Parameters" is replaced by a mutable copy so a test can edit it in place.
    auto params = CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(CFDictionaryGetValue(state, k)));
    CFDictionarySetValue(state, k, params);
    CFRelease(k);
    CFRelease(params);
    // After this release the state dictionary holds the only reference, so the returned dictionary
    // stays valid only while state lives.
    return params;
}
} // namespace

TEST_F(AUFixture, StateRoundTripsThroughAnXMLPropertyListIntoANewInstance)
{
    // Three parameters of different kinds are set away from their defaults, so the restore can
    // show each one came from the saved data.
    ASSERT_EQ(host.Set(testpanel::kGain, 0.3f), noErr);
    ASSERT_EQ(host.Set(testpanel::kMode, 6.0f), noErr);
    ASSERT_EQ(host.Set(testpanel::kSwitch, 1.0f), noErr);
    OSStatus status = -1;
    std::vector<uint8_t> xml = host.SaveStateXML(&status);
    ASSERT_EQ(status, noErr);
    // The XML text is searched for a few keys and strings that the saved state must contain.
    const std::string text(xml.begin(), xml.end());
    EXPECT_NE(text.find("<key>Parameters</key>"), std::string::npos);
    EXPECT_NE(text.find("<key>value as string</key>"), std::string::npos);
    EXPECT_NE(text.find("<string>dummy preset</string>"), std::string::npos);

    AuHost fresh;
    std::string error;
    ASSERT_TRUE(fresh.Open(kFixture, &error));
    // Restored into a second instance opened from the same bundle.
    ASSERT_EQ(fresh.RestoreStateXML(xml), noErr);
    EXPECT_FLOAT_EQ(fresh.Get(testpanel::kGain), 0.3f);
    EXPECT_FLOAT_EQ(fresh.Get(testpanel::kMode), 6.0f);
    EXPECT_FLOAT_EQ(fresh.Get(testpanel::kSwitch), 1.0f);
    // Saving again from the new instance must give byte-for-byte the same XML.
    EXPECT_EQ(fresh.SaveStateXML(&status), xml);
}

TEST_F(AUFixture, StateCarriesTextCustomDataAndFiles)
{
    OSStatus status = -1;
    // The caller owns the returned list and releases it once the mutable copy is made.
    CFPropertyListRef saved = host.SaveState(&status);
    ASSERT_EQ(status, noErr);
    CFMutableDictionaryRef state = MutableCopy(saved);
    CFRelease(saved);
    // params stays held by state, so editing it or the entry dictionaries put into it changes the
    // state that is restored below.
    CFMutableDictionaryRef params = ParametersOf(state);

    CFStringRef memoKey = S("Memo"), labelKey = S("Label"), fileKey = S("File");
    CFMutableDictionaryRef memo =
        CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(CFDictionaryGetValue(params, memoKey)));
    // Byte i holds i * 3, which gives each position a distinct value to check later, for example
    // byte 1 = 3.
    std::vector<UInt8> bytes(64);
    for (int i = 0; i < 64; ++i)
        bytes[i] = UInt8(i * 3);
    // memo is a mutable copy that is then put into params, so later edits to memo also change
    // state.
    Put(memo, "custom values", CFDataCreate(nullptr, bytes.data(), 64));
    CFDictionarySetValue(params, memoKey, memo);
    CFMutableDictionaryRef label =
        CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(CFDictionaryGetValue(params, labelKey)));
    Put(label, "c string value", S("Take 7"));
    CFDictionarySetValue(params, labelKey, label);
    CFMutableDictionaryRef file =
        CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(CFDictionaryGetValue(params, fileKey)));
    FSSpec spec{};
    spec.vRefNum = -100;
    spec.parID = 42;
    // FSSpec names are length-prefixed: the first byte 8 is the length of "loop.aif", so 9 bytes
    // are copied.
    std::memcpy(spec.name, "\x08loop.aif", 9);
    Put(file, "FSSpec value", CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(&spec), sizeof spec));
    CFDictionarySetValue(params, fileKey, file);

    // Text, custom data and a file spec are restored through the same state path as numeric
    // values.
    ASSERT_EQ(host.RestoreState(state), noErr);
    CFPropertyListRef again = host.SaveState(&status);
    CFDictionaryRef p2 = CFDictionaryRef(CFDictionaryGetValue(CFDictionaryRef(again), S("Parameters")));
    auto entry = [&](CFStringRef k) { return CFDictionaryRef(CFDictionaryGetValue(p2, k)); };
    // The data must come back at the same 64 bytes and with the same contents.
    CFDataRef memoData = CFDataRef(CFDictionaryGetValue(entry(memoKey), S("custom values")));
    ASSERT_EQ(CFDataGetLength(memoData), 64);
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(memoData), bytes.data(), 64), 0);
    char text[256];
    CFStringGetCString(CFStringRef(CFDictionaryGetValue(entry(labelKey), S("c string value"))), text, 256,
                       kCFStringEncodingUTF8);
    EXPECT_STREQ(text, "Take 7");
    CFStringGetCString(CFStringRef(CFDictionaryGetValue(entry(fileKey), S("value as string"))), text, 256,
                       kCFStringEncodingUTF8);
    // For the file, the text form is the name taken from the spec without its length byte.
    EXPECT_STREQ(text, "loop.aif");
    CFStringGetCString(CFStringRef(CFDictionaryGetValue(entry(memoKey), S("value as string"))), text, 256,
                       kCFStringEncodingUTF8);
    // The text form for the custom-data parameter is "custom", not its bytes.
    EXPECT_STREQ(text, "custom");

    // Custom data of another size leaves it as it is.
    Put(memo, "custom values", CFDataCreate(nullptr, bytes.data(), 63));
    std::fill(bytes.begin(), bytes.end(), 0);
    // memo is still the dictionary held inside state, so the 63-byte data put into it just before
    // is what this restore sees.
    ASSERT_EQ(host.RestoreState(state), noErr);
    CFPropertyListRef third = host.SaveState(&status);
    CFDataRef kept = CFDataRef(CFDictionaryGetValue(
        CFDictionaryRef(CFDictionaryGetValue(
            CFDictionaryRef(CFDictionaryGetValue(CFDictionaryRef(third), S("Parameters"))), memoKey)),
        S("custom values")));
    // The stored data is unchanged: byte 1 is still 1 * 3 from the earlier 64-byte restore.
    EXPECT_EQ(CFDataGetBytePtr(kept)[1], 3);
    CFRelease(third);
    CFRelease(again);
    CFRelease(memo);
    CFRelease(label);
    CFRelease(file);
    CFRelease(state);
}

TEST_F(AUFixture, TypeCodesAreCheckedAndAnEffectStateLoadsIntoAMusicEffect)
{
    OSStatus status = -1;
    // Saved while the gain still has its default; the change just after gives each restore
    // something to overwrite.
    CFPropertyListRef saved = host.SaveState(&status);
    ASSERT_EQ(host.Set(testpanel::kGain, 0.2f), noErr);
    struct Row {
        const char* what;
        CFTypeRef type;
        OSStatus expect;
    } rows[] = {
        {"aufx into aumf", Num(int32_t(FourCC("aufx"))), noErr},
        {"the string aumf", S("aumf"), noErr},
        {"a short string", S("au"), -1},
        {"another type", Num(int32_t(FourCC("aumu"))), -1},
    };
    // Each row starts from a fresh copy of the saved state, so a rejected type never leaks into
    // the next row.
    for (const Row& r : rows) {
        CFMutableDictionaryRef state = MutableCopy(saved);
        // The type may be a four-char number or a string of at least four characters; aufx is
        // accepted into this aumf unit, while aumu and a two-character string are refused with -1.
        Put(state, "type", r.type);
        EXPECT_EQ(host.RestoreState(state), r.expect) << r.what;
        CFRelease(state);
    }
    CFRelease(saved);
}

TEST_F(AUFixture, AnOlderStateRestoresWhatItHasAndReportsTheRest)
{
    ASSERT_EQ(host.Set(testpanel::kGain, 0.25f), noErr);
    ASSERT_EQ(host.Set(testpanel::kSwitch, 1.0f), noErr);
    OSStatus status = -1;
    CFPropertyListRef saved = host.SaveState(&status);
    CFMutableDictionaryRef state = MutableCopy(saved);
    CFRelease(saved);
    CFMutableDictionaryRef params = ParametersOf(state);
    CFStringRef mode = S("Mode");
    // With "Mode" removed, the restore has no value for it.
    CFDictionaryRemoveValue(params, mode); // a parameter added after the state was saved
    // An entry whose value keys are missing restores 0.
    CFStringRef level = S("Level");
    // An entry with no value keys at all, to show what a parameter restores when its value is
    // missing.
    CFMutableDictionaryRef bare = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(params, level, bare);

    ASSERT_EQ(host.Set(testpanel::kGain, 0.9f), noErr);
    ASSERT_EQ(host.Set(testpanel::kMode, 8.0f), noErr);
    ASSERT_EQ(host.Set(testpanel::kSwitch, 0.0f), noErr);
    ASSERT_EQ(host.Set(testpanel::kLevel, 60.0f), noErr);
    // Values are set away from the saved ones first; the restore then reports -1 for the missing
    // entry, but still restores every parameter it has.
    EXPECT_EQ(host.RestoreState(state), -1);
    EXPECT_FLOAT_EQ(host.Get(testpanel::kGain), 0.25f);  // before the gap
    EXPECT_FLOAT_EQ(host.Get(testpanel::kMode), 8.0f);   // not in the state: kept
    EXPECT_FLOAT_EQ(host.Get(testpanel::kSwitch), 1.0f); // after the gap: restored too
    EXPECT_FLOAT_EQ(host.Get(testpanel::kLevel), 0.0f);  // no "float value": 0
    CFRelease(bare);
    CFRelease(state);
}

// Hostile dictionaries at the top level are refused whole: the state stays exactly as it was.
TEST_F(AUFixture, MalformedDictionariesLeaveTheStateIntact)
{
    // Saved at 0.125 and then moved to 0.25, so a refused restore shows as the state still
    // matching current, not before.
    ASSERT_EQ(host.Set(testpanel::kGain, 0.125f), noErr);
    OSStatus status = -1;
    CFPropertyListRef saved = host.SaveState(&status);
    const std::vector<uint8_t> before = host.SaveStateXML(&status);
    ASSERT_EQ(host.Set(testpanel::kGain, 0.25f), noErr);
    // Reference bytes each refused row must leave unchanged.
    const std::vector<uint8_t> current = host.SaveStateXML(&status);
    struct Row {
        const char* what;
        const char* key;
        CFTypeRef value;
    } rows[] = {
        {"newer version", "version", Num(0x00030000)},
        {"version as text", "version", S("2")},
        {"version as data", "version", CFDataCreate(nullptr, nullptr, 0)},
        {"subtype of another plug-in", "subtype", Num(int32_t(FourCC("PsCz")))},
        {"manufacturer of another maker", "manufacturer", Num(int32_t(FourCC("appl")))},
        {"manufacturer as a dictionary", "manufacturer",
         CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr)},
        {"Parameters as an array", "Parameters", CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks)},
        {"Parameters as a string", "Parameters", S("Gain")},
        {"name as a number", "name", Num(3)},
    };
    // Each row replaces one top-level key with a value of a wrong type or an unknown version,
    // subtype or manufacturer.
    for (const Row& r : rows) {
        CFMutableDictionaryRef state = MutableCopy(saved);
        Put(state, r.key, r.value);
        EXPECT_EQ(host.RestoreState(state), -1) << r.what;
        // A refused dictionary changes nothing at all, which the XML comparison checks byte for
        // byte.
        EXPECT_EQ(host.SaveStateXML(&status), current) << r.what;
        CFRelease(state);
    }
    // Not a dictionary at all.
    CFStringRef text = S("state");
    // A string instead of a dictionary is refused the same way.
    EXPECT_EQ(host.RestoreState(text), -1);
    CFRelease(text);
    // Broken XML fails before any dictionary is formed, with kAudioUnitErr_InvalidPropertyValue
    // instead of -1.
    EXPECT_EQ(host.RestoreStateXML({'<', 'x'}), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(host.SaveStateXML(&status), current);
    // Inside "Parameters", entries of the wrong type read as absent.
    CFMutableDictionaryRef state = MutableCopy(saved);
    // Unlike the rows above, these faults sit inside "Parameters", where they read as absent
    // instead of refusing the whole state.
    CFMutableDictionaryRef params = ParametersOf(state);
    CFStringRef gain = S("Gain");
    CFMutableDictionaryRef entry =
        CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(CFDictionaryGetValue(params, gain)));
    Put(entry, "float value", S("0.75"));
    CFDictionarySetValue(params, gain, entry);
    CFStringRef sw = S("Switch");
    CFDictionarySetValue(params, sw, sw); // an entry that is not a dictionary: missing
    // The wrong-type entries give -1, yet the restore goes ahead: Gain has no usable "float value"
    // and reads 0.
    EXPECT_EQ(host.RestoreState(state), -1);
    // Gain was 0.25 before the restore, so 0 shows the wrong-type value was read as missing.
    EXPECT_FLOAT_EQ(host.Get(testpanel::kGain), 0.0f);
    CFRelease(entry);
    CFRelease(state);

    // A long outside its range is stored as it comes (and saved so again), but the host reads it as
    // the process does: within the range, in its value and in its text.
    struct LongRow {
        const char* name;
        AudioUnitParameterID id;
        int32_t stored;
        float reads;
        const char* text;
    } longs[] = {
        {"Mode", testpanel::kMode, 1000, 9.0f, "9"},      {"Mode", testpanel::kMode, -5, 0.0f, "0"},
        {"Mode", testpanel::kMode, INT32_MAX, 9.0f, "9"}, {"Mode", testpanel::kMode, INT32_MIN, 0.0f, "0"},
        {"Switch", testpanel::kSwitch, 7, 1.0f, "On"},    {"Switch", testpanel::kSwitch, -1, 0.0f, "Off"},
    };
    // Each row restores a long value outside its range, then checks what the host reads, the text
    // it shows, and what is saved again.
    for (const LongRow& r : longs) {
        SCOPED_TRACE(testing::Message() << r.name << " " << r.stored);
        CFMutableDictionaryRef hostile = MutableCopy(saved);
        CFMutableDictionaryRef hostileParams = ParametersOf(hostile);
        CFStringRef key = S(r.name);
        CFMutableDictionaryRef longEntry = CFDictionaryCreateMutableCopy(
            nullptr, 0, CFDictionaryRef(CFDictionaryGetValue(hostileParams, key)));
        Put(longEntry, "long value", Num(r.stored));
        CFDictionarySetValue(hostileParams, key, longEntry);
        // An out-of-range long does not cause a refusal.
        ASSERT_EQ(host.RestoreState(hostile), noErr);
        // The read value is clamped into range: 1000 and INT32_MAX read as Mode 9, negatives as 0;
        // for Switch any positive value reads 1 ("On") and -1 reads 0 ("Off").
        EXPECT_EQ(host.Get(r.id), r.reads);
        std::string text;
        ASSERT_EQ(host.StringFromValue(r.id, nullptr, &text), noErr);
        EXPECT_EQ(text, r.text);
        CFPropertyListRef again = host.SaveState(&status);
        CFDictionaryRef savedEntry = CFDictionaryRef(CFDictionaryGetValue(
            CFDictionaryRef(CFDictionaryGetValue(CFDictionaryRef(again), S("Parameters"))), key));
        int32_t kept = 0;
        CFNumberGetValue(CFNumberRef(CFDictionaryGetValue(savedEntry, S("long value"))), kCFNumberSInt32Type,
                         &kept);
        // The raw stored number is saved again unchanged, not the clamped one.
        EXPECT_EQ(kept, r.stored);
        CFRelease(again);
        CFRelease(longEntry);
        CFRelease(hostile);
    }
    CFRelease(saved);
    (void)before;
}

TEST_F(AUFixture, AStateIsSavedOnlyWithSettingsAndRestoredIntoTheSameUnitOnly)
{
    // Without "Parameters" nothing changes and the result is 0.
    OSStatus status = -1;
    // The saved state is removed only in its "Parameters" key; the rest of the dictionary stays
    // valid.
    CFPropertyListRef saved = host.SaveState(&status);
    CFMutableDictionaryRef state = MutableCopy(saved);
    CFStringRef k = S("Parameters");
    CFDictionaryRemoveValue(state, k);
    ASSERT_EQ(host.Set(testpanel::kGain, 0.6f), noErr);
    // With no parameters in the state the restore returns 0 and leaves the gain set just before at
    // 0.6.
    EXPECT_EQ(host.RestoreState(state), noErr);
    EXPECT_FLOAT_EQ(host.Get(testpanel::kGain), 0.6f);
    CFRelease(k);
    CFRelease(state);
    CFRelease(saved);
}
