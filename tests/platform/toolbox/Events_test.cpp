// The event layer: typed parameters, handler chains, the queue and its loops, timers on the simulated
// clock, key state and mouse tracking.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

namespace
{

// Each test starts with the simulated clock at 1000000 and an empty event state, and resets the
// event state again when it ends.
class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SolvaneClock::UseSimulated(1000000);
        SolvaneEvents::Reset();
    }
    void TearDown() override { SolvaneEvents::Reset(); }
};

// Shared by the handlers below so a test can check the order they ran in; each test clears it just
// before dispatch.
std::vector<std::string> gTrace;

// name is recorded in the trace; result is returned when callNext is false; when callNext is true,
// the handler runs the rest of the chain itself.
struct Step {
    const char* name;
    OSStatus result;
    bool callNext;
};

// When it passes on, it records "name after N", where N is the rest of the chain's status, and
// returns that status unchanged.
OSStatus Traced(EventHandlerCallRef call, EventRef event, void* data)
{
    auto* step = static_cast<Step*>(data);
    gTrace.push_back(step->name);
    if (step->callNext) {
        const OSStatus next = CallNextEventHandler(call, event);
        gTrace.push_back(std::string(step->name) + " after " + std::to_string(next));
        return next;
    }
    return step->result;
}

// The creation status is ignored; on failure the result stays null.
EventRef NewEvent(UInt32 cls, UInt32 kind)
{
    EventRef e = nullptr;
    CreateEvent(nullptr, cls, kind, 0, 0, &e);
    return e;
}

TEST_F(EventsTest, ParametersAreTyped)
{
    EventRef e = NewEvent(kEventClassMouse, kEventMouseDown);
    Point p{12, 34};
    ASSERT_EQ(SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof p, &p), noErr);
    Point out{};
    UInt32 size = 0;
    EventParamType type = 0;
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, &type, sizeof out, &size, &out),
              noErr);
    EXPECT_EQ(out.v, 12);
    EXPECT_EQ(out.h, 34);
    EXPECT_EQ(size, sizeof(Point));
    // The stored parameter is a point, so asking for a UInt32 fails on type before anything is
    // copied.
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeUInt32, nullptr, 4, nullptr, &out),
              errAEWrongDataType);
    // The event never got a modifiers parameter.
    EXPECT_EQ(GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, 4, nullptr, &out),
              eventParameterNotFoundErr);
    char small = 0; // a short buffer gets what fits
    // The wildcard type accepts any stored type, and the one-byte buffer gets only what fits,
    // still with noErr.
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeWildCard, nullptr, 1, &size, &small), noErr);
    ReleaseEvent(e);
}

TEST_F(EventsTest, HandlersRunNewestFirstAndPassOnWithNotHandled)
{
    WindowRef w = nullptr;
    Rect r{10, 10, 50, 50};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &w), noErr);
    const EventTypeSpec spec{kEventClassWindow, kEventWindowCursorChange};
    // newest and old pass on with eventNotHandledErr, mid calls on by itself, and app ends the
    // chain with noErr.
    Step app{"app", noErr, false}, old{"old", eventNotHandledErr, false}, mid{"mid", noErr, true},
        newest{"newest", eventNotHandledErr, false};
    EventHandlerRef a, b, c, d;
    InstallApplicationEventHandler(Traced, 1, &spec, &app, &a);
    InstallWindowEventHandler(w, Traced, 1, &spec, &old, &b);
    InstallWindowEventHandler(w, Traced, 1, &spec, &mid, &c);
    InstallWindowEventHandler(w, Traced, 1, &spec, &newest, &d);
    gTrace.clear();
    EventRef e = NewEvent(kEventClassWindow, kEventWindowCursorChange);
    // newest passes on; mid calls the rest itself (old passes on, the application handles it).
    EXPECT_EQ(SendEventToEventTarget(e, GetWindowEventTarget(w)), noErr);
    // Window handlers run newest first and pass on to the application target; mid's "after 0"
    // shows the rest of the chain returned noErr.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"newest", "mid", "old", "app", "mid after 0"}));
    // Other kinds reach nobody.
    gTrace.clear();
    EventRef other = NewEvent(kEventClassWindow, kEventWindowActivated);
    // None of the handlers registered for this kind, so the send reports not handled and no
    // handler runs.
    EXPECT_EQ(SendEventToEventTarget(other, GetWindowEventTarget(w)), eventNotHandledErr);
    EXPECT_TRUE(gTrace.empty());
    ReleaseEvent(other);
    ReleaseEvent(e);
    RemoveEventHandler(a);
    DisposeWindow(w);
}

// Removes the handler whose ref data points to, then returns not handled so that dispatch goes on
// to the next handler.
OSStatus RemoveOther(EventHandlerCallRef, EventRef, void* data)
{
    gTrace.push_back("remover");
    RemoveEventHandler(*static_cast<EventHandlerRef*>(data));
    return eventNotHandledErr;
}

