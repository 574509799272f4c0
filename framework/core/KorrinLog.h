// The framework's log function. Every subsystem calls _Log with class-and-method texts; it is silent
// unless a logger is installed in gKorrinLogger, which no deliverable does. Never call it on the
// audio thread (it formats and writes to the console).
#pragma once

#include <atomic>

class ConsoleLog;

// The installed logger, null at load. Whoever installs one owns it (the MAS unload deletes it).
// Written by the host's main thread at load or unload, read by any thread that logs.
extern std::atomic<ConsoleLog*> gKorrinLogger;

// Formats with the printf rules into a bounded line (at most 1023 characters; longer text is cut)
// and hands it to the logger's LogString. Returns at once when no logger is installed.
void _Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The host tag the logger announces itself with ("RTAS", "AU", "MAS" or "VST"); each host adapter
// sets its own at load. "Korrin" until one is set. The text must outlive the deliverable.
void SetKorrinHostTag(const char* tag);
const char* GetKorrinHostTag();

// A method-trace scope. It records nothing in these builds.
class stMethod
{
public:
    explicit stMethod(const char* format, ...) __attribute__((format(printf, 2, 3)));
    stMethod(const stMethod&) = delete;
    stMethod& operator=(const stMethod&) = delete;
};
