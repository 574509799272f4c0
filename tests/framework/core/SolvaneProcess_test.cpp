#include "framework/core/SolvaneProcess.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinPlugInInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int32_t kLookAhead = 300;

// The gain control alone: a process with a channel count and nothing else.
class AgcProcess : public SolvaneProcess
{
public:
    explicit AgcProcess(int32_t outputs) { fNumOutputs = outputs; }

protected:
    void Render(float**, float**, uint32_t) override {}
};

struct AgcConstants {
    const char* name;
    float gain, ceiling, attenuation, recovery, threshold;
};

// The two plug-ins' settings of the gain control.
AgcConstants Granular(double sr)
{
    return {"granular",
            1.0f,
            0.3f,
            float(std::pow(10.0, -12.0 / (0.5 * sr * 20.0))),
            float(std::pow(10.0, 3.0 / (0.5 * sr * 20.0))),
            0.15f};
}
AgcConstants Phaser(double sr)
{
    return {
        "phaser", 1.0f, 1.0f, float(std::pow(10.0, -0.003)), float(std::pow(10.0, 18.0 / (0.5 * sr * 20.0))),
        0.5f};
}

// The gain control written the obvious way, one sample at a time with a queue per channel.
struct ReferenceAgc {
    float gain, ceiling, attenuation, recovery, threshold, level = 0.0f;
    float lowestGain = FLT_MAX;
    std::vector<std::deque<float>> lines;

    ReferenceAgc(const AgcConstants& k, size_t channels, size_t lookAhead)
        : gain(k.gain), ceiling(k.ceiling), attenuation(k.attenuation), recovery(k.recovery),
          threshold(k.threshold), lines(channels, std::deque<float>(lookAhead, 0.0f))
    {
    }

    // In place: channel c, sample i of the whole signal.
    void Sample(std::vector<std::vector<float>>& signal, size_t i)
    {
        if (level > threshold) gain = gain * attenuation;
        if (ceiling > gain) gain = gain * recovery;
        lowestGain = std::min(lowestGain, gain);
        float peak = 0.0f;
        for (size_t c = 0; c < lines.size(); ++c) {
            const float in = signal[c][i];
            signal[c][i] = lines[c].front() * gain;
            lines[c].pop_front();
            lines[c].push_back(in);
            peak = std::max(peak, std::fabs(in));
        }
        level = gain * peak;
    }
};

// Noise whose loudness changes every few hundred samples, so the level keeps crossing the threshold
// in both directions; every channel has its own loudness.
std::vector<std::vector<float>> BurstyNoise(size_t channels, size_t length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> loud(0.0f, 2.5f);
    std::uniform_int_distribution<int> segment(20, 900);
    std::vector<std::vector<float>> signal(channels, std::vector<float>(length));
    for (size_t c = 0; c < channels; ++c) {
        size_t i = 0;
        while (i < length) {
            const float amplitude = loud(rng) * loud(rng) * 0.5f;
            const size_t end = std::min(length, i + size_t(segment(rng)));
            for (; i < end; ++i)
                signal[c][i] = amplitude * unit(rng);
        }
    }
    return signal;
}

// Block sizes around the look-ahead, one huge block and random ones, in a random order.
std::vector<uint32_t> BlockSizes(size_t total, unsigned seed)
{
    std::mt19937 rng(seed);
    const uint32_t special[] = {1, kLookAhead - 1, kLookAhead, kLookAhead + 1, 4096};
    std::uniform_int_distribution<uint32_t> any(1, 700);
    std::vector<uint32_t> sizes;
    size_t sum = 0;
    for (int k = 0; sum < total; ++k) {
        uint32_t n = (rng() % 2) ? special[rng() % 5] : any(rng);
        n = uint32_t(std::min<size_t>(n, total - sum));
        sizes.push_back(n);
        sum += n;
    }
    return sizes;
}

// Runs the process over the signal in place, block after block.
void RunBlocks(SolvaneProcess& p, std::vector<std::vector<float>>& signal, const std::vector<uint32_t>& sizes)
{
    std::vector<float*> channels(signal.size());
    size_t at = 0;
    for (uint32_t n : sizes) {
        for (size_t c = 0; c < signal.size(); ++c)
            channels[c] = signal[c].data() + at;
        p.AGC(channels.data(), n);
        at += n;
    }
}

} // namespace

