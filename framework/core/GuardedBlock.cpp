/*
 * Each block mallocs its size plus two 16-byte guards, fills them with known patterns and
 * registers in a static pool. Check compares the guards with the patterns, CheckPool sums Check
 * over the pool, and Free unregisters, writes the freed patterns, zeroes and frees. Every message
 * goes through one logger made on first use.
 */
#include "framework/core/GuardedBlock.h"

#include "framework/core/ConsoleLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
const char kFrontGuard[] = "ABCDEFGHIJKLMNOP";
const char kBackGuard[] = "KLMNOPQRSTUVWXYZ";
const char kFreedFront[] = "abcdefghijklmnop";
const char kFreedBack[] = "klmnopqrstuvwxyz";

std::unique_ptr<ConsoleLog> gMemoryLogger;
} // namespace

std::vector<GuardedBlock*> GuardedBlock::fKorrinMemoryPool;

ConsoleLog* GuardedBlock::Logger()
{
    // Made on first use and kept until the program exits.
    if (!gMemoryLogger) gMemoryLogger = std::make_unique<ConsoleLog>("KorrinMemory");
    return gMemoryLogger.get();
}

GuardedBlock::GuardedBlock(int32_t size, const char* file, int32_t line) : fRequestedSize(size), fLine(line)
{
    std::snprintf(fFile, sizeof fFile, "%s", file ? file : "");
    ConsoleLog* log = Logger();
    // Each new block first checks every live block, so damage is reported at the next allocation
    // at the latest.
    CheckPool();
    if (size <= 0) {
        log->LogPrintf("GuardedBlock (%s, %d) refused size %d", fFile, int(fLine), int(size));
        return;
    }
    // Keeps size + 32 within int32_t.
    if (size > INT32_MAX - 2 * kGuardSize) {
        log->LogPrintf("GuardedBlock (%s, %d) size %d too large", fFile, int(fLine), int(size));
        return;
    }
    // Example: size 100 gives 132 bytes: front guard 0..15, user area 16..115, back guard
    // 116..131.
    fRealSize = size + 2 * kGuardSize;
    fRealPtr = static_cast<unsigned char*>(std::malloc(size_t(fRealSize)));
    if (!fRealPtr) {
        fRealSize = 0;
        return;
    }
    std::memcpy(fRealPtr, kFrontGuard, kGuardSize);
    fRequestedPtr = fRealPtr + kGuardSize;
    std::memcpy(fRequestedPtr + size, kBackGuard, kGuardSize);
    // Only allocated blocks join the pool, so Check on a pool member never returns -1.
    fKorrinMemoryPool.push_back(this);
}

GuardedBlock::~GuardedBlock()
{
    if (fRealPtr) {
        const int32_t damage = Check();
        if (damage != 0) Logger()->LogPrintf("dealloc %s %d: %d", fFile, int(fLine), int(damage));
    }
    Free();
}

void* GuardedBlock::Get()
{
    if (!fRequestedPtr) Logger()->LogPrintf("Get (%s, %d) requestedPtr == NULL", fFile, int(fLine));
    return fRequestedPtr;
}

int32_t GuardedBlock::Check()
{
    if (!fRealPtr) return -1;
    int32_t damage = 0;
    for (int32_t i = 0; i < kGuardSize; ++i) {
        // One count per differing byte, so 0 to 32; the back guard starts right after the
        // requested size.
        damage += fRealPtr[i] != static_cast<unsigned char>(kFrontGuard[i]);
        damage += fRequestedPtr[fRequestedSize + i] != static_cast<unsigned char>(kBackGuard[i]);
    }
    if (damage != 0)
        Logger()->LogPrintf("Check error at %p (requested %p), %s line %d", static_cast<void*>(fRealPtr),
                            static_cast<void*>(fRequestedPtr), fFile, int(fLine));
    return damage;
}

void GuardedBlock::Free()
{
    // Leaves the pool first, even when nothing was allocated; a second Free finds nothing left to
    // do.
    auto it = std::find(fKorrinMemoryPool.begin(), fKorrinMemoryPool.end(), this);
    if (it != fKorrinMemoryPool.end()) fKorrinMemoryPool.erase(it);
    if (!fRealPtr) return;
    std::memcpy(fRealPtr, kFreedFront, kGuardSize);
    std::memcpy(fRequestedPtr + fRequestedSize, kFreedBack, kGuardSize);
    std::memset(fRequestedPtr, 0, size_t(fRequestedSize));
    std::free(fRealPtr);
    fRealPtr = nullptr;
    fRequestedPtr = nullptr;
    fRealSize = 0;
}

int32_t GuardedBlock::CheckPool()
{
    int32_t sum = 0;
    // Pool members are always allocated, so the sum counts damaged bytes only.
    for (GuardedBlock* block : fKorrinMemoryPool)
        sum += block->Check();
    if (sum != 0)
        Logger()->LogPrintf("[CheckPool] poolSize %d, result %d", int(fKorrinMemoryPool.size()), int(sum));
    return sum;
}

void GuardedBlock::LogPool()
{
    for (GuardedBlock* block : fKorrinMemoryPool)
        Logger()->LogPrintf("Log %s %d: %d", block->fFile, int(block->fLine), int(block->Check()));
}

GuardedBlock* GuardedBlock::Find(const void* pointer)
{
    if (!pointer) return nullptr;
    // A linear search that matches only the start of a user area; a pointer inside a block is not
    // found.
    for (GuardedBlock* block : fKorrinMemoryPool)
        if (block->fRequestedPtr == pointer) return block;
    return nullptr;
}

void GuardedBlock::LogPrintf(const char* format, ...)
{
    // Cut to kPrintfCapacity - 1 characters, as ConsoleLog::LogPrintf does.
    char text[ConsoleLog::kPrintfCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Logger()->LogString(text);
}

bool GuardedBlock::LogInfoOnPointer(const void* pointer)
{
    for (GuardedBlock* block : fKorrinMemoryPool) {
        if (block->fRequestedPtr != pointer) continue;
        const int32_t check = block->Check();
        Logger()->LogPrintf(
            "File %s, line %d | check %s | real size %d | real ptr %p | requested size %d | requested ptr %p",
            block->fFile, int(block->fLine), check == 0 ? "ok" : "not ok", int(block->fRealSize),
            static_cast<void*>(block->fRealPtr), int(block->fRequestedSize),
            static_cast<void*>(block->fRequestedPtr));
        return true;
    }
    return false;
}
