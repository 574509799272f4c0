/*
 * Checks the microsecond clock against its 64-bit form, and that TickCount and Delay run at 60
 * ticks a second on the simulated clock and follow the monotonic clock in real time.
 */
#include "platform/toolbox/Time.h"

#include <gtest/gtest.h>

TEST(Time, MicrosecondsNeverGoBackAndMatchTheWideForm)
{
    UnsignedWide a;
    Microseconds(&a);
    UInt64 b = MicrosecondsNow();
    UnsignedWide c;
    Microseconds(&c);
    EXPECT_LE(UnsignedWideToUInt64(a), b);
    EXPECT_LE(b, UnsignedWideToUInt64(c));
    EXPECT_EQ(UnsignedWideToUInt64(UInt64ToUnsignedWide(0x123456789ABCDEFull)), 0x123456789ABCDEFull);
}

TEST(Time, TheSimulatedClockDrivesTicks)
{
    SolvaneClock::UseSimulated(0);
    EXPECT_EQ(TickCount(), 0u);
    SolvaneClock::Advance(16666); // just under one tick
    EXPECT_EQ(TickCount(), 0u);
    // 16667 µs times 60 is just over 1000000, so the count reaches one tick.
    SolvaneClock::Advance(1);
    EXPECT_EQ(TickCount(), 1u);
    SolvaneClock::Set(1000000);
    EXPECT_EQ(TickCount(), 60u);
    SolvaneClock::AdvanceTicks(10);
    EXPECT_EQ(TickCount(), 70u);
    UInt32 final = 0;
    Delay(5, &final);
    EXPECT_EQ(final, 75u) << "Delay advances a simulated clock instead of sleeping";
    // 0xFFFFFFFF × 10^6 / 60 divides exactly, so this is 2^32 - 1 + 60 ticks, which wraps to 59 in
    // 32 bits.
    SolvaneClock::Set(UInt64(0xFFFFFFFFull) * 1000000u / 60u + 1000000u);
    EXPECT_LT(TickCount(), 100u) << "ticks wrap at 2^32 like the original";
    SolvaneClock::UseRealTime();
    EXPECT_FALSE(SolvaneClock::IsSimulated());
}

TEST(Time, RealTimeTicksFollowTheMonotonicClock)
{
    SolvaneClock::UseRealTime();
    UInt32 t0 = TickCount();
    UInt32 t1 = 0;
    Delay(2, &t1);
    // Unsigned subtraction gives the right difference even if the count wraps between the reads;
    // the upper bound allows up to a second of scheduling delay.
    EXPECT_GE(t1 - t0, 2u);
    EXPECT_LT(t1 - t0, 60u);
}
