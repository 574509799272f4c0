// The ring's address crosses threads through "DrawBuf": a ring made and filled on one thread, then
// published, is seen whole by the display on another (checked by the ThreadSanitizer build).
#include "plugins/verrimond/editor/VerrimondDisplayFeed.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/RingBuffer.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondPlugInInfo.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(VerrimondDisplayHandshake, ARingPublishedOnAnotherThreadIsSeenWhole)
{
    TestHost host;
    KorrinSettings* settings = host.Install(CreatePlugInDescription());
    auto* drawBuf = dynamic_cast<PtrParm*>(settings->GetParameter(kVrmDrawBuf));
    ASSERT_NE(drawBuf, nullptr);
    constexpr int32_t kSize = 4096;
    for (int round = 0; round < 20; ++round) {
        RingBuffer ring;
        std::thread maker([&] {
            ASSERT_EQ(ring.Init(kSize, 512), noErr);
            std::vector<float> ramp(kSize);
            for (int32_t i = 0; i < kSize; ++i)
                ramp[size_t(i)] = float(i + round);
            ring.Put(ramp.data(), kSize);
            drawBuf->SetPtrValue(&ring);
        });
        VerrimondDisplayFeed feed(settings);
        while (!feed.Ring())
            std::this_thread::yield();
        std::vector<float> shown(kSize);
        ASSERT_TRUE(feed.ReadNewest(shown.data(), kSize, false));
        for (int32_t i = 0; i < kSize; ++i)
            ASSERT_EQ(shown[size_t(i)], float(i + round)) << i;
        maker.join();
        drawBuf->SetPtrValue(nullptr); // withdrawn before the ring goes
    }
}
