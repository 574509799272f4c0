#include "framework/core/TrackedMemory.h"

#include <gtest/gtest.h>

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
