// The grain engine and its scheduler, driven directly (no process, no gain control).
#include "plugins/drennic/dsp/DrennicGranulator.h"

#include "plugins/drennic/dsp/DrennicGrainScheduler.h"
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// A granulator at 44.1 kHz whose recording is a constant.
struct Engine {
    // Buffer sizes come from the rate. The constructor sets the ring length, then the rate, then
    // calls Init with the output count and these sizes.
    DrennicSizes sizes = DrennicSizes::ForRate(44100.0);
    DrennicGranulator g;
    std::vector<std::vector<float>> outputs;

    explicit Engine(long outs = 2, float dc = 0.5f)
    {
        g.SetOutputRingLength(sizes.outputRingLength);
        g.SetSampleRate(44100.0f);
        EXPECT_EQ(g.Init(outs, sizes), noErr);
        std::vector<float> rec(sizes.snapShotSize, dc);
        g.SetSnippet(rec.data(), uint32_t(rec.size()));
        // The recording handed to SetSnippet is expected to become active only after ApplyPending
        // reports true.
        EXPECT_TRUE(g.GetSnapshot()->ApplyPending());
        g.fGrid = 0;
        // The one-sample read window at 1000 makes every grain read the same spot of the constant
        // recording.
        g.fWindowStart = 1000;
        g.fWindowEnd = 1001;
        g.SelectEnvelope(2); // "Square"
        auto& s = *g.GetScheduler();
        s.fEnabled = true;
        s.fPitchBase = 1.0;
        s.fPitchRandom = 0.0;
        s.fPitchFactor = 1.0;
        // Spread 1 behaves like 0 and gives exact onsets, as the spread test below shows.
        s.fGrainLength = 50;
        s.fTimingSpread = 1;
        // The pan mode follows the output count: 2 for two outputs, 3 for four and 4 for five,
        // which matches the number of rings ChooseRing spreads over.
        s.fPanMode = outs == 5 ? 4 : outs == 4 ? 3 : 2;
        outputs.assign(size_t(outs), {});
    }

    // One block as the process runs it: schedule, drain every ring, move the block start.
    void Block(uint32_t frames)
    {
        g.GetScheduler()->Run(frames);
        std::vector<float> buf(frames);
        for (uint32_t k = 0; k < g.GetOutputCount(); ++k) {
            // Each ring is read and cleared for this block's frames, so the next block starts from
            // silence.
            g.GetOutputRing(k)->GetAndClear(buf.data(), int32_t(frames));
            outputs[k].insert(outputs[k].end(), buf.begin(), buf.end());
        }
        // The next block start is taken from the first ring's read position, so scheduled times
        // are absolute sample counts from the start of the run.
        g.fBlockStart = uint32_t(g.GetOutputRing(0)->GetGetPos());
    }

    // Summing every output makes onset positions independent of the ring a grain was panned to.
    std::vector<float> Sum() const
    {
        std::vector<float> s(outputs[0].size(), 0.0f);
        for (auto& o : outputs)
            for (size_t i = 0; i < o.size(); ++i)
                s[i] += o[i];
        return s;
    }
};

// Indexes where a signal becomes non-zero after at least `gap` zero samples.
std::vector<size_t> Onsets(const std::vector<float>& x, size_t gap = 4)
{
    std::vector<size_t> on;
    // Starting the count at gap lets a non-zero first sample count as an onset.
    size_t zeros = gap;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] != 0.0f) {
            if (zeros >= gap) on.push_back(i);
            zeros = 0;
        } else {
            ++zeros;
        }
    }
    return on;
}

} // namespace

TEST(DrennicGranulator, ADcRecordingGivesGrainsOfDcTimesTheEnvelope)
{
    Engine e;
    // The length is the last argument divided by the third (the speed): 2000 / 1 gives 2000
    // samples.
    const uint32_t N = e.g.RenderGrain(1.0, 0.0, 1.0, 2000.0);
    ASSERT_EQ(N, 2000u);
    const float* grain = e.g.GetGrain();
    // Square: 5 % linear ramps (100 samples here), 1.0 between.
    for (uint32_t i = 0; i < N; ++i) {
        // With N = 2000 each ramp is 100 samples, so sample 50 expects 0.5 × 0.5 = 0.25 and sample
        // 1999 expects 0.
        double env = i < 100 ? i / 100.0 : i >= N - 100 ? (N - 1 - i) / 100.0 : 1.0;
        ASSERT_NEAR(grain[i], 0.5 * env, 0.006) << i;
    }
}

TEST(DrennicGranulator, GrainLengthIsCappedAtOneSecond)
{
    Engine e;
    EXPECT_EQ(e.g.RenderGrain(1.0, 0.0, 0.5, 44100.0), 44100u); // 88200 at half speed, capped
    // 15000 / 2 = 7500 is under the 44100 cap, so it comes back unchanged.
    EXPECT_EQ(e.g.RenderGrain(1.0, 0.0, 2.0, 15000.0), 7500u);
}

