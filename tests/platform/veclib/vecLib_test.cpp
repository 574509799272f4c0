// The vecLib stand-in against a direct DFT in double precision.
#include "platform/veclib/vecLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{

using cd = std::complex<double>;

// X[k] = sum x[t] e^(-2 pi i k t / n) for k = 0 .. n/2, in double precision.
std::vector<cd> DirectDFT(const std::vector<float>& x)
{
    const size_t n = x.size();
    // The tables hold cos and -sin of 2 pi m / n for each m, that is, e^(-2 pi i m / n).
    std::vector<double> cosT(n), sinT(n);
    for (size_t i = 0; i < n; ++i) {
        cosT[i] = std::cos(2.0 * M_PI * double(i) / double(n));
        sinT[i] = -std::sin(2.0 * M_PI * double(i) / double(n));
    }
    // Only bins 0 to n/2 are needed, because for real input the remaining bins are conjugates of
    // these.
    std::vector<cd> X(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        double re = 0, im = 0;
        // i steps by k under the mask, so it stays equal to k t mod n without any multiplication;
        // this works because n is a power of two.
        for (size_t t = 0, i = 0; t < n; ++t, i = (i + k) & (n - 1)) {
            re += double(x[t]) * cosT[i];
            im += double(x[t]) * sinT[i];
        }
        X[k] = cd(re, im);
    }
    return X;
}