TEST(SolvaneProcessAGC, MatchesPerSampleReferenceOverRandomBlockSizes)
{
    const size_t length = 40000;
    for (const AgcConstants& k : {Granular(44100.0), Phaser(48000.0)}) {
        for (size_t channels : {1u, 2u, 6u}) {
            SCOPED_TRACE(std::string(k.name) + " with " + std::to_string(channels) + " channels");
            AgcProcess p{static_cast<int32_t>(channels)};
            ASSERT_EQ(p.InitAGC(k.gain, k.ceiling, k.attenuation, k.recovery, k.threshold, kLookAhead),
                      noErr);
            auto signal = BurstyNoise(channels, length, unsigned(channels * 7 + 1));
            auto expected = signal;
            ReferenceAgc reference(k, channels, kLookAhead);
            for (size_t i = 0; i < length; ++i)
                reference.Sample(expected, i);
            const auto sizes = BlockSizes(length, unsigned(channels));
            ASSERT_GE(std::count(sizes.begin(), sizes.end(), 4096u), 1);
            RunBlocks(p, signal, sizes);
            for (size_t c = 0; c < channels; ++c)
                for (size_t i = 0; i < length; ++i)
                    ASSERT_EQ(signal[c][i], expected[c][i]) << "channel " << c << " sample " << i;
            EXPECT_EQ(p.GetAGCGain(), reference.gain);
            // The signal did drive the gain well below where it started.
            EXPECT_LT(reference.lowestGain, 0.5f * k.gain);
        }
    }
}

// The block code works through a block in chunks of positions; look-aheads shorter than a chunk put
// the sample a gain reaches inside the chunk whose levels are being measured, and a quiet stretch at
// the ceiling takes a shortcut. Both must still give the per-sample numbers, also when a channel
// carries NaN (whose level counts as nothing).
TEST(SolvaneProcessAGC, MatchesPerSampleReferenceAtShortLookAheadsAndWithNaN)
{
    const size_t length = 6000;
    const AgcConstants k = Phaser(48000.0);
    for (int32_t lookAhead : {1, 5, 63, 64, 65, 129}) {
        for (size_t channels : {1u, 3u}) {
            SCOPED_TRACE("look-ahead " + std::to_string(lookAhead) + ", " + std::to_string(channels) +
                         " channels");
            AgcProcess p{static_cast<int32_t>(channels)};
            ASSERT_EQ(p.InitAGC(k.gain, k.ceiling, k.attenuation, k.recovery, k.threshold, lookAhead), noErr);
            auto signal = BurstyNoise(channels, length, unsigned(lookAhead));
            // NaN beside a loud sample: the loud one alone sets the level.
            signal[0][length / 2] = std::numeric_limits<float>::quiet_NaN();
            if (channels > 1) signal[1][length / 2] = 2.0f;
            auto expected = signal;
            ReferenceAgc reference(k, channels, size_t(lookAhead));
            for (size_t i = 0; i < length; ++i)
                reference.Sample(expected, i);
            RunBlocks(p, signal, BlockSizes(length, unsigned(channels + 3)));
            for (size_t c = 0; c < channels; ++c)
                for (size_t i = 0; i < length; ++i) {
                    if (std::isnan(expected[c][i])) {
                        ASSERT_TRUE(std::isnan(signal[c][i])) << "channel " << c << " sample " << i;
                        continue;
                    }
                    ASSERT_EQ(signal[c][i], expected[c][i]) << "channel " << c << " sample " << i;
                }
            EXPECT_EQ(p.GetAGCGain(), reference.gain);
            EXPECT_LT(reference.lowestGain, 0.5f * k.gain);
        }
    }
}

TEST(SolvaneProcessAGC, IsAPureDelayWhenTransparent)
{
    const size_t length = 12000;
    for (size_t channels : {1u, 2u, 6u}) {
        AgcProcess p{static_cast<int32_t>(channels)};
        // Gain at the ceiling and a threshold above any level: the gain never moves.
        ASSERT_EQ(p.InitAGC(1.0f, 1.0f, 0.5f, 2.0f, FLT_MAX, kLookAhead), noErr);
        auto signal = BurstyNoise(channels, length, 99);
        const auto input = signal;
        RunBlocks(p, signal, BlockSizes(length, 5));
        for (size_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < size_t(kLookAhead); ++i)
                ASSERT_EQ(signal[c][i], 0.0f) << c << " " << i;
            for (size_t i = kLookAhead; i < length; ++i)
                ASSERT_EQ(signal[c][i], input[c][i - kLookAhead]) << c << " " << i;
        }
        EXPECT_EQ(p.GetAGCGain(), 1.0f);
    }
}