TEST(DrennicGranulator, AnEnvelopeOnlyChangeRebuildsOnTheNextGrain)
{
    Engine e;
    e.g.RenderGrain(1.0, 0.0, 1.0, 2000.0);
    EXPECT_NEAR(e.g.GetGrain()[500], 0.5, 1e-6);
    // Only the shape changes here, not the length, yet the envelope is rebuilt. Sample 500 is a
    // quarter of the way up the triangle (0.5 × 0.5), and sample 999 sits at its peak.
    e.g.SelectEnvelope(1); // "Triangle", same length
    e.g.RenderGrain(1.0, 0.0, 1.0, 2000.0);
    EXPECT_NEAR(e.g.GetGrain()[500], 0.25, 0.003);
    EXPECT_NEAR(e.g.GetGrain()[999], 0.5, 0.003);
    e.g.SelectEnvelope(9); // not an envelope: nothing changes
    e.g.RenderGrain(1.0, 0.0, 1.0, 2000.0);
    EXPECT_NEAR(e.g.GetGrain()[500], 0.25, 0.003);
}

TEST(DrennicGranulator, FindClosestPitchUsesTheCurrentGrid)
{
    Engine e;
    // On grid 22, 1.5 snaps to 2 and 20 snaps to 16.
    e.g.fGrid = 22;
    EXPECT_EQ(e.g.FindClosestPitch(1.5f), 2.0f);
    EXPECT_EQ(e.g.FindClosestPitch(20.0f), 16.0f);
    // Grid 0 returns the pitch unchanged.
    e.g.fGrid = 0;
    EXPECT_EQ(e.g.FindClosestPitch(1.5f), 1.5f);
}

TEST(DrennicGranulator, RandomGeneratorIsSeededAndReproducible)
{
    Engine a, b;
    // Both engines start from the seed, so identical settings must give identical outputs and the
    // same final generator state.
    EXPECT_EQ(a.g.fRandom, kDrennicRandomSeed);
    a.g.GetScheduler()->fPitchRandom = b.g.GetScheduler()->fPitchRandom = 1.0;
    a.g.GetScheduler()->fTimingSpread = b.g.GetScheduler()->fTimingSpread = 200;
    a.g.GetScheduler()->fNextInterval = b.g.GetScheduler()->fNextInterval = 300;
    // Flowing mode with random pitch and a timing spread makes the run depend on every random
    // draw.
    a.g.fSync = b.g.fSync = false;
    for (int i = 0; i < 40; ++i) {
        a.Block(512);
        b.Block(512);
    }
    EXPECT_EQ(a.outputs, b.outputs);
    EXPECT_EQ(a.g.fRandom, b.g.fRandom);
}

TEST(DrennicGrainScheduler, FlowingOnsetsEveryInterval)
{
    Engine e;
    e.g.fSync = false;
    // Across 256-sample blocks the onsets must stay exactly 441 samples apart, which shows no
    // rounding drifts at block edges.
    e.g.GetScheduler()->fNextInterval = 441.0; // 100 grains per second
    for (int i = 0; i < 200; ++i)
        e.Block(256);
    auto on = Onsets(e.Sum());
    ASSERT_GE(on.size(), 110u);
    for (size_t k = 0; k < on.size(); ++k)
        ASSERT_EQ(on[k], 441 * k + 1) << k; // the envelope starts at 0
}

TEST(DrennicGrainScheduler, SeveralStartsInOneBlockAndTheEndIsDeferred)
{
    Engine e;
    e.g.fSync = false;
    auto& s = *e.g.GetScheduler();
    // In a 512-sample block starts fall at 0, 128, 256 and 384. The fifth, at 512, equals the
    // block end and so belongs to the next block.
    s.fNextInterval = 128.0;
    s.fGrainLength = 20;
    e.Block(512);
    EXPECT_EQ(s.fNextGrainTime, 512.0); // t == E waits for the next block
    EXPECT_EQ(Onsets(e.Sum(), 2).size(), 4u);
    e.Block(512);
    auto on = Onsets(e.Sum(), 2);
    ASSERT_EQ(on.size(), 8u);
    // The deferred grain starts at 512 and is first heard at 513.
    EXPECT_EQ(on[4], 513u);
}

TEST(DrennicGrainScheduler, SpreadZeroOrOneIsExactAndABrokenIntervalCannotHang)
{
    for (uint32_t spread : {0u, 1u}) {
        Engine e;
        e.g.fSync = false;
        e.g.GetScheduler()->fTimingSpread = spread;
        e.g.GetScheduler()->fNextInterval = 1000.0;
        for (int i = 0; i < 8; ++i)
            e.Block(512);
        auto on = Onsets(e.Sum());
        // Over 8 × 512 = 4096 samples, starts fall at 0, 1000, 2000, 3000 and 4000.
        ASSERT_EQ(on.size(), 5u);
        for (size_t k = 0; k < on.size(); ++k)
            EXPECT_EQ(on[k], 1000 * k + 1);
    }
    // An interval of zero, a negative value, NaN or a vanishing value cannot advance the time by
    // itself. The block still ends with the next grain time at the block end.
    for (double interval : {0.0, -5.0, std::nan(""), 1e-30}) {
        Engine e;
        e.g.fSync = false;
        e.g.GetScheduler()->fNextInterval = interval;
        e.Block(512); // one start per sample at most, then the block ends
        EXPECT_EQ(e.g.GetScheduler()->fNextGrainTime, 512.0);
    }
}

