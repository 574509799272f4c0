/*
 * Keeps every installed timer as a heap object in one global list and runs it against SolvaneClock
 * microseconds. InstallEventLoopTimer appends, SetEventLoopTimerNextFireTime reschedules, and
 * RemoveEventLoopTimer only marks a timer dead. CompactTimers frees dead timers once no
 * FireDueTimers call is running, so a callback may remove itself or others while it runs.
 * FireDueTimers fires the earliest due timer again and again, NextTimerTime tells waiting loops
 * when to wake, and AdvanceTicks moves a simulated clock from one due time to the next.
 */
#include "platform/toolbox/EventLoopTimers.h"
#include "platform/toolbox/Time.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <vector>

struct OpaqueEventLoopTimerRef {
    EventLoopTimerUPP proc = nullptr;
    void* userData = nullptr;
    UInt64 fireAt = 0;   // microseconds of SolvaneClock; kNever: not scheduled
    UInt64 interval = 0; // microseconds; 0: once
    bool dead = false;
};

namespace
{

constexpr UInt64 kNever = std::numeric_limits<UInt64>::max();

std::vector<OpaqueEventLoopTimerRef*> gTimers;
int gTimerDepth = 0; // FireDueTimers calls in progress: removed timers are freed when it is 0

using SolvaneEvents::NowUs;
using SolvaneEvents::TickStart;
using SolvaneEvents::ToUs;

void CompactTimers()
{
    if (gTimerDepth > 0) return;
    for (auto it = gTimers.begin(); it != gTimers.end();) {
        if ((*it)->dead) {
            delete *it;
            it = gTimers.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

EventLoopRef GetCurrentEventLoop()
{
    return GetMainEventLoop();
}

EventLoopRef GetMainEventLoop()
{
    // The address of a static is a unique non-null value that serves as the one loop; it is never
    // dereferenced here.
    static int tag;
    return reinterpret_cast<EventLoopRef>(&tag);
}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval delay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer)
{
    if (!loop || !proc) return paramErr;
    auto* t = new OpaqueEventLoopTimerRef;
    t->proc = proc;
    t->userData = userData;
    // A negative delay leaves the timer unscheduled; a delay of 0.5 s gives now + 500000.
    t->fireAt = delay < 0 ? kNever : NowUs() + ToUs(delay);
    // A positive interval under half a microsecond rounds to 0 and is raised to 1, so the timer
    // still repeats.
    t->interval = interval > 0 ? std::max<UInt64>(ToUs(interval), 1) : 0;
    gTimers.push_back(t);
    if (outTimer) *outTimer = t;
    return noErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire)
{
    if (!timer || timer->dead) return paramErr;
    timer->fireAt = nextFire < 0 ? kNever : NowUs() + ToUs(nextFire);
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
    if (!timer || timer->dead) return paramErr;
    timer->dead = true;
    CompactTimers();
    return noErr;
}

namespace SolvaneEvents
{

UInt64 NextTimerTime()
{
    UInt64 t = kNever;
    for (auto* timer : gTimers)
        if (!timer->dead) t = std::min(t, timer->fireAt);
    return t;
}

int FireDueTimers()
{
    int fired = 0;
    ++gTimerDepth;
    // At most 10000 firings per call, however many timers keep falling due.
    for (int guard = 0; guard < 10000; ++guard) {
        const UInt64 now = NowUs();
        OpaqueEventLoopTimerRef* due = nullptr;
        for (auto* t : gTimers)
            if (!t->dead && t->fireAt <= now && (!due || t->fireAt < due->fireAt)) due = t;
        if (!due) break;
        // The timer is rescheduled before its callback, so a reschedule made inside the callback
        // wins. For example, fireAt 1000, interval 500 and now 1700 give max(1500, 1701) = 1701.
        due->fireAt = due->interval ? std::max(due->fireAt + due->interval, now + 1) : kNever;
        due->proc(due, due->userData);
        ++fired;
    }
    --gTimerDepth;
    CompactTimers();
    return fired;
}

void AdvanceTicks(UInt32 ticks)
{
    assert(SolvaneClock::IsSimulated());
    // TickStart rounds up, so tick 1 starts at (1000000 + 59) / 60 = 16667.
    const UInt64 target = TickStart(UInt64(TickCount()) + ticks);
    FireDueTimers();
    for (UInt64 next = NextTimerTime(); next <= target; next = NextTimerTime()) {
        if (next > NowUs()) SolvaneClock::Set(next);
        // Stops when a round fires nothing, so the loop cannot spin on a time that never fires.
        if (FireDueTimers() == 0) break;
    }
    if (target > NowUs()) SolvaneClock::Set(target);
    FireDueTimers();
}

} // namespace SolvaneEvents
