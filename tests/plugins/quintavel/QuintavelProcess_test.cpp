// The phaser as a whole effect behind the test host: routing and bypass of every layout, the gain
// control's 300-sample delay, LFO periods free and on the beat, beat realignment, MIDI, robustness
// under automation, block-split invariance and the real-time rules.
#include "QuintavelRig.h"

#include "framework/core/KorrinParm.h"
#include "tests/support/CountingAllocator.h"

#include <cmath>
#include <random>

namespace
{

std::vector<float> Noise(size_t n, unsigned seed, float amplitude)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

constexpr int kSum = -1; // the output carries in0 + in1

// Which input each output carries, by variant, when processing and when bypassed.
const std::vector<std::vector<int>> kRouting = {
    {0},
    {0, 0},
    {0, 1},
    {0, 0, 0, 0},
    {0, 1, 0, 1},
    {0, 1, 2, 3},
    {0, 0, 0, 0, 0},
    {0, 1, 0, 1, kSum},
    {0, 1, 2, 3, 4},
    {0, 0, 0, 0, 0, 0},
    {0, 1, 0, 1, 0, 1},
    {0, 1, 2, 3, 4, 5},
};

} // namespace

TEST(QuintavelProcess, ReportsTheGainControlLookAheadAsLatency)
{
    QuintavelRig rig(2);
    ASSERT_EQ(rig.status, 0);
    EXPECT_EQ(rig.process->GetLatency(), 300);
}

// With WetDry 0 the banks are transparent, so every output is its routed input delayed by exactly the
// 300 samples of the gain control; bypassed, the same copies arrive with the same delay. Hosts that hand the
// same memory as input and output get the same result.
TEST(QuintavelProcess, RoutingAndBypassOfEveryLayout)
{
    constexpr size_t kFrames = 3000, kBlock = 512;
    for (int32_t v = 0; v < 12; ++v) {
        for (bool bypass : {false, true}) {
            for (bool aliased : {false, true}) {
                SCOPED_TRACE(testing::Message() << "variant " << v << (bypass ? " bypassed" : "")
                                                << (aliased ? " aliased" : ""));
                QuintavelRig rig(v, 48000.0, kBlock);
                ASSERT_EQ(rig.status, 0);
                ASSERT_EQ(size_t(rig.nOut), kRouting[size_t(v)].size());
                rig.Set(kQtvWetDry, 0.0f);
                rig.settings->SetBypass(bypass ? 1 : 0);
                std::vector<std::vector<float>> in;
                for (int32_t i = 0; i < rig.nIn; ++i)
                    in.push_back(Noise(kFrames, unsigned(100 + i), 0.2f));

                std::vector<std::vector<float>> out(size_t(rig.nOut), std::vector<float>(kFrames));
                for (size_t at = 0; at < kFrames; at += kBlock) {
                    const size_t n = std::min(kBlock, kFrames - at);
                    // Aliased: output k shares memory with input k where both exist.
                    std::vector<std::vector<float>> bufIn(size_t(rig.nIn)), bufOut(size_t(rig.nOut));
                    std::vector<float*> ip(size_t(rig.nIn)), op(size_t(rig.nOut));
                    for (int32_t o = 0; o < rig.nOut; ++o) {
                        bufOut[size_t(o)].assign(n, 0.0f);
                        op[size_t(o)] = bufOut[size_t(o)].data();
                    }
                    for (int32_t i = 0; i < rig.nIn; ++i) {
                        bufIn[size_t(i)].assign(in[size_t(i)].begin() + long(at),
                                                in[size_t(i)].begin() + long(at + n));
                        ip[size_t(i)] = bufIn[size_t(i)].data();
                        if (aliased && i < rig.nOut) {
                            bufOut[size_t(i)] = bufIn[size_t(i)];
                            op[size_t(i)] = bufOut[size_t(i)].data();
                            ip[size_t(i)] = op[size_t(i)];
                        }
                    }
                    rig.process->Process(ip.data(), op.data(), uint32_t(n));
                    for (int32_t o = 0; o < rig.nOut; ++o)
                        std::copy(op[size_t(o)], op[size_t(o)] + n, out[size_t(o)].begin() + long(at));
                }

                const size_t delay = 300;
                for (int32_t o = 0; o < rig.nOut; ++o) {
                    const int src = kRouting[size_t(v)][size_t(o)];
                    size_t bad = 0;
                    for (size_t n = 0; n < kFrames; ++n) {
                        float expected = 0.0f;
                        if (n >= delay) {
                            const size_t m = n - delay;
                            expected = src == kSum ? in[0][m] + in[1][m] : in[size_t(src)][m];
                        }
                        if (out[size_t(o)][n] != expected) ++bad;
                    }
                    EXPECT_EQ(bad, 0u) << "output " << o;
                }
            }
        }
    }
}