TEST_F(EventsTest, AHandlerRemovedDuringDispatchIsSkippedSafely)
{
    const EventTypeSpec spec{kEventClassCommand, 1};
    Step victim{"victim", noErr, false};
    EventHandlerRef victimRef = nullptr, removerRef = nullptr;
    InstallApplicationEventHandler(Traced, 1, &spec, &victim, &victimRef);
    // The remover is newer, so it runs first and removes the victim before the victim's turn.
    InstallApplicationEventHandler(RemoveOther, 1, &spec, &victimRef, &removerRef);
    gTrace.clear();
    EventRef e = NewEvent(kEventClassCommand, 1);
    EXPECT_EQ(SendEventToEventTarget(e, GetApplicationEventTarget()), eventNotHandledErr);
    // The removed victim is skipped in the same dispatch, so nothing handles the event.
    EXPECT_EQ(gTrace, std::vector<std::string>{"remover"});
    ReleaseEvent(e);
    RemoveEventHandler(removerRef);
}

// ticks records TickCount at each fire; removeAfter 0 means the timer never removes itself.
struct TimerLog {
    std::vector<UInt32> ticks;
    EventLoopTimerRef self = nullptr;
    size_t removeAfter = 0;
};

void Tick(EventLoopTimerRef timer, void* data)
{
    auto* log = static_cast<TimerLog*>(data);
    log->ticks.push_back(TickCount());
    // Removes the timer from inside its own callback once the count is reached.
    if (log->removeAfter && log->ticks.size() == log->removeAfter) RemoveEventLoopTimer(timer);
}

TEST_F(EventsTest, TimersFireAfterTheirDelayThenEveryInterval)
{
    const UInt32 start = TickCount();
    TimerLog log;
    EventLoopTimerRef timer = nullptr;
    // First after 0.2 s (12 ticks), then every 1/30 s (2 ticks): the Audio Unit view's idle timer.
    ASSERT_EQ(InstallEventLoopTimer(GetCurrentEventLoop(), 0.2, 1.0 / 30, Tick, &log, &timer), noErr);
    EXPECT_EQ(RunCurrentEventLoop(0.3), eventLoopTimedOutErr);
    ASSERT_FALSE(log.ticks.empty());
    // At 60 ticks per second, 0.2 s is 12 ticks, and 1/30 s is 2, so fires come at 12, 14, 16 and
    // 18; the 0.3 s loop ends at tick 18.
    EXPECT_EQ(log.ticks.front() - start, 12u);
    EXPECT_EQ(log.ticks.size(), 4u); // 0.2, 0.233, 0.267, 0.3
    EXPECT_EQ(TickCount() - start, 18u);
    // Rescheduled: next in 1 s, then the interval again.
    SetEventLoopTimerNextFireTime(timer, 1.0);
    log.ticks.clear();
    // One second is 60 ticks, so 59 is one short of the rescheduled fire and 60 reaches it.
    SolvaneEvents::AdvanceTicks(59);
    EXPECT_TRUE(log.ticks.empty());
    SolvaneEvents::AdvanceTicks(1);
    EXPECT_EQ(log.ticks.size(), 1u);
    RemoveEventLoopTimer(timer);
    // Once removed, the timer stays silent; 30 ticks would otherwise have held 15 fires at 2-tick
    // intervals.
    SolvaneEvents::AdvanceTicks(30);
    EXPECT_EQ(log.ticks.size(), 1u);
}

TEST_F(EventsTest, ATimerMayRemoveItselfInItsCallback)
{
    TimerLog log;
    log.removeAfter = 3;
    EventLoopTimerRef timer = nullptr;
    // A zero delay and a 0.05 s interval, 3 ticks, would fire about 20 times in 60 ticks; removing
    // itself after the third fire stops it at 3.
    InstallEventLoopTimer(GetCurrentEventLoop(), 0, 0.05, Tick, &log, &timer);
    SolvaneEvents::AdvanceTicks(60);
    EXPECT_EQ(log.ticks.size(), 3u);
}

TEST_F(EventsTest, LoopsReturnAtOnceWhenTheScriptIsEmpty)
{
    const UInt32 start = TickCount();
    EventRef e = nullptr;
    EXPECT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationForever, true, &e), eventLoopTimedOutErr);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(TickCount(), start);
    // A later event moves the clock to it.
    SolvaneEvents::PostKey('a', 0, 0, 5);
    // The queue jumps the clock straight to the event 5 ticks later rather than waiting in real
    // time.
    EXPECT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationForever, true, &e), noErr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(TickCount() - start, 5u);
    EventRecord record;
    ASSERT_TRUE(ConvertEventRefToEventRecord(e, &record));
    EXPECT_EQ(record.what, keyDown);
    // charCodeMask keeps only the character part of the message.
    EXPECT_EQ(record.message & charCodeMask, UInt32('a'));
    ReleaseEvent(e);
}

