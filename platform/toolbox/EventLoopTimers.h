// Event-loop timers: the part of the event loop that is not graphics, so the core can time its
// idle work (TimerMessenger) without linking windows or QuickDraw. Events.h includes this header;
// the loops there (RunCurrentEventLoop, ReceiveNextEvent, TrackMouseLocation, ModalDialog) fire
// these timers while they wait.
//
// Timers run on the UI thread, from an event loop or from SolvaneEvents::FireDueTimers /
// AdvanceTicks. They are timed by SolvaneClock (Time.h), real or simulated.
#pragma once

#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/Time.h"

struct OpaqueEventLoopRef;
using EventLoopRef = OpaqueEventLoopRef*;
struct OpaqueEventLoopTimerRef;
using EventLoopTimerRef = OpaqueEventLoopTimerRef*;

using EventTime = double; // seconds of SolvaneClock
using EventTimeout = double;
using EventTimerInterval = double;
constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationMillisecond = 0.001;
constexpr EventTime kEventDurationNoWait = 0.0;
constexpr EventTime kEventDurationForever = -1.0;

// There is one loop, the main one.
EventLoopRef GetCurrentEventLoop();
EventLoopRef GetMainEventLoop();

// Timers: first after delay, then every interval (0: once). A timer may remove itself or others
// from inside its callback.
using EventLoopTimerProcPtr = void (*)(EventLoopTimerRef timer, void* userData);
using EventLoopTimerUPP = EventLoopTimerProcPtr;
inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr p)
{
    return p;
}
inline void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval delay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer);
// Next firing `nextFire` seconds from now (kEventDurationForever: never, until set again).
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);

namespace SolvaneEvents
{
// Runs due timers now (no clock movement); returns how many fired.
int FireDueTimers();
// Moves the simulated clock on by `ticks`, firing every timer that falls due on the way in order.
void AdvanceTicks(UInt32 ticks);
// Microseconds of SolvaneClock at which the next live timer is due (UINT64_MAX: none). For the
// event loops that wait.
UInt64 NextTimerTime();

// The clock in the units the loops and timers count in: microseconds now, the microsecond a tick
// (1/60 s) starts at, and a time in seconds (0 or less: at once).
inline UInt64 NowUs()
{
    return SolvaneClock::Now();
}
inline UInt64 TickStart(UInt64 tick)
{
    return (tick * 1000000u + 59u) / 60u;
}
inline UInt64 ToUs(EventTime t)
{
    return t <= 0 ? 0 : UInt64(t * 1e6 + 0.5);
}
} // namespace SolvaneEvents