namespace
{

// Samples between the LFO's turns at 0 (triangle) or between sample-and-hold draws, averaged; blocks of
// 123 samples line up with the control updates.
double MeasuredPeriod(QuintavelRig& rig, int32_t shape, size_t updates)
{
    std::vector<std::vector<float>> in(size_t(rig.nIn), std::vector<float>(123, 0.0f));
    std::vector<size_t> events;
    int32_t lastDirection = rig.process->GetBank(0) ? rig.process->GetBank(0)->GetDirection() : 1;
    float lastPosition = rig.settings->GetParamFloat(kQtvLFOPosition);
    for (size_t u = 0; u < updates; ++u) {
        rig.Render(in, 123);
        NotchBank* b = rig.process->GetBank(0);
        if (shape == kQtvSampleAndHold) {
            const float p = rig.settings->GetParamFloat(kQtvLFOPosition);
            if (p != lastPosition) events.push_back(u);
            lastPosition = p;
        } else {
            if (lastDirection < 0 && b->GetDirection() > 0) events.push_back(u);
            lastDirection = b->GetDirection();
        }
    }
    if (events.size() < 3) return 0.0;
    // Skip the first event: the first synced sample-and-hold block realigns.
    return 123.0 * double(events.back() - events[1]) / double(events.size() - 2);
}

} // namespace

TEST(QuintavelProcess, FreeRunningLfoPeriods)
{
    struct Row {
        int32_t speed, shape;
        double sampleRate, expectedSeconds;
    };
    const Row rows[] = {
        {0, kQtvTriangle, 2000, 256.0},                        // 1/256 Hz
        {21, kQtvTriangle, 48000, 256.0 / std::pow(2.0, 4.2)}, // 2^(21/5) / 256 Hz
        {35, kQtvTriangle, 48000, 2.0},                        // 0.5 Hz
        {70, kQtvTriangle, 48000, 1.0 / 64.0},                 // 64 Hz
        {35, kQtvSampleAndHold, 48000, 0.25},                  // eight times faster
        {0, kQtvSampleAndHold, 4000, 32.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "speed " << row.speed << " shape " << row.shape);
        QuintavelRig rig(0, row.sampleRate, 123);
        rig.SetLong(kQtvNotchCount, 1);
        rig.SetLong(kQtvLFOSpeed, row.speed);
        rig.SetLong(kQtvLFOChoice, row.shape);
        const double expected = row.expectedSeconds * row.sampleRate;
        const size_t updates = size_t(3.2 * expected / 123.0) + 10;
        const double period = MeasuredPeriod(rig, row.shape, std::max<size_t>(updates, 2000));
        EXPECT_NEAR(period, expected, expected * 0.005 + 250.0);
    }
}

