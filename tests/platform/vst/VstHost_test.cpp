/*
 * Loads the gain test plug-in into VstHost and checks what the host tells it: sample rate, block
 * size, switching on with time info, automation, rendering, transport advance, chunks and MIDI.
 * The plug-in echoes the state it received through effGetVendorVersion, which Seen reads one field
 * at a time.
 */
#include "platform/vst/sim/VstHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct GainFixture : ::testing::Test {
    VstHost host;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Load(GAIN_PLUGIN, &error)) << error;
    }
    // Field 0 is the rate, 1 the block size, 2 the mains state, 3 the ppq × 1000, and 4 the count
    // of MIDI events.
    VstIntPtr Seen(int field) { return host.Dispatch(effGetVendorVersion, field); }
};
} // namespace

TEST(VstHost, RefusesModulesThatDoNotLoadOrHaveNoEntry)
{
    VstHost host;
    std::string error;
    EXPECT_FALSE(host.Load("/nonexistent/plugin.so", &error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
    // The maths library loads but exports no VSTPluginMain.
    EXPECT_FALSE(host.Load("libm.so.6", &error));
    EXPECT_NE(error.find("no VSTPluginMain"), std::string::npos);
}

TEST(VstHost, AHostAnsweringVersionZeroGetsNoEffect)
{
    VstHost host;
    // The plug-in's entry returns nullptr when the host reports version 0, so Load fails.
    host.hostVersion = 0;
    std::string error;
    EXPECT_FALSE(host.Load(GAIN_PLUGIN, &error));
}

TEST_F(GainFixture, StartTellsRateBlockSizeAndSwitchesOnWithTimeInfo)
{
    host.sampleRate = 48000;
    host.blockSize = 256;
    host.transport.ppqPos = 7.25;
    host.Start(2, 2);
    EXPECT_EQ(Seen(0), 48000);
    EXPECT_EQ(Seen(1), 256);
    EXPECT_EQ(Seen(2), 1);
    // 7.25 × 1000.
    EXPECT_EQ(Seen(3), 7250);
    host.Stop();
    EXPECT_EQ(Seen(2), 0);
}

TEST_F(GainFixture, RendersAndRecordsAutomation)
{
    host.Start(2, 2);
    host.SetParameter(0, 0.25f);
    ASSERT_EQ(host.CallsWith(audioMasterAutomate).size(), 1u);
    EXPECT_FLOAT_EQ(host.CallsWith(audioMasterAutomate)[0].opt, 0.25f);

    std::vector<float> l(64, 1.0f), r(64, -2.0f), ol(64), orr(64);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    host.Render(in, out, 64);
    // With gain 0.25, 1.0 becomes 0.25 and -2.0 becomes -0.5.
    EXPECT_FLOAT_EQ(ol[63], 0.25f);
    EXPECT_FLOAT_EQ(orr[0], -0.5f);
}

TEST_F(GainFixture, PlayingTransportAdvancesByTheFramesRendered)
{
    host.sampleRate = 48000;
    host.transport.playing = true;
    host.transport.tempo = 120;
    std::vector<float> buf(480, 0.0f);
    float* io[] = {buf.data(), buf.data()};
    host.Render(io, io, 480);
    EXPECT_DOUBLE_EQ(host.transport.samplePos, 480);
    EXPECT_DOUBLE_EQ(host.transport.ppqPos, 0.02); // 480 samples at 2 beats per second and 48 kHz
}

TEST_F(GainFixture, ChunksAndEventsTravel)
{
    host.SetParameter(0, 0.75f);
    std::vector<uint8_t> chunk = host.GetChunk();
    // The chunk is the four bytes of the float gain.
    ASSERT_EQ(chunk.size(), 4u);
    host.SetParameter(0, 0.1f);
    host.SetChunk(chunk);
    EXPECT_FLOAT_EQ(host.GetParameter(0), 0.75f);

    host.SendMidi({{0x90, 60, 100, 0}, {0x80, 60, 0, 10}});
    // Two MIDI events were sent, and the plug-in counts each event of the MIDI type.
    EXPECT_EQ(Seen(4), 2);
    EXPECT_EQ(host.ParamText(effGetParamName, 0), "Gain");
}
