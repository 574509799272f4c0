// One -au deliverable (AU_BUNDLE, the plug-in AU_PLUGIN) loaded by the simulated AU host, checked
// against its own description and against its process run directly (the plug-in is linked into this
// test too): layouts, parameters, value strings, render sample for sample, bypass and latency, state,
// and real-time safety of render in every variant.
#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "platform/audiounit/sim/AuHost.h"
#include "tests/support/CountingAllocator.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

struct Description {
    std::unique_ptr<KorrinPlugInInfo> info{CreatePlugInDescription()};
    TestHost host;
    KorrinSettings* settings = nullptr;
    Description()
    {
        info->SetHost(&host);
        settings = host.Install(info.release());
    }
    KorrinPlugInInfo* operator->() { return host.GetInfo(); }
};

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(random);
    return v;
}

struct AUDeliverable : ::testing::Test {
    AuHost host;
    Description desc;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Open(AU_BUNDLE, &error)) << error;
    }
    int32_t StereoVariant()
    {
        for (int32_t v = 0; v < desc->GetNumVariants(); ++v)
            if (desc->GetNumInputs(v) == 2 && desc->GetNumOutputs(v) == 2) return v;
        return 0;
    }
    // Renders `in` (per channel) in blocks of `block`, returns the outputs.
    std::vector<std::vector<float>> RenderAll(const std::vector<std::vector<float>>& in, int outputs,
                                              UInt32 block)
    {
        const size_t n = in[0].size();
        std::vector<std::vector<float>> out(static_cast<size_t>(outputs), std::vector<float>(n));
        std::vector<float*> ip(in.size()), op(static_cast<size_t>(outputs));
        for (size_t at = 0; at < n; at += block) {
            const UInt32 frames = UInt32(std::min<size_t>(block, n - at));
            for (size_t c = 0; c < in.size(); ++c)
                ip[c] = const_cast<float*>(in[c].data()) + at;
            for (int c = 0; c < outputs; ++c)
                op[size_t(c)] = out[size_t(c)].data() + at;
            EXPECT_EQ(host.Render(ip.data(), op.data(), frames), noErr);
        }
        return out;
    }
};

} // namespace

TEST_F(AUDeliverable, ChannelConfigurationsAreTheDescriptionsVariants)
{
    std::vector<AUChannelInfo> table = host.ChannelConfigurations();
    ASSERT_EQ(int32_t(table.size()), desc->GetNumVariants());
    for (int32_t v = 0; v < desc->GetNumVariants(); ++v) {
        EXPECT_EQ(table[size_t(v)].inChannels, desc->GetNumInputs(v)) << v;
        EXPECT_EQ(table[size_t(v)].outChannels, desc->GetNumOutputs(v)) << v;
    }
    // Every variant initialises and renders.
    for (int32_t v = 0; v < desc->GetNumVariants(); ++v) {
        ASSERT_EQ(host.Uninitialize(), noErr);
        ASSERT_EQ(host.SetFormat(UInt32(desc->GetNumInputs(v)), UInt32(desc->GetNumOutputs(v)), 44100), noErr)
            << v;
        ASSERT_EQ(host.Initialize(), noErr) << v;
        std::vector<std::vector<float>> in(static_cast<size_t>(desc->GetNumInputs(v)), Noise(256, 1));
        RenderAll(in, desc->GetNumOutputs(v), 256);
    }
}