TEST(DrennicGrainScheduler, RingChoiceEdges)
{
    // Each row holds a pan mode, a random draw and the expected ring, and the draws sit on either
    // side of points where the ring changes. Mode 2 splits the 32-bit range in halves, mode 3 in
    // quarters giving rings 2, 0, 1, 3, and mode 4 in fifths. The rows for modes 0 and 7 give ring
    // 0, and mode 1 with r = 0 gives ring 1.
    struct Row {
        int32_t mode;
        uint32_t r, ring;
    } rows[] = {
        {1, 0, 1},          {2, 0x7FFFFFFF, 0}, {2, 0x80000000, 1}, {3, 0x3FFFFFFF, 2}, {3, 0x40000000, 0},
        {3, 0x7FFFFFFF, 0}, {3, 0x80000000, 1}, {3, 0xBFFFFFFE, 1}, {3, 0xBFFFFFFF, 3}, {4, 0x33333332, 0},
        {4, 0x33333333, 1}, {4, 0x66666666, 2}, {4, 0x99999999, 3}, {4, 0xCCCCCCCC, 4}, {4, 0xFFFFFFFF, 4},
        {0, 0xFFFFFFFF, 0}, {7, 12345, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DrennicGrainScheduler::ChooseRing(r.mode, r.r), r.ring) << r.mode << " " << r.r;
}

TEST(DrennicGrainScheduler, PanDistributionOverManyGrains)
{
    for (int32_t mode : {2, 3, 4}) {
        const int rings = mode == 2 ? 2 : mode == 3 ? 4 : 5;
        std::vector<int> count(5, 0);
        uint32_t r = kDrennicRandomSeed;
        const int grains = 100000;
        for (int i = 0; i < grains; ++i) {
            // This uses the engine's generator from the engine's seed. Each grain takes two draws,
            // and the first one picks the ring.
            r = DrennicNextRandom(r);
            ++count[DrennicGrainScheduler::ChooseRing(mode, r)];
            r = DrennicNextRandom(r); // the placement's second draw
        }
        // Each ring should get an equal share within 1 %; for mode 3 that is 25000 ± 1000.
        for (int k = 0; k < rings; ++k)
            EXPECT_NEAR(count[k], grains / rings, grains / 100) << mode << " " << k;
    }
}

// Rhythmic timing, driven as the process drives it.
TEST(DrennicGrainScheduler, RhythmicResyncWaitsForTheBeatAndSkipsACloseGrain)
{
    Engine e;
    auto& s = *e.g.GetScheduler();
    e.g.fSync = true;
    e.g.fTransportRunning = true;
    e.g.fSamplesPerQuarter = 22050.0;
    s.fNextInterval = 22050.0;
    // This is 512 samples in ticks at 480 ticks per quarter of 22050 samples, about 11.1.
    e.g.fBlockTicks = 512.0 / 22050.0 * 480.0;
    e.g.fResync = true;
    s.fNextGrainTime = 1e9;    // nothing scheduled before the resync
    e.g.fTickPosition = 240.0; // mid-beat: the resync waits
    e.Block(512);
    EXPECT_TRUE(e.g.fResync);
    e.g.fTickPosition = 0.0; // on the beat: taken, grain at the block start
    e.Block(512);
    EXPECT_FALSE(e.g.fResync);
    // The grain starts at the second block's start, 512, and its first non-zero sample is 513.
    EXPECT_EQ(Onsets(e.Sum()), std::vector<size_t>({512 + 1}));
    // A resync 512 samples after that grain (< 0.05 s) skips one interval.
    e.g.fResync = true;
    e.g.fTransportRunning = false; // stopped: taken at once
    e.g.fTickPosition = 0.0;
    e.Block(488);
    EXPECT_FALSE(e.g.fResync);
    // The last grain was at 512 and this block starts at 1024. The gap of 512 samples is under
    // 0.05 s (2205 samples), so the next grain is one full interval past the block start.
    EXPECT_EQ(s.fNextGrainTime, 1024.0 + 22050.0);
    // Stopped, mid-beat: still taken at once; far enough from the last grain, no skip.
    e.g.fResync = true;
    e.g.fTickPosition = 240.0;
    e.Block(512);
    EXPECT_FALSE(e.g.fResync);
    // 1512 is this block's start (1024 + 488). 11025 is half of the 22050-sample interval, the
    // same fraction of a beat as tick 240 of 480.
    EXPECT_EQ(s.fNextGrainTime, 1512.0 + 11025.0);
    // Across the whole run only the grain at 513 sounds, because later times lie beyond the
    // rendered samples.
    EXPECT_EQ(Onsets(e.Sum()).size(), 1u);
}
