// The phaser's VST deliverable, loaded by the VST host as a Linux host loads it.
#include "platform/vst/VstHost.h"

#include "TestHost.h"
#include "framework/core/KorrinPlugInInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {
struct QuintavelVST : ::testing::Test {
    VstHost host;
    AEffect* effect = nullptr;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
        effect = host.Effect();
    }
};
} // namespace

TEST_F(QuintavelVST, TheRecordDescribesThePhaser)
{
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 12);
    EXPECT_EQ(effect->numInputs, 6);
    EXPECT_EQ(effect->numOutputs, 6);
    EXPECT_EQ(effect->flags, 49);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->uniqueID, 0x5073437A); // 'PsCz'
    EXPECT_EQ(effect->version, 1);
    host.Start(2, 2);
    EXPECT_EQ(effect->initialDelay, 300); // the gain control's look-ahead, published at switch-on
    EXPECT_EQ(host.CallsWith(audioMasterIOChanged).size(), 1u);
}

TEST_F(QuintavelVST, ParametersMapLinearlyOverTheirWholeRange)
{
    EXPECT_EQ(host.ParamText(effGetParamName, 0), "Notch co");
    host.SetParameter(0, 1.0f);
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 0), "24");
    EXPECT_FLOAT_EQ(host.GetParameter(0), 1.0f);
    host.SetParameter(0, 0.0f);
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 0), "1");
    for (VstInt32 index : {1, 2, 3, 4, 5, 8}) { // the float parameters reach their maximum at 1.0
        host.SetParameter(index, 1.0f);
        EXPECT_FLOAT_EQ(host.GetParameter(index), 1.0f) << index;
    }
    host.SetParameter(10, 1.0f); // "Sync to beats"
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 10), "On");
    EXPECT_EQ(host.GetParameter(12), 0.0f); // beyond numParams: the private parameters stay hidden
}

TEST_F(QuintavelVST, ANoteOnAnyChannelSetsTheNotchCount)
{
    host.Start(2, 2);
    host.SendMidi({{0x91, 60, 100, 0}}); // note-on, MIDI channel 2
    std::vector<float> buf(64, 0.0f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    host.Render(io, io, 64);
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 0), "13");
}

TEST_F(QuintavelVST, ChunksRoundTripIntoAFreshInstance)
{
    host.SetParameter(0, 0.5f);
    host.SetParameter(1, 0.25f);
    host.SetParameter(11, 1.0f);
    std::vector<uint8_t> chunk = host.GetChunk();
    ASSERT_FALSE(chunk.empty());
    VstHost fresh;
    std::string error;
    ASSERT_TRUE(fresh.Load(QUINTAVEL_BUNDLE, &error));
    fresh.SetChunk(chunk);
    for (VstInt32 i = 0; i < 12; ++i)
        EXPECT_EQ(fresh.ParamText(effGetParamDisplay, i), host.ParamText(effGetParamDisplay, i)) << i;
    EXPECT_EQ(fresh.GetChunk(), chunk);
}

// The deliverable renders what the phaser renders behind the framework's own test host, sample for
// sample, whether the VST host sends whole or partial blocks.
TEST_F(QuintavelVST, RendersLikeTheProcessItself)
{
    const int kFrames = 4096, kBlock = 256;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> inL(kFrames), inR(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = noise(random);
        inR[i] = noise(random);
    }

    TestHost direct(48000.0, kBlock, /*variant*/ 2);
    direct.Install(CreatePlugInDescription());
    ASSERT_NE(direct.MakeProcess(), nullptr);
    std::vector<float> refL(kFrames), refR(kFrames);
    for (int at = 0; at < kFrames; at += kBlock) {
        float* in[2] = {inL.data() + at, inR.data() + at};
        float* out[2] = {refL.data() + at, refR.data() + at};
        direct.Render(in, out, kBlock);
    }

    host.sampleRate = 48000;
    host.blockSize = kBlock;
    host.Start(2, 2);
    std::vector<float> outL(kFrames), outR(kFrames), spare(kFrames);
    const int pattern[] = {256, 100, 156, 1, 255, 256};
    for (int at = 0, k = 0; at < kFrames; ++k) {
        int n = std::min(pattern[k % 6], kFrames - at);
        float* in[6] = {inL.data() + at, inR.data() + at, spare.data(), spare.data(), spare.data(), spare.data()};
        float* out[6] = {outL.data() + at, outR.data() + at, spare.data(), spare.data(), spare.data(), spare.data()};
        host.Render(in, out, n);
        at += n;
    }
    double energy = 0;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(outL[i], refL[i]) << i;
        ASSERT_EQ(outR[i], refR[i]) << i;
        energy += double(outL[i]) * outL[i];
    }
    EXPECT_GT(energy, 1.0); // not silence: after the 300-sample delay the phased noise comes through
}