TEST(QuintavelProcess, BeatSyncedLfoPeriods)
{
    struct Row {
        double bpm;
        int32_t speed, shape;
        double beats;
    };
    const Row rows[] = {
        {120, 35, kQtvTriangle, 4.0}, // table entry 49
        {97, 35, kQtvTriangle, 4.0},
        {120, 70, kQtvTriangle, 0.125}, // entry 14
        {97, 70, kQtvTriangle, 0.125},
        {120, 0, kQtvTriangle, 128.0},            // entry 84
        {120, 25, kQtvTriangle, 8.0 * 4.0 / 3.0}, // entry 59 = 7 x 8 + 3
        {120, 0, kQtvSampleAndHold, 16.0},        // entry 63
        {97, 63, kQtvSampleAndHold, 1.0 / 32.0},  // entry 0
        {120, 63, kQtvSampleAndHold, 1.0 / 32.0},
        {120, 67, kQtvSampleAndHold, 1.0 / 32.0}, // beyond the table: held at its first entry
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bpm << " bpm speed " << row.speed << " shape " << row.shape);
        const double sr = row.beats * 60.0 / row.bpm > 20.0  ? 2000.0
                          : row.beats * 60.0 / row.bpm > 1.0 ? 8000.0
                                                             : 48000.0;
        QuintavelRig rig(0, sr, 123);
        rig.SetLong(kQtvNotchCount, 1);
        rig.SetLong(kQtvLFOSpeed, row.speed);
        rig.SetLong(kQtvLFOChoice, row.shape);
        rig.SetLong(kQtvSyncToBeats, 1);
        rig.Context()->SetTempo(row.bpm);
        const double expected = row.beats * 60.0 / row.bpm * sr;
        const size_t updates = size_t(3.2 * expected / 123.0) + 10;
        const double period = MeasuredPeriod(rig, row.shape, std::max<size_t>(updates, 3000));
        EXPECT_NEAR(period, expected, expected * 0.005 + 250.0);
    }
}

// Synced sample and hold realigns to the beat when the speed changes (or the transport does): the
// phase restarts from 2 x samples-to-next-beat / samples-per-beat, moving down.
TEST(QuintavelProcess, SyncedSampleAndHoldRealignsOnSpeedOrTransportChange)
{
    QuintavelRig rig(2, 48000.0, 123);
    rig.SetLong(kQtvNotchCount, 1);
    rig.SetLong(kQtvLFOChoice, kQtvSampleAndHold);
    rig.SetLong(kQtvSyncToBeats, 1);
    rig.SetLong(kQtvLFOSpeed, 10);
    rig.Context()->SetTempo(120.0); // 24000 samples per beat
    std::vector<std::vector<float>> in(2, std::vector<float>(123, 0.0f));
    for (int i = 0; i < 7; ++i)
        rig.Render(in, 123);

    // Sample and hold at speed s cycles in entry 63 - s of the beat table; the step per update is 246 x
    // cycles per sample.
    auto step = [](int32_t speed) {
        static const double kRatio[7] = {1, 8.0 / 7, 6.0 / 5, 4.0 / 3, 1.5, 1.6, 16.0 / 9};
        const double beats = std::pow(2.0, (63 - speed) / 7 - 5) * kRatio[(63 - speed) % 7];
        return 246.0 * (48000.0 / (24000.0 * beats)) / 48000.0;
    };
    rig.Context()->SetSamplesToNextBeat(6000); // d = 0.5
    rig.Render(in, 123);                       // same speed, no transport change: no realignment
    const float before = rig.process->GetBank(0)->GetPhase();
    EXPECT_GT(std::abs(before - float(0.5 - step(10))), 1e-3);

    rig.SetLong(kQtvLFOSpeed, 12);
    rig.Render(in, 123);
    EXPECT_NEAR(rig.process->GetBank(0)->GetPhase(), 0.5 - step(12), 1e-5);
    EXPECT_EQ(rig.process->GetBank(0)->GetDirection(), -1);

    rig.Context()->SetSamplesToNextBeat(18000); // d = 1.5: phase 0.5 moving up
    rig.Context()->SetTransportChanged(1);
    rig.Render(in, 123);
    EXPECT_NEAR(rig.process->GetBank(0)->GetPhase(), 0.5 + step(12), 1e-5);
    EXPECT_EQ(rig.process->GetBank(0)->GetDirection(), 1);
}

