// The filter design's numerics against numbers worked out here independently.
#include "plugins/verrimond/dsp/VerrimondFilterDesign.h"
#include "plugins/verrimond/dsp/CVecLibFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{

// The filter that the design makes from freqs and gains: its 4096 taps, in double.
std::vector<double> DesignTaps(const float* freqs, const float* gains)
{
    std::vector<float> conv(gFFTConvSize);
    thumbs2fftcoefsHerm(freqs, gains, conv.data());
    CVecLibFFT fft;
    EXPECT_EQ(fft.Init(gFFTConvSize), noErr);
    fft.Inverse(conv.data(), gFFTConvSize);
    halfShiftAndHanPad(conv.data(), gFFTConvSize);
    // The process multiplies packed spectra: the effective taps are the design's time signal
    // scaled by 2 (packed spectrum = 2 X, and the block's own factor 2 is undone by Inverse).
    std::vector<double> taps(gFFTConvSize);
    for (int i = 0; i < gFFTConvSize; ++i)
        taps[i] = 2.0 * conv[i];
    return taps;
}

// |H(f)| of taps at frequency f (Hz), directly.
double MagnitudeAt(const std::vector<double>& taps, double f, double sampleRate)
{
    std::complex<double> sum = 0;
    for (size_t t = 0; t < taps.size(); ++t)
        sum += taps[t] * std::polar(1.0, -2 * M_PI * f * t / sampleRate);
    return std::abs(sum);
}

} // namespace

TEST(VerrimondFilterDesignTest, CutOffScaleMatchesTheTableAt44100)
{
    const auto s = MakeVerrimondScale(44100.0);
    struct Row {
        float step, hz;
    } rows[] = {{0, 18.0f},    {5, 19.6f},      {408, 18600.7f}, {40, 35.5f},
                {175, 353.3f}, {412, 19910.5f}, {300, 2962.4f},  {418, 22050.0f}};
    for (auto row : rows) {
        EXPECT_NEAR(CutOffStepToHz(s, row.step), row.hz, 0.06f) << row.step;
        EXPECT_NEAR(CutOffHzToStep(s, CutOffStepToHz(s, row.step)), row.step, 1e-3f);
    }
    EXPECT_NEAR(CutOffStepToHz(MakeVerrimondScale(48000.0), 408), 20200.0f, 50.0f);
    EXPECT_NEAR(CutOffStepToHz(MakeVerrimondScale(96000.0), 412), 42900.0f, 50.0f);
    EXPECT_NEAR(s.bw, 44100.0f / 4096.0f, 1e-5f);
}

TEST(VerrimondFilterDesignTest, DefaultEdgesAreLinearToTheCornerThenGeometric)
{
    const auto s = MakeVerrimondScale(44100.0);
    const float lo = CutOffStepToHz(s, 40), hi = CutOffStepToHz(s, 300);
    float f[32];
    ComputeBandEdges(s, lo, hi, f);
    EXPECT_FLOAT_EQ(f[0], lo);
    EXPECT_NEAR(f[30], hi, hi * 1e-4);
    EXPECT_EQ(f[31], 22050.0f);
    // f[corner] is the last edge at or below 352 Hz; it already lies on the geometric curve.
    int corner = 0;
    while (f[corner + 1] <= 352.0f)
        ++corner;
    ASSERT_GT(corner, 2);
    ASSERT_LT(corner, 28);
    const double step = f[1] - f[0];
    for (int i = 1; i < corner; ++i)
        EXPECT_NEAR(f[i] - f[i - 1], step, 1e-3) << i;
    EXPECT_GE(f[corner] - f[corner - 1], step - 1e-3); // the curve lies above its tangent
    const double ratio = double(f[corner + 1]) / f[corner];
    for (int i = corner + 1; i <= 30; ++i)
        EXPECT_NEAR(double(f[i]) / f[i - 1], ratio, 1e-4) << i;
    // The same slope on both sides of the corner: a geometric step at 352 Hz is 352 ln(ratio).
    EXPECT_NEAR(step, 352.0 * std::log(ratio), step * 0.01);
}

TEST(VerrimondFilterDesignTest, GeometricEdgesAboveTheCorner)
{
    const auto s = MakeVerrimondScale(48000.0);
    float f[32];
    ComputeBandEdges(s, 500.0f, 16000.0f, f);
    const double ratio = std::pow(32.0, 1.0 / 30.0);
    for (int i = 0; i <= 30; ++i)
        EXPECT_NEAR(f[i], 500.0 * std::pow(ratio, i), 0.01 * i + 1e-3) << i;
    EXPECT_EQ(f[31], 24000.0f);
}

