#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Keeps every line written after construction (the announcement is written by the base, before
// this class exists) instead of showing it; logs once more from inside the write of "first".
class RecordingLog : public ConsoleLog
{
public:
    explicit RecordingLog(const char* name) : ConsoleLog(name) {}
    std::vector<std::string> lines;

protected:
    void WriteLine(const char* line) override
    {
        lines.emplace_back(line);
        if (lines.back() == "first") LogString("nested");
    }
};

// Installs a logger for one test and removes it again.
struct Installed {
    explicit Installed(ConsoleLog* log) { gKorrinLogger = log; }
    ~Installed() { gKorrinLogger = nullptr; }
};

} // namespace

TEST(KorrinLog, IsSilentWithoutALogger)
{
    ASSERT_EQ(gKorrinLogger.load(), nullptr);
    testing::internal::CaptureStderr();
    _Log("nobody hears %s %d", "this", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(KorrinLog, FormatsIntoTheInstalledLoggerWithinOneLine)
{
    RecordingLog log("test");
    Installed scope(&log);
    _Log("%s::%s %d", "DrennicProcess", "InitBuffers", 42);
    const std::string huge(3000, 'x');
    _Log("%s", huge.c_str());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "DrennicProcess::InitBuffers 42");
    EXPECT_EQ(log.lines[1], std::string(ConsoleLog::kLineCapacity - 1, 'x'));
    EXPECT_STREQ(log.GetLastLine(), log.lines[1].c_str());
}

TEST(ConsoleLog, TextLoggedDuringAWriteComesOutBeforeTheNextLine)
{
    RecordingLog log("order");
    log.LogString("first");
    log.LogString("second");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"first", "nested", "second"}));
}

TEST(ConsoleLog, PrintfPascalAndConsoleForms)
{
    RecordingLog log("forms");
    const std::string long400(400, 'y');
    log.LogPrintf("%s", long400.c_str());
    EXPECT_EQ(log.lines.back(), std::string(ConsoleLog::kPrintfCapacity - 1, 'y'));
    const unsigned char pascal[] = "\x05Hello, world";
    log.LogString(pascal);
    EXPECT_EQ(log.lines.back(), "Hello");

    // The plain logger shows its lines on standard error, the unnamed one with the host tag only.
    // Lines are Mac Roman text: 0x8E is e acute, shown in UTF-8.
    testing::internal::CaptureStderr();
    {
        ConsoleLog plain;
        plain.LogString("to the console, caf\x8E");
        EXPECT_STREQ(plain.GetLastLine(), "to the console, caf\x8E");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Log is up: Korrin\nto the console, caf\xC3\xA9\n");
}
