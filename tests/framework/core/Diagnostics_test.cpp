// The debugging tools no deliverable uses: guarded heap blocks, the DSP load meter, the parameter
// table and the method trace.
#include "framework/core/ConsoleLog.h"
#include "framework/core/CpuMeter.h"
#include "framework/core/GuardedBlock.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/ParmTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(GuardedBlock, FindsAWritePastEitherEnd)
{
    // Stderr is captured for the whole test so that the messages from Check, CheckPool,
    // LogInfoOnPointer and the refused zero-size block can be searched for at the end.
    testing::internal::CaptureStderr();
    // Pool sizes are compared with the count at the start, since the pool is static and may
    // already hold blocks.
    const int32_t pool0 = GuardedBlock::PoolSize();
    {
        GuardedBlock block(10, "Diagnostics_test.cpp", 17);
        ASSERT_NE(block.Get(), nullptr);
        EXPECT_EQ(GuardedBlock::PoolSize(), pool0 + 1);
        std::memset(block.Get(), 0x55, 10);
        EXPECT_EQ(block.Check(), 0);
        EXPECT_EQ(GuardedBlock::CheckPool(), 0);
        EXPECT_TRUE(GuardedBlock::LogInfoOnPointer(block.Get()));

        // Check reports 1 for one broken guard; the byte before the start is then broken too, so
        // CheckPool, over a pool of one block, finds 2, as the logged "poolSize 1, result 2"
        // shows.
        static_cast<unsigned char*>(block.Get())[10] = 0; // one byte past the end
        EXPECT_EQ(block.Check(), 1);
        static_cast<unsigned char*>(block.Get())[-1] = 0; // one byte before the start
        EXPECT_EQ(GuardedBlock::CheckPool(), 2);
        // Repair so the destructor frees it quietly.
        static_cast<unsigned char*>(block.Get())[10] = 'K';
        static_cast<unsigned char*>(block.Get())[-1] = 'P';
        EXPECT_EQ(block.Check(), 0);

        // A request for zero bytes yields no pointer, makes Check return -1 and adds nothing to
        // the pool.
        GuardedBlock refused(0, "Diagnostics_test.cpp", 31);
        EXPECT_EQ(refused.Get(), nullptr);
        EXPECT_EQ(refused.Check(), -1);
        EXPECT_EQ(GuardedBlock::PoolSize(), pool0 + 1);
    }
    EXPECT_EQ(GuardedBlock::PoolSize(), pool0);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Check error at"), std::string::npos);
    EXPECT_NE(text.find("[CheckPool] poolSize 1, result 2"), std::string::npos);
    EXPECT_NE(text.find("File Diagnostics_test.cpp, line 17 | check ok | real size 42"), std::string::npos);
    EXPECT_NE(text.find("Get (Diagnostics_test.cpp, 31) requestedPtr == NULL"), std::string::npos);
}

namespace
{
// The meter reads this clock instead of real time, so every idle and busy span in the test is
// exact.
uint64_t gFakeNow = 0;
uint64_t FakeClock()
{
    return gFakeNow;
}

class RecordingLog : public ConsoleLog
{
public:
    std::string last;

protected:
    void WriteLine(const char* line) override { last = line; }
};
} // namespace

TEST(CpuMeter, LoadIsBusyOverIdlePlusBusy)
{
    CpuMeter meter("dsp", FakeClock);
    // "strM" starts a measured stretch and "endM" ends it; the idle time is the gap since the
    // previous "endM".
    auto cycle = [&](uint64_t start, uint64_t end) {
        gFakeNow = start;
        meter.ReceiveMessage(nullptr, FourCC("strM"), nullptr);
        gFakeNow = end;
        meter.ReceiveMessage(nullptr, FourCC("endM"), nullptr);
    };
    cycle(1000, 1030); // no idle time known yet: all busy
    cycle(1100, 1130); // idle 70, busy 30
    cycle(1210, 1230); // idle 80, busy 20
    const float* history = meter.GetMeterData();
    EXPECT_FLOAT_EQ(history[CpuMeter::kHistory - 3], 1.0f);
    EXPECT_FLOAT_EQ(history[CpuMeter::kHistory - 2], 0.3f);
    EXPECT_FLOAT_EQ(history[CpuMeter::kHistory - 1], 0.2f);
    EXPECT_EQ(history[0], 0.0f);
    // The percentage is the history's sum, 1.0 + 0.3 + 0.2 = 1.5, over 200; the peak is the first,
    // all-busy cycle.
    EXPECT_FLOAT_EQ(meter.GetPercentage(), 1.5f / 200.0f);
    EXPECT_FLOAT_EQ(meter.GetPeakPercentage(), 1.0f);

    // A timed stretch is logged in microseconds.
    RecordingLog log;
    // The global logger points at the local log only around the timed stretch, and is reset before
    // the log goes out of scope.
    gKorrinLogger = &log;
    gFakeNow = 5000;
    meter.ReceiveMessage(nullptr, FourCC("strL"), nullptr);
    gFakeNow = 5250;
    meter.ReceiveMessage(nullptr, FourCC("endL"), nullptr);
    gKorrinLogger = nullptr;
    EXPECT_EQ(log.last, "250 microsecs\n");
}

// The table holds two parameters: a third is refused and stays with the caller. An unknown ID,
// kNoParmID, and an index below 0 or at the count all give null.
TEST(ParmTable, LooksUpByIDAndIndexAndOwnsItsParameters)
{
    ParmTable table(2);
    auto* gain = new FloatParm(7, 0.5f, 0.0f, 1.0f);
    auto* count = new LongParm(3, 1, 0, 10);
    EXPECT_EQ(table.GetParmFromType(kNoParmID), nullptr);
    EXPECT_TRUE(table.AddParm(gain));
    EXPECT_TRUE(table.AddParm(count));
    LongParm extra(9, 0, 0, 1);
    EXPECT_FALSE(table.AddParm(&extra)); // full: not taken
    EXPECT_EQ(table.GetParmFromType(3), count);
    EXPECT_EQ(table.GetParmFromType(7), gain);
    EXPECT_EQ(table.GetParmFromType(9), nullptr);
    EXPECT_EQ(table.GetParmFromIndex(0), gain);
    EXPECT_EQ(table.GetParmFromIndex(2), nullptr);
    EXPECT_EQ(table.GetParmFromIndex(-1), nullptr);
    // The table deletes gain and count (ASan reports a leak otherwise).
}

// Building and destroying a trace writes nothing to the installed logger.
TEST(stMethod, RecordsNothing)
{
    RecordingLog log;
    gKorrinLogger = &log;
    {
        stMethod trace("%s %d", "Process", 1);
    }
    gKorrinLogger = nullptr;
    EXPECT_EQ(log.last, "");
}
