// The phaser at its extremes and against an independent model:
//  - every shape with 24 notches, feedback +-0.95 and the fastest LFO stays finite and bounded, and the
//    worst of them for ten minutes of audio at 44.1, 48, 96 and 192 kHz;
//  - a reset (ClearTails) empties the notch banks;
//  - with the LFO held, a bank's response equals H = 1 + w G / (1 - fb z^-1 F G), G the cascade of the
//    published sections, F the left channel's smoothing 0.1 / (1 - 0.9 z^-1) and 1 on the right, with a
//    non-zero stereo offset;
//  - bypass: the input delayed by the 300 samples reported, switched without a jump.
#include "QuintavelRig.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace
{

struct Extreme {
    int32_t shape;
    float feedback, low, high, spread;
    bool synced;
};

// Renders `seconds` of noise through variant 2 at `rate`; returns the largest |output| (infinity
// for a non-finite sample) and leaves the rig for further checks.
float RenderWorst(QuintavelRig& rig, const Extreme& e, double seconds)
{
    rig.SetLong(kQtvNotchCount, 24);
    rig.Set(kQtvFeedback, e.feedback);
    rig.SetLong(kQtvLFOSpeed, e.synced && e.shape == kQtvSampleAndHold ? 63 : 70);
    rig.SetLong(kQtvLFOChoice, e.shape);
    rig.SetLong(kQtvSyncToBeats, e.synced ? 1 : 0);
    rig.Set(kQtvLow, e.low);
    rig.Set(kQtvHigh, e.high);
    rig.Set(kQtvSpread, e.spread);
    rig.Set(kQtvWetDry, 1.0f);
    rig.Context()->SetTempo(300.0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    constexpr size_t kBlock = 1024;
    std::vector<std::vector<float>> in(size_t(rig.nIn), std::vector<float>(kBlock));
    const size_t total = size_t(seconds * rig.process->GetSampleRate());
    float peak = 0.0f;
    for (size_t at = 0; at < total; at += kBlock) {
        for (auto& c : in)
            for (float& x : c)
                x = noise(rng);
        for (const auto& c : rig.Render(in, kBlock))
            for (float x : c) {
                if (!std::isfinite(x)) return INFINITY;
                peak = std::max(peak, std::abs(x));
            }
    }
    return peak;
}

// The output level the gain control holds is near 1 (its ceiling); a gain far below its start means
// the signal inside the banks has run away and the gain control is hiding it.
void ExpectBounded(QuintavelRig& rig, float peak)
{
    EXPECT_LT(peak, 4.0f);
    EXPECT_GT(rig.process->GetAGCGain(), 0.02f);
}

} // namespace

// Every LFO shape, both feedback signs and the extremes of the range and the spread, five seconds each
// at the fastest speed: the settings under which the direct-form sections used to run away.
TEST(QuintavelStability, EveryShapeAtTheExtremesStaysFiniteAndBounded)
{
    const std::pair<float, float> ranges[] = {{0.01f, 20000.0f}, {100.0f, 4000.0f}, {2000.0f, 200.0f}};
    for (int32_t shape = 1; shape <= 5; ++shape)
        for (float feedback : {0.95f, -0.95f})
            for (auto [low, high] : ranges)
                for (float spread : {0.0f, 100.0f}) {
                    SCOPED_TRACE(testing::Message()
                                 << "shape " << shape << " feedback " << feedback << " range " << low << ".."
                                 << high << " spread " << spread);
                    QuintavelRig rig(2, 48000.0, 1024);
                    ExpectBounded(rig, RenderWorst(rig, {shape, feedback, low, high, spread, false}, 5.0));
                }
}

// Ten minutes of audio at each rate with the worst settings found (free sine and synced sample and
// hold, 24 notches, feedback +-0.95, the widest range, no spread). A build without optimisation (the
// sanitizer pass) runs twenty seconds instead, to keep its time sane.
class QuintavelLongRun : public testing::TestWithParam<double>
{
};

TEST_P(QuintavelLongRun, WorstSettingsForTenMinutes)
{
#ifdef __OPTIMIZE__
    const double seconds = 600.0;
#else
    const double seconds = 20.0;
#endif
    const Extreme worst[] = {
        {kQtvSine, 0.95f, 0.01f, 20000.0f, 0.0f, false},
        {kQtvSampleAndHold, -0.95f, 0.01f, 20000.0f, 0.0f, true},
    };
    for (const Extreme& e : worst) {
        SCOPED_TRACE(e.shape);
        QuintavelRig rig(2, GetParam(), 1024);
        ExpectBounded(rig, RenderWorst(rig, e, seconds / 2));
    }
}
INSTANTIATE_TEST_SUITE_P(Rates, QuintavelLongRun, testing::Values(44100.0, 48000.0, 96000.0, 192000.0));

// A host's reset (switch-off, Audio Unit reset) empties the banks: after it, silence in gives exactly
// silence out once the gain control's 300 samples have passed; without it the feedback rings on.
TEST(QuintavelStability, ResetEmptiesTheNotchBanks)
{
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        QuintavelRig rig(2, 48000.0, 512);
        rig.SetLong(kQtvNotchCount, 24);
        rig.Set(kQtvFeedback, 0.95f);
        rig.Set(kQtvSpread, 0.0f);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        std::vector<std::vector<float>> in(2, std::vector<float>(512));
        for (int b = 0; b < 20; ++b) {
            for (auto& c : in)
                for (float& x : c)
                    x = noise(rng);
            rig.Render(in, 512);
        }
        if (reset) rig.process->ClearTails();
        for (auto& c : in)
            std::fill(c.begin(), c.end(), 0.0f);
        rig.Render(in, 512); // the gain control's delay empties
        float tail = 0.0f;
        for (const auto& c : rig.Render(in, 512))
            for (float x : c)
                tail = std::max(tail, std::abs(x));
        if (reset)
            EXPECT_EQ(tail, 0.0f);
        else
            EXPECT_GT(tail, 1e-4f);
    }
}

