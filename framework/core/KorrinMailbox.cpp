#include "framework/core/KorrinMailbox.h"

static_assert(std::atomic<uint8_t>::is_always_lock_free);
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

void KorrinMailbox::Make(uint32_t count)
{
    fAny.store(false, std::memory_order_relaxed);
    fSlots.reset(count > 0 ? new Slot[count] : nullptr);
    fCount = count;
}

// The parameter holds its new value before the flag is raised (release), so the drain that takes the
// flag (acquire) reads this value or a later one.
bool KorrinMailbox::Post(uint32_t slot, uint8_t what)
{
    if (!fSlots || slot >= fCount || what == 0) return false;
    fSlots[slot].what.fetch_or(what, std::memory_order_release);
    fAny.store(true, std::memory_order_release);
    return true;
}

void KorrinMailbox::Clear()
{
    fAny.store(false, std::memory_order_relaxed);
    for (uint32_t slot = 0; slot < fCount; ++slot)
        fSlots[slot].what.store(0, std::memory_order_relaxed);
}
