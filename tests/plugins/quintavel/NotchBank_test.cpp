// The notch bank against numbers worked out here: the all-pass response of a section, the notch
// frequencies of the cascade, the LFO's reflections, one-shots, hold and the sample-and-hold generator.
#include "QuintavelRig.h"
#include "tests/support/PlainCascade.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace
{

constexpr double kPi = 3.14159265358979323846;
using cd = std::complex<double>;

// A bank on the settings of a 1->1 instance at 48 kHz, ready for one section and no feedback.
struct BankFixture : ::testing::Test {
    QuintavelRig rig{0, 48000.0};
    KorrinSettings& settings = *rig.settings;

    std::unique_ptr<NotchBank> MakeBank(int16_t shape)
    {
        auto b = std::make_unique<NotchBank>(&settings);
        b->lfoShape(shape);
        settings.SetParamLong(kQtvUserUpdate, 0); // as the process does after each block
        b->NumStages(2);
        b->Feedback(0.0f);
        b->Depth(1.0f);
        b->Spread(0.175f);
        b->Range(100.0f, 4000.0f);
        return b;
    }
    // Runs exactly one control update (the first sample of a fresh bank, or the 123rd after one).
    void Step(NotchBank& b, uint32_t samples = 1)
    {
        std::vector<float> x(samples, 0.0f);
        b.UpdateOneBuffer(x.data(), int32_t(samples));
    }
    void Hold(float u, int32_t direction = 1)
    {
        settings.SetParamLong(kQtvHold, 1);
        settings.SetParamFloat(kQtvUIFPosition, u);
        settings.SetParamLong(kQtvUIFDirection, direction);
    }
};

// In-place radix-2 DFT, X[k] = sum x[n] e^{-2 pi j k n / N}; N a power of two.
void Fft(std::vector<cd>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const cd w = std::polar(1.0, -2.0 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            cd wk = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const cd u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// Frequency response of one section from its coefficients.
cd Section(const float* num, const float* den, double w)
{
    const cd z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    return (double(num[0]) + double(num[1]) * z1 + double(num[2]) * z2) /
           (double(den[0]) + double(den[1]) * z1 + double(den[2]) * z2);
}

// Unwrapped phase of the analytic all-pass section with poles r e^{+-j theta} and zeros at 1/r: the
// numerator is e^{-2jw} times the conjugate of the denominator, so the phase is -2w - 2 arg A, and each
// first-order factor of A stays within +-pi/2 for r < 1.
double AllPassPhase(double r, double theta, double w)
{
    const cd e = std::polar(1.0, -w);
    const cd f1 = 1.0 - std::polar(r, theta) * e;
    const cd f2 = 1.0 - std::polar(r, -theta) * e;
    return -2.0 * w - 2.0 * (std::arg(f1) + std::arg(f2));
}

// The notch frequencies (radians per sample) of S equal sections: cascade phase -(2m+1) pi.
std::vector<double> AnalyticNotches(double r, double theta, int S)
{
    std::vector<double> notches;
    for (int m = 0; m < S; ++m) {
        const double target = -(2.0 * m + 1.0) * kPi;
        double lo = 0.0, hi = kPi;
        for (int it = 0; it < 100; ++it) {
            const double mid = 0.5 * (lo + hi);
            (S * AllPassPhase(r, theta, mid) > target ? lo : hi) = mid;
        }
        notches.push_back(0.5 * (lo + hi));
    }
    return notches;
}

// The kernels a pair can run through here: the four-lane ones always, the eight-lane ones where the
// processor has them (elsewhere the bank falls back, and the run would only repeat the other).
std::vector<bool> Kernels()
{
    std::vector<bool> kernels{false};
    if (NotchBank::WideKernelsAvailable()) kernels.push_back(true);
    return kernels;
}

std::vector<std::pair<int, bool>> SectionCountsAndKernels(std::initializer_list<int> counts)
{
    std::vector<std::pair<int, bool>> cases;
    for (bool wide : Kernels())
        for (int sections : counts)
            cases.emplace_back(sections, wide);
    return cases;
}

} // namespace

TEST_F(BankFixture, SectionIsTheUnitGainAllPassOfItsPoles)
{
    struct Row {
        float low, high, spread, position;
    };
    const Row rows[] = {
        {100, 4000, 0.175f, 0.5f}, {100, 4000, 0.01f, 0.1f}, {0.01f, 2000, 0.5f, 0.9f},
        {2000, 20000, 0.3f, 0.7f}, {440, 1600, 0.05f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.low << ".." << row.high << " spread " << row.spread << " at " << row.position);
        auto b = MakeBank(kQtvTriangle);
        b->Range(row.low, row.high);
        b->Spread(row.spread);
        Hold(row.position);
        Step(*b);
        float num[3], den[3];
        b->GetLeftFilterCoefs(num, den);
        EXPECT_EQ(den[0], 1.0f);
        for (int i = 1; i < 512; ++i) {
            const double w = kPi * i / 512.0;
            EXPECT_NEAR(std::abs(Section(num, den, w)), 1.0, 2e-3) << "w=" << w;
        }
        // The phase is that of the analytic section with poles r e^{+-j pi f}.
        const double f = (row.low + (row.high - row.low) * row.position) / 24000.0;
        const double r = 1.0 - 0.95 * row.spread;
        for (int i = 1; i < 512; ++i) {
            const double w = kPi * i / 512.0;
            const double d =
                std::remainder(std::arg(Section(num, den, w)) - AllPassPhase(r, kPi * f, w), 2.0 * kPi);
            EXPECT_NEAR(d, 0.0, 5e-3) << "w=" << w;
        }
        // Unit gain at DC.
        EXPECT_NEAR(std::abs(Section(num, den, 0.0)), 1.0, 1e-5);
    }
}

TEST_F(BankFixture, RightCoefficientsEqualLeftWithoutOffset)
{
    for (int16_t shape : {kQtvSine, kQtvTriangle}) {
        auto b = MakeBank(shape);
        b->lfoPhase(0.37f);
        b->Rate(3.0f);
        std::vector<float> l(300, 0.1f), r(300, 0.1f);
        b->UpdateTwoBuffers(l.data(), r.data(), 300);
        float ln[3], ld[3], rn[3], rd[3];
        b->GetLeftFilterCoefs(ln, ld);
        b->GetRightFilterCoefs(rn, rd);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ln[i], rn[i]);
            EXPECT_EQ(ld[i], rd[i]);
        }
    }
}