TEST(SolvaneProcessAGC, BlockOfExactlyTheLookAheadReturnsThePreviousBlock)
{
    AgcProcess p(1);
    ASSERT_EQ(p.InitAGC(1.0f, 1.0f, 0.5f, 2.0f, FLT_MAX, kLookAhead), noErr);
    std::vector<float> first(kLookAhead), second(kLookAhead);
    for (int i = 0; i < kLookAhead; ++i) {
        first[size_t(i)] = float(i + 1);
        second[size_t(i)] = -float(i + 1);
    }
    const auto firstIn = first;
    float* ch = first.data();
    p.AGC(&ch, kLookAhead);
    EXPECT_EQ(first, std::vector<float>(kLookAhead, 0.0f));
    ch = second.data();
    p.AGC(&ch, kLookAhead);
    EXPECT_EQ(second, firstIn);
}

TEST(SolvaneProcessAGC, SingleSpikeGivesExactlyOneAttenuationStep)
{
    const AgcConstants k = Phaser(44100.0);
    const size_t length = 3000, spikeAt = 1000;
    const float probe = 0.01f;
    AgcProcess p(2);
    ASSERT_EQ(p.InitAGC(k.gain, k.ceiling, k.attenuation, k.recovery, k.threshold, kLookAhead), noErr);
    std::vector<std::vector<float>> signal(2, std::vector<float>(length, probe));
    signal[1][spikeAt] = 1.0f; // above the threshold of 0.5, on one channel only
    RunBlocks(p, signal, std::vector<uint32_t>(length / 60, 60));

    // Channel 0 carries the probe only: the gain of output position t is its output over the probe.
    std::vector<double> gain(length, 1.0);
    for (size_t t = kLookAhead; t < length; ++t)
        gain[t] = double(signal[0][t]) / probe;
    int drops = 0;
    size_t dropAt = 0;
    for (size_t t = kLookAhead + 1; t < length; ++t) {
        if (gain[t] < gain[t - 1] * (1.0 - 1e-5)) {
            ++drops;
            dropAt = t;
        }
    }
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropAt, spikeAt + 1); // the position after the spike entered, not when it leaves
    // One attenuation step, with the recovery of the same position.
    EXPECT_NEAR(gain[dropAt] / gain[dropAt - 1], double(k.attenuation) * k.recovery, 1e-6);
    EXPECT_EQ(gain[dropAt - 1], 1.0);
    // The spike leaves the delay 300 samples later, under the gain of that moment.
    EXPECT_NEAR(double(signal[1][spikeAt + kLookAhead]), gain[spikeAt + kLookAhead], 1e-6);
    // It recovers up to the ceiling and stops there.
    EXPECT_GE(gain[length - 1], 1.0);
    EXPECT_LT(gain[length - 1], double(k.recovery) + 1e-6);
}

TEST(SolvaneProcessAGC, OutputsSilenceWithoutLines)
{
    std::vector<float> a(500, 0.7f), b(500, -0.7f);
    float* ch[2] = {a.data(), b.data()};
    {
        AgcProcess never(2);
        never.AGC(ch, 500);
        EXPECT_EQ(a, std::vector<float>(500, 0.0f));
        EXPECT_EQ(b, std::vector<float>(500, 0.0f));
    }
    {
        AgcProcess exited(2);
        ASSERT_EQ(exited.InitAGC(1.0f, 1.0f, 0.5f, 2.0f, 0.5f, kLookAhead), noErr);
        EXPECT_TRUE(exited.AGCReady());
        exited.ExitAGC();
        exited.ExitAGC(); // twice is harmless
        EXPECT_FALSE(exited.AGCReady());
        std::fill(a.begin(), a.end(), 0.7f);
        exited.AGC(ch, 500);
        EXPECT_EQ(a, std::vector<float>(500, 0.0f));
    }
    {
        AgcProcess bad(2);
        EXPECT_EQ(bad.InitAGC(1.0f, 1.0f, 0.5f, 2.0f, 0.5f, 0), paramErr);
        std::fill(b.begin(), b.end(), 0.7f);
        bad.AGC(ch, 10);
        EXPECT_EQ(b[0], 0.0f);
    }
}

