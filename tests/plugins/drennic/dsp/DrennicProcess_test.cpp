// The process through the test host: timing against the host's beat, outputs, bypass, the read
// window, resync triggers and the real-time rule.
#include "DrennicTestSupport.h"

#include "plugins/drennic/dsp/DrennicGrainScheduler.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

namespace
{

std::vector<size_t> Onsets(const std::vector<float>& x, size_t gap = 8)
{
    std::vector<size_t> on;
    size_t zeros = gap;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > 1e-9f) {
            if (zeros >= gap) on.push_back(i);
            zeros = 0;
        } else {
            ++zeros;
        }
    }
    return on;
}

// Short square grains over a constant recording of 0.5, no randomness, no width.
void ShortDcGrains(DrennicInstance& d)
{
    std::vector<float> dc(2 + kDrennicSnippetCapacity, 0.5f);
    d.SnippetData()->SetCustomData(dc.data(), uint32_t(dc.size() * 4));
    d.SetFloat(kDrennicGrainLength, 1);      // 63 samples
    d.SetFloat(kDrennicGrainSpeedRandom, 0); // spread 1: exact positions
    d.SetLong(kDrennicEnvelope, 2);          // "Square"
    d.SetFloat(kDrennicMonoStereo, 93);      // w = 0
    d.SetFloat(kDrennicWalk, 0);
}

// Renders `blocks` host blocks and keeps every output channel.
std::vector<std::vector<float>> RunBlocks(DrennicInstance& d, int blocks, uint32_t frames)
{
    std::vector<std::vector<float>> all(size_t(d.Outputs()));
    for (int b = 0; b < blocks; ++b) {
        d.RenderSilence(frames);
        for (size_t c = 0; c < all.size(); ++c)
            all[c].insert(all[c].end(), d.out[c].begin(), d.out[c].end());
    }
    return all;
}

std::vector<float> Sum(const std::vector<std::vector<float>>& chans)
{
    std::vector<float> s(chans[0].size(), 0.0f);
    for (auto& c : chans)
        for (size_t i = 0; i < c.size(); ++i)
            s[i] += c[i];
    return s;
}

constexpr size_t kAgc = 300; // the gain control's look-ahead delays everything

} // namespace

TEST(DrennicProcess, LatencyIsTheGainControlsLookAhead)
{
    DrennicInstance d;
    EXPECT_EQ(d.process->GetLatency(), 300);
    EXPECT_EQ(d.host->GetLatency(), 300u);
}

TEST(DrennicProcess, FlowingOnsetsEverySampleRateOverGrainsPerSecond)
{
    DrennicInstance d(44100.0, 1, 441);
    ShortDcGrains(d);
    d.SetFloat(kDrennicGrainSpeed, 125); // 200 grains per second: every 220.5 samples
    auto on = Onsets(Sum(RunBlocks(d, 100, 441)));
    ASSERT_GT(on.size(), 150u);
    for (size_t k = 0; k < on.size(); ++k)
        ASSERT_EQ(on[k], size_t(std::floor(220.5 * k)) + 1 + kAgc) << k;
}

TEST(DrennicProcess, RhythmicOnsetsFollowTheBeatAndResyncAfterAJump)
{
    DrennicInstance d(44100.0, 1, 441);
    ShortDcGrains(d);
    d.SetLong(kDrennicRhythmic, 1);
    d.SetFloat(kDrennicGrainSpeed, 85); // index 4: one quarter, 22050 samples at 120 bpm
    auto before = Sum(RunBlocks(d, 50 * 3 + 5, 441));
    // Jump half a beat ahead: the host now reports positions 11025 further on.
    d.host->samplePosition += 11025;
    auto after = Sum(RunBlocks(d, 50 * 3, 441));
    before.insert(before.end(), after.begin(), after.end());
    auto on = Onsets(before);
    const size_t jumpAt = (50 * 3 + 5) * 441; // output index of the jump
    std::vector<size_t> expected = {0, 22050, 44100, 66150};
    // After the jump, beats fall at host positions n x 22050, i.e. output index n x 22050 - 11025.
    for (size_t beat = 22050 * 4 - 11025; beat < before.size() - kAgc; beat += 22050)
        if (beat >= jumpAt) expected.push_back(beat);
    ASSERT_EQ(on.size(), expected.size());
    for (size_t k = 0; k < on.size(); ++k)
        EXPECT_EQ(on[k], expected[k] + 1 + kAgc) << k;
}

