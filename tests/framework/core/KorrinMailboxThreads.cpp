// A render thread posts to the mailbox while the main thread drains it (run under ThreadSanitizer
// too): every value the main thread is told is one the render posted for that slot, the last value
// of every slot arrives, and nothing is told that was not posted.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/core/KorrinMailbox.h"

namespace
{
TEST(KorrinMailboxThreads, ARenderThreadPostsWhileTheMainThreadDrains)
{
    constexpr uint32_t kSlots = 16;
    constexpr int kRounds = 20000;
    KorrinMailbox mailbox;
    mailbox.Make(kSlots);

    std::atomic<bool> done{false};
    std::thread render([&] {
        KorrinMailbox::RenderScope scope(mailbox);
        // Slot s carries s * kRounds + round: which slot a value belongs to shows in the value.
        for (int round = 0; round < kRounds; ++round)
            for (uint32_t slot = 0; slot < kSlots; ++slot)
                mailbox.Post(slot, float(slot * kRounds + round), KorrinMailbox::kTellEdit);
        done.store(true, std::memory_order_release);
    });

    std::vector<float> last(kSlots, -1.0f);
    bool wrongSlot = false, backwards = false, wrongWhat = false, renderMark = false;
    auto tell = [&](uint32_t slot, float value, uint8_t what) {
        if (what != KorrinMailbox::kTellEdit) wrongWhat = true;
        const int round = int(value) - int(slot) * kRounds;
        if (round < 0 || round >= kRounds) wrongSlot = true;
        if (value < last[slot]) backwards = true;
        last[slot] = value;
    };
    while (!done.load(std::memory_order_acquire)) {
        renderMark = renderMark || mailbox.OnRenderThread();
        mailbox.Drain(tell);
    }
    render.join();
    mailbox.Drain(tell);

    EXPECT_FALSE(wrongSlot) << "a slot was told another slot's value";
    EXPECT_FALSE(backwards) << "a slot was told an older value after a newer one";
    EXPECT_FALSE(wrongWhat);
    EXPECT_FALSE(renderMark) << "the main thread was taken for the render thread";
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        EXPECT_EQ(last[slot], float(slot * kRounds + kRounds - 1)) << "slot " << slot;
}
} // namespace