TEST(VerrimondFilterDesignTest, LimitsKeepTheLowestBandOneBinWide)
{
    // hiMin: from lo > 352 Hz the first geometric band is lo (ratio - 1) = one bin.
    for (double sr : {44100.0, 96000.0}) {
        const auto s = MakeVerrimondScale(sr);
        const float lo = 1000.0f;
        const float hiMin = ComputeHiMin(s, lo);
        float f[32];
        ComputeBandEdges(s, lo, hiMin, f);
        EXPECT_NEAR(f[1] - f[0], s.bw, s.bw * 0.02) << sr;
    }
    // loMax: the largest c with c ln(hi / c) / 30 >= one bin, found by bisection here; the search
    // lands within its 1 % fine step below it, and satisfies the bound.
    const auto s = MakeVerrimondScale(44100.0);
    for (float hi : {3000.0f, 8000.0f, 19000.0f}) {
        auto g = [&](double c) { return c * std::log(hi / c) / 30.0 - s.bw; };
        double a = hi / M_E, b = hi; // g(a) > 0, g(b) < 0, g falls between
        for (int i = 0; i < 100; ++i)
            (g((a + b) / 2) > 0 ? a : b) = (a + b) / 2;
        const float loMax = ComputeLoMax(s, hi);
        EXPECT_LE(loMax, a * 1.0001) << hi;
        EXPECT_GE(loMax, a * 0.985) << hi;
    }
}

TEST(VerrimondFilterDesignTest, LoMaxNeverFallsBelowEighteenHertz)
{
    // At 96 and 192 kHz with hi at its minimum the corner formula gives -233.9 and -866.75 Hz.
    for (double sr : {96000.0, 192000.0}) {
        const auto s = MakeVerrimondScale(sr);
        EXPECT_EQ(ComputeLoMax(s, CutOffStepToHz(s, 175)), 18.0f) << sr;
    }
}

TEST(VerrimondFilterDesignTest, RobustAcrossRatesAndCutOffs)
{
    // Terminates, finite, non-decreasing edges, at most 2047 bins, for every corner of the ranges.
    const float loSteps[] = {5, 40, 200, 350, 408};
    const float hiSteps[] = {175, 200, 300, 412};
    for (double sr : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        const auto s = MakeVerrimondScale(sr);
        for (float ls : loSteps) {
            for (float hs : hiSteps) {
                SCOPED_TRACE(testing::Message() << sr << " " << ls << " " << hs);
                float lo = CutOffStepToHz(s, ls), hi = CutOffStepToHz(s, hs);
                const float hiMin = ComputeHiMin(s, lo), loMax = ComputeLoMax(s, hi);
                ASSERT_TRUE(std::isfinite(hiMin));
                ASSERT_TRUE(std::isfinite(loMax));
                EXPECT_GT(hiMin, lo);
                EXPECT_GE(loMax, 18.0f);
                // What the design does when lo moved: hi is raised to hiMin.
                if (hiMin > hi) hi = hiMin;
                for (float hiUsed : {hi, lo}) { // also lo == hi
                    float f[32];
                    ComputeBandEdges(s, lo, hiUsed, f);
                    for (int i = 0; i < 32; ++i)
                        ASSERT_TRUE(std::isfinite(f[i])) << i;
                    for (int i = 1; i < 32; ++i)
                        ASSERT_GE(f[i], f[i - 1]) << i;
                    float gains[32], conv[gFFTConvSize + 8];
                    for (int i = 0; i < 32; ++i)
                        gains[i] = 1.0f + float(i);
                    for (int i = 0; i < 8; ++i)
                        conv[gFFTConvSize + i] = -7.0f; // guard
                    thumbs2fftcoefsHerm(f, gains, conv);
                    for (int i = 0; i < 8; ++i)
                        ASSERT_EQ(conv[gFFTConvSize + i], -7.0f);
                    EXPECT_EQ(conv[1], 0.0f);
                    EXPECT_EQ(conv[2 * 2047], 32.0f); // the last bin below Nyquist is fader 32's
                }
            }
        }
    }
}

TEST(VerrimondFilterDesignTest, LowHighCutOffAt22050UsesLinearEdges)
{
    const auto s = MakeVerrimondScale(22050.0);
    for (float hi : {264.0f, 352.0f}) {
        float f[32];
        ComputeBandEdges(s, 30.0f, hi, f);
        for (int i = 0; i <= 30; ++i)
            EXPECT_NEAR(f[i], 30.0f + i * (hi - 30.0f) / 30.0f, 1e-3) << i;
    }
}