TEST_F(EventsTest, KeysReportTheModifierSnapshot)
{
    struct Row {
        UInt32 modifiers;
        int code;
    };
    for (Row row : {Row{cmdKey, 55}, Row{shiftKey, 56}, Row{optionKey, 58}, Row{controlKey, 59}}) {
        // Set from another thread, read here.
        std::thread([&] { SolvaneEvents::SetModifiers(row.modifiers); }).join();
        KeyMap keys;
        GetKeys(keys);
        const auto* bytes = reinterpret_cast<const unsigned char*>(keys);
        for (int code : {55, 56, 58, 59})
            EXPECT_EQ((bytes[code / 8] >> (code % 8)) & 1, code == row.code ? 1 : 0) << code;
    }
    // Taking an event from the queue updates the snapshot.
    SolvaneEvents::PostMouse(kEventMouseDown, Point{5, 5}, optionKey | shiftKey);
    EventRef e = nullptr;
    // Timeout 0 with the event already queued; taking it from the queue both updates the modifiers
    // and marks the button as down.
    ASSERT_EQ(ReceiveNextEvent(0, nullptr, 0, true, &e), noErr);
    ReleaseEvent(e);
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32(optionKey | shiftKey));
    EXPECT_TRUE(Button());
}

TEST_F(EventsTest, TrackingReturnsEveryTickAndReleasesWhenTheScriptEnds)
{
    WindowRef w = nullptr;
    Rect r{100, 200, 200, 400};
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &r, &w), noErr);
    SetPortWindowPort(w);
    SolvaneEvents::PostMouse(kEventMouseDown, Point{110, 210});
    SolvaneEvents::PostMouse(kEventMouseDragged, Point{120, 230}, 0, 3);
    SolvaneEvents::PostMouse(kEventMouseUp, Point{125, 240}, 0, 6);
    EventRef down = nullptr;
    // The mouse-down is taken off the queue first, so tracking starts with the button held and
    // only the drag and the release left.
    ASSERT_EQ(ReceiveNextEvent(0, nullptr, 0, true, &down), noErr);
    ReleaseEvent(down);
    const UInt32 start = TickCount();
    std::vector<MouseTrackingResult> results;
    std::vector<UInt32> when;
    Point p{};
    MouseTrackingResult result = 0;
    do {
        TrackMouseLocation(nullptr, &p, &result);
        results.push_back(result);
        when.push_back(TickCount() - start);
    } while (result != kMouseTrackingMouseUp && results.size() < 50);
    // Timed out at ticks 1 and 2, the drag at 3, timed out at 4 and 5, the release at 6.
    EXPECT_EQ(results, (std::vector<MouseTrackingResult>{8, 8, 5, 8, 8, 2}));
    EXPECT_EQ(when, (std::vector<UInt32>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(p.v, 25); // local to the window: 125 - 100
    // 240 - 200 = 40, the horizontal counterpart of the line above.
    EXPECT_EQ(p.h, 40);
    EXPECT_FALSE(Button());

    // Held with nothing left in the script: released at once.
    SolvaneEvents::SetButton(true);
    TrackMouseLocation(nullptr, &p, &result);
    EXPECT_EQ(result, kMouseTrackingMouseUp);
    EXPECT_FALSE(Button());
    DisposeWindow(w);
}

void CountHook(void* data)
{
    ++*static_cast<int*>(data);
}

TEST_F(EventsTest, TheTrackingHookRunsWhileTheButtonIsHeld)
{
    int hooks = 0;
    // Registered before the button goes down; the hook only runs while tracking waits with the
    // button held.
    SolvaneEvents::SetTrackingIdleHook(CountHook, &hooks);
    SolvaneEvents::SetButton(true);
    SolvaneEvents::PostMouse(kEventMouseUp, Point{0, 0}, 0, 4);
    MouseTrackingResult result = 0;
    while (result != kMouseTrackingMouseUp)
        TrackMouseLocation(nullptr, nullptr, &result);
    // The mouse-up comes at tick 4, so the hook runs on the three timed-out calls at ticks 1, 2
    // and 3.
    EXPECT_EQ(hooks, 3);
}

TEST_F(EventsTest, GetMouseHonoursThePortOriginAndPlace)
{
    WindowRef w = nullptr;
    Rect r{50, 70, 150, 270};
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &r, &w), noErr);
    SolvaneEvents::SetMouse(Point{60, 100});
    SetPortWindowPort(w);
    Point p{};
    GetMouse(&p);
    // Global (60, 100) minus the window's top-left (50, 70) gives (10, 30).
    EXPECT_EQ(p.v, 10);
    EXPECT_EQ(p.h, 30);
    SetOrigin(-5, 20); // the port's top-left pixel is now called (-5, 20)
    GetMouse(&p);
    // The origin shifts every local value: v is 10 + 20 = 30 and h is 30 + (-5) = 25.
    EXPECT_EQ(p.v, 30);
    EXPECT_EQ(p.h, 25);
    DisposeWindow(w);
}

} // namespace