// Controllers and notes on the first channel, against values worked out from each parameter's range.
TEST(QuintavelProcess, MidiMapping)
{
    struct Row {
        unsigned char status, d1, d2;
        uint32_t id;
        float expected; // NAN: nothing may change
    };
    const float none = NAN;
    const Row rows[] = {
        {0xB0, 1, 96, kQtvFeedback, -0.95f + 0.75f * 1.9f},
        {0xB0, 11, 64, kQtvLow, 200.0f}, // the centre normalises to 0.5
        {0xB0, 12, 64, kQtvHigh, 2000.0f},
        {0xB0, 13, 32, kQtvSpread, 25.0f},
        {0xB0, 14, 64, kQtvWetDry, 0.5f},
        {0xB0, 15, 64, kQtvLFOSpeed, 35.0f},
        {0xB0, 15, 127, kQtvLFOSpeed, 69.0f}, // 127/128 x 70 = 69.45, truncated
        {0xB0, 16, 96, kQtvStereoOffset, 90.0f},
        {0xB0, 17, 127, kQtvLFOChoice, 5.0f},
        {0xB0, 17, 64, kQtvLFOChoice, 3.0f},   // 1 + 4 x 64/127 rounds to 3
        {0xB0, 18, 64, kQtvNotchCount, 13.0f}, // 1 + 23 x 0.5 = 12.5 rounds away from zero
        {0xB0, 18, 0, kQtvNotchCount, 1.0f},
        {0x90, 60, 64, kQtvNotchCount, 13.0f}, // 60 mod 24 + 1
        {0x90, 60, 64, kQtvSpread, 50.0f},
        {0x90, 23, 127, kQtvNotchCount, 24.0f},
        {0x90, 60, 0, 0, none}, // velocity 0
        {0xB1, 1, 96, 0, none}, // second channel
        {0x91, 60, 64, 0, none},
        {0x80, 60, 64, 0, none}, // note off
        {0xB0, 7, 100, 0, none}, // unmapped controller
        {0xB0, 1, 200, 0, none}, // data byte above 127
        {0xB0, 200, 5, 0, none},
        {0x90, 130, 64, 0, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(row.status) << " " << std::dec << int(row.d1) << " " << int(row.d2));
        QuintavelRig rig(2);
        std::vector<float> before;
        for (uint32_t id = 0; id < 12; ++id)
            before.push_back(rig.settings->GetParamFloat(id));
        rig.process->ReceiveMidi(row.status, row.d1, row.d2, 0);
        for (uint32_t id = 0; id < 12; ++id) {
            const float now = rig.settings->GetParamFloat(id);
            const bool target =
                !std::isnan(row.expected) &&
                (id == row.id || (row.status == 0x90 && (id == kQtvNotchCount || id == kQtvSpread)));
            if (!target) {
                EXPECT_EQ(now, before[id]) << "parameter " << id;
            } else if (id == row.id) {
                EXPECT_NEAR(now, row.expected, 1e-3) << "parameter " << id;
            }
        }
    }
}

TEST(QuintavelProcess, PublishesBankZeroCoefficientsAndRightOnesOnlyWithPairs)
{
    for (int32_t v : {0, 1, 9}) {
        SCOPED_TRACE(v);
        QuintavelRig rig(v);
        std::vector<std::vector<float>> in(size_t(rig.nIn), Noise(500, 3, 0.1f));
        rig.Render(in, 500);
        auto arr = [&](uint32_t id) { return static_cast<float*>(rig.settings->GetParamPtr(id)); };
        float num[3], den[3];
        rig.process->GetBank(0)->GetLeftFilterCoefs(num, den);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(arr(kQtvLeftNum)[i], num[i]);
            EXPECT_EQ(arr(kQtvLeftDen)[i], den[i]);
        }
        EXPECT_EQ(arr(kQtvLeftDen)[0], 1.0f);
        rig.process->GetBank(0)->GetRightFilterCoefs(num, den);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(arr(kQtvRightNum)[i], v == 0 ? 0.0f : num[i]);
            EXPECT_EQ(arr(kQtvRightDen)[i], v == 0 ? 0.0f : den[i]);
        }
        EXPECT_EQ(rig.settings->GetParamLong(kQtvUserUpdate), 0);
    }
}