TEST(VerrimondFilterDesignTest, StaircaseGivesEveryBandAtLeastOneBin)
{
    // bw = 44100 / 4096 = 10.7666 Hz; band 0 ends below 100 Hz: bins 0..9 (9 bw = 96.9 Hz).
    float f[32], gains[32];
    f[0] = 100.0f;
    f[1] = 105.0f; // narrower than a bin: one bin (10), pushing the next band up
    f[2] = 150.0f; // bins 11..13 (13 bw = 140.0, 14 bw = 150.7)
    for (int i = 3; i <= 30; ++i)
        f[i] = 150.0f + 500.0f * float(i - 2);
    f[31] = 22050.0f;
    for (int i = 0; i < 32; ++i)
        gains[i] = float(i + 1);
    float out[gFFTConvSize];
    thumbs2fftcoefsHerm(f, gains, out);
    for (int b = 0; b <= 9; ++b)
        EXPECT_EQ(out[2 * b], 1.0f) << b;
    EXPECT_EQ(out[20], 2.0f);
    for (int b = 11; b <= 13; ++b)
        EXPECT_EQ(out[2 * b], 3.0f) << b;
    EXPECT_EQ(out[28], 4.0f);
    for (int b = 0; b < 2048; ++b)
        ASSERT_EQ(out[2 * b + 1], b == 0 ? 0.0f : 0.0f); // imag and Nyquist 0
}

TEST(VerrimondFilterDesignTest, HannWindowEndsAtZeroAndPeaksAtTheCentre)
{
    std::vector<float> p(2048, 1.0f);
    hanning(p.data(), 2048);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_NEAR(p[1024], 1.0f, 1e-7);
    EXPECT_NEAR(p[512], 0.5f, 1e-6);
    for (int i = 1; i < 1024; ++i)
        EXPECT_NEAR(p[i], p[2048 - i], 1e-6) << i;
}

TEST(VerrimondFilterDesignTest, PackedMultiplyIsAComplexProductPerBin)
{
    float a[8] = {2, 3, 1, 2, 0, 1, -1, 0};
    const float b[8] = {5, 7, 3, -1, 2, 2, 4, 4};
    MultiplyPackedSpectrum(a, b, 8);
    const float expected[8] = {10, 21, 1 * 3 - 2 * -1, 1 * -1 + 2 * 3, 0 - 2, 0 + 2, -4, -4};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(a[i], expected[i]) << i;
}

TEST(VerrimondFilterDesignTest, UnityCurveIsADelayOf1024Samples)
{
    const auto s = MakeVerrimondScale(44100.0);
    float f[32], gains[32];
    ComputeBandEdges(s, CutOffStepToHz(s, 40), CutOffStepToHz(s, 300), f);
    for (auto& g : gains)
        g = 1.0f;
    const auto taps = DesignTaps(f, gains);
    // A unit spectrum without its Nyquist bin: 1 - 1/4096 at the centre, +-1/4096 ripple elsewhere.
    EXPECT_NEAR(taps[1024], 1.0, 3e-4);
    double rest = 0;
    for (int i = 0; i < gFFTConvSize; ++i)
        if (i != 1024) rest = std::max(rest, std::abs(taps[i]));
    EXPECT_LT(rest, 3e-4);
    for (int i = 2048; i < gFFTConvSize; ++i)
        ASSERT_EQ(taps[i], 0.0);
}

TEST(VerrimondFilterDesignTest, SingleFaderAtPlusTwentyDecibelsGivesTenAtItsBandCentre)
{
    const double sr = 44100.0;
    const auto s = MakeVerrimondScale(sr);
    float f[32], gains[32];
    ComputeBandEdges(s, CutOffStepToHz(s, 40), CutOffStepToHz(s, 300), f);
    for (int band : {20, 31}) { // a geometric band, and fader 32 above the high cut-off
        SCOPED_TRACE(band);
        for (auto& g : gains)
            g = 1.0f;
        gains[band] = 10.0f;
        const auto taps = DesignTaps(f, gains);
        const double centre =
            band == 31 ? std::sqrt(double(f[30]) * f[31]) : std::sqrt(double(f[band - 1]) * f[band]);
        EXPECT_NEAR(MagnitudeAt(taps, centre, sr), 10.0, 0.6); // within 0.5 dB
        EXPECT_NEAR(MagnitudeAt(taps, 100.0, sr), 1.0, 0.06);  // far from it, unity
    }
}
