#include "framework/core/TrackedMemory.h"

#include "framework/core/ConsoleLog.h"
#include "framework/core/GuardedBlock.h"
#include "platform/toolbox/Memory.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{
// Changed by whichever thread allocates or frees; relaxed, they are only totals.
std::atomic<int32_t> gMemInUse{0};
std::atomic<int32_t> gNumPtrsInUse{0};

// Debug blocks handed out and not yet freed: the plain DisposeTrackedPtr searches the debug pool
// only while there are any, so the deliverables' path never touches it.
std::atomic<int32_t> gGuardedInUse{0};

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

namespace
{
Ptr NewGuarded(int32_t size, bool clear, const char* file, int32_t line)
{
    auto* guarded = new (std::nothrow) GuardedBlock(size, file, line); // refuses a size of 0 or less
    if (!guarded) return nullptr;
    auto* user = static_cast<Ptr>(guarded->Get());
    if (!user) {
        delete guarded;
        return nullptr;
    }
    if (clear) std::memset(user, 0, size_t(size));
    gMemInUse.fetch_add(size, std::memory_order_relaxed);
    gNumPtrsInUse.fetch_add(1, std::memory_order_relaxed);
    gGuardedInUse.fetch_add(1, std::memory_order_relaxed);
    return user;
}

// Frees a debug block: the guards are checked (a damaged one is logged with the allocating file
// and line) and the memory released.
void DisposeGuarded(GuardedBlock* guarded)
{
    gMemInUse.fetch_sub(guarded->GetRequestedSize(), std::memory_order_relaxed);
    gNumPtrsInUse.fetch_sub(1, std::memory_order_relaxed);
    gGuardedInUse.fetch_sub(1, std::memory_order_relaxed);
    delete guarded;
}
} // namespace

Ptr NewTrackedPtr(int32_t size, const char* file, int32_t line)
{
    // The same usable size as the plain form, spare bytes included; the guards lie beyond them.
    if (size < 0 || size > INT32_MAX - kSpareBytes) return nullptr;
    return NewGuarded(size + kSpareBytes, false, file, line);
}

Ptr NewTrackedPtrClear(int32_t size, const char* file, int32_t line)
{
    return NewGuarded(size, true, file, line);
}

void DisposeTrackedPtr(Ptr block, const char* file, int32_t line)
{
    if (!block) return;
    if (GuardedBlock* guarded = GuardedBlock::Find(block)) {
        DisposeGuarded(guarded);
        return;
    }
    GuardedBlock::LogPrintf("DisposeTrackedPtr (%s, %d): %p is not a debug block, left alone",
                            file ? file : "", int(line), static_cast<void*>(block));
}

void DisposeTrackedPtr(Ptr block)
{
    if (!block) return;
    if (gGuardedInUse.load(std::memory_order_relaxed) > 0) {
        if (GuardedBlock* guarded = GuardedBlock::Find(block)) {
            DisposeGuarded(guarded);
            return;
        }
    }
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
