// Set-ups made and used on several threads at once: planning is serialised, transforms run in parallel.
#include "platform/veclib/vecLib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(VecLibThreadsTest, SetUpsMadeOnManyThreadsAllTransformCorrectly)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &failures] {
            for (int round = 0; round < 20; ++round) {
                const vDSP_Length log2n = 5 + vDSP_Length((i + round) % 8);
                const size_t half = size_t(1) << (log2n - 1);
                FFTSetup setup = create_fftsetup(log2n, FFT_RADIX2);
                if (!setup) {
                    ++failures;
                    continue;
                }
                // An impulse at sample 1: 2 e^(-2 pi i k / n) in bin k, -2 at Nyquist.
                std::vector<float> re(half, 0.0f), im(half, 0.0f);
                im[0] = 1.0f;
                DSPSplitComplex z{re.data(), im.data()};
                fft_zrip(setup, &z, 1, log2n, FFT_FORWARD);
                if (std::abs(re[0] - 2.0f) > 1e-5f || std::abs(im[0] + 2.0f) > 1e-5f) ++failures;
                fft_zrip(setup, &z, 1, log2n, FFT_INVERSE);
                const float scale = float(4 * half); // 2n
                if (std::abs(im[0] / scale - 1.0f) > 1e-5f || std::abs(re[0] / scale) > 1e-5f) ++failures;
                destroy_fftsetup(setup);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
