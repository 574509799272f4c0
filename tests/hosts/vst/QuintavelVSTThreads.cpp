// Hosts set parameters from their main or automation thread while the audio thread renders.
#include "platform/vst/sim/VstHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

TEST(QuintavelVSTThreads, ParameterSetsWhileRenderingStayClean)
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
    host.Start(2, 2);
    AEffect* effect = host.Effect();
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        float v = 0.0f;
        while (!stop.load()) {
            for (VstInt32 i = 0; i < 12; ++i)
                effect->setParameter(effect, i, v);
            v = v > 0.95f ? 0.0f : v + 0.05f;
        }
    });
    std::vector<float> in(256, 0.1f), out(256), spare(256);
    float* ins[6] = {in.data(), in.data(), spare.data(), spare.data(), spare.data(), spare.data()};
    float* outs[6] = {out.data(), out.data(), spare.data(), spare.data(), spare.data(), spare.data()};
    bool finite = true;
    for (int block = 0; block < 400; ++block) {
        host.Render(ins, outs, 256);
        for (float x : out)
            finite = finite && std::isfinite(x);
    }
    stop = true;
    automation.join();
    EXPECT_TRUE(finite);
}

// A host that changes the rate, the block size and switches the plug-in off and on from its main
// thread while the audio thread renders: no crash, no race (the ThreadSanitizer pass), finite output;
// a block that meets a change under way is silent.
TEST(QuintavelVSTThreads, RateAndBlockSizeChangesWhileRenderingStayClean)
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
    host.Start(2, 2);
    AEffect* effect = host.Effect();
    std::atomic<bool> stop{false};
    std::thread changes([&] {
        const float rates[] = {44100.0f, 48000.0f, 96000.0f};
        const VstIntPtr blocks[] = {64, 256, 512};
        for (int i = 0; !stop.load(); ++i) {
            effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rates[i % 3]);
            effect->dispatcher(effect, effSetBlockSize, 0, blocks[i % 3], nullptr, 0.0f);
            effect->dispatcher(effect, effMainsChanged, 0, i % 2, nullptr, 0.0f);
        }
    });
    std::vector<float> in(256, 0.1f), out(256), spare(256);
    float* ins[6] = {in.data(), in.data(), spare.data(), spare.data(), spare.data(), spare.data()};
    float* outs[6] = {out.data(), out.data(), spare.data(), spare.data(), spare.data(), spare.data()};
    bool finite = true;
    for (int block = 0; block < 400; ++block) {
        host.Render(ins, outs, 256);
        for (float x : out)
            finite = finite && std::isfinite(x);
    }
    stop = true;
    changes.join();
    EXPECT_TRUE(finite);
}