TEST_F(AUDeliverable, ParametersAreTheDescriptionsLongAndFloatParameters)
{
    std::vector<AudioUnitParameterID> expect;
    for (int32_t i = 0; i < desc->GetNumParameters(0); ++i) {
        KorrinParm* p = desc.settings->GetParameterFromIndex(i);
        ASSERT_NE(p, nullptr);
        if (p->GetParmType() == kParmTypeLong || p->GetParmType() == kParmTypeFloat)
            expect.push_back(p->GetParmID());
        AudioUnitParameterInfo info{};
        std::string name;
        ASSERT_EQ(host.ParameterInfo(p->GetParmID(), &info, &name), noErr) << p->ParmName();
        EXPECT_EQ(name, p->ParmName());
        EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_IsReadable);
        EXPECT_EQ(bool(info.flags & kAudioUnitParameterFlag_IsWritable),
                  p->GetAutomatable() ||
                      (p->GetParmType() != kParmTypeLong && p->GetParmType() != kParmTypeFloat &&
                       p->GetParmType() != kParmTypePtr))
            << p->ParmName();
        if (p->GetParmType() == kParmTypeLong) {
            EXPECT_FLOAT_EQ(info.minValue, float(p->GetMinLongValue())) << p->ParmName();
            EXPECT_FLOAT_EQ(info.maxValue, float(p->GetMaxLongValue())) << p->ParmName();
            EXPECT_FLOAT_EQ(info.defaultValue, float(p->GetInitLongValue())) << p->ParmName();
            OSStatus status = -1;
            std::vector<std::string> strings = host.ValueStrings(p->GetParmID(), &status);
            ASSERT_EQ(status, noErr);
            ASSERT_EQ(int64_t(strings.size()), int64_t(p->GetMaxLongValue()) - p->GetMinLongValue() + 1);
            char text[kKorrinTextSize];
            p->GetValueStringBounded(text, sizeof text, p->GetMinLongValue());
            EXPECT_EQ(strings.front(), text) << p->ParmName();
        } else if (p->GetParmType() == kParmTypeFloat) {
            EXPECT_FLOAT_EQ(info.minValue, p->GetMinFloatValue()) << p->ParmName();
            EXPECT_FLOAT_EQ(info.maxValue, p->GetMaxFloatValue()) << p->ParmName();
            EXPECT_FLOAT_EQ(info.defaultValue, p->GetInitFloatValue()) << p->ParmName();
            EXPECT_EQ(bool(info.flags & kAudioUnitParameterFlag_CanRamp),
                      p->GetDataNature() == kNatureContinuous);
            OSStatus status = -1;
            std::vector<std::string> strings = host.ValueStrings(p->GetParmID(), &status);
            ASSERT_EQ(status, noErr);
            EXPECT_EQ(int32_t(strings.size()), std::max(p->GetNumberOfSteps(), 0)) << p->ParmName();
        }
        // The host's value text of the current value is the parameter's own.
        if (p->GetParmType() == kParmTypeLong || p->GetParmType() == kParmTypeFloat) {
            std::string text;
            ASSERT_EQ(host.StringFromValue(p->GetParmID(), nullptr, &text), noErr);
            char own[kKorrinTextSize];
            p->GetValueStringBounded(own, sizeof own);
            EXPECT_EQ(text, own) << p->ParmName();
        }
    }
    EXPECT_EQ(host.ParameterList(), expect);
    // The bypass parameter is not a unit parameter; the bypass property stands for it.
    AudioUnitParameterInfo info{};
    EXPECT_EQ(host.ParameterInfo(0x5F5F5F5F, &info), kAudioUnitErr_InvalidParameter);
}

TEST_F(AUDeliverable, TheViewComponentIsNamedByThePlugIn)
{
    std::vector<ComponentDescription> views = host.ViewDescriptions();
    ASSERT_EQ(views.size(), 1u);
    const std::string plugin = AU_PLUGIN;
    const OSType expect = plugin == "drennic"     ? FourCC("DNUI")
                          : plugin == "quintavel" ? FourCC("QTUI")
                                                  : FourCC("VMUI");
    EXPECT_EQ(views[0].componentSubType, expect);
    EXPECT_EQ(views[0].componentManufacturer, desc->GetManufacturerID());
    EXPECT_EQ(host.Bundle()->effectDescription.componentSubType, desc->GetPlugInID());
}

