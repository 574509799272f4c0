// A render thread sets parameters and posts them while the main thread drains (run under
// ThreadSanitizer too). The main thread reads each value when it tells it, as the adapters do: a value
// told is never older than the one the parameter held when the drain began, a slot kept owed (the
// user holds its parameter) is told after the release, the last value of every slot arrives, and
// nothing is told that was not posted.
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
    constexpr uint32_t kHeld = 5; // the user holds this parameter on every other drain
    KorrinMailbox mailbox;
    mailbox.Make(kSlots);
    // The parameters: slot s holds s * kRounds + round (which slot a value belongs to shows in it).
    std::vector<std::atomic<int>> parameters(kSlots); // writer: the render; reader: the main thread
    for (auto& p : parameters)
        p.store(-1, std::memory_order_relaxed);

    std::atomic<bool> done{false};
    std::thread render([&] {
        KorrinMailbox::RenderScope scope(mailbox);
        for (int round = 0; round < kRounds; ++round)
            for (uint32_t slot = 0; slot < kSlots; ++slot) {
                parameters[slot].store(int(slot) * kRounds + round, std::memory_order_relaxed);
                mailbox.Post(slot, KorrinMailbox::kTellEdit);
            }
        done.store(true, std::memory_order_release);
    });

    std::vector<int> last(kSlots, -1), atStart(kSlots, -1);
    bool wrongSlot = false, older = false, wrongWhat = false, renderMark = false;
    bool held = false;
    auto tell = [&](uint32_t slot, uint8_t what) {
        if (slot == kHeld && held) return false;
        if (what != KorrinMailbox::kTellEdit) wrongWhat = true;
        const int value = parameters[slot].load(std::memory_order_relaxed);
        const int round = value - int(slot) * kRounds;
        if (round < 0 || round >= kRounds) wrongSlot = true;
        if (value < atStart[slot] || value < last[slot]) older = true;
        last[slot] = value;
        return true;
    };
    auto drain = [&] {
        for (uint32_t slot = 0; slot < kSlots; ++slot)
            atStart[slot] = parameters[slot].load(std::memory_order_relaxed);
        mailbox.Drain(tell);
    };
    while (!done.load(std::memory_order_acquire)) {
        renderMark = renderMark || mailbox.OnRenderThread();
        held = !held;
        drain();
    }
    render.join();
    held = true;
    drain(); // everything but the held slot
    held = false;
    drain(); // the release: the held slot is told

    EXPECT_FALSE(wrongSlot) << "a slot was told another slot's value or one never set";
    EXPECT_FALSE(older) << "a slot was told a value older than one its parameter held";
    EXPECT_FALSE(wrongWhat);
    EXPECT_FALSE(renderMark) << "the main thread was taken for the render thread";
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        EXPECT_EQ(last[slot], int(slot) * kRounds + kRounds - 1) << "slot " << slot;
    EXPECT_FALSE(mailbox.HasPosts());
}
} // namespace