TEST(SolvaneProcessAGC, FabsMaxOfBuffersAtTakesThePeakOverTheOutputs)
{
    AgcProcess none(0), three(3);
    float x[2] = {0.25f, -2.0f}, y[2] = {-0.75f, 1.0f}, z[2] = {0.5f, -1.5f};
    float* bufs[3] = {x, y, z};
    EXPECT_EQ(none.FabsMaxOfBuffersAt(bufs, 0), 0.0f);
    EXPECT_EQ(three.FabsMaxOfBuffersAt(bufs, 0), 0.75f);
    EXPECT_EQ(three.FabsMaxOfBuffersAt(bufs, 1), 2.0f);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace
{
// Runs in the death-test child: caps the address space, then makes the lines.
[[noreturn]] void InitUnderCappedMemory()
{
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (48u << 20);
    rlimit limit{cap, cap};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    AgcProcess p(6);
    // Twelve lines of 16 MB cannot fit in 48 MB.
    const OSStatus err = p.InitAGC(1.0f, 1.0f, 0.5f, 2.0f, 0.5f, 4 << 20);
    std::vector<float> out(64, 0.5f);
    float* ch[6] = {out.data(), out.data(), out.data(), out.data(), out.data(), out.data()};
    p.AGC(ch, 64);
    const bool silent = std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; });
    p.ExitAGC();
    std::_Exit(err == memFullErr && silent && !p.AGCReady() ? 0 : 1);
}
} // namespace

// A real allocation failure part way through the lines (address space capped in a child process):
// -108, the lines made so far are freed by ExitAGC, and AGC outputs silence meanwhile.
TEST(SolvaneProcessAGC, FailedInitReportsMemFullAndStaysSilent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InitUnderCappedMemory(), ::testing::ExitedWithCode(0), "");
}
#endif

namespace
{

// A 2-in 2-out description and a host at 44.1 kHz with 64-frame blocks, for the process path.
class TwoByTwo : public KorrinPlugInInfo
{
public:
    int32_t GetNumInputs(int32_t) override { return 2; }
    int32_t GetNumOutputs(int32_t) override { return 2; }
};

class FixedHost : public KorrinHost
{
public:
    FixedHost() { SetInfo(new TwoByTwo); }
    double GetSampleRate() override { return 44100.0; }
    uint32_t GetBufferSize() override { return 64; }
};

// A pass-through plug-in with the gain control, whose InitBuffers can be made to fail after the old
// lines were freed (as a failed re-make at a new sample rate does).
class PassThrough : public SolvaneProcess
{
public:
    bool failNextInit = false;
    ~PassThrough() override { DisposeBuffers(); }
    OSStatus InitBuffers() override
    {
        if (failNextInit) return memFullErr;
        return InitAGC(1.0f, 1.0f, 0.5f, 2.0f, FLT_MAX, kLookAhead);
    }
    void DisposeBuffers() override { ExitAGC(); }

protected:
    void Render(float** in, float** out, uint32_t n) override
    {
        for (int32_t c = 0; c < GetNumOutputs(); ++c)
            std::copy(in[c], in[c] + n, out[c]);
        AGC(out, n);
    }
};

} // namespace

TEST(SolvaneProcessAGC, ProcessDelaysThroughSubBlocksAndIsSilentAfterAFailedRemake)
{
    FixedHost host;
    auto* p = new PassThrough;
    ASSERT_EQ(p->InitKorrinProcess(&host, 0), noErr);
    // One host call far longer than the prepared 64 frames: cut into sub-blocks, still a 300 delay.
    const size_t n = 1000;
    std::vector<float> inL(n), inR(n), outL(n, 9.0f), outR(n, 9.0f);
    for (size_t i = 0; i < n; ++i) {
        inL[i] = float(i + 1);
        inR[i] = -float(i + 1);
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    p->Process(in, out, uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(outL[i], i < size_t(kLookAhead) ? 0.0f : float(i + 1 - kLookAhead)) << i;
        ASSERT_EQ(outR[i], -outL[i]) << i;
    }

    p->failNextInit = true;
    EXPECT_EQ(p->SetSampleRate(48000.0), memFullErr);
    std::fill(outL.begin(), outL.end(), 9.0f);
    std::fill(outR.begin(), outR.end(), 9.0f);
    p->Process(in, out, uint32_t(n));
    EXPECT_EQ(outL, std::vector<float>(n, 0.0f));
    EXPECT_EQ(outR, std::vector<float>(n, 0.0f));
    // The host deletes its process.
}
