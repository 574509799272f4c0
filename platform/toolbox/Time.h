// Time: the microsecond counter, the tick counter and the clock that drives ticks.
//
// Microseconds always reads the real monotonic clock (it measures work). TickCount, Delay and
// whatever the event layer times (event-loop timers, double-click time) read SolvaneClock, which is
// either the real monotonic clock (the default) or a simulated clock that tests and simulated
// hosts set and advance. Any thread may read the clocks; only the driving thread sets them.
#pragma once

#include "platform/toolbox/MacTypes.h"

// A 64-bit count in two 32-bit halves, low half first (the little-endian layout), so its bytes
// equal those of a uint64_t.
struct UnsignedWide {
    UInt32 lo;
    UInt32 hi;
};
static_assert(sizeof(UnsignedWide) == 8);

inline UInt64 UnsignedWideToUInt64(UnsignedWide w)
{
    return (UInt64(w.hi) << 32) | w.lo;
}
inline UnsignedWide UInt64ToUnsignedWide(UInt64 v)
{
    return UnsignedWide{UInt32(v), UInt32(v >> 32)};
}

// Microseconds since an arbitrary start (CLOCK_MONOTONIC); never goes back.
void Microseconds(UnsignedWide* microTickCount);
UInt64 MicrosecondsNow(); // the same as one 64-bit number

// Ticks (1/60 s) of SolvaneClock, wrapping at 2^32 like the original.
UInt32 TickCount();

// Waits numTicks ticks: sleeps in real-time mode, advances the clock in simulated mode.
// finalTicks (may be null) receives TickCount() afterwards.
void Delay(UInt32 numTicks, UInt32* finalTicks);

namespace SolvaneClock
{
// Switches to the simulated clock, starting at startMicroseconds. It moves only when told.
void UseSimulated(UInt64 startMicroseconds = 0);
// Back to the real monotonic clock.
void UseRealTime();
bool IsSimulated();
// Microseconds of the current clock.
UInt64 Now();
// Simulated mode only (asserts otherwise): set the time, or move it forward.
void Set(UInt64 microseconds);
void Advance(UInt64 microseconds);
void AdvanceTicks(UInt32 ticks); // whole ticks: 1/60 s each
} // namespace SolvaneClock
