// A logger that writes lines to the console (standard error, through CFShow).
//
// LogString is guarded against re-entry on one thread: a text that arrives while a line is being
// written (from inside the write) is kept as the pending line and written first by the next call.
// No locks: one logger is used from one thread at a time. Never used on the audio thread.
#pragma once

#include "framework/core/Transceiver.h"
#include "platform/toolbox/CoreFoundation.h"

#include <cstdint>
#include <string>

class ConsoleLog : public Transceiver
{
public:
    // A line holds at most kLineCapacity - 1 characters; longer text is cut.
    static constexpr int32_t kLineCapacity = 1024;
    // LogPrintf formats into this many bytes (at most 311 characters).
    static constexpr int32_t kPrintfCapacity = 312;

    // Logs "Log is up: <tag>" with the host tag (GetKorrinHostTag).
    ConsoleLog();
    // Logs "Log is up: <name> <tag>".
    explicit ConsoleLog(const char* name);
    ~ConsoleLog() override;

    void LogString(const char* text);
    // A Pascal string, written at once.
    void LogString(const unsigned char* pascalText);
    void LogPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* GetName() const { return fName.c_str(); }
    // The last line written (empty before the first).
    const char* GetLastLine() const { return fLastLine; }

protected:
    // Shows one line (already cut to fit and terminated) on the console: a Mac Roman string made
    // over the text without copying, kept as the last line, shown with CFShow. A subclass may send
    // lines elsewhere; whatever it logs from in here becomes the pending line.
    virtual void WriteLine(const char* line);

private:
    void Write(const char* text);

    char fLastLine[kLineCapacity] = {};
    CFStringRef fLastString = nullptr; // over fLastLine
    char fPending[kLineCapacity] = {};
    bool fBusy = false;
    std::string fName;
};