// The impulse response's spectrum has its notches where the analytic cascade's phase is an odd
// multiple of -pi (wet 1, no feedback: the output is the input plus the cascade).
TEST_F(BankFixture, NotchesOfTheImpulseResponseMatchTheAnalyticCascade)
{
    struct Row {
        int notches;
        float position, spread;
    };
    const Row rows[] = {
        {1, 0.5f, 0.175f}, {3, 0.2f, 0.175f}, {8, 0.5f, 0.05f}, {8, 0.9f, 0.3f}, {24, 0.4f, 0.1f}};
    constexpr int N = 8192;
    constexpr double bin = 2.0 * kPi / N;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.notches << " notches at " << row.position << " spread " << row.spread);
        auto b = MakeBank(kQtvTriangle);
        b->NumStages(2 * row.notches);
        b->Spread(row.spread);
        Hold(row.position);
        std::vector<float> x(N, 0.0f);
        x[0] = 1.0f;
        b->UpdateOneBuffer(x.data(), N);

        // |H| at every bin.
        std::vector<cd> spectrum(x.begin(), x.end());
        Fft(spectrum);
        std::vector<double> mag(N / 2 + 1);
        for (int k = 0; k <= N / 2; ++k)
            mag[size_t(k)] = std::abs(spectrum[size_t(k)]);
        const int edge = 3;
        std::vector<int> measured;
        for (int k = edge; k <= N / 2 - edge; ++k) {
            bool isMin = mag[size_t(k)] < 0.3;
            for (int d = -2; d <= 2 && isMin; ++d)
                if (d != 0 && mag[size_t(k + d)] < mag[size_t(k)]) isMin = false;
            if (isMin) measured.push_back(k);
        }

        const double f = (100.0 + (4000.0 - 100.0) * row.position) / 24000.0;
        const double r = 1.0 - 0.95 * row.spread;
        std::vector<double> expected;
        for (double w : AnalyticNotches(r, kPi * f, row.notches))
            if (w >= edge * bin && w <= kPi - edge * bin) expected.push_back(w);
        EXPECT_GE(int(expected.size()), row.notches - 2);
        ASSERT_EQ(measured.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(measured[i] * bin, expected[i], 2.0 * bin) << "notch " << i;
    }
}