// The unit renders what its process renders when the host's beat, tempo and transport are written
// into the context as the unit defines it, at both block sizes, from beat 3.25.
TEST_F(AUDeliverable, RendersLikeTheProcessRunDirectly)
{
    const int32_t variant = StereoVariant();
    const int outputs = desc->GetNumOutputs(variant);
    const double rate = 44100.0, tempo = 120.0;
    for (UInt32 block : {512u, 4096u}) {
        AuHost au;
        std::string error;
        ASSERT_TRUE(au.Open(AU_BUNDLE, &error));
        ASSERT_EQ(au.SetFormat(2, UInt32(outputs), rate), noErr);
        ASSERT_EQ(au.SetMaxFrames(block), noErr);
        au.transport.beat = 3.25;
        au.transport.tempo = tempo;
        au.transport.playing = true;
        au.transport.changed = true;
        ASSERT_EQ(au.Initialize(), noErr);

        TestHost direct(rate, block, variant);
        KorrinPlugInInfo* info = CreatePlugInDescription();
        info->SetHost(&direct);
        direct.Install(info);
        KorrinProcess* process = direct.MakeProcess();
        ASSERT_NE(process, nullptr);

        const size_t n = size_t(block) * ((16384 + block - 1) / block); // well past Verrimond's 3072 samples
        std::vector<std::vector<float>> in = {Noise(n, 3), Noise(n, 4)};
        std::vector<std::vector<float>> ref(static_cast<size_t>(outputs), std::vector<float>(n)), got(ref);
        double beat = 3.25;
        int32_t position = 0;
        std::vector<float*> ip(2), op(static_cast<size_t>(outputs)), gp(static_cast<size_t>(outputs));
        for (size_t at = 0, k = 0; at < n; at += block, ++k) {
            // The context as the unit writes it (independent arithmetic).
            KorrinContext* c = process->GetContext();
            c->SetTransportState(1);
            if (k == 0) c->SetTransportChanged(1);
            c->SetTempo(tempo);
            const double spb = std::trunc(rate / (tempo / 60.0));
            c->SetSamplesToNextBeat(int32_t(std::trunc((std::floor(beat + 1.0) - beat) * spb)));
            c->SetQuarterPosFraction(beat - std::floor(beat));
            position += int32_t(block);
            c->SetSamplePosition(position);
            for (int ch = 0; ch < 2; ++ch)
                ip[size_t(ch)] = in[size_t(ch)].data() + at;
            for (int ch = 0; ch < outputs; ++ch) {
                op[size_t(ch)] = ref[size_t(ch)].data() + at;
                gp[size_t(ch)] = got[size_t(ch)].data() + at;
            }
            process->Process(ip.data(), op.data(), block);
            c->SetTransportChanged(0);
            ASSERT_EQ(au.Render(ip.data(), gp.data(), block), noErr);
            beat += double(block) * tempo / 60.0 / rate;
        }
        double energy = 0.0;
        for (int ch = 0; ch < outputs; ++ch)
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(got[size_t(ch)][i], ref[size_t(ch)][i])
                    << "block " << block << " channel " << ch << " at " << i;
                energy += double(ref[size_t(ch)][i]) * ref[size_t(ch)][i];
            }
        if (std::string(AU_PLUGIN) != "drennic") {
            EXPECT_GT(energy, 1.0); // (Drennic is silent until it records)
        }
    }
}

// Bypassed, the output is the input delayed by exactly the latency the unit reports, from the start
// and across a bypass change (which clears the tails and must not open a gap).
TEST_F(AUDeliverable, BypassIsTheInputDelayedByTheReportedLatency)
{
    const int32_t variant = StereoVariant();
    const int outputs = desc->GetNumOutputs(variant);
    const double rate = 48000.0;
    ASSERT_EQ(host.SetFormat(2, UInt32(outputs), rate), noErr);
    ASSERT_EQ(host.SetMaxFrames(512), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    const double seconds = host.Latency();
    const int latency = int(std::lround(seconds * rate));
    EXPECT_DOUBLE_EQ(seconds * rate, double(latency));
    const std::string plugin = AU_PLUGIN;
    EXPECT_EQ(latency, plugin == "verrimond" ? 3072 : 300);

    const size_t n = 48000;
    std::vector<std::vector<float>> in = {Noise(n, 11), Noise(n, 12)};
    // Half a second processed, then the host bypasses the unit.
    const size_t half = 24000;
    std::vector<std::vector<float>> first = {std::vector<float>(in[0].begin(), in[0].begin() + half),
                                             std::vector<float>(in[1].begin(), in[1].begin() + half)};
    RenderAll(first, outputs, 500);
    ASSERT_EQ(host.SetBypass(1), noErr);
    std::vector<std::vector<float>> second = {std::vector<float>(in[0].begin() + half, in[0].end()),
                                              std::vector<float>(in[1].begin() + half, in[1].end())};
    std::vector<std::vector<float>> out = RenderAll(second, 2, 500);
    const size_t settle = size_t(rate * 0.005) + 1; // the crossfade into bypass
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = settle; i < out[0].size(); ++i)
            ASSERT_EQ(out[size_t(ch)][i], in[size_t(ch)][half + i - size_t(latency)]) << ch << " at " << i;
}

