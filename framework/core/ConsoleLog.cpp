/*
 * Writes log lines to the console and keeps the last line shown. LogPrintf formats into a fixed
 * buffer and goes through LogString's re-entry guard; Write cuts the text into fLastLine and hands
 * it to WriteLine.
 */
#include "framework/core/ConsoleLog.h"

#include "framework/core/KorrinLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

// Copies text into a line buffer, cut to fit and always terminated.
void CopyLine(char (&line)[ConsoleLog::kLineCapacity], const char* text)
{
    std::snprintf(line, sizeof line, "%s", text ? text : "");
}

} // namespace

ConsoleLog::ConsoleLog()
{
    LogPrintf("Log is up: %s", GetKorrinHostTag());
}

ConsoleLog::ConsoleLog(const char* name) : fName(name ? name : "")
{
    LogPrintf("Log is up: %s %s", fName.c_str(), GetKorrinHostTag());
}

ConsoleLog::~ConsoleLog()
{
    if (fLastString) CFRelease(fLastString);
}

void ConsoleLog::LogString(const char* text)
{
    // A call made during a write keeps only its text as the pending line; a second such call
    // replaces the first.
    if (fBusy) {
        CopyLine(fPending, text);
        return;
    }
    fBusy = true;
    if (fPending[0]) {
        // Taken out first: the write may set a new pending line.
        char pending[kLineCapacity];
        std::memcpy(pending, fPending, sizeof pending);
        fPending[0] = 0;
        Write(pending);
    }
    Write(text);
    fBusy = false;
}

void ConsoleLog::LogString(const unsigned char* pascalText)
{
    if (!pascalText) return;
    // The length byte is at most 255, so 256 bytes hold the text and its terminator; this overload
    // calls Write directly, without the pending line.
    char text[256];
    std::memcpy(text, pascalText + 1, pascalText[0]);
    text[pascalText[0]] = 0;
    Write(text);
}

void ConsoleLog::LogPrintf(const char* format, ...)
{
    if (!format) return;
    char text[kPrintfCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogString(text);
}

void ConsoleLog::Write(const char* text)
{
    char line[kLineCapacity];
    CopyLine(line, text);
    std::memcpy(fLastLine, line, sizeof line);
    WriteLine(fLastLine);
}

void ConsoleLog::WriteLine(const char* line)
{
    // kCFAllocatorNull means the string neither copies nor frees the bytes, so it is built over
    // the member fLastLine, which outlives it, and the last one is released in the destructor.
    CFStringRef text = CFStringCreateWithCStringNoCopy(kCFAllocatorDefault, line, kCFStringEncodingMacRoman,
                                                       kCFAllocatorNull);
    if (!text) return;
    if (fLastString) CFRelease(fLastString);
    fLastString = text;
    CFShow(text);
}