TEST_F(BankFixture, PhaseReflectsAtBothEnds)
{
    struct Row {
        float phase;
        int32_t direction;
        float step;
        float phaseAfter;
        int32_t directionAfter;
    };
    const Row rows[] = {
        {0.1f, -1, 0.3f, 0.2f, 1},  // below 0: turns up
        {0.9f, 1, 0.3f, 0.8f, -1},  // above 1: turns down
        {0.2f, -1, 1.5f, 1.0f, -1}, // below -1: rests at 1 moving down
        {0.8f, 1, 1.5f, 0.0f, 1},   // above 2: rests at 0 moving up
        {0.5f, 1, 0.25f, 0.75f, 1}, // inside: no turn
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.phase << " " << row.direction << " step " << row.step);
        auto b = MakeBank(kQtvTriangle);
        b->lfoPhase(row.phase);
        b->lfoDirection(row.direction);
        b->Rate(row.step * 48000.0f / 246.0f);
        Step(*b);
        EXPECT_NEAR(b->GetPhase(), row.phaseAfter, 1e-5);
        EXPECT_EQ(b->GetDirection(), row.directionAfter);
        EXPECT_NEAR(settings.GetParamFloat(kQtvLFOPosition), row.phaseAfter, 1e-5);
        EXPECT_EQ(settings.GetParamLong(kQtvLFODirection), row.directionAfter);
    }
}

TEST_F(BankFixture, OneShotStopsExactlyAtItsEndAndStaysThere)
{
    for (int16_t shape : {kQtvOneShotTriangle, kQtvOneShotSine}) {
        SCOPED_TRACE(shape);
        settings.SetParamLong(kQtvAtEnd, 0);
        auto b = MakeBank(shape);
        b->OneShotEnd(0.5f); // acos(1 - 2 x 0.5) / pi is 0.5 as well
        b->OneShotDirection(1);
        b->lfoPhase(0.48f);
        b->Rate(0.03f * 48000.0f / 246.0f);
        Step(*b);
        EXPECT_EQ(b->GetPhase(), 0.5f);
        EXPECT_EQ(settings.GetParamLong(kQtvAtEnd), 1);
        Step(*b, 123 * 20);
        EXPECT_EQ(b->GetPhase(), 0.5f);
        EXPECT_EQ(settings.GetParamLong(kQtvAtEnd), 1);
    }
}

TEST_F(BankFixture, OneShotDownwardsAndWithoutDirection)
{
    settings.SetParamLong(kQtvAtEnd, 0);
    auto down = MakeBank(kQtvOneShotTriangle);
    down->OneShotEnd(0.25f);
    down->OneShotDirection(-1);
    down->lfoPhase(0.9f);
    down->lfoDirection(-1);
    down->Rate(0.1f * 48000.0f / 246.0f);
    Step(*down, 123 * 10);
    EXPECT_EQ(down->GetPhase(), 0.25f);
    EXPECT_EQ(down->GetDirection(), -1);
    EXPECT_EQ(settings.GetParamLong(kQtvAtEnd), 1);

    settings.SetParamLong(kQtvAtEnd, 0);
    auto never = MakeBank(kQtvOneShotTriangle);
    never->OneShotEnd(0.5f);
    never->OneShotDirection(0);
    never->Rate(0.07f * 48000.0f / 246.0f);
    int turns = 0;
    int32_t lastDirection = 1;
    for (int i = 0; i < 200; ++i) {
        Step(*never, 123);
        if (never->GetDirection() != lastDirection) ++turns;
        lastDirection = never->GetDirection();
    }
    EXPECT_EQ(settings.GetParamLong(kQtvAtEnd), 0);
    EXPECT_GT(turns, 10);
}

TEST_F(BankFixture, HoldPlacesTheSineLfoAndPublishesTheSamePosition)
{
    auto b = MakeBank(kQtvSine);
    Hold(0.5f, -1);
    Step(*b);
    EXPECT_NEAR(b->GetPhase(), 0.5f, 1e-6);
    EXPECT_EQ(b->GetDirection(), -1);
    EXPECT_NEAR(settings.GetParamFloat(kQtvLFOPosition), 0.5f, 1e-6);

    // Held positions are clamped to 0..1 whatever the parameter holds: never a NaN.
    Hold(1000.0f);
    Step(*b, 123);
    EXPECT_EQ(b->GetPhase(), 1.0f);
    EXPECT_TRUE(std::isfinite(settings.GetParamFloat(kQtvLFOPosition)));
}