TEST(DrennicProcess, ResyncTriggers)
{
    // Settled in rhythmic mode mid-beat, then one trigger at a time.
    struct Row {
        const char* what;
        void (*trigger)(DrennicInstance&);
        bool resync;
    } rows[] = {
        {"nothing", [](DrennicInstance&) {}, false},
        {"tempo change", [](DrennicInstance& d) { d.host->SetHostTempo(100); }, true},
        {"transport change",
         [](DrennicInstance& d) {
             d.host->SetTransportPlaying(false); // stopped: a resync is taken at once
             d.RenderSilence(256);
             d.host->SetTransportPlaying(true);
         },
         true},
        {"speed step change", [](DrennicInstance& d) { d.SetFloat(kDrennicGrainSpeed, 86.2f); }, true},
        {"speed within the step", [](DrennicInstance& d) { d.SetFloat(kDrennicGrainSpeed, 85.5f); }, false},
        {"position jump", [](DrennicInstance& d) { d.host->samplePosition += 5000; }, true},
        {"position standing still", [](DrennicInstance& d) { d.host->samplePosition -= 512; }, true},
        {"rhythmic switched on",
         [](DrennicInstance& d) {
             d.SetLong(kDrennicRhythmic, 0);
             d.RenderSilence(256);
             d.SetLong(kDrennicRhythmic, 1);
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DrennicInstance d(44100.0, 1, 256);
        ShortDcGrains(d);
        d.SetLong(kDrennicRhythmic, 1);
        d.SetFloat(kDrennicGrainSpeed, 85.3f);
        d.host->samplePosition = 5000; // mid-beat
        RunBlocks(d, 200, 256);        // the first resync happened on a beat
        d.host->samplePosition = 22050 * 10 + 5000;
        d.RenderSilence(256); // a jump: waits for the beat
        for (int i = 0; i < 100 && d.process->GetGranulator()->fResync; ++i)
            d.RenderSilence(256);
        ASSERT_FALSE(d.process->GetGranulator()->fResync);
        d.host->samplePosition = 22050 * 20 + 5000; // mid-beat
        d.RenderSilence(256);
        for (int i = 0; i < 100 && d.process->GetGranulator()->fResync; ++i)
            d.RenderSilence(256);
        ASSERT_FALSE(d.process->GetGranulator()->fResync);
        // The block after the trigger starts mid-beat, so a requested resync is still pending.
        r.trigger(d);
        d.RenderSilence(256);
        EXPECT_EQ(d.process->GetGranulator()->fResync, r.resync);
    }
}

TEST(DrennicProcess, FourAndFiveOutputsShareTheGrains)
{
    for (int32_t variant : {2, 5}) {
        DrennicInstance d(44100.0, variant, 441);
        ShortDcGrains(d);
        d.SetFloat(kDrennicGrainSpeed, 125);  // 200 per second
        auto chans = RunBlocks(d, 1000, 441); // 10 s: about 2000 grains
        size_t total = 0;
        std::vector<size_t> per;
        for (auto& c : chans) {
            per.push_back(Onsets(c).size());
            total += per.back();
        }
        EXPECT_NEAR(double(total), 2000.0, 2.0);
        for (size_t k = 0; k < per.size(); ++k)
            EXPECT_NEAR(double(per[k]) / double(total), 1.0 / double(chans.size()), 0.03)
                << variant << " " << k;
    }
}

TEST(DrennicProcess, WidthOneGivesEqualOutputs)
{
    DrennicInstance d(44100.0, 1, 512);
    ShortDcGrains(d);
    d.SetFloat(kDrennicMonoStereo, 0); // w = 1: L + R and R + L
    d.SetFloat(kDrennicGrainSpeedRandom, 100);
    d.SetFloat(kDrennicPitchRandom, 60);
    auto chans = RunBlocks(d, 100, 512);
    EXPECT_EQ(chans[0], chans[1]);
    EXPECT_GT(Onsets(chans[0]).size(), 100u);
    d.SetFloat(kDrennicMonoStereo, 93); // w = 0: the grains go to one side each
    chans = RunBlocks(d, 100, 512);
    EXPECT_NE(chans[0], chans[1]);
}

TEST(DrennicProcess, BypassForEveryVariant)
{
    for (int32_t variant = 0; variant < 6; ++variant) {
        SCOPED_TRACE(variant);
        DrennicInstance d(44100.0, variant, 256);
        ShortDcGrains(d);
        d.SetLong(kDrennicRecord, 1);
        d.settings->SetBypass(1);
        // Bypassed, the outputs carry the inputs delayed by exactly the reported latency.
        const uint32_t L = uint32_t(d.process->GetLatency());
        ASSERT_EQ(L, 300u);
        d.Render(256 + L, [](int c, uint64_t i) { return float(c + 1) * 0.001f * float(i % 100); });
        const int32_t ni = d.Inputs(), no = d.Outputs();
        for (uint32_t i = 0; i < 256 + L; ++i) {
            ASSERT_EQ(d.out[0][i], i < L ? 0.0f : d.in[0][i - L]);
            ASSERT_EQ(d.out[1][i], i < L ? 0.0f : d.in[ni == 2 ? 1 : 0][i - L]);
            for (int32_t c = 2; c < no; ++c)
                ASSERT_EQ(d.out[c][i], 0.0f);
        }
        // The recording kept running underneath.
        auto rec = d.Samples(d.GetCustomData());
        const uint32_t S = d.process->GetSizes().snapShotSize;
        float want = ni == 2 ? (0.001f * 99 + 0.002f * 99) * 0.707f : 0.001f * 99;
        EXPECT_NEAR(rec[S - 157], want, 1e-6);
    }
}

TEST(DrennicProcess, ReadWindow)
{
    const float P = 205065.0f / 472.0f;
    struct Row {
        const char* what;
        float cursor, walk, left, right, lengthParm;
        float cursorAfter;
        int32_t windowRight;
    } rows[] = {
        {"walk 0 stays", 150, 0, 20, 270, 1, 150, 0},
        {"walk 1 moves by the block", 150, 1, 20, 270, 1, 150 + 512 / P, 0},
        {"walk -1 wraps to the right needle", 20, -1, 20, 270, 1, 270, 0},
        {"walk 1 wraps to the left needle", 270, 1, 20, 270, 1, 20, 0},
        {"end with walk 0: grain ends at the newest sample", 470, 0, 20, 472, 286,
         float(205065 - 15000) / 205065.0f * 472, 34},
        {"end with walk 1: back to the left needle", 470, 1, 20, 472, 286, 20, 34},
        {"end before the left needle: shortened", 465, 0, 460, 472, 286, 460, 12},
        {"end with walk 1, shortened", 470, 1, 465, 472, 286, 465, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DrennicInstance d(44100.0, 1, 512);
        d.SetFloat(kDrennicRightNeedle, r.right);
        d.SetFloat(kDrennicLeftNeedle, r.left);
        d.SetFloat(kDrennicWalk, r.walk);
        d.SetFloat(kDrennicGrainLength, r.lengthParm);
        d.process->SetCursorLeft(r.cursor);
        d.RenderSilence(512);
        EXPECT_NEAR(d.process->GetCursorLeft(), r.cursorAfter, 0.01);
        EXPECT_EQ(d.Long(kDrennicGrainWindowRight), r.windowRight);
    }
}

TEST(DrennicProcess, HostBlocksOfAnySize)
{
    for (uint32_t block : {1u, 7u, 8192u, 20000u}) {
        SCOPED_TRACE(block);
        DrennicInstance d(44100.0, 1, block);
        d.SetLong(kDrennicRecord, 1);
        d.Render(block, [](int c, uint64_t i) { return c == 0 ? float(i % 1000) / 1000.0f : 0.0f; });
        auto rec = d.Samples(d.GetCustomData());
        const uint32_t S = d.process->GetSizes().snapShotSize;
        for (uint32_t k = 0; k < block; k += 997)
            ASSERT_EQ(rec[S - block + k], float(k % 1000) / 1000.0f * 0.707f) << k;
    }
}

// Every layout, recording, with a new recording swapped in and MIDI moving the grains: no
// allocation, no free, no lock inside Process.
TEST(DrennicProcess, NoAllocationInProcess)
{
    const int32_t variants = DrennicPlugInInfo().GetNumVariants();
    ASSERT_EQ(variants, 6);
    for (int32_t variant = 0; variant < variants; ++variant) {
        DrennicInstance d(96000.0, variant, 512);
        d.SetLong(kDrennicRecord, 1);
        d.SetFloat(kDrennicGrainSpeed, 286);
        d.SetFloat(kDrennicGrainSpeedRandom, 286);
        d.SetFloat(kDrennicPitchRandom, 100);
        d.RenderSilence(512); // the first block swaps in nothing new; warm up anyway
        std::vector<float> dc(1000, 0.25f);
        d.SnippetData()->SetCustomData(dc.data(), uint32_t(dc.size() * 4)); // swapped in by the next block
        solvane_test::CountingScope scope;
        for (int b = 0; b < 50; ++b) {
            d.process->Process(d.inPtr.data(), d.outPtr.data(), 512);
            if (b == 10) d.process->ReceiveMidi(0xC0, 2, 0, 0);    // envelope change
            if (b == 20) d.process->ReceiveMidi(0x90, 60, 100, 0); // window move
            if (b == 30) d.process->ReceiveMidi(0xB0, 14, 3, 0);   // speed change
        }
        scope.Stop();
        EXPECT_TRUE(scope.Clean()) << "variant " << variant << ": " << scope.Describe();
    }
}

TEST(DrennicProcess, WithoutBuffersItPassesTheInputAndTheRecordingWaitsInTheParameter)
{
    DrennicInstance d(44100.0, 1, 512);
    std::vector<float> rec(2 + 100, 0.5f);
    d.SnippetData()->SetCustomData(rec.data(), uint32_t(rec.size() * 4));
    d.process->DisposeBuffers();
    d.process->DisposeBuffers(); // twice: nothing more happens
    EXPECT_FALSE(d.process->HasGranulator());
    EXPECT_EQ(d.process->GetSnippet(rec.data(), 10), 0u);
    auto s = d.Samples(d.GetCustomData());
    EXPECT_EQ(s[99], 0.5f); // the recording waits in the parameter: the 100 samples, then silence
    EXPECT_EQ(s[100], 0.0f);
    d.Render(64, [](int c, uint64_t) { return c == 0 ? 0.25f : -0.5f; });
    for (uint32_t i = 0; i < 64; ++i) {
        ASSERT_EQ(d.out[0][i], 0.25f);
        ASSERT_EQ(d.out[1][i], -0.5f);
    }
}

// The render holds denormal flushing: a recording that decays exponentially into the subnormal range,
// replayed as grains under envelopes and the gain control, never gives a subnormal output sample.
TEST(DrennicProcess, ADecayingTailNeverGivesASubnormalOutput)
{
    DrennicInstance d(44100.0, 0, 512);
    std::vector<float> decaying(2 + kDrennicSnippetCapacity, 0.0f);
    double level = 0.5;
    for (uint32_t k = 0; k < kDrennicSnippetCapacity; ++k, level *= 0.99866) // subnormal near the cursor
        decaying[2 + k] = float(level) * ((k % 7) < 3 ? 1.0f : -0.7f);
    d.SnippetData()->SetCustomData(decaying.data(), uint32_t(decaying.size() * 4));
    d.SetFloat(kDrennicGrainSpeed, 200);
    d.SetFloat(kDrennicGrainLength, 100);
    size_t subnormal = 0;
    for (int block = 0; block < 600; ++block) {
        d.RenderSilence(512);
        for (const auto& c : d.out)
            for (float x : c)
                subnormal += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
    }
    EXPECT_EQ(subnormal, 0u);
}