namespace
{

// One all-pass section's coefficients from the formulas of the notch (poles at radius r and angle w,
// zeros mirrored at 1/r, unit gain at 0 Hz), computed here in double precision.
struct Section {
    double b[3], a[3];
};

Section DesignSection(double lowFraction, double highFraction, double spread, double position)
{
    const double f = lowFraction + (highFraction - lowFraction) * position;
    const double r = 1.0 - 0.95 * spread;
    const double w = f * M_PI;
    const double c = std::cos(w), s = std::sin(w);
    Section k;
    k.a[0] = 1.0;
    k.a[1] = -2.0 * r * c;
    k.a[2] = r * r;
    const double n1 = -2.0 * c / r, n2 = (c * c + s * s) / (r * r);
    const double g = (1.0 + k.a[1] + k.a[2]) / (1.0 + n1 + n2);
    k.b[0] = g;
    k.b[1] = g * n1;
    k.b[2] = g * n2;
    return k;
}

// H(e^{jw}) = 1 + depth G / (1 - fb e^{-jw} F G), G = section^sections.
std::complex<double> Model(const Section& k, int sections, double fb, double depth, bool smoothed, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    const std::complex<double> one =
        (k.b[0] + k.b[1] * z1 + k.b[2] * z2) / (k.a[0] + k.a[1] * z1 + k.a[2] * z2);
    const std::complex<double> G = std::pow(one, sections);
    const std::complex<double> F = smoothed ? 0.1 / (1.0 - 0.9 * z1) : std::complex<double>(1.0);
    return 1.0 + depth * G / (1.0 - fb * z1 * F * G);
}

// The response of a real signal path at w, measured from a long sine after its transient.
std::complex<double> Measure(const std::vector<float>& in, const std::vector<float>& out, double w,
                             size_t from)
{
    std::complex<double> num = 0, den = 0;
    for (size_t n = from; n < in.size(); ++n) {
        const std::complex<double> e = std::polar(1.0, -w * double(n));
        num += double(out[n]) * e;
        den += double(in[n]) * e;
    }
    return num / den;
}

} // namespace