TEST_F(BankFixture, SampleAndHoldDrawsOncePerCycleFromTheGenerator)
{
    auto b = MakeBank(kQtvTriangle);
    b->lfoPhase(0.6f);
    b->lfoShape(kQtvSampleAndHold); // restarts at phase 0 moving up
    EXPECT_EQ(b->GetPhase(), 0.0f);
    EXPECT_EQ(b->GetDirection(), 1);
    EXPECT_EQ(settings.GetParamLong(kQtvUserUpdate), 1);
    settings.SetParamLong(kQtvUserUpdate, 0);
    b->Rate(0.25f * 48000.0f / 246.0f); // a cycle of 8 updates

    uint32_t state = 2349857;
    std::vector<int> drawAt;
    float last = settings.GetParamFloat(kQtvLFOPosition);
    for (int u = 0; u < 80; ++u) {
        Step(*b, 123);
        const float now = settings.GetParamFloat(kQtvLFOPosition);
        if (now != last) {
            drawAt.push_back(u);
            state = state * 1664525u + 1013904223u;
            EXPECT_EQ(now, float(double(state) / 4294967295.0));
            EXPECT_EQ(settings.GetParamLong(kQtvLFODirection), (state & 16) ? 1 : -1);
            last = now;
        }
    }
    ASSERT_GE(drawAt.size(), 9u);
    for (size_t i = 1; i < drawAt.size(); ++i)
        EXPECT_EQ(drawAt[i] - drawAt[i - 1], 8);
}

