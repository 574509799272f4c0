// MIDI packets from the library's MIDI thread while the audio thread renders: they cross through the
// process's queue, so the parameters change on the audio thread and nothing races (ThreadSanitizer).
#include "platform/digidesign/sim/RtasHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

TEST(RtasMidiThreads, PacketsFromASecondThreadReachTheRenderingProcess)
{
    RtasHost host;
    std::string error;
    ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
    const uint32_t stereo = (0x5073437Au /* 'PsCz' */ & 0xFFFFFF00u) + 0x30 + 2;
    RtasHost::Instance* p = host.Instantiate(stereo, 48000);
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t> fresh = p->SaveChunk();

    std::vector<float> l(256, 0.1f), r(256, -0.1f), ol(256), orr(256);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    std::atomic<bool> done{false};
    std::thread midi([&] {
        for (int k = 0; k < 2000; ++k) {
            p->SendMidi(0xB0, 1, uint8_t(k % 128));        // feedback
            p->SendMidi(0xB0, 14, uint8_t(127 - k % 128)); // wet/dry
        }
        p->SendMidi(0xB0, 1, 0);
        done = true;
    });
    int renders = 0;
    while (!done || renders < 50) {
        p->Render(in, out, 256);
        ++renders;
    }
    midi.join();
    p->Render(in, out, 256);
    EXPECT_NE(p->SaveChunk(), fresh) << "the controllers changed the parameters";
    for (float v : ol)
        ASSERT_TRUE(std::isfinite(v));
}