// Ten seconds of random automation of every parameter, including speeds 64..70 with synced sample and
// hold and the editor's hold, never puts a non-finite sample out.
TEST(QuintavelProcess, RandomAutomationKeepsTheOutputFinite)
{
    for (int32_t v : {0, 7, 11}) {
        SCOPED_TRACE(v);
        const double sr = 48000.0;
        QuintavelRig rig(v, sr, 1024);
        std::mt19937 rng(unsigned(v) + 11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<std::vector<float>> in;
        for (int32_t i = 0; i < rig.nIn; ++i)
            in.push_back(Noise(size_t(sr) * 10, unsigned(i), 1.0f));
        size_t bad = 0;
        for (size_t at = 0; at + 1024 <= in[0].size();) {
            for (uint32_t id = 0; id < 12; ++id)
                rig.settings->GetParameter(id)->SetValueNormalized(unit(rng));
            if (rng() % 3 == 0) {
                rig.SetLong(kQtvLFOChoice, kQtvSampleAndHold);
                rig.SetLong(kQtvSyncToBeats, 1);
                rig.SetLong(kQtvLFOSpeed, 64 + int32_t(rng() % 7));
            }
            if (rng() % 5 == 0) {
                rig.settings->SetParamLong(kQtvHold, int32_t(rng() % 2));
                rig.settings->SetParamFloat(kQtvUIFPosition, unit(rng) * 1000.0f);
            }
            rig.Context()->SetTempo(30.0 + 270.0 * unit(rng));
            rig.Context()->SetSamplesToNextBeat(int32_t(rng() % 200000));
            rig.Context()->SetTransportChanged(int32_t(rng() % 2));
            const size_t n = 1 + rng() % 1024;
            for (const auto& ch : rig.Render(in, n, at))
                for (float x : ch)
                    bad += std::isfinite(x) ? 0 : 1;
            at += n;
        }
        EXPECT_EQ(bad, 0u);
    }
}

TEST(QuintavelProcess, OutputDoesNotDependOnTheBlockSplit)
{
    constexpr size_t kFrames = 20000;
    auto run = [&](bool split) {
        QuintavelRig rig(4, 48000.0, 2048);
        rig.SetLong(kQtvNotchCount, 8);
        rig.SetLong(kQtvLFOSpeed, 40);
        rig.SetLong(kQtvStereoOffset, 90);
        rig.Set(kQtvFeedback, 0.6f);
        std::vector<std::vector<float>> in = {Noise(kFrames, 1, 0.9f), Noise(kFrames, 2, 0.9f)};
        std::mt19937 rng(5);
        std::vector<std::vector<float>> out(4);
        for (size_t at = 0; at < kFrames;) {
            const size_t n = std::min(kFrames - at, split ? size_t(1 + rng() % 2048) : size_t(2048));
            auto part = rig.Render(in, n, at);
            for (size_t o = 0; o < 4; ++o)
                out[o].insert(out[o].end(), part[o].begin(), part[o].end());
            at += n;
        }
        return out;
    };
    EXPECT_EQ(run(false), run(true));
}

// Every layout, with the LFO shapes, sync, bypass and MIDI moving between blocks: no allocation, no
// free, no lock inside Process.
TEST(QuintavelProcess, ProcessAllocatesNothing)
{
    const int32_t variants = QuintavelRig(0).info->GetNumVariants();
    ASSERT_EQ(variants, 12);
    for (int32_t v = 0; v < variants; ++v) {
        SCOPED_TRACE(v);
        QuintavelRig rig(v, 48000.0, 512);
        std::vector<std::vector<float>> in(size_t(rig.nIn), Noise(512, 9, 0.5f));
        std::vector<std::vector<float>> out(size_t(rig.nOut), std::vector<float>(512));
        std::vector<float*> ip, op, inPlace;
        for (auto& c : in)
            ip.push_back(c.data());
        for (auto& c : out)
            op.push_back(c.data());
        inPlace = op;
        for (size_t i = 0; i < ip.size() && i < inPlace.size(); ++i)
            inPlace[i] = ip[i];
        solvane_test::AllocationCounts total;
        for (int pass = 0; pass < 6; ++pass) {
            rig.SetLong(kQtvLFOChoice, 1 + pass % 5);
            rig.SetLong(kQtvSyncToBeats, pass % 2);
            rig.SetLong(kQtvLFOSpeed, 60 + pass);
            rig.settings->SetBypass(pass == 4);
            solvane_test::CountingScope scope;
            rig.process->ReceiveMidi(0xB0, 18, 100, 0);
            rig.process->Process(ip.data(), op.data(), 512);
            rig.process->Process(ip.data(), inPlace.data(), 300); // in place
            scope.Stop();
            total.allocations += scope.Counts().allocations;
            total.frees += scope.Counts().frees;
            total.locks += scope.Counts().locks;
        }
        EXPECT_EQ(total.allocations, 0);
        EXPECT_EQ(total.frees, 0);
        EXPECT_EQ(total.locks, 0);
    }
}

// Unusable rates from the host never reach the histories: a sample rate of 0 and samples per beat of
// 0 or infinity are guarded. Re-making the buffers does not leak (the sanitizer build checks).
TEST(QuintavelProcess, UnusableRatesAreGuarded)
{
    QuintavelRig rig(2, 48000.0, 256);
    rig.SetLong(kQtvSyncToBeats, 1);
    rig.SetLong(kQtvLFOChoice, kQtvSampleAndHold);
    std::vector<std::vector<float>> in(2, Noise(256, 4, 0.5f));
    for (double sr : {0.0, 44100.0, 96000.0, 0.0}) {
        ASSERT_EQ(rig.process->SetSampleRate(sr), 0);
        for (double contextRate : {0.0, double(INFINITY), 48000.0}) {
            rig.Context()->SetSampleRate(contextRate); // samples per beat follow at SetTempo
            rig.Context()->SetTempo(120.0);
            for (int i = 0; i < 4; ++i)
                for (const auto& ch : rig.Render(in, 256))
                    for (float x : ch)
                        ASSERT_TRUE(std::isfinite(x));
        }
    }
}

// The multichannel layouts filter their banks side by side; the samples must be exactly those of
// running the banks one after the other, whatever the shape, block sizes and shared LFO flags.
TEST(QuintavelProcess, SideBySideBanksEqualOneByOne)
{
    constexpr size_t kFrames = 12000;
    for (int32_t v = 3; v < 12; ++v) {
        for (int32_t shape = 1; shape <= 5; ++shape) {
            SCOPED_TRACE(testing::Message() << "variant " << v << " shape " << shape);
            auto run = [&](bool sideBySide) {
                QuintavelRig rig(v, 48000.0, 1024);
                rig.process->UseSideBySide(sideBySide);
                rig.SetLong(kQtvNotchCount, 1 + (v * 5 + shape) % 24);
                rig.SetLong(kQtvLFOChoice, shape);
                rig.SetLong(kQtvLFOSpeed, 50);
                rig.SetLong(kQtvStereoOffset, -60);
                rig.Set(kQtvFeedback, -0.7f);
                rig.Set(kQtvOneShotEnd, 0.8f);
                rig.SetLong(kQtvOneShotDirection, 1);
                std::vector<std::vector<float>> in;
                for (int32_t i = 0; i < rig.nIn; ++i)
                    in.push_back(Noise(kFrames, unsigned(i + 20), 0.3f));
                std::mt19937 rng(unsigned(v * 7 + shape));
                std::vector<std::vector<float>> out(size_t(rig.nOut));
                for (size_t at = 0, block = 0; at < kFrames; ++block) {
                    const size_t n = std::min(kFrames - at, size_t(1 + rng() % 1024));
                    if (block == 5) rig.settings->SetParamLong(kQtvHold, 1); // the editor grabs the LFO
                    if (block == 8) rig.settings->SetParamLong(kQtvHold, 0);
                    auto part = rig.Render(in, n, at);
                    for (size_t o = 0; o < out.size(); ++o)
                        out[o].insert(out[o].end(), part[o].begin(), part[o].end());
                    at += n;
                }
                return out;
            };
            EXPECT_EQ(run(true), run(false));
        }
    }
}

// This program stands for a deliverable of the other hosts (no Digidesign marker linked in): the
// description offers no control-surface tables there.
TEST(QuintavelPlugInInfo, NoPageTablesOutsideDigidesignBuilds)
{
    QuintavelRig rig(0);
    EXPECT_EQ(rig.info->GetPageTableList(), nullptr);
}