TEST_F(BankFixture, StageCountsBelowTwoRunOneSectionAndLargeOnesAreBounded)
{
    auto run = [&](int32_t stages) {
        auto b = MakeBank(kQtvSine);
        b->NumStages(stages);
        b->Rate(1.0f);
        std::vector<float> x(1000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = float(std::sin(0.05 * double(i)));
        b->UpdateOneBuffer(x.data(), int32_t(x.size()));
        return x;
    };
    const auto one = run(2);
    EXPECT_EQ(run(0), one);
    EXPECT_EQ(run(1), one);
    EXPECT_NE(run(4), one);
    for (float v : run(100000))
        ASSERT_TRUE(std::isfinite(v)); // 48 sections at most
}

TEST_F(BankFixture, NonFiniteCoefficientsKeepThePreviousSet)
{
    auto b = MakeBank(kQtvSine);
    Step(*b);
    float num[3], den[3];
    b->GetLeftFilterCoefs(num, den);
    b->Range(std::nanf(""), 4000.0f); // e.g. a range worked out from an unusable sample rate
    std::vector<float> x(2000, 0.25f);
    b->UpdateOneBuffer(x.data(), 2000);
    for (float v : x)
        ASSERT_TRUE(std::isfinite(v));
    float num2[3], den2[3];
    b->GetLeftFilterCoefs(num2, den2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(num[i], num2[i]);
        EXPECT_EQ(den[i], den2[i]);
    }
}

// Against the plain cascade (tests/support/PlainCascade.h): the bank runs up to 12 sections of one
// channel (7 of a pair) four samples at a time from maps of the whole recurrence, and more sample by
// sample; every count must give its samples up to float rounding.
// With the coefficients held, every section count, pair and single, rendered in random pieces that
// end inside and across the 123-sample control interval; the feedback changes between two pieces
// (mid-chunk for the counts run four samples at a time) and must take effect at exactly that sample.
TEST_F(BankFixture, EverySectionCountFiltersAsThePlainCascade)
{
    constexpr int kFrames = 3000;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> l(kFrames), r(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        l[size_t(i)] = noise(rng);
        r[size_t(i)] = noise(rng);
    }
    Hold(0.3f); // constant coefficients
    for (auto [sectionCount, wideKernels] : SectionCountsAndKernels({1, 2, 3, 4, 5, 7, 8, 12, 13, 24})) {
        const int sections = sectionCount; // a lambda cannot capture a structured binding in clang 14
        const bool wide = wideKernels;
        SCOPED_TRACE(std::to_string(sections) + " sections" + (wide ? ", eight-lane kernels" : ""));
        auto configure = [&](NotchBank& b) {
            b.UseWideKernels(wide);
            b.NumStages(2 * sections);
            b.Feedback(0.8f);
            b.Depth(0.9f);
            b.lfoOffset(0.25f);
        };
        auto pair = MakeBank(kQtvTriangle);
        auto one = MakeBank(kQtvTriangle);
        configure(*pair);
        configure(*one);
        std::vector<float> pl = l, pr = r, po = l;
        std::vector<float> feedback(kFrames);
        constexpr int kChange = 1501; // not on a four-sample boundary of the control interval
        for (int at = 0; at < kFrames;) {
            int n = std::min(kFrames - at, int(rng() % 200) + 1);
            if (at < kChange && at + n > kChange) n = kChange - at;
            if (at == kChange) {
                pair->Feedback(-0.6f);
                one->Feedback(-0.6f);
            }
            pair->UpdateTwoBuffers(pl.data() + at, pr.data() + at, n);
            one->UpdateOneBuffer(po.data() + at, n);
            at += n;
        }
        float num[3], denL[3], denR[3], denO[3];
        pair->GetLeftFilterCoefs(num, denL);
        pair->GetRightFilterCoefs(num, denR);
        one->GetLeftFilterCoefs(num, denO);
        solvane_test::PlainCascade left(denL), right(denR), single(denO);
        double worst = 0.0;
        const double depth = double(0.9f);
        for (size_t i = 0; i < size_t(kFrames); ++i) {
            const double fb = i < size_t(kChange) ? double(0.8f) : double(-0.6f);
            worst = std::max(worst, std::abs(pl[i] - left.Run(l[i], fb, depth, sections, true)));
            worst = std::max(worst, std::abs(pr[i] - right.Run(r[i], fb, depth, sections, false)));
            worst = std::max(worst, std::abs(po[i] - single.Run(l[i], fb, depth, sections, false)));
        }
        // The outputs reach about 3 in size; float rounding along the recurrence stays far below this,
        // while a lost history, a stale map or a misplaced change gives errors of 1e-2 or more.
        EXPECT_LT(worst, 2e-5);
    }
}

// Rendering in one call or in random pieces gives the same samples, bit for bit, whether the sections
// run four samples at a time (a pair up to seven, one channel up to 12) or sample by sample (more).
TEST_F(BankFixture, OutputDoesNotDependOnTheBlockSplit)
{
    constexpr int kFrames = 20000;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> l(kFrames), r(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        l[size_t(i)] = noise(rng);
        r[size_t(i)] = noise(rng);
    }
    struct Case {
        int16_t shape;
        int stages;
        bool wide;
    };
    std::vector<Case> cases;
    for (bool wide : Kernels())
        for (auto [shape, stages] : {std::pair<int16_t, int>{kQtvSine, 10},
                                     {kQtvTriangle, 10},
                                     {kQtvSine, 2},
                                     {kQtvTriangle, 4},
                                     {kQtvSine, 6}})
            cases.push_back({shape, stages, wide});
    for (const Case& row : cases) {
        const int16_t shape = row.shape; // a lambda cannot capture a structured binding in clang 14
        const int stages = row.stages;
        const bool wide = row.wide;
        SCOPED_TRACE(testing::Message() << "shape " << shape << ", " << stages << " stages"
                                        << (wide ? ", eight-lane kernels" : ""));
        auto configure = [&](NotchBank& b) {
            b.UseWideKernels(wide);
            b.NumStages(stages);
            b.Feedback(0.7f);
            b.Rate(2.5f);
            b.lfoOffset(0.25f);
        };
        auto whole = MakeBank(shape);
        auto split = MakeBank(shape);
        configure(*whole);
        configure(*split);
        std::vector<float> wl = l, wr = r, sl = l, sr = r, ws = l, ss = l;
        whole->UpdateTwoBuffers(wl.data(), wr.data(), kFrames);
        for (int at = 0; at < kFrames;) {
            const int n = std::min(kFrames - at, int(rng() % 700) + 1);
            split->UpdateTwoBuffers(sl.data() + at, sr.data() + at, n);
            at += n;
        }
        EXPECT_EQ(wl, sl);
        EXPECT_EQ(wr, sr);

        auto wholeOne = MakeBank(shape);
        auto splitOne = MakeBank(shape);
        configure(*wholeOne);
        configure(*splitOne);
        wholeOne->UpdateOneBuffer(ws.data(), kFrames);
        for (int at = 0; at < kFrames;) {
            const int n = std::min(kFrames - at, int(rng() % 300) + 1);
            splitOne->UpdateOneBuffer(ss.data() + at, n);
            at += n;
        }
        EXPECT_EQ(ws, ss);
    }
}

// The whole effect (1->1, behind the test host) with the LFO held by the editor: white noise in, and
// the notches of the measured transfer function (cross spectrum over input spectrum, the output taken
// 300 samples later) lie where the analytic all-pass cascade has phase -(2m+1) pi.
TEST(QuintavelNotches, WhiteNoiseThroughTheHeldPhaserShowsTheAnalyticNotches)
{
    constexpr int N = 8192, kFrames = 16, kDelay = 300;
    constexpr double bin = 2.0 * kPi / N;
    const int notches = 5;
    const float position = 0.35f;
    QuintavelRig rig(0, 48000.0, N);
    ASSERT_EQ(rig.status, 0);
    rig.SetLong(kQtvNotchCount, notches);
    rig.Set(kQtvFeedback, 0.0f);
    rig.SetLong(kQtvLFOChoice, kQtvSine);
    rig.settings->SetParamLong(kQtvHold, 1);
    rig.settings->SetParamFloat(kQtvUIFPosition, position);

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f); // stays below the gain control's threshold
    std::vector<float> x(size_t(N) * (kFrames + 1));
    for (float& v : x)
        v = noise(rng);
    std::vector<float> y;
    for (size_t at = 0; at < x.size(); at += N) {
        auto part = rig.Render({x}, N, at);
        y.insert(y.end(), part[0].begin(), part[0].end());
    }
    std::vector<cd> cross(N / 2 + 1), power(N / 2 + 1);
    for (int f = 0; f < kFrames; ++f) {
        std::vector<cd> X(x.begin() + long(f) * N, x.begin() + long(f + 1) * N);
        std::vector<cd> Y(y.begin() + long(f) * N + kDelay, y.begin() + long(f + 1) * N + kDelay);
        Fft(X);
        Fft(Y);
        for (int k = 0; k <= N / 2; ++k) {
            cross[size_t(k)] += Y[size_t(k)] * std::conj(X[size_t(k)]);
            power[size_t(k)] += std::norm(X[size_t(k)]);
        }
    }
    std::vector<double> mag(N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k)
        mag[size_t(k)] = std::abs(cross[size_t(k)] / power[size_t(k)]);

    const int edge = 3;
    std::vector<int> measured;
    for (int k = edge; k <= N / 2 - edge; ++k) {
        // The estimate is noisy inside a notch's valley: a notch is the lowest point for 40 bins around.
        bool isMin = mag[size_t(k)] < 0.1;
        for (int d = -40; d <= 40 && isMin; ++d)
            if (d != 0 && k + d >= 0 && k + d <= N / 2 && mag[size_t(k + d)] < mag[size_t(k)]) isMin = false;
        if (isMin) measured.push_back(k);
    }
    // Defaults: Low 100 Hz, High 4000 Hz, Spread 35 (0.175).
    const double f = (100.0 + (4000.0 - 100.0) * position) / 24000.0;
    std::vector<double> expected;
    for (double w : AnalyticNotches(1.0 - 0.95 * 0.175, kPi * f, notches))
        if (w >= edge * bin && w <= kPi - edge * bin) expected.push_back(w);
    ASSERT_EQ(expected.size(), size_t(notches));
    ASSERT_EQ(measured.size(), expected.size());
    // Where a valley is wide the noisy estimate moves its lowest bin: compare in phase, where a
    // deviation d leaves a depth of about |d|.
    for (size_t i = 0; i < expected.size(); ++i) {
        const double phase = notches * AllPassPhase(1.0 - 0.95 * 0.175, kPi * f, measured[i] * bin);
        EXPECT_NEAR(phase, -(2.0 * double(i) + 1.0) * kPi, 0.05) << "notch " << i;
    }
}
