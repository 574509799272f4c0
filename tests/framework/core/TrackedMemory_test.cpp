/*
 * Checks the tracked allocator's counters of blocks and bytes in use through cleared and uncleared
 * allocation, disposal, refused sizes and concurrent threads. It also checks the debug forms that
 * take a file name and line. Each test first records the counters and then compares differences,
 * so blocks held elsewhere do not affect the result. The last test captures standard error and
 * searches it for the reports of a refused size, an overrun, the leak listing and a non-debug
 * block passed to the debug disposal.
 */
#include "framework/core/TrackedMemory.h"

#include "framework/core/GuardedBlock.h"

#include <gtest/gtest.h>

#include <string>

#include <thread>
#include <vector>

TEST(TrackedMemory, CountsBlocksAndBytesInUse)
{
    const int32_t bytes0 = GetMemInUse(), blocks0 = GetNumPtrsInUse();
    Ptr a = NewTrackedPtrClear(100), b = NewTrackedPtrClear(100), c = NewTrackedPtrClear(100);
    ASSERT_TRUE(a && b && c);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(GetNumPtrsInUse() - blocks0, 3);
    EXPECT_EQ(GetMemInUse() - bytes0, 300);
    DisposeTrackedPtr(b);
    EXPECT_EQ(GetNumPtrsInUse() - blocks0, 2);
    EXPECT_EQ(GetMemInUse() - bytes0, 200);
    DisposeTrackedPtr(a);
    DisposeTrackedPtr(c);
    EXPECT_EQ(GetNumPtrsInUse(), blocks0);
    EXPECT_EQ(GetMemInUse(), bytes0);
}

TEST(TrackedMemory, NullAndRefusedBlocksLeaveTheCountersAlone)
{
    const int32_t bytes0 = GetMemInUse(), blocks0 = GetNumPtrsInUse();
    DisposeTrackedPtr(nullptr);
    // A negative size is refused with a null result, and neither counter moves.
    EXPECT_EQ(NewTrackedPtrClear(-1), nullptr);
    EXPECT_EQ(NewTrackedPtr(-1), nullptr);
    EXPECT_EQ(GetNumPtrsInUse(), blocks0);
    EXPECT_EQ(GetMemInUse(), bytes0);
}

TEST(TrackedMemory, UnclearedBlockHasSpareBytesAndBalances)
{
    const int32_t bytes0 = GetMemInUse();
    Ptr p = NewTrackedPtr(10);
    ASSERT_NE(p, nullptr);
    // Index 41 is the last of the 42 bytes counted for a 10-byte uncleared request.
    p[10 + 31] = 1; // the spare bytes belong to the block
    EXPECT_EQ(GetMemInUse() - bytes0, 42);
    DisposeTrackedPtr(p);
    EXPECT_EQ(GetMemInUse(), bytes0);
    EXPECT_EQ(GetTrackedMemAvailable(), 0x7FFFFFFF);
}

TEST(TrackedMemory, CountersStayExactUnderConcurrentUse)
{
    const int32_t bytes0 = GetMemInUse(), blocks0 = GetNumPtrsInUse();
    std::vector<std::thread> threads;
    // Four threads each make 5000 allocate-and-free pairs of sizes 16 to 22; a lost counter update
    // would leave a nonzero difference after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 5000; ++i)
                DisposeTrackedPtr(NewTrackedPtrClear(16 + i % 7));
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(GetNumPtrsInUse(), blocks0);
    EXPECT_EQ(GetMemInUse(), bytes0);
}

TEST(TrackedMemory, DebugFormsNameTheFileAndLineOfAnOverrunOrALeak)
{
    const int32_t bytes0 = GetMemInUse(), blocks0 = GetNumPtrsInUse();
    // Standard error is captured from here so the reports checked at the end can be searched.
    testing::internal::CaptureStderr();
    Ptr kept = NewTrackedPtrClear(100, "mixer.cpp", 120);
    Ptr overrun = NewTrackedPtr(10, "voice.cpp", 45);
    ASSERT_TRUE(kept && overrun);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(kept[i], 0) << i;
    EXPECT_EQ(GetNumPtrsInUse() - blocks0, 2);
    EXPECT_EQ(GetMemInUse() - bytes0, 100 + 42); // the uncleared form keeps its 32 spare bytes
    // Size zero is refused by the debug form and reported with its file and line.
    EXPECT_EQ(NewTrackedPtrClear(0, "zero.cpp", 7), nullptr);

    overrun[10 + 31] = 1; // the spare bytes belong to the block
    overrun[10 + 32] = 0; // one byte past them does not
    DisposeTrackedPtr(overrun, TRACKED_HERE);
    GuardedBlock::LogPool(); // the leak report: every block still in use

    Ptr plain = NewTrackedPtrClear(8);
    DisposeTrackedPtr(plain, "free.cpp", 9); // not a debug block: reported, left alone
    EXPECT_EQ(GetNumPtrsInUse() - blocks0, 2);
    DisposeTrackedPtr(plain);
    DisposeTrackedPtr(kept); // the plain form frees a debug block too
    EXPECT_EQ(GetNumPtrsInUse(), blocks0);
    EXPECT_EQ(GetMemInUse(), bytes0);
    // The pool of debug blocks is empty once both debug blocks have been freed.
    EXPECT_EQ(GuardedBlock::PoolSize(), 0);

    const std::string text = testing::internal::GetCapturedStderr();
    for (const char* line :
         {"GuardedBlock (zero.cpp, 7) refused size 0", "voice.cpp line 45", "dealloc voice.cpp 45: 1",
          "Log mixer.cpp 120: 0", "DisposeTrackedPtr (free.cpp, 9): "})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The kept block must be listed with 0 and never with 1, while the overrun block's disposal
    // reports 1.
    EXPECT_EQ(text.find("mixer.cpp 120: 1"), std::string::npos);
}
