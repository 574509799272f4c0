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