TEST_F(AUDeliverable, StateRoundTripsIntoANewInstance)
{
    const int32_t variant = StereoVariant();
    ASSERT_EQ(host.SetFormat(2, UInt32(desc->GetNumOutputs(variant)), 44100), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    // Move every long and float parameter away from its default.
    for (AudioUnitParameterID id : host.ParameterList()) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(host.ParameterInfo(id, &info), noErr);
        if (!(info.flags & kAudioUnitParameterFlag_IsWritable)) continue;
        const float v = info.minValue + (info.maxValue - info.minValue) * 0.3f;
        ASSERT_EQ(host.Set(id, v), noErr);
    }
    // Some sound through the unit (Drennic records it into the state).
    std::vector<std::vector<float>> in = {Noise(44100, 5), Noise(44100, 6)};
    RenderAll(in, desc->GetNumOutputs(variant), 512);
    OSStatus status = -1;
    const std::vector<uint8_t> xml = host.SaveStateXML(&status);
    ASSERT_EQ(status, noErr);
    AuHost fresh;
    std::string error;
    ASSERT_TRUE(fresh.Open(AU_BUNDLE, &error));
    ASSERT_EQ(fresh.RestoreStateXML(xml), noErr);
    for (AudioUnitParameterID id : host.ParameterList())
        EXPECT_EQ(fresh.Get(id), host.Get(id)) << id;
    EXPECT_EQ(fresh.SaveStateXML(&status), xml);
    if (std::string(AU_PLUGIN) == "drennic") {
        const std::string text(xml.begin(), xml.end());
        EXPECT_NE(text.find("<key>custom values</key>"), std::string::npos);
        EXPECT_GT(xml.size(), 3571208u); // the recording, base64 in the XML
    }
}

TEST_F(AUDeliverable, AStateOfAnotherPlugInIsRefused)
{
    OSStatus status = -1;
    std::vector<uint8_t> xml = host.SaveStateXML(&status);
    std::string text(xml.begin(), xml.end());
    const std::string subtype = "<key>subtype</key>";
    const size_t at = text.find(subtype);
    ASSERT_NE(at, std::string::npos);
    const size_t open = text.find("<integer>", at), close = text.find("</integer>", at);
    text.replace(open + 9, close - open - 9, "1");
    EXPECT_EQ(host.RestoreStateXML(std::vector<uint8_t>(text.begin(), text.end())), -1);
}

// Render allocates, frees and locks nothing, in every variant, whole blocks and odd ones, with the
// host's callbacks moving tempo and transport, automation and MIDI between blocks (as a host sends them
// on its render thread), bypassed and not.
TEST_F(AUDeliverable, RenderIsRealTimeSafeInEveryVariant)
{
    for (int32_t v = 0; v < desc->GetNumVariants(); ++v) {
        AuHost au;
        std::string error;
        ASSERT_TRUE(au.Open(AU_BUNDLE, &error));
        const int inputs = desc->GetNumInputs(v), outputs = desc->GetNumOutputs(v);
        ASSERT_EQ(au.SetFormat(UInt32(inputs), UInt32(outputs), 44100), noErr);
        ASSERT_EQ(au.SetMaxFrames(1024), noErr);
        au.transport.changed = true;
        ASSERT_EQ(au.Initialize(), noErr);
        std::vector<std::vector<float>> in(static_cast<size_t>(inputs), Noise(1024, 9));
        std::vector<std::vector<float>> out(static_cast<size_t>(outputs), std::vector<float>(1024));
        std::vector<float*> ip, op;
        for (auto& c : in)
            ip.push_back(c.data());
        for (auto& c : out)
            op.push_back(c.data());
        const std::vector<AudioUnitParameterID> ids = au.ParameterList();
        // Warm up once (first-use paths of the C++ library), then count.
        ASSERT_EQ(au.Render(ip.data(), op.data(), 1024), noErr);
        for (UInt32 bypass : {0u, 1u, 0u}) {
            ASSERT_EQ(au.SetBypass(bypass), noErr); // a property: the host's main thread
            solvane_test::CountingScope scope;
            int block = 0;
            for (UInt32 frames : {1024u, 1u, 333u, 1024u, 64u}) {
                for (AudioUnitParameterID id : ids)
                    au.Set(id, block % 2 ? 1.0f : 0.0f);
                au.SendMidi(0xB0, 1, UInt8(block * 20));
                au.transport.tempo = block % 2 ? 97.5 : 140.0;
                au.transport.playing = block != 2;
                au.transport.changed = block == 2 || block == 3;
                ASSERT_EQ(au.Render(ip.data(), op.data(), frames), noErr);
                ++block;
            }
            scope.Stop();
            EXPECT_TRUE(scope.Clean())
                << "variant " << v << ", bypass " << bypass << ": " << scope.Describe();
        }
    }
}

