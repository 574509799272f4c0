/*
 * Drives the test plug-in through TestHost. A Rig installs the plug-in description and makes a
 * process for one variant and block size. RunThrough then feeds whole signals in host calls whose
 * sizes cycle through a list. The tests check the parameter description, an exact 300-sample delay
 * under every call pattern, level limiting and gain scaling, bypass, and that a sample-rate change
 * clears the delay.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/support/TestHost.h"
#include "tools/support/testplug/TestPlugInInfo.h"

namespace
{

// Install must come before MakeProcess. process may be null, which one test checks.
struct Rig {
    TestHost host;
    TestPlugProcess* process;
    Rig(int32_t variant, uint32_t block) : host(44100.0, block, variant)
    {
        host.Install(new TestPlugInInfo);
        process = static_cast<TestPlugProcess*>(host.MakeProcess());
    }
};

// Uniform noise in ±amplitude, with one vector per channel. The fixed seed makes each run
// identical, so outputs can be compared exactly.
std::vector<std::vector<float>> Noise(int channels, size_t frames, float amplitude, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    auto out = std::vector<std::vector<float>>(size_t(channels), std::vector<float>(frames));
    for (auto& ch : out)
        for (float& s : ch)
            s = d(rng);
    return out;
}

// Runs the signal through in host calls of the given sizes (cycled); returns the outputs.
std::vector<std::vector<float>> RunThrough(Rig& rig, const std::vector<std::vector<float>>& in,
                                           const std::vector<uint32_t>& sizes)
{
    // Every channel must be at least in[0].size() long, and in must not be empty.
    const size_t frames = in[0].size();
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(frames));
    size_t done = 0, k = 0;
    while (done < frames) {
        // Call sizes cycle and the last one is cut to what remains. With {1, 255, 256, 257, 4096}
        // over 10000 frames, two full rounds reach 9730, then 1 and 255 reach 9986, and the final
        // call is 14.
        const uint32_t n = uint32_t(std::min<size_t>(sizes[k++ % sizes.size()], frames - done));
        std::vector<float*> ip, op;
        for (size_t c = 0; c < in.size(); ++c) {
            // Render takes non-const pointers, so the const input is cast. Both pointers move
            // forward by the frames already done.
            ip.push_back(const_cast<float*>(in[c].data()) + done);
            op.push_back(out[c].data() + done);
        }
        rig.host.Render(ip.data(), op.data(), n);
        done += n;
    }
    return out;
}

} // namespace

TEST(TestPlug, DescriptionHasEveryKindAndBothVariants)
{
    Rig rig(1, 256);
    KorrinSettings* s = rig.host.GetSettings();
    // One more parameter than the plug-in's own kTestNumParameters. The types array needs an entry
    // for each id below that count.
    EXPECT_EQ(s->GetNumParameters(), kTestNumParameters + 1);
    const int32_t types[] = {kParmTypeFloat,   kParmTypeLong,   kParmTypeLong,
                             kParmTypeCString, kParmTypeFSSpec, kParmTypeCustomData};
    for (uint32_t id = 0; id < kTestNumParameters; ++id)
        EXPECT_EQ(s->GetParamType(id), types[id]) << id;
    EXPECT_EQ(s->GetParamType(kTestProcessPtr), kParmTypePtr);
    // The pointer parameter holds the very process the host made.
    EXPECT_EQ(s->GetParamPtr(kTestProcessPtr), rig.process);
    EXPECT_EQ(s->GetParameter(kBypassParmID)->GetParmType(), kParmTypeLong);
    TestPlugInInfo info;
    EXPECT_EQ(info.GetNumInputs(0), 1);
    EXPECT_EQ(info.GetNumOutputs(0), 1);
    EXPECT_EQ(info.GetNumInputs(1), 2);
    EXPECT_EQ(info.GetNumOutputs(1), 2);
    // Only variants 0 and 1 exist, so variant 2 makes no process.
    EXPECT_EQ(info.MakeProcess(2), nullptr);
    // Names are unique: the state is restored by name.
    for (uint32_t a = 0; a < kTestNumParameters; ++a)
        for (uint32_t b = a + 1; b < kTestNumParameters; ++b)
            EXPECT_STRNE(s->GetParameter(a)->ParmName(), s->GetParameter(b)->ParmName());
    EXPECT_EQ(rig.host.GetLatency(), uint32_t(kTestLookAhead));
}

TEST(TestPlug, TransparentIsAPure300SampleDelayInEveryVariantAndBlockPattern)
{
    // A fresh rig for each variant and call pattern, so no delay contents carry over. Variant 0 is
    // mono and variant 1 is stereo.
    for (int32_t variant : {0, 1}) {
        for (const std::vector<uint32_t>& sizes :
             {std::vector<uint32_t>{256}, {1, 255, 256, 257, 4096}, {64, 7, 999}}) {
            Rig rig(variant, 256);
            ASSERT_NE(rig.process, nullptr);
            const int channels = variant == 0 ? 1 : 2;
            auto in = Noise(channels, 10000, 0.4f, unsigned(variant + 1)); // below the 0.5 threshold
            // Patterns mix calls smaller than, equal to and larger than the 256 block. Exact
            // equality below shows the delay does not depend on how calls are split.
            auto out = RunThrough(rig, in, sizes);
            for (int c = 0; c < channels; ++c) {
                for (size_t i = 0; i < 300; ++i)
                    ASSERT_EQ(out[size_t(c)][i], 0.0f);
                for (size_t i = 300; i < in[0].size(); ++i)
                    ASSERT_EQ(out[size_t(c)][i], in[size_t(c)][i - 300]) << variant << " " << c << " " << i;
            }
        }
    }
}

TEST(TestPlug, LoudInputIsBroughtDownAndGainParameterScales)
{
    // One second of 0.9 noise. The peak is measured only from the half-second point on, after
    // limiting has settled.
    Rig rig(1, 512);
    auto in = Noise(2, 44100, 0.9f, 3);
    auto out = RunThrough(rig, in, {512});
    auto peak = [](const std::vector<float>& v, size_t from) {
        float m = 0;
        for (size_t i = from; i < v.size(); ++i)
            m = std::max(m, std::fabs(v[i]));
        return m;
    };
    EXPECT_LT(peak(out[0], 22050), 0.6f); // held near the 0.5 threshold once settled

    Rig half(0, 512);
    half.host.GetSettings()->SetParamFloat(kTestGain, 0.5f); // automatable: the host echoes it
    // The host records exactly one call for the single change.
    ASSERT_EQ(half.host.calls.size(), 1u);
    auto quiet = Noise(1, 2000, 0.4f, 4);
    auto scaled = RunThrough(half, quiet, {512});
    // Frames before 300 are still delay fill. From 300 on, each output is the input 300 earlier,
    // halved, to float rounding.
    for (size_t i = 300; i < 2000; ++i)
        ASSERT_FLOAT_EQ(scaled[0][i], quiet[0][i - 300] * 0.5f);
}

TEST(TestPlug, BypassCarriesTheInputsUndelayed)
{
    Rig rig(1, 128);
    rig.host.GetSettings()->SetBypass(1);
    auto in = Noise(2, 1000, 0.9f, 5);
    // The 300-frame call is larger than the rig's 128 block, yet output still equals input
    // exactly, with no latency.
    auto out = RunThrough(rig, in, {100, 128, 300});
    EXPECT_EQ(out, in);
}

TEST(TestPlug, SampleRateChangeRestartsTheDelay)
{
    Rig rig(0, 256);
    auto in = Noise(1, 1000, 0.3f, 6);
    // The first pass fills the delay with this signal.
    RunThrough(rig, in, {256});
    rig.host.SetHostSampleRate(96000.0);
    EXPECT_EQ(rig.host.lastError, noErr);
    auto out = RunThrough(rig, in, {256});
    // After the rate change, the first 300 frames are silent again and frame 300 carries input
    // frame 0, so nothing from the first pass remains.
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(out[0][i], 0.0f);
    EXPECT_EQ(out[0][300], in[0][0]);
}
