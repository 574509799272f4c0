/*
 * Tests the memory layer. Pointers and handles remember their size, clear on request, keep 16-byte
 * alignment and keep their contents across resizes. Failures are reported through MemError, which
 * a later success resets to noErr. Null disposes are accepted, and BlockMoveData copies
 * overlapping ranges.
 */
#include "platform/toolbox/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Memory, PointersRememberTheirSizeAndClearWhenAsked)
{
    for (Size n : {0, 1, 15, 16, 100, 4097}) {
        Ptr p = NewPtrClear(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(MemError(), noErr);
        EXPECT_EQ(GetPtrSize(p), n);
        for (Size i = 0; i < n; ++i)
            ASSERT_EQ(p[i], 0) << n << " byte " << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "blocks keep 16-byte alignment";
        DisposePtr(p);
    }
    EXPECT_EQ(GetPtrSize(nullptr), 0);
    DisposePtr(nullptr);
}

TEST(Memory, AFailedAllocationReportsMemFullErr)
{
    // A negative size is the failure case; it returns null instead of allocating.
    EXPECT_EQ(NewPtr(-1), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(NewHandle(-5), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    Ptr p = NewPtr(8);
    EXPECT_EQ(MemError(), noErr);
    DisposePtr(p);
}

TEST(Memory, HandlesGrowAndShrinkKeepingTheirContents)
{
    Handle h = NewHandleClear(4);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "abcd", 4);
    SetHandleSize(h, 100000);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 100000);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    SetHandleSize(h, 2);
    EXPECT_EQ(GetHandleSize(h), 2);
    EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
    SetHandleSize(h, -1);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 2) << "a refused resize leaves the handle alone";

    // PtrAndHand appends, so "xyz" goes after the two bytes that remain from the shrink.
    EXPECT_EQ(PtrAndHand("xyz", h, 3), noErr);
    EXPECT_EQ(GetHandleSize(h), 5);
    EXPECT_EQ(std::memcmp(*h, "abxyz", 5), 0);

    Handle copy = h;
    // HandToHand replaces the handle variable with a new copy, so copy differs from h but holds
    // the same bytes.
    ASSERT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(std::memcmp(*copy, "abxyz", 5), 0);
    DisposeHandle(copy);
    DisposeHandle(h);
    DisposeHandle(nullptr);
}

TEST(Memory, HoldMemoryNeverFailsAndBlockMoveHandlesOverlap)
{
    Ptr p = NewPtrClear(1 << 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HoldMemory(p, 1 << 20), noErr);
    EXPECT_EQ(UnholdMemory(p, 1 << 20), noErr);
    std::memcpy(p, "0123456789", 10);
    // Copies bytes 0 to 7 forward onto 2 to 9, which overlap: "01234567" lands at offset 2 and
    // gives "0101234567", whereas a plain front-to-back copy would give "0101010101".
    BlockMoveData(p, p + 2, 8);
    EXPECT_EQ(std::memcmp(p, "0101234567", 10), 0);
    // Copies the other way, from offset 2 back down to 0: "01234567" moves down, and the last two
    // bytes "67" are left as they were.
    BlockMoveData(p + 2, p, 8);
    EXPECT_EQ(std::memcmp(p, "0123456767", 10), 0);
    DisposePtr(p);
}