namespace
{
// What the host's parameter listener heard of one parameter.
std::vector<AuHost::LoggedEvent> HeardOf(const AuHost& host, AudioUnitParameterID id)
{
    std::vector<AuHost::LoggedEvent> heard;
    for (const AuHost::LoggedEvent& e : host.events)
        if (e.id == id) heard.push_back(e);
    return heard;
}

// One render of `frames` that must stay off the host: nothing allocated, freed or locked on this
// thread, no listener of the host (parameter or Carbon view) called.
void RenderOffTheHost(AuHost& host, UInt32 frames)
{
    std::vector<float> l(frames, 0.25f), r(frames, -0.25f), ol(frames), orr(frames);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    host.events.clear();
    host.viewEvents.clear();
    // The host's own logs have room: what is counted is the unit's doing and the Audio Toolbox's.
    host.events.reserve(64);
    host.viewEvents.reserve(64);
    solvane_test::CountingScope scope;
    const OSStatus status = host.Render(in, out, frames);
    scope.Stop();
    EXPECT_EQ(status, noErr);
    EXPECT_TRUE(scope.Clean()) << scope.Describe();
    EXPECT_TRUE(host.events.empty()) << "a listener ran inside the render";
    EXPECT_TRUE(host.viewEvents.empty()) << "a listener ran inside the render";
}

// One tick of the view's idle timer (a thirtieth of a second and a little more).
void IdleOnce(AuHost& host)
{
    host.AdvanceClock(1.0 / 30.0 + 0.002);
}
} // namespace

// The equaliser's filter design pushes "High Cut" up when "Low Cut" comes within a bin of it: at
// 44.1 kHz, Low Cut from step 40 to 298 with High Cut at 300. The push happens inside the render
// (through the settings, as an edit the host may record): there the host is not called at all; the
// process reads the pushed step at once, and the host hears it as one edit at the view's next idle.
// With the view closed nobody is told.
TEST_F(AUDeliverable, TheDesignsPushReachesTheHostFromTheViewsIdle)
{
    if (std::string(AU_PLUGIN) != "verrimond") {
        GTEST_SKIP() << "the equaliser's case";
    }
    constexpr AudioUnitParameterID kLo = 2, kHi = 3;
    ASSERT_STREQ(desc.settings->GetParameter(kLo)->ParmName(), "loCutOff");
    ASSERT_STREQ(desc.settings->GetParameter(kHi)->ParmName(), "hiCutOff");

    // The pushed step, worked out from the design's formulas: the low cut-off of step 298 in Hz, the
    // least high cut-off that keeps the lowest band one bin wide, and that frequency's step.
    const double rate = 44100.0, h = rate / 2, bw = rate / 4096.0;
    const float r = float(std::pow(h / 18.0, 1.0 / 418.0));
    const double lo = double(float(h) * powf(r, 298.0f - 418.0f));
    ASSERT_GT(lo, 352.0);
    const double hiMin = lo * std::exp(30.0 * bw / lo);
    const double pushed = std::log(hiMin / h) / std::log(double(r)) + 418.0;
    ASSERT_NEAR(pushed, 304.63, 0.01);

    for (bool viewOpen : {true, false}) {
        SCOPED_TRACE(viewOpen ? "view open" : "view closed");
        AuHost au;
        std::string error;
        ASSERT_TRUE(au.Open(AU_BUNDLE, &error)) << error;
        ASSERT_EQ(au.SetFormat(2, 2, rate), noErr);
        ASSERT_EQ(au.SetMaxFrames(512), noErr);
        ASSERT_EQ(au.Initialize(), noErr);
        if (viewOpen) {
            ASSERT_EQ(au.OpenView(), noErr);
        }
        ASSERT_EQ(au.Get(kLo), 40.0f);
        ASSERT_EQ(au.Get(kHi), 300.0f);
        RenderOffTheHost(au, 512); // the first design: the bands fit
        au.AdvanceClock(0.25);
        EXPECT_TRUE(HeardOf(au, kHi).empty());

        // The editor's change reaches the unit on the main thread, as the view's parameter set does.
        ASSERT_EQ(au.Automate(kLo, 298.0f), noErr);
        RenderOffTheHost(au, 512); // the design pushes High Cut
        EXPECT_EQ(au.Get(kLo), 298.0f);
        EXPECT_NEAR(au.Get(kHi), pushed, 0.01);
        const Float32 pushedAsSet = au.Get(kHi);

        IdleOnce(au);
        const std::vector<AuHost::LoggedEvent> heard = HeardOf(au, kHi);
        if (viewOpen) {
            // One edit: the view's parameter set (which the listener hears as a value change), then
            // its value event; no gesture (the process made none).
            EXPECT_EQ(heard, (std::vector<AuHost::LoggedEvent>{
                                 {kAudioUnitEvent_ParameterValueChange, kHi, pushedAsSet},
                                 {kAudioUnitEvent_ParameterValueChange, kHi, pushedAsSet}}));
        } else {
            EXPECT_TRUE(heard.empty());
        }
        EXPECT_TRUE(HeardOf(au, kLo).empty()); // the user's cut-off is not echoed
        EXPECT_TRUE(au.viewEvents.empty());
        au.events.clear();
        IdleOnce(au); // told once
        EXPECT_TRUE(au.events.empty());

        // The design settles: further blocks move nothing and tell nothing.
        for (int k = 0; k < 4; ++k) {
            RenderOffTheHost(au, 512);
            IdleOnce(au);
            EXPECT_TRUE(au.events.empty());
        }
        EXPECT_EQ(au.Get(kLo), 298.0f);
        EXPECT_EQ(au.Get(kHi), pushedAsSet);
    }
}

