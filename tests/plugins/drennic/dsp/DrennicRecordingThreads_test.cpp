// State saves and restores on one thread while the audio thread renders: every save returns
// exactly the recording most recently restored, never a half-swapped one.
#include "DrennicTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// Recording a ramp (each sample one more than the last) while the state thread saves and restores:
// every saved recording is one unbroken stretch of the ramp (no seam where the audio thread wrote
// during the copy), and a restored recording lands whole.
TEST(DrennicRecordingThreads, SavingWhileRecordingGivesAConsistentRecording)
{
    DrennicInstance d(44100.0, 0, 256); // one input: the recording is the input itself
    ASSERT_EQ(d.Inputs(), 1);
    d.SetLong(kDrennicRecord, 1);
    d.RenderSilence(256);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> a(256), o0(256), o1(256);
        float* in[1] = {a.data()};
        float* out[2] = {o0.data(), o1.data()};
        float next = 1.0f;
        while (!stop.load()) {
            for (float& x : a) {
                x = next;
                next = next >= 8000000.0f ? 1.0f : next + 1.0f;
            }
            d.process->Process(in, out, 256);
        }
    });
    auto* data = d.SnippetData();
    const uint32_t S = d.process->GetSizes().snapShotSize;
    std::vector<char> saved(kDrennicSnippetDataSize);
    std::vector<float> record(2 + kDrennicSnippetCapacity, 0.0f);
    size_t seams = 0, checked = 0;
    for (int round = 0; round < 60; ++round) {
        if (round % 10 == 5) data->SetCustomData(record.data(), uint32_t(record.size() * 4)); // silence back
        uint32_t size = uint32_t(saved.size());
        ASSERT_EQ(data->GetCustomData(saved.data(), size), kDrennicSnippetDataSize);
        const float* s = reinterpret_cast<const float*>(saved.data() + 8);
        for (uint32_t k = 0; k + 1 < S; ++k) {
            if (s[k] == 0.0f || s[k + 1] == 0.0f || s[k + 1] == 1.0f)
                continue; // silence or the ramp's restart
            ++checked;
            if (s[k + 1] != s[k] + 1.0f) ++seams;
        }
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_GT(checked, 0u);
    EXPECT_EQ(seams, 0u);
}

// The host re-makes the buffers (a rate change) on one thread while the state thread saves and
// restores on another: the granulator is never used after it was freed (the sanitizer passes), and
// every save is a whole snippet.
TEST(DrennicRecordingThreads, StateCallsWhileTheBuffersAreRemadeStaySafe)
{
    DrennicInstance d(44100.0, 1, 256);
    d.RenderSilence(256);
    std::atomic<bool> stop{false};
    std::thread host([&] {
        const double rates[] = {48000.0, 44100.0, 96000.0};
        // A pause between re-makes, as a host has: without it this thread takes the state lock back
        // at once every time and the state thread can wait for it without end.
        for (int i = 0; !stop.load(); ++i) {
            d.process->SetSampleRate(rates[i % 3]);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    auto* data = d.SnippetData();
    std::vector<char> saved(kDrennicSnippetDataSize);
    std::vector<float> record(2 + kDrennicSnippetCapacity, 0.25f);
    for (int round = 0; round < 40; ++round) {
        uint32_t size = uint32_t(saved.size());
        ASSERT_EQ(data->GetCustomData(saved.data(), size), kDrennicSnippetDataSize);
        if (round % 4 == 0) data->SetCustomData(record.data(), uint32_t(record.size() * 4));
    }
    stop = true;
    host.join();
}
