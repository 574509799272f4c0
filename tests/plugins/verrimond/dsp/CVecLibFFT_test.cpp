// The equaliser's FFT wrapper: packed layout, sign convention, scaling, size checks.
#include "plugins/verrimond/dsp/CVecLibFFT.h"
#include "plugins/verrimond/dsp/VerrimondFilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

TEST(CVecLibFFTTest, ImpulseGivesTwoInEveryRealSlot)
{
    CVecLibFFT fft;
    ASSERT_EQ(fft.Init(8), noErr);
    float x[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(fft.Forward(x, 8), noErr);
    const float expected[8] = {2, 2, 2, 0, 2, 0, 2, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(x[i], expected[i]) << i;
}

TEST(CVecLibFFTTest, SineGivesNegativeImaginaryPartAtItsBin)
{
    // sin(2 pi 5 t / n) = (e^(i w t) - e^(-i w t)) / 2i, so X[5] = -i n / 2 and the packed slot holds -n.
    const UInt32 n = 64;
    CVecLibFFT fft;
    ASSERT_EQ(fft.Init(n), noErr);
    std::vector<float> x(n);
    for (UInt32 t = 0; t < n; ++t)
        x[t] = float(std::sin(2.0 * M_PI * 5.0 * t / n));
    fft.Forward(x.data(), n);
    EXPECT_NEAR(x[10], 0.0f, 1e-4);
    EXPECT_NEAR(x[11], -float(n), 1e-4);
    for (UInt32 i = 2; i < n; ++i) {
        if (i != 10 && i != 11) {
            EXPECT_NEAR(x[i], 0.0f, 1e-4) << i;
        }
    }
}

TEST(CVecLibFFTTest, InverseOfForwardReturnsTheInputAtEverySize)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (UInt32 n = 32; n <= 16384; n *= 2) {
        SCOPED_TRACE(n);
        CVecLibFFT fft;
        ASSERT_EQ(fft.Init(n), noErr);
        std::vector<float> x(n), y;
        for (auto& v : x)
            v = dist(rng);
        y = x;
        fft.Forward(y.data(), n);
        fft.Inverse(y.data(), n);
        float worst = 0;
        for (UInt32 i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(y[i] - x[i]));
        EXPECT_LT(worst, 1e-6f);
    }
}

TEST(CVecLibFFTTest, InverseFollowsThePackedSynthesisFormula)
{
    // x[t] = (1/n) (P0/2 + P1/2 (-1)^t + sum(P[2k] cos(2 pi k t/n) - P[2k+1] sin(2 pi k t/n)))
    const UInt32 n = 16;
    float P[n] = {3, -1, 0.5f, 2, 0, 0, 0, 0, 0, 0, 0, -4, 0, 0, 0, 0};
    std::vector<double> expected(n);
    for (UInt32 t = 0; t < n; ++t) {
        double s = P[0] / 2.0 + P[1] / 2.0 * ((t & 1) ? -1 : 1);
        for (UInt32 k = 1; k < n / 2; ++k) {
            const double a = 2 * M_PI * k * t / n;
            s += P[2 * k] * std::cos(a) - P[2 * k + 1] * std::sin(a);
        }
        expected[t] = s / n;
    }
    CVecLibFFT fft;
    ASSERT_EQ(fft.Init(n), noErr);
    fft.Inverse(P, n);
    for (UInt32 t = 0; t < n; ++t)
        EXPECT_NEAR(P[t], expected[t], 1e-6) << t;
}

TEST(CVecLibFFTTest, ConvolveGivesTheBitsOfForwardProductInverse)
{
    // The block convolution's one call against the three it stands for, on a random signal and a
    // random spectrum, in place and into another block, in storage aligned as the engine's arrays are
    // and not (offset 1). Out of place, the input is left as it was.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (UInt32 n : {8u, 64u, 4096u}) {
        for (size_t offset : {0u, 1u}) {
            for (bool inPlace : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "n " << n << ", offset " << offset << ", in place " << inPlace);
                CVecLibFFT fft;
                ASSERT_EQ(fft.Init(n), noErr);
                std::vector<float> spectrum(n), storage(n + 4), other(n + 4, 5.0f);
                for (auto& v : spectrum)
                    v = dist(rng);
                float* x = storage.data() + offset;
                for (UInt32 t = 0; t < n; ++t)
                    x[t] = dist(rng);
                const std::vector<float> input(x, x + n);
                std::vector<float> expected = input;
                fft.Forward(expected.data(), n);
                MultiplyPackedSpectrum(expected.data(), spectrum.data(), SInt32(n));
                fft.Inverse(expected.data(), n);

                float* y = inPlace ? x : other.data() + (1 - offset);
                ASSERT_EQ(fft.Convolve(x, y, spectrum.data(), n), noErr);
                size_t differing = 0;
                for (UInt32 t = 0; t < n; ++t)
                    differing += y[t] != expected[t];
                EXPECT_EQ(differing, 0u);
                if (!inPlace) {
                    EXPECT_EQ(std::vector<float>(x, x + n), input);
                }
            }
        }
    }
}

TEST(CVecLibFFTTest, ConvolveRefusesWhatItWasNotMadeFor)
{
    float x[8] = {1, 2, 3, 4, 5, 6, 7, 8}, spectrum[8] = {};
    CVecLibFFT none;
    EXPECT_EQ(none.Convolve(x, x, spectrum, 8), paramErr);
    CVecLibFFT four;
    ASSERT_EQ(four.Init(4), noErr);
    EXPECT_EQ(four.Convolve(x, x, spectrum, 4), paramErr); // below the smallest block it convolves
    CVecLibFFT eight;
    ASSERT_EQ(eight.Init(8), noErr);
    EXPECT_EQ(eight.Convolve(x, x, spectrum, 16), paramErr);
    EXPECT_EQ(eight.Convolve(x, x, nullptr, 8), paramErr);
    EXPECT_EQ(eight.Convolve(x, nullptr, spectrum, 8), paramErr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(x[i], float(i + 1));
}

TEST(CVecLibFFTTest, InitCountsHalvingsAndRefusesSizesThatAreNotPowersOfTwo)
{
    CVecLibFFT fft;
    ASSERT_EQ(fft.Init(4096), noErr);
    EXPECT_EQ(fft.GetLog2n(), 12u);
    for (UInt32 bad : {0u, 1u, 3000u, 4095u, 4097u, 0x80000001u}) {
        EXPECT_EQ(fft.Init(bad), paramErr) << bad;
        EXPECT_EQ(fft.GetSize(), 0u);
    }
    float x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(fft.Forward(x, 8), paramErr); // no set-up after a refused Init
    EXPECT_EQ(x[0], 1.0f);
    ASSERT_EQ(fft.Init(16), noErr);
    EXPECT_EQ(fft.Forward(x, 8), paramErr); // not the size it was made for
    EXPECT_EQ(x[7], 8.0f);
}
