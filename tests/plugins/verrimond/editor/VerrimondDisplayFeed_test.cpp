// The display's feed from Verrimond's process behind the test host: it shows exactly what the host
// received, zeros stale reads only when asked, handles the drawing flags, and finds no ring once the
// process has disposed of it.
#include "plugins/verrimond/editor/VerrimondDisplayFeed.h"

#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondPlugInInfo.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr uint32_t kBlock = 512;

struct Rig {
    TestHost host;
    KorrinSettings* settings = nullptr;
    KorrinProcess* process = nullptr;
    int32_t channels;
    std::vector<std::vector<float>> out; // [channel][sample], everything the host received

    Rig(int32_t variant, int32_t channelCount) : host(44100.0, kBlock, variant), channels(channelCount)
    {
        settings = host.Install(CreatePlugInDescription());
        process = host.MakeProcess();
        out.assign(size_t(channels), {});
    }

    // Renders blocks of noise (different per channel) and keeps the output.
    void Render(int blocks, uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        auto in = std::vector<std::vector<float>>(size_t(channels), std::vector<float>(kBlock));
        auto o = std::vector<std::vector<float>>(size_t(channels), std::vector<float>(kBlock));
        std::vector<float*> ip, op;
        for (int32_t c = 0; c < channels; ++c) {
            ip.push_back(in[size_t(c)].data());
            op.push_back(o[size_t(c)].data());
        }
        for (int b = 0; b < blocks; ++b) {
            for (auto& ch : in)
                for (float& s : ch)
                    s = noise(rng);
            host.Render(ip.data(), op.data(), kBlock);
            for (int32_t c = 0; c < channels; ++c)
                out[size_t(c)].insert(out[size_t(c)].end(), o[size_t(c)].begin(), o[size_t(c)].end());
        }
    }

    int32_t Flag(uint32_t id) { return settings->GetParamLong(id); }
};

} // namespace

TEST(VerrimondDisplayFeed, ShowsTheNewestSamplesTheHostReceivedMixedToMono)
{
    // Mono and stereo: the display ring holds the outputs summed and divided by sqrt(channels).
    const struct {
        int32_t variant, channels;
    } rows[] = {{0, 1}, {1, 2}};
    for (auto row : rows) {
        SCOPED_TRACE(row.variant);
        Rig rig(row.variant, row.channels);
        ASSERT_NE(rig.process, nullptr);
        rig.Render(16, 3); // past the latency: the output is no longer silent
        VerrimondDisplayFeed feed(rig.settings);
        constexpr int32_t D = 2048;
        std::vector<float> shown(D);
        ASSERT_TRUE(feed.ReadNewest(shown.data(), D, false));
        const size_t end = rig.out[0].size();
        double energy = 0;
        for (int32_t i = 0; i < D; ++i) {
            double mix = 0;
            for (int32_t c = 0; c < row.channels; ++c)
                mix += rig.out[size_t(c)][end - D + size_t(i)];
            mix /= std::sqrt(double(row.channels));
            ASSERT_NEAR(shown[size_t(i)], mix, 1e-6) << i;
            energy += mix * mix;
        }
        EXPECT_GT(energy, 1.0); // the comparison was not between two silences
    }
}

TEST(VerrimondDisplayFeed, ZerosAReadWithoutNewAudioOnlyWhenAsked)
{
    Rig rig(0, 1);
    rig.Render(12, 5);
    VerrimondDisplayFeed feed(rig.settings);
    std::vector<float> first(1024), again(1024, 1.0f);
    ASSERT_TRUE(feed.ReadNewest(first.data(), 1024, true));
    ASSERT_TRUE(feed.ReadNewest(again.data(), 1024, false));
    EXPECT_EQ(first, again); // no new audio, no zeroing asked: the same samples
    ASSERT_TRUE(feed.ReadNewest(again.data(), 1024, true));
    EXPECT_EQ(again, std::vector<float>(1024, 0.0f)); // no new audio, zeroing asked
    rig.Render(1, 6);
    ASSERT_TRUE(feed.ReadNewest(again.data(), 1024, true));
    EXPECT_NE(again, std::vector<float>(1024, 0.0f)); // new audio shows again
}

TEST(VerrimondDisplayFeed, ADrawingRaisesTheDrawingFlagAndEndsByClearingBothFlags)
{
    Rig rig(0, 1);
    VerrimondDisplayFeed feed(rig.settings);
    rig.settings->GetParameter(kVrmDrawingFlag)->SetLongValue(0);
    rig.settings->GetParameter(kVrmRedrawFlag)->SetLongValue(1);
    ASSERT_TRUE(feed.BeginDraw());
    EXPECT_EQ(rig.Flag(kVrmDrawingFlag), 1);
    EXPECT_EQ(rig.Flag(kVrmRedrawFlag), 1);
    feed.EndDraw();
    EXPECT_EQ(rig.Flag(kVrmDrawingFlag), 0);
    EXPECT_EQ(rig.Flag(kVrmRedrawFlag), 0);
}

TEST(VerrimondDisplayFeed, FindsNoRingOnceTheProcessHasDisposedOfIt)
{
    Rig rig(0, 1);
    rig.Render(8, 7);
    VerrimondDisplayFeed feed(rig.settings);
    ASSERT_NE(feed.Ring(), nullptr);
    rig.process->DisposeBuffers();
    EXPECT_EQ(feed.Ring(), nullptr);
    rig.settings->GetParameter(kVrmDrawingFlag)->SetLongValue(0);
    EXPECT_FALSE(feed.BeginDraw());
    EXPECT_EQ(rig.Flag(kVrmDrawingFlag), 0); // nothing to draw: no flag raised
    std::vector<float> shown(256, 1.0f);
    EXPECT_FALSE(feed.ReadNewest(shown.data(), 256, false));
    EXPECT_EQ(shown, std::vector<float>(256, 0.0f));
}
