/*
 * Holds the installed logger and the host tag in atomics, and formats log lines for the logger
 * when one is installed.
 */
#include "framework/core/KorrinLog.h"

#include "framework/core/ConsoleLog.h"

#include <cstdarg>
#include <cstdio>

std::atomic<ConsoleLog*> gKorrinLogger{nullptr};

namespace
{
std::atomic<const char*> gHostTag{"Korrin"};
}

void _Log(const char* format, ...)
{
    ConsoleLog* logger = gKorrinLogger.load(std::memory_order_acquire);
    // Without a logger nothing is formatted.
    if (!logger || !format) return;
    char line[ConsoleLog::kLineCapacity];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer text and always terminates the line.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    logger->LogString(line);
}

void SetKorrinHostTag(const char* tag)
{
    if (tag) gHostTag.store(tag, std::memory_order_relaxed);
}

const char* GetKorrinHostTag()
{
    return gHostTag.load(std::memory_order_relaxed);
}

stMethod::stMethod(const char*, ...) {}