// Drennic follows MIDI controllers by setting its parameters directly, on the render thread: the
// host's listeners hear the new value as one value change at the view's next idle (nothing is set
// through the host: it did not make an edit), and nothing while the MIDI and the render run.
TEST_F(AUDeliverable, AMidiControllerChangeReachesTheHostFromTheViewsIdle)
{
    if (std::string(AU_PLUGIN) != "drennic") {
        GTEST_SKIP() << "the granulator's MIDI controllers";
    }
    KorrinParm* speed = desc.settings->GetParameterByName("Grain speed");
    ASSERT_NE(speed, nullptr);
    const AudioUnitParameterID id = speed->GetParmID();
    const float expect = 1.0f + 64.0f * (286.0f - 1.0f) / 128.0f; // controller 14 at 64
    ASSERT_EQ(expect, 143.5f);

    for (bool viewOpen : {true, false}) {
        SCOPED_TRACE(viewOpen ? "view open" : "view closed");
        AuHost au;
        std::string error;
        ASSERT_TRUE(au.Open(AU_BUNDLE, &error)) << error;
        ASSERT_EQ(au.SetFormat(2, 2, 44100), noErr);
        ASSERT_EQ(au.SetMaxFrames(512), noErr);
        ASSERT_EQ(au.Initialize(), noErr);
        if (viewOpen) {
            ASSERT_EQ(au.OpenView(), noErr);
        }
        RenderOffTheHost(au, 512);
        au.AdvanceClock(0.25);
        au.events.clear();

        solvane_test::CountingScope scope; // MIDI, as a host sends it on its render thread
        ASSERT_EQ(au.SendMidi(0xB0, 14, 64), noErr);
        scope.Stop();
        EXPECT_TRUE(scope.Clean()) << scope.Describe();
        EXPECT_TRUE(au.events.empty());
        RenderOffTheHost(au, 512);
        EXPECT_EQ(au.Get(id), expect);

        IdleOnce(au);
        if (viewOpen) {
            EXPECT_EQ(au.events,
                      (std::vector<AuHost::LoggedEvent>{{kAudioUnitEvent_ParameterValueChange, id, expect}}));
        } else {
            EXPECT_TRUE(au.events.empty());
        }
        EXPECT_TRUE(au.viewEvents.empty());
        au.events.clear();
        IdleOnce(au);
        EXPECT_TRUE(au.events.empty());
        EXPECT_EQ(au.Get(id), expect);
    }
}