// The LFO held (triangle at 0.3, moving up) and a 45-degree stereo offset: the right channel filters
// at position 0.3 - 0.25 = 0.05. Each channel's measured response at a set of frequencies equals the
// model within 0.5 %, for both feedback signs and two wet depths.
TEST(QuintavelModel, BankResponseEqualsTheFeedbackModelWithStereoOffset)
{
    const double sr = 48000.0;
    const int notches = 4;
    const double low = 300.0 / (sr / 2), high = 6000.0 / (sr / 2), spread = 0.2;
    struct Row {
        float feedback, depth;
    } rows[] = {{0.7f, 1.0f}, {-0.6f, 0.5f}, {0.0f, 0.8f}};
    for (const Row& row : rows) {
        for (double hz : {150.0, 700.0, 1900.0, 4500.0, 11000.0}) {
            SCOPED_TRACE(testing::Message()
                         << "feedback " << row.feedback << " depth " << row.depth << " at " << hz << " Hz");
            QuintavelRig rig(2, sr, 1024);
            rig.settings->SetParamLong(kQtvHold, 1);
            rig.settings->SetParamLong(kQtvUIFDirection, 1);
            rig.settings->SetParamFloat(kQtvUIFPosition, 0.3f);
            NotchBank bank(rig.settings);
            bank.SampleRate(float(sr));
            bank.lfoShape(kQtvTriangle);
            bank.Range(300.0f, 6000.0f);
            bank.Spread(float(spread));
            bank.Feedback(row.feedback);
            bank.Depth(row.depth);
            bank.NumStages(2 * notches);
            bank.lfoOffset(0.25f); // 45 degrees
            const double w = 2.0 * M_PI * hz / sr;
            const size_t n = 48000;
            std::vector<float> x(n);
            for (size_t i = 0; i < n; ++i)
                x[i] = float(0.25 * std::sin(w * double(i)));
            std::vector<float> l = x, r = x;
            bank.UpdateTwoBuffers(l.data(), r.data(), int32_t(n));

            const auto left =
                Model(DesignSection(low, high, spread, 0.3), notches, row.feedback, row.depth, true, w);
            const auto right =
                Model(DesignSection(low, high, spread, 0.05), notches, row.feedback, row.depth, false, w);
            const auto ml = Measure(x, l, w, 24000), mr = Measure(x, r, w, 24000);
            EXPECT_NEAR(std::abs(ml - left), 0.0, 0.005 * std::abs(left));
            EXPECT_NEAR(std::abs(mr - right), 0.0, 0.005 * std::abs(right));
        }
    }
}

// Through the whole process (variant 2, stereo offset 45 degrees, held LFO): the left output is the
// left model's response delayed by the gain control's 300 samples, at a level the gain control leaves
// alone.
TEST(QuintavelModel, ProcessOutputEqualsTheModelDelayedByTheLatency)
{
    const double sr = 48000.0;
    QuintavelRig rig(2, sr, 1024);
    rig.SetLong(kQtvNotchCount, 3);
    rig.Set(kQtvFeedback, 0.5f);
    rig.Set(kQtvLow, 300.0f);
    rig.Set(kQtvHigh, 6000.0f);
    rig.Set(kQtvSpread, 40.0f); // spread 0.2
    rig.Set(kQtvWetDry, 0.7f);
    rig.SetLong(kQtvLFOChoice, kQtvTriangle);
    rig.SetLong(kQtvStereoOffset, 45);
    rig.settings->SetParamLong(kQtvHold, 1);
    rig.settings->SetParamLong(kQtvUIFDirection, 1);
    rig.settings->SetParamFloat(kQtvUIFPosition, 0.3f);
    const double hz = 1100.0, w = 2.0 * M_PI * hz / sr;
    const size_t n = 48000;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(0.02 * std::sin(w * double(i))); // below the gain control's threshold
    std::vector<std::vector<float>> out(2);
    for (size_t at = 0; at < n; at += 1024) {
        const size_t len = std::min<size_t>(1024, n - at);
        auto part = rig.Render({x, x}, len, at);
        for (size_t c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), part[c].begin(), part[c].end());
    }
    const double low = 300.0 / (sr / 2), high = 6000.0 / (sr / 2);
    const auto delay = std::polar(1.0, -w * 300.0);
    const auto left = delay * Model(DesignSection(low, high, 0.2, 0.3), 3, 0.5, 0.7, true, w);
    const auto right = delay * Model(DesignSection(low, high, 0.2, 0.3 - 0.25), 3, 0.5, 0.7, false, w);
    EXPECT_NEAR(std::abs(Measure(x, out[0], w, 24000) - left), 0.0, 0.005 * std::abs(left));
    EXPECT_NEAR(std::abs(Measure(x, out[1], w, 24000) - right), 0.0, 0.005 * std::abs(right));
}

