// A guarded debug heap block: the user area sits between two 16-byte guards, so writes past either
// end are found by Check. Every live block is kept in one class-wide pool that CheckPool walks.
// A debugging tool for one thread at a time; messages go to a ConsoleLog named "KorrinMemory",
// made with the first block.
#pragma once

#include <cstdint>
#include <vector>

class ConsoleLog;

class GuardedBlock
{
public:
    static constexpr int32_t kGuardSize = 16;

    // Checks the pool, then allocates size bytes between the guards and joins the pool. A size of 0
    // or less is refused with a message and allocates nothing. file (up to 127 characters) and line
    // name the caller in messages.
    GuardedBlock(int32_t size, const char* file, int32_t line);
    // Logs when the guards are damaged, then frees as Free does.
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    // The user area (null, with a message, when nothing was allocated).
    void* Get();
    int32_t GetRequestedSize() const { return fRequestedSize; }
    // 0 while both guards are intact; else the number of damaged guard bytes, logged. -1 when the
    // block was never allocated.
    int32_t Check();
    // Leaves the pool, overwrites the guards with lower-case letters, zeroes the user area, frees.
    void Free();

    // The sum of Check over the pool (logged when not 0).
    static int32_t CheckPool();
    static void LogPool();
    // Logs what the pool knows about the block holding this user pointer; false when none does.
    static bool LogInfoOnPointer(const void* pointer);
    static int32_t PoolSize() { return int32_t(fKorrinMemoryPool.size()); }
    // The pool's block whose user area starts at this pointer; null when none.
    static GuardedBlock* Find(const void* pointer);
    // A message through the debug heap's logger.
    static void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    static ConsoleLog* Logger();

    int32_t fRequestedSize;
    unsigned char* fRequestedPtr = nullptr;
    unsigned char* fRealPtr = nullptr;
    int32_t fRealSize = 0;
    char fFile[128];
    int32_t fLine;

    static std::vector<GuardedBlock*> fKorrinMemoryPool;
};
