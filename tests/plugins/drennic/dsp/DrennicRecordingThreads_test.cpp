// State saves and restores on one thread while the audio thread renders: every save returns
// exactly the recording most recently restored, never a half-swapped one.
#include "DrennicTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(DrennicRecordingThreads, StateCallsDuringRenderingSeeWholeRecordings)
{
    DrennicInstance d(44100.0, 1, 256);
    d.RenderSilence(256);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> a(256), b(256), o0(256), o1(256);
        float* in[2] = {a.data(), b.data()};
        float* out[2] = {o0.data(), o1.data()};
        while (!stop.load())
            d.process->Process(in, out, 256);
    });
    auto* data = d.SnippetData();
    std::vector<float> record(2 + kDrennicSnippetCapacity);
    std::vector<char> saved(kDrennicSnippetDataSize);
    const uint32_t S = d.process->GetSizes().snapShotSize;
    for (int round = 1; round <= 12; ++round) {
        for (uint32_t k = 0; k < kDrennicSnippetCapacity; ++k)
            record[2 + k] = k < S ? float(round) + float(k % 7) : 0.0f;
        data->SetCustomData(record.data(), uint32_t(record.size() * 4));
        for (int check = 0; check < 2; ++check) {
            uint32_t size = uint32_t(saved.size());
            ASSERT_EQ(data->GetCustomData(saved.data(), size), kDrennicSnippetDataSize);
            const float* s = reinterpret_cast<const float*>(saved.data() + 8);
            for (uint32_t k = 0; k < S; k += 101)
                ASSERT_EQ(s[k], float(round) + float(k % 7)) << round << " " << k;
            std::this_thread::yield();
        }
    }
    stop = true;
    audio.join();
}