// Bypass on a sine through the phaser with heavy feedback: bypassed, the output is the input delayed
// by exactly the reported latency; switching either way never steps further than the sine's own
// largest step (the wet signal is much louder and out of phase, so a hard switch would jump).
TEST(QuintavelBypass, DelayedByTheLatencyAndSwitchedWithoutAJump)
{
    const double sr = 48000.0;
    QuintavelRig rig(2, sr, 512);
    rig.Set(kQtvFeedback, 0.9f);
    rig.SetLong(kQtvNotchCount, 12);
    const size_t L = size_t(rig.process->GetLatency());
    ASSERT_EQ(L, 300u);
    const size_t n = 96256, on = 40960, off = 71680; // whole blocks; switches at block starts
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(0.3 * std::sin(2.0 * M_PI * 500.0 * double(i) / sr));
    std::vector<float> out;
    for (size_t at = 0; at < n; at += 512) {
        rig.settings->SetBypass(at >= on && at < off ? 1 : 0);
        auto part = rig.Render({x, x}, 512, at);
        out.insert(out.end(), part[0].begin(), part[0].end());
    }
    const size_t fade = size_t(sr * 0.005);
    for (size_t i = on + fade; i < off; ++i)
        ASSERT_EQ(out[i], x[i - L]) << i;
    float sineStep = 0.0f, wetStep = 0.0f, switchStep = 0.0f;
    for (size_t i = 1; i < n; ++i)
        sineStep = std::max(sineStep, std::abs(x[i] - x[i - 1]));
    for (size_t i = on - 4000; i < on; ++i)
        wetStep = std::max(wetStep, std::abs(out[i] - out[i - 1]));
    for (size_t s : {on, off})
        for (size_t i = s; i < s + fade + 1; ++i)
            switchStep = std::max(switchStep, std::abs(out[i] - out[i - 1]));
    EXPECT_LE(switchStep, 1.1f * std::max(sineStep, wetStep));
}

// The render holds denormal flushing: a burst, then silence for ten seconds, through long feedback
// tails (and the gain control recovering meanwhile) never gives a subnormal output sample.
TEST(QuintavelDenormals, ADecayingTailNeverGivesASubnormalOutput)
{
    QuintavelRig rig(2, 48000.0, 512);
    rig.SetLong(kQtvNotchCount, 24);
    rig.Set(kQtvFeedback, 0.95f);
    rig.Set(kQtvSpread, 0.0f);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<std::vector<float>> in(2, std::vector<float>(512, 0.0f));
    size_t subnormal = 0, nonZero = 0;
    for (int block = 0; block < 940; ++block) {
        for (auto& c : in)
            for (float& x : c)
                x = block < 4 ? noise(rng) : 0.0f;
        for (const auto& c : rig.Render(in, 512))
            for (float x : c) {
                subnormal += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
                nonZero += block > 100 && x != 0.0f ? 1 : 0;
            }
    }
    EXPECT_EQ(subnormal, 0u);
    EXPECT_GT(nonZero, 0u); // the tail rang long enough to have reached the subnormal range
}
