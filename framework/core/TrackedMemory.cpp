#include "framework/core/TrackedMemory.h"

#include "platform/toolbox/Memory.h"

#include <atomic>

namespace
{
// Changed by whichever thread allocates or frees; relaxed, they are only totals.
std::atomic<int32_t> gMemInUse{0};
std::atomic<int32_t> gNumPtrsInUse{0};

constexpr int32_t kSpareBytes = 32;

Ptr Track(Ptr block)
{
    if (!block) return nullptr;
    const Size size = GetPtrSize(block);
    gMemInUse.fetch_add(size, std::memory_order_relaxed);
    gNumPtrsInUse.fetch_add(1, std::memory_order_relaxed);
    HoldMemory(block, size_t(size));
    return block;
}
} // namespace

Ptr NewTrackedPtrClear(int32_t size)
{
    if (size < 0) return nullptr;
    return Track(NewPtrClear(size));
}

Ptr NewTrackedPtr(int32_t size)
{
    if (size < 0 || size > INT32_MAX - kSpareBytes) return nullptr;
    return Track(NewPtr(size + kSpareBytes));
}

void DisposeTrackedPtr(Ptr block)
{
    if (!block) return;
    const Size size = GetPtrSize(block);
    gMemInUse.fetch_sub(size, std::memory_order_relaxed);
    gNumPtrsInUse.fetch_sub(1, std::memory_order_relaxed);
    UnholdMemory(block, size_t(size));
    DisposePtr(block);
}

int32_t GetMemInUse()
{
    return gMemInUse.load(std::memory_order_relaxed);
}
int32_t GetNumPtrsInUse()
{
    return gNumPtrsInUse.load(std::memory_order_relaxed);
}
int32_t GetTrackedMemAvailable()
{
    return 0x7FFFFFFF;
}
void CompactTrackedMem() {}
