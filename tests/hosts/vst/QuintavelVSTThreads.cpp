// Hosts set parameters from their main or automation thread while the audio thread renders.
#include "platform/vst/VstHost.h"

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
            for (VstInt32 i = 0; i < 12; ++i) effect->setParameter(effect, i, v);
            v = v > 0.95f ? 0.0f : v + 0.05f;
        }
    });
    std::vector<float> in(256, 0.1f), out(256), spare(256);
    float* ins[6] = {in.data(), in.data(), spare.data(), spare.data(), spare.data(), spare.data()};
    float* outs[6] = {out.data(), out.data(), spare.data(), spare.data(), spare.data(), spare.data()};
    bool finite = true;
    for (int block = 0; block < 400; ++block) {
        host.Render(ins, outs, 256);
        for (float x : out) finite = finite && std::isfinite(x);
    }
    stop = true;
    automation.join();
    EXPECT_TRUE(finite);
}
