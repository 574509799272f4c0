/*
 * Provides the microsecond and tick clocks, read either from CLOCK_MONOTONIC or from a simulated
 * clock. gSimulated picks the source and gSimulatedNow holds the simulated time. Now reads
 * whichever source is active, and TickCount and Delay go through it; Microseconds always reads the
 * monotonic clock.
 */
#include "platform/toolbox/Time.h"

#include <atomic>
#include <cassert>
#include <ctime>

namespace
{

// Written by the thread that drives the simulation, read anywhere.
std::atomic<bool> gSimulated{false};
std::atomic<UInt64> gSimulatedNow{0};

UInt64 Monotonic()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds are folded into one microsecond count.
    return UInt64(ts.tv_sec) * 1000000u + UInt64(ts.tv_nsec) / 1000u;
}

} // namespace

void Microseconds(UnsignedWide* microTickCount)
{
    *microTickCount = UInt64ToUnsignedWide(Monotonic());
}

UInt64 MicrosecondsNow()
{
    return Monotonic();
}

UInt32 TickCount()
{
    // Ticks are microseconds * 60 / 1000000, so 50000 microseconds gives tick 3.
    return UInt32(SolvaneClock::Now() * 60u / 1000000u);
}

void Delay(UInt32 numTicks, UInt32* finalTicks)
{
    if (SolvaneClock::IsSimulated()) {
        SolvaneClock::AdvanceTicks(numTicks);
    } else {
        UInt64 end = Monotonic() + UInt64(numTicks) * 1000000u / 60u;
        // Sleeps again until the deadline, so an early return from nanosleep only shortens one
        // round.
        for (UInt64 now = Monotonic(); now < end; now = Monotonic()) {
            UInt64 left = end - now;
            timespec ts{time_t(left / 1000000u), long(left % 1000000u) * 1000};
            nanosleep(&ts, nullptr);
        }
    }
    if (finalTicks) *finalTicks = TickCount();
}

namespace SolvaneClock
{

void UseSimulated(UInt64 startMicroseconds)
{
    gSimulatedNow.store(startMicroseconds, std::memory_order_relaxed);
    // The flag is stored with release after the start time, so a reader that sees it set (acquire)
    // also sees that start.
    gSimulated.store(true, std::memory_order_release);
}

void UseRealTime()
{
    gSimulated.store(false, std::memory_order_release);
}

bool IsSimulated()
{
    return gSimulated.load(std::memory_order_acquire);
}

UInt64 Now()
{
    return IsSimulated() ? gSimulatedNow.load(std::memory_order_relaxed) : Monotonic();
}

void Set(UInt64 microseconds)
{
    assert(IsSimulated() && "SolvaneClock::Set needs the simulated clock");
    gSimulatedNow.store(microseconds, std::memory_order_relaxed);
}

void Advance(UInt64 microseconds)
{
    assert(IsSimulated() && "SolvaneClock::Advance needs the simulated clock");
    gSimulatedNow.fetch_add(microseconds, std::memory_order_relaxed);
}

void AdvanceTicks(UInt32 ticks)
{
    // Whole ticks: move to the start of the tick `ticks` later, so TickCount grows by exactly that.
    assert(IsSimulated() && "SolvaneClock::AdvanceTicks needs the simulated clock");
    UInt64 now = gSimulatedNow.load(std::memory_order_relaxed);
    UInt64 tick = now * 60u / 1000000u + ticks;
    // Rounds the tick's start up so it maps back to that tick. For example, now 20000 is tick 1;
    // two more ticks make tick 3, so target is (3000000 + 59) / 60 = 50000, and 50000 * 60 /
    // 1000000 is 3.
    UInt64 target = (tick * 1000000u + 59u) / 60u;
    // With ticks 0 the target is at or before now, and this call does not move the clock back.
    if (target > now) gSimulatedNow.store(target, std::memory_order_relaxed);
}

} // namespace SolvaneClock