// Deterministic for a given seed, so each size gets the same signal on every run.
std::vector<float> RandomSignal(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

// Two half-length arrays and a split-complex view onto them. The vectors are declared before z so
// their storage exists when z is built; a copy of a Split would still point at the original's
// arrays.
struct Split {
    std::vector<float> re, im;
    DSPSplitComplex z;
    explicit Split(size_t half) : re(half), im(half), z{re.data(), im.data()} {}
};

// Every size the system transforms: the convolution's 4096, the display's 32 .. 16384, and the small ones.
constexpr vDSP_Length kSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

TEST(VecLibTest, ForwardIsTwiceTheDFTInThePackedLayout)
{
    for (vDSP_Length log2n : kSizes) {
        const size_t n = size_t(1) << log2n;
        SCOPED_TRACE(n);
        const auto x = RandomSignal(n, unsigned(log2n));
        const auto X = DirectDFT(x);
        FFTSetup setup = create_fftsetup(log2n, FFT_RADIX2);
        ASSERT_NE(setup, nullptr);
        Split s(n / 2);
        // Stride 2 counts floats, so consecutive sample pairs go in: even samples to re, odd
        // samples to im, giving n/2 complex values from n reals.
        ctoz(reinterpret_cast<const DSPComplex*>(x.data()), 2, &s.z, 1, n / 2);
        fft_zrip(setup, &s.z, 1, log2n, FFT_FORWARD);
        // The error grows with sqrt(n) and with the number of stages; for n 4096 the bound is 2e-6
        // × 64 × 12 ≈ 1.5e-3.
        const double tol = 2e-6 * std::sqrt(double(n)) * double(log2n);
        // In the packed layout re[0] carries the DC bin and im[0] the Nyquist bin, both real for
        // real input, and each doubled.
        EXPECT_NEAR(s.re[0], 2.0 * X[0].real(), tol);
        EXPECT_NEAR(s.im[0], 2.0 * X[n / 2].real(), tol);
        double worst = 0;
        for (size_t k = 1; k < n / 2; ++k) {
            worst = std::max(worst, std::abs(cd(s.re[k], s.im[k]) - 2.0 * X[k]));
        }
        EXPECT_LT(worst, tol);
        destroy_fftsetup(setup);
    }
}

TEST(VecLibTest, InverseSynthesisesFromThePackedSpectrum)
{
    for (vDSP_Length log2n : kSizes) {
        const size_t n = size_t(1) << log2n;
        SCOPED_TRACE(n);
        // The random values are read as a packed spectrum: P[0] is DC, P[1] is Nyquist, then real
        // and imaginary pairs follow for bins 1 to n/2 - 1.
        const auto P = RandomSignal(n, unsigned(100 + log2n)); // any packed spectrum
        // y[t] = P0 + P(n/2) (-1)^t + 2 sum Re(P[k] e^(+2 pi i k t / n))
        std::vector<double> cosT(n), sinT(n), y(n);
        for (size_t i = 0; i < n; ++i) {
            cosT[i] = std::cos(2.0 * M_PI * double(i) / double(n));
            sinT[i] = std::sin(2.0 * M_PI * double(i) / double(n));
        }
        for (size_t t = 0; t < n; ++t) {
            double sum = P[0] + ((t & 1) ? -1.0 : 1.0) * P[1];
            // i starts at t for bin 1 and advances by t, so it is k t mod n for each k; for n 2
            // the loop runs zero times and y is P0 ± P1.
            for (size_t k = 1, i = t & (n - 1); k < n / 2; ++k, i = (i + t) & (n - 1)) {
                sum += 2.0 * (P[2 * k] * cosT[i] - P[2 * k + 1] * sinT[i]);
            }
            y[t] = sum;
        }
        FFTSetup setup = create_fftsetup(log2n, FFT_RADIX2);
        ASSERT_NE(setup, nullptr);
        Split s(n / 2);
        ctoz(reinterpret_cast<const DSPComplex*>(P.data()), 2, &s.z, 1, n / 2);
        // Compared unscaled: the inverse alone produces the synthesis sum y, with no 1/n factor.
        fft_zrip(setup, &s.z, 1, log2n, FFT_INVERSE);
        std::vector<float> out(n);
        ztoc(&s.z, 1, reinterpret_cast<DSPComplex*>(out.data()), 2, n / 2);
        const double tol = 4e-6 * std::sqrt(double(n)) * double(log2n);
        double worst = 0;
        for (size_t t = 0; t < n; ++t)
            worst = std::max(worst, std::abs(out[t] - y[t]));
        EXPECT_LT(worst, tol);
        destroy_fftsetup(setup);
    }
}

TEST(VecLibTest, RoundTripScalesByTwoN)
{
    const vDSP_Length log2n = 12;
    const size_t n = 4096;
    const auto x = RandomSignal(n, 7);
    FFTSetup setup = create_fftsetup(log2n, FFT_RADIX2);
    ASSERT_NE(setup, nullptr);
    Split s(n / 2);
    ctoz(reinterpret_cast<const DSPComplex*>(x.data()), 2, &s.z, 1, n / 2);
    fft_zrip(setup, &s.z, 1, log2n, FFT_FORWARD);
    // The forward pass doubles the spectrum and the inverse multiplies by n, so the input comes
    // back scaled by 2n, which is 8192 here.
    fft_zrip(setup, &s.z, 1, log2n, FFT_INVERSE);
    for (size_t k = 0; k < n / 2; ++k) {
        // re[k] holds even sample 2k and im[k] holds odd sample 2k + 1.
        ASSERT_NEAR(s.re[k] / (2.0 * n), x[2 * k], 1e-6);
        ASSERT_NEAR(s.im[k] / (2.0 * n), x[2 * k + 1], 1e-6);
    }
    destroy_fftsetup(setup);
}

TEST(VecLibTest, StridedSplitDataIsTransformedInPlace)
{
    // Elements every third slot; the slots in between stay untouched.
    const vDSP_Length log2n = 6;
    const size_t n = 64, half = 32;
    const auto x = RandomSignal(n, 3);
    const auto X = DirectDFT(x);
    // The sentinels fill all three slots of each group, and only slot 3k carries data.
    std::vector<float> re(3 * half, 99.0f), im(3 * half, -99.0f);
    DSPSplitComplex z{re.data(), im.data()};
    // Split stride 3 places element k at index 3k.
    ctoz(reinterpret_cast<const DSPComplex*>(x.data()), 2, &z, 3, half);
    FFTSetup setup = create_fftsetup(log2n, FFT_RADIX2);
    ASSERT_NE(setup, nullptr);
    fft_zrip(setup, &z, 3, log2n, FFT_FORWARD);
    EXPECT_NEAR(re[0], 2 * X[0].real(), 1e-4);
    EXPECT_NEAR(im[0], 2 * X[32].real(), 1e-4);
    for (size_t k = 1; k < half; ++k) {
        EXPECT_NEAR(re[3 * k], 2 * X[k].real(), 1e-4);
        EXPECT_NEAR(im[3 * k], 2 * X[k].imag(), 1e-4);
        // One gap per array is checked for each element: re[3k - 1] and im[3k - 2], for example
        // re[2] and im[1] when k is 1.
        EXPECT_EQ(re[3 * k - 1], 99.0f);
        EXPECT_EQ(im[3 * k - 2], -99.0f);
    }
    destroy_fftsetup(setup);
}

TEST(VecLibTest, InterleavedViewIsTransformedInPlaceWithinItsFloats)
{
    // realp = x, imagp = x + 1, stride 2: the signal itself, transformed where it lies. Rows: sizes and
    // offsets into the storage (offset 1 is not aligned as the engine's own arrays are).
    struct Row {
        vDSP_Length log2n;
        size_t offset;
    };
    // The row {1, 0} is n 2, a single complex value that holds only DC and Nyquist.
    const Row rows[] = {{1, 0}, {2, 1}, {6, 0}, {6, 1}, {12, 0}, {12, 1}, {12, 3}};
    for (const Row& row : rows) {
        const size_t n = size_t(1) << row.log2n;
        SCOPED_TRACE(testing::Message() << "n " << n << ", offset " << row.offset);
        const auto x = RandomSignal(n, unsigned(row.log2n + 40));
        const auto X = DirectDFT(x);
        // There are four floats of padding before data and at least one after, all 77, so any
        // write outside the n floats shows up.
        std::vector<float> storage(n + 8, 77.0f);
        float* data = storage.data() + 4 + row.offset;
        std::copy(x.begin(), x.end(), data);
        FFTSetup setup = create_fftsetup(row.log2n, FFT_RADIX2);
        ASSERT_NE(setup, nullptr);
        // With realp and imagp one float apart and stride 2, the split view covers the same
        // interleaved floats that the signal occupies.
        const DSPSplitComplex view{data, data + 1};

        fft_zrip(setup, &view, 2, row.log2n, FFT_FORWARD);
        const double tol = 2e-6 * std::sqrt(double(n)) * double(row.log2n);
        // The packed result lies in the signal's own floats: data[0] is DC, data[1] is Nyquist,
        // then each bin's real and imaginary parts sit side by side.
        EXPECT_NEAR(data[0], 2.0 * X[0].real(), tol);
        EXPECT_NEAR(data[1], 2.0 * X[n / 2].real(), tol);
        double worst = 0;
        for (size_t k = 1; k < n / 2; ++k)
            worst = std::max(worst, std::abs(cd(data[2 * k], data[2 * k + 1]) - 2.0 * X[k]));
        EXPECT_LT(worst, tol);

        fft_zrip(setup, &view, 2, row.log2n, FFT_INVERSE);
        worst = 0;
        for (size_t t = 0; t < n; ++t)
            worst = std::max(worst, std::abs(double(data[t]) / (2.0 * double(n)) - x[t]));
        EXPECT_LT(worst, 1e-6);
        for (float* p = storage.data(); p < data; ++p)
            EXPECT_EQ(*p, 77.0f);
        for (float* p = data + n; p < storage.data() + storage.size(); ++p)
            EXPECT_EQ(*p, 77.0f);
        destroy_fftsetup(setup);
    }
}

TEST(VecLibTest, FilterIsTheCircularConvolutionAndTheSameBitsAsTheTransformsAndProduct)
{
    // A filter of three taps, one of them at n - 1 so that the convolution must wrap. Its packed
    // spectrum holds the DFT itself (not twice it): with the scale 0.5 / n the result is x circularly
    // convolved with h. Rows: sizes and offsets into the storage (offset 1 and 3 are not aligned as the
    // engine's arrays are, and take the path through the set-up's own array).
    struct Row {
        vDSP_Length log2n;
        size_t offset;
    };
    const Row rows[] = {{3, 0}, {3, 1}, {6, 1}, {12, 0}, {12, 1}, {12, 3}};
    for (const Row& row : rows) {
        const size_t n = size_t(1) << row.log2n;
        SCOPED_TRACE(testing::Message() << "n " << n << ", offset " << row.offset);
        std::vector<float> h(n, 0.0f);
        h[0] = 0.5f;
        h[1] = -0.25f;
        h[n - 1] = 0.125f;
        const auto H = DirectDFT(h);
        std::vector<float> filter(n);
        // Packed the way the transform lays out its own output, but holding H itself rather than
        // 2H.
        filter[0] = float(H[0].real());
        filter[1] = float(H[n / 2].real());
        for (size_t k = 1; k < n / 2; ++k) {
            filter[2 * k] = float(H[k].real());
            filter[2 * k + 1] = float(H[k].imag());
        }
        const auto x = RandomSignal(n, unsigned(row.log2n + 60));
        // The forward pass gives 2X, the product gives 2XH, and the inverse multiplies by n, so
        // the result is 2n times the convolution, which 0.5 / n removes.
        const float scale = 0.5f / float(n);
        FFTSetup setup = create_fftsetup(row.log2n, FFT_RADIX2);
        ASSERT_NE(setup, nullptr);

        std::vector<float> storage(n + 8, 77.0f);
        float* data = storage.data() + 4 + row.offset;
        std::copy(x.begin(), x.end(), data);
        // In place: input and output are the same floats.
        fft_zrop_filter(setup, data, data, filter.data(), row.log2n, scale);

        double worst = 0;
        for (size_t t = 0; t < n; ++t) {
            // For circular convolution, the tap at 1 reads x[t - 1] and the tap at n - 1 reads x[t
            // + 1] mod n; adding n before subtracting keeps t = 0 from underflowing the unsigned
            // index.
            const double y = 0.5 * x[t] - 0.25 * x[(t + n - 1) % n] + 0.125 * x[(t + 1) % n];
            worst = std::max(worst, std::abs(double(data[t]) - y));
        }
        EXPECT_LT(worst, 1e-6);
        for (float* p = storage.data(); p < data; ++p)
            EXPECT_EQ(*p, 77.0f);
        for (float* p = data + n; p < storage.data() + storage.size(); ++p)
            EXPECT_EQ(*p, 77.0f);

        // The long way: forward, the packed product, inverse, the scale.
        std::vector<float> y = x;
        const DSPSplitComplex view{y.data(), y.data() + 1};
        fft_zrip(setup, &view, 2, row.log2n, FFT_FORWARD);
        // DC and Nyquist are real, so each multiplies alone; every other pair takes a complex
        // product.
        y[0] *= filter[0];
        y[1] *= filter[1];
        for (size_t i = 2; i < n; i += 2) {
            const float re = y[i] * filter[i] - y[i + 1] * filter[i + 1];
            const float im = y[i] * filter[i + 1] + y[i + 1] * filter[i];
            y[i] = re;
            y[i + 1] = im;
        }
        fft_zrip(setup, &view, 2, row.log2n, FFT_INVERSE);
        size_t differing = 0;
        for (size_t t = 0; t < n; ++t)
            differing += y[t] * scale != data[t];
        EXPECT_EQ(differing, 0u);
        destroy_fftsetup(setup);
    }
}

TEST(VecLibTest, ConversionsFollowTheirStrides)
{
    const float c[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    float re[3] = {}, im[3] = {};
    DSPSplitComplex z{re, im};
    // A stride of 4 floats is every other complex, so the pairs (1,2), (5,6) and (9,10) are taken.
    ctoz(reinterpret_cast<const DSPComplex*>(c), 4, &z, 1, 3); // every other complex
    EXPECT_EQ(re[0], 1);
    EXPECT_EQ(im[0], 2);
    EXPECT_EQ(re[1], 5);
    EXPECT_EQ(im[1], 6);
    EXPECT_EQ(re[2], 9);
    EXPECT_EQ(im[2], 10);
    float back[6] = {};
    // Stride 2 writes them back contiguously.
    ztoc(&z, 1, reinterpret_cast<DSPComplex*>(back), 2, 3);
    const float expected[] = {1, 2, 5, 6, 9, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], expected[i]);
}

TEST(VecLibTest, SetUpRefusesSizesAndRadixesItCannotDo)
{
    // log2n 0, sizes above kFFTMaxLog2n, and radix 3 or 5 must all give nullptr.
    EXPECT_EQ(create_fftsetup(0, FFT_RADIX2), nullptr);
    EXPECT_EQ(create_fftsetup(kFFTMaxLog2n + 1, FFT_RADIX2), nullptr);
    EXPECT_EQ(create_fftsetup(10, FFT_RADIX3), nullptr);
    EXPECT_EQ(create_fftsetup(10, FFT_RADIX5), nullptr);
    // Destroying nullptr must do nothing.
    destroy_fftsetup(nullptr);
}

TEST(VecLibTest, SetUpsOfOneSizeLiveIndependently)
{
    // Plans are shared between set-ups of a size: freeing one must leave the other working.
    FFTSetup a = create_fftsetup(5, FFT_RADIX2);
    FFTSetup b = create_fftsetup(5, FFT_RADIX2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    destroy_fftsetup(a);
    // An impulse at sample 0 with n 32 makes every DFT bin 1. Doubled, every re is 2, im[0]
    // carries the Nyquist bin as 2, and the other im are 0.
    float re[16] = {1}, im[16] = {};
    DSPSplitComplex z{re, im};
    fft_zrip(b, &z, 1, 5, FFT_FORWARD);
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(re[k], 2.0f);
        EXPECT_FLOAT_EQ(im[k], k == 0 ? 2.0f : 0.0f);
    }
    destroy_fftsetup(b);
    FFTSetup c = create_fftsetup(5, FFT_RADIX2); // plans re-made after the last user went
    ASSERT_NE(c, nullptr);
    destroy_fftsetup(c);
}

} // namespace
