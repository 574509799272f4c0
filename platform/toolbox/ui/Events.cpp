/*
 * Event objects, the posted-event queue, handler dispatch and the shared mouse and key state.
 * Events are reference-counted; the queue holds one reference per posted event and is kept sorted
 * by time under gQueueLock so any thread may post, while the rest runs on the UI thread.
 * ReceiveNextEvent, RunCurrentEventLoop and TrackMouseLocation wait in WaitFor, which fires timers
 * and, with the simulated clock, moves the clock to the next event or timer instead of sleeping.
 * SendEventToEventTarget flattens a target and its parents into one chain of installed handlers,
 * standard handlers and the dispatcher's handler, which routes mouse, keyboard and window events
 * to window targets. Targets count nested dispatches so that a handler removed during one is freed
 * only when the outermost ends.
 */
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/EventsPrivate.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

// refs counts holders (creator, queue, a running dispatch); the last ReleaseEvent deletes the
// event. Parameters keep the order they were first set, at most one per name.
struct OpaqueEventRef {
    std::atomic<int> refs{1};
    UInt32 cls = 0;
    UInt32 kind = 0;
    EventTime when = 0;
    EventAttributes attributes = 0;
    // bytes are copied from SetEventParameter; type is what GetEventParameter compares with
    // desiredType.
    struct Param {
        EventParamName name;
        EventParamType type;
        std::vector<uint8_t> bytes;
    };
    std::vector<Param> params;
};

// next is the index of the entry to run next, so CallNextEventHandler from inside a handler
// continues where RunChain stopped, and the entries it runs are not run again by the outer loop.
struct OpaqueEventHandlerCallRef {
    std::vector<OpaqueEventHandlerRef*> chain; // flattened: target, standard, parents
    size_t next = 0;
};

namespace
{

// Means no deadline or no queued event; std::min in WaitFor picks any real time over it.
constexpr UInt64 kNever = std::numeric_limits<UInt64>::max();

// Queue: posted from any thread, taken on the UI thread.
std::mutex gQueueLock;
// Notified on every post and by QuitEventLoop; the real-clock wait in WaitFor sleeps on it.
std::condition_variable gQueueSignal;
// Each entry holds one reference: Pull hands it to the taker, RemoveEventFromQueue and
// FlushEventQueue release it.
std::deque<EventRef> gQueue; // ordered by event time, then posting order

// Mouse and keys. The modifiers are read from any thread; the mouse belongs to the UI thread.
std::atomic<UInt32> gModifiers{0};
// Global point of the last mouse event taken or of SetMouse; GetMouse converts it to local.
Point gMouse{0, 0};
// Set when a mouse-down is taken, cleared by a mouse-up, SetButton, or TrackMouseLocation's
// release at the end of a script.
bool gButton = false;
UInt32 gDblTime = 30;
// Set by QuitEventLoop and cleared when RunCurrentEventLoop returns for it.
bool gQuit = false;
// Called by TrackMouseLocation when a tick passes with the button held and no mouse event, and by
// RunTrackingIdleHook.
SolvaneEvents::IdleHook gTrackHook = nullptr;
void* gTrackHookData = nullptr;
SolvaneEvents::IdleHook gSource = nullptr; // a presenter reading a real display (real clock only)
void* gSourceData = nullptr;

// Root target: window targets from NewTarget take it as parent, so events sent to a window also
// reach application handlers.
OpaqueEventTargetRef gAppTarget;
// SendEventToEventTarget appends DispatcherHandler after this target's own handlers, so handlers
// installed here run first.
OpaqueEventTargetRef gDispatcherTarget;

using SolvaneEvents::NowUs;
using SolvaneEvents::TickStart;
using SolvaneEvents::ToUs;

// An empty or null type list matches every event; otherwise class and kind must both equal one
// entry.
bool Matches(EventRef e, UInt32 numTypes, const EventTypeSpec* list)
{
    if (numTypes == 0 || !list) return true;
    for (UInt32 i = 0; i < numTypes; ++i)
        if (list[i].eventClass == e->cls && list[i].eventKind == e->kind) return true;
    return false;
}

// The first queued event matching the types: due (time <= now) or, with due = false, the earliest.
EventRef FindQueued(UInt32 numTypes, const EventTypeSpec* list, bool due, UInt64* when)
{
    // The pointer comes with no new reference; the queue's reference keeps it alive.
    std::lock_guard<std::mutex> lock(gQueueLock);
    const UInt64 now = NowUs();
    for (EventRef e : gQueue) {
        if (!Matches(e, numTypes, list)) continue;
        const UInt64 t = ToUs(e->when);
        if (due && t > now) return nullptr; // ordered by time: nothing matching is due
        if (when) *when = t;
        return e;
    }
    return nullptr;
}

// Waits until an event matching the types is due (true) or the deadline passes (false), firing
// timers on the way. With the simulated clock: moves the clock; gives up at once when nothing that
// could match is queued and the deadline is for ever.
bool WaitFor(UInt32 numTypes, const EventTypeSpec* list, UInt64 deadline)
{
    // The guard bounds the wait at a million rounds, after which it reports false as if timed out.
    for (int guard = 0; guard < 1000000; ++guard) {
        // Timers run before each check, so a timer that posts an event can satisfy this same wait.
        SolvaneEvents::FireDueTimers();
        if (FindQueued(numTypes, list, true, nullptr)) return true;
        const UInt64 now = NowUs();
        if (now >= deadline) return false;
        UInt64 eventAt = kNever;
        // eventAt stays kNever when nothing matching is queued.
        FindQueued(numTypes, list, false, &eventAt);
        if (SolvaneClock::IsSimulated()) {
            if (eventAt == kNever && deadline == kNever) return false;
            const UInt64 next = std::min({eventAt, SolvaneEvents::NextTimerTime(), deadline});
            // Jumps the clock to the earliest of matching event, next timer and deadline. E.g. now
            // 1000 µs, event at 5000, timer at 3000: the clock is set to 3000, the timer fires
            // next round, and the event is reached on a later round.
            if (next > now) SolvaneClock::Set(next);
        } else {
            // An event source is read before each wait, and the wait is cut to a tick so that it is
            // read again while nothing else comes: events reach the queue only through it.
            const UInt64 slice = gSource ? 16667 : 100000;
            if (gSource) {
                gSource(gSourceData);
                if (FindQueued(numTypes, list, true, nullptr)) return true;
            }
            // The now + slice bound makes the source be read again at least every slice
            // microseconds: about one 60 Hz tick with a source, 0.1 s without.
            const UInt64 next = std::min({eventAt, SolvaneEvents::NextTimerTime(), deadline, now + slice});
            std::unique_lock<std::mutex> lock(gQueueLock);
            // Wakes early only when the queue size changes; a notify that leaves the size
            // unchanged waits out the computed time.
            const size_t before = gQueue.size();
            gQueueSignal.wait_for(lock, std::chrono::microseconds(next > now ? next - now : 0),
                                  [&] { return gQueue.size() != before; });
        }
    }
    return false;
}

// Removes without releasing, so the queue's reference passes to the caller.
EventRef Pull(EventRef e)
{
    std::lock_guard<std::mutex> lock(gQueueLock);
    auto it = std::find(gQueue.begin(), gQueue.end(), e);
    if (it != gQueue.end()) gQueue.erase(it);
    return e; // the queue's reference passes to the caller
}

// SetEventParameter keeps names unique, so the first match is the only one.
OpaqueEventRef::Param* FindParam(EventRef e, EventParamName name)
{
    for (auto& p : e->params)
        if (p.name == name) return &p;
    return nullptr;
}

// Runs entries from frame->next until one returns something other than eventNotHandledErr. Entries
// marked dead after the chain was built are skipped here, which is why removal during a dispatch
// only marks them.
OSStatus RunChain(OpaqueEventHandlerCallRef* frame, EventRef event)
{
    while (frame->next < frame->chain.size()) {
        OpaqueEventHandlerRef* h = frame->chain[frame->next++];
        if (h->dead) continue;
        const OSStatus status = h->proc(frame, event, h->userData);
        if (status != eventNotHandledErr) return status;
    }
    return eventNotHandledErr;
}

// The dispatcher's own handler as a chain entry.
OpaqueEventHandlerRef gDispatcherEntry;

// For the dispatcher's mouse-down: activates the window under the point unless it opts out, then
// for a content click sends two window events in turn to the window's target, stopping at the
// first one handled or when the window is gone.
OSStatus SendMouseDownToWindow(EventRef event)
{
    Point where{};
    // The status is not checked; without a location, where stays (0,0).
    GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
    WindowRef window = nullptr;
    const SInt16 part = FindWindow(where, &window);
    if (!window) return eventNotHandledErr;
    WindowAttributes attrs = 0;
    GetWindowAttributes(window, &attrs);
    // Selecting can close or change windows, so validity is checked again before building the
    // click.
    if (!(attrs & kWindowNoActivatesAttribute) && !IsWindowActive(window)) SelectWindow(window);
    // Clicks outside the content count as handled once activation is done.
    if (part != inContent || !IsValidWindowPtr(window)) return noErr;
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                      &modifiers);
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    // Window-relative point measured from the structure bounds; e.g. a click at v 120, h 200 on a
    // window whose structure top-left is (100, 150) gives v 20, h 50.
    Point inWindow{int16_t(where.v - structure.top), int16_t(where.h - structure.left)};
    OSStatus status = eventNotHandledErr;
    // ClickContentRgn goes first; HandleContentClick is sent only if the first went unhandled.
    for (UInt32 kind : {UInt32(kEventWindowClickContentRgn), UInt32(kEventWindowHandleContentClick)}) {
        EventRef click = nullptr;
        CreateEvent(nullptr, kEventClassWindow, kind, GetCurrentEventTime(), 0, &click);
        SetEventParameter(click, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
        SetEventParameter(click, kEventParamWindowRef, typeWindowRef, sizeof window, &window);
        SetEventParameter(click, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);
        SetEventParameter(click, kEventParamWindowMouseLocation, typeQDPoint, sizeof inWindow, &inWindow);
        SetEventParameter(click, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
        status = SendEventToEventTarget(click, GetWindowEventTarget(window));
        // Released right after sending; SendEventToEventTarget holds its own reference while it
        // dispatches.
        ReleaseEvent(click);
        if (status != eventNotHandledErr || !IsValidWindowPtr(window)) break;
    }
    return status;
}

OSStatus DispatcherHandler(EventHandlerCallRef, EventRef event, void*)
{
    const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
    // Other mouse events go to the window under their location, or are left unhandled.
    if (cls == kEventClassMouse) {
        if (kind == kEventMouseDown) return SendMouseDownToWindow(event);
        Point where{};
        GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr,
                          &where);
        WindowRef window = nullptr;
        FindWindow(where, &window);
        return window ? SendEventToEventTarget(event, GetWindowEventTarget(window)) : eventNotHandledErr;
    }
    if (cls == kEventClassKeyboard) {
        // Keyboard events go to the active window's target, which also reaches the application
        // through its parent, or straight to the application.
        WindowRef window = ActiveWindow();
        return window ? SendEventToEventTarget(event, GetWindowEventTarget(window))
                      : SendEventToEventTarget(event, GetApplicationEventTarget());
    }
    // Window events are routed by their direct object when it names a valid window; otherwise they
    // fall through to the application.
    if (cls == kEventClassWindow) {
        WindowRef window = nullptr;
        GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window, nullptr,
                          &window);
        if (window && IsValidWindowPtr(window))
            return SendEventToEventTarget(event, GetWindowEventTarget(window));
    }
    return SendEventToEventTarget(event, GetApplicationEventTarget());
}

// Closes one dispatch level on a target; only the outermost level frees handlers marked dead
// during it, then tells the window module that dispatch has ended.
void EndDispatch(OpaqueEventTargetRef* t)
{
    if (--t->depth > 0) return;
    for (auto it = t->handlers.begin(); it != t->handlers.end();) {
        if ((*it)->dead) {
            delete *it;
            it = t->handlers.erase(it);
        } else {
            ++it;
        }
    }
    if (t->window) solvane_events::WindowDispatchEnded(t->window);
}

// Stamps the event, posts it and drops the creator's reference, so the queue owns it. afterTicks 0
// means now; otherwise the start of a later tick, e.g. afterTicks 3 at tick 10 gives the start of
// tick 13.
void PostInput(EventRef e, UInt32 afterTicks)
{
    const UInt64 at = afterTicks ? TickStart(TickCount() + UInt64(afterTicks)) : NowUs();
    // Event times are in seconds; the queue converts them back with ToUs.
    SetEventTime(e, double(at) / 1e6);
    PostEventToQueue(GetMainEventQueue(), e, kEventPriorityStandard);
    ReleaseEvent(e);
}

} // namespace

// ---- Private hooks ----------------------------------------------------------------------------

namespace solvane_events
{

// Window targets chain to the application target; the caller owns the result until DisposeTarget.
OpaqueEventTargetRef* NewTarget(WindowRef window)
{
    auto* t = new OpaqueEventTargetRef;
    t->parent = &gAppTarget;
    t->window = window;
    return t;
}

void DisposeTarget(OpaqueEventTargetRef* target)
{
    if (!target) return;
    // Must not run inside a dispatch on this target; every handler is freed, marked dead or not.
    assert(target->depth == 0);
    for (auto* h : target->handlers)
        delete h;
    delete target;
}

// Applies a taken event to the shared state: modifiers, masked to the five keys, when the
// parameter is present, and for mouse events the location and button.
void NoteInputEvent(EventRef e)
{
    if (!e) return;
    UInt32 modifiers = 0;
    if (GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                          &modifiers) == noErr)
        gModifiers.store(modifiers & (cmdKey | shiftKey | alphaLock | optionKey | controlKey),
                         std::memory_order_relaxed);
    if (e->cls != kEventClassMouse) return;
    Point where{};
    if (GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where) ==
        noErr)
        gMouse = where;
    if (e->kind == kEventMouseDown) gButton = true;
    if (e->kind == kEventMouseUp) gButton = false;
}

// Any matching event counts, due or not.
bool HasQueued(UInt32 numTypes, const EventTypeSpec* list)
{
    UInt64 when = 0;
    return FindQueued(numTypes, list, false, &when) != nullptr;
}

void RunTrackingIdleHook()
{
    if (gTrackHook) gTrackHook(gTrackHookData);
}

} // namespace solvane_events

// ---- Key state and times ----------------------------------------------------------------------

void GetKeys(KeyMap keys)
{
    // Builds a key map from the modifiers alone: all bytes cleared, then one bit set per held
    // modifier; e.g. code 56 sets bit 0 of byte 7.
    std::memset(keys, 0, sizeof(KeyMap));
    auto* bytes = reinterpret_cast<unsigned char*>(keys);
    const UInt32 m = gModifiers.load(std::memory_order_relaxed);
    auto set = [bytes](int code) { bytes[code / 8] |= uint8_t(1u << (code % 8)); };
    if (m & cmdKey) set(55);
    if (m & shiftKey) set(56);
    if (m & alphaLock) set(57);
    if (m & optionKey) set(58);
    if (m & controlKey) set(59);
}

UInt32 GetCurrentKeyModifiers()
{
    return gModifiers.load(std::memory_order_relaxed);
}

UInt32 GetCurrentEventKeyModifiers()
{
    return GetCurrentKeyModifiers();
}

UInt32 GetDblTime()
{
    return gDblTime;
}

UInt32 GetCaretTime()
{
    // Fixed, unlike GetDblTime, which SetDblTime can change.
    return 30;
}

// ---- Events -----------------------------------------------------------------------------------

OSStatus CreateEvent(void*, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags,
                     EventRef* outEvent)
{
    // The count starts at 1, owned by the caller.
    if (!outEvent) return paramErr;
    auto* e = new OpaqueEventRef;
    e->cls = eventClass;
    e->kind = kind;
    e->when = when;
    e->attributes = flags;
    *outEvent = e;
    return noErr;
}

EventRef RetainEvent(EventRef event)
{
    // Relaxed is enough for the increment, since the caller already holds a reference.
    if (event) event->refs.fetch_add(1, std::memory_order_relaxed);
    return event;
}

void ReleaseEvent(EventRef event)
{
    // acq_rel makes every other holder's writes visible to the thread that deletes.
    if (event && event->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete event;
}

UInt32 GetEventClass(EventRef event)
{
    return event ? event->cls : 0;
}
UInt32 GetEventKind(EventRef event)
{
    return event ? event->kind : 0;
}
EventTime GetEventTime(EventRef event)
{
    return event ? event->when : 0;
}

OSStatus SetEventTime(EventRef event, EventTime when)
{
    if (!event) return paramErr;
    event->when = when;
    return noErr;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data)
{
    // Setting a name again replaces its type and bytes and keeps its position.
    if (!event || (size && !data)) return paramErr;
    OpaqueEventRef::Param* p = FindParam(event, name);
    if (!p) {
        event->params.push_back({name, type, {}});
        p = &event->params.back();
    }
    p->type = type;
    p->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, UInt32 bufferSize, UInt32* actualSize, void* data)
{
    if (!event) return paramErr;
    OpaqueEventRef::Param* p = FindParam(event, name);
    if (!p) return eventParameterNotFoundErr;
    // typeWildCard accepts any stored type.
    if (desiredType != typeWildCard && desiredType != p->type) return errAEWrongDataType;
    if (actualType) *actualType = p->type;
    if (actualSize) *actualSize = UInt32(p->bytes.size());
    // At most bufferSize bytes are copied while *actualSize reports the full stored size, so a
    // short buffer gets a cut copy.
    if (data) std::memcpy(data, p->bytes.data(), std::min<size_t>(bufferSize, p->bytes.size()));
    return noErr;
}

// NowUs converted to seconds.
EventTime GetCurrentEventTime()
{
    return double(NowUs()) / 1e6;
}

// Fills record with a null event first (time in ticks, e.g. 2.5 s gives 150, and the current
// global mouse), then refines it for mouse up/down and raw key events; other events return false
// with that null record.
Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* record)
{
    if (!record) return false;
    *record = EventRecord{nullEvent, 0, UInt32(UInt64(GetEventTime(event) * 60.0)), gMouse, 0};
    if (!event) return false;
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                      &modifiers);
    if (event->cls == kEventClassMouse && (event->kind == kEventMouseDown || event->kind == kEventMouseUp)) {
        record->what = event->kind == kEventMouseDown ? mouseDown : mouseUp;
        GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof(Point), nullptr,
                          &record->where);
        record->modifiers =
            EventModifiers(modifiers | (event->kind == kEventMouseUp ? UInt32(btnState) : 0u));
        return true;
    }
    if (event->cls == kEventClassKeyboard &&
        (event->kind == kEventRawKeyDown || event->kind == kEventRawKeyRepeat ||
         event->kind == kEventRawKeyUp)) {
        char ch = 0;
        UInt32 code = 0;
        GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
        GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
        record->what = event->kind == kEventRawKeyDown     ? keyDown
                       : event->kind == kEventRawKeyRepeat ? autoKey
                                                           : keyUp;
        // The character sits in the low byte and the key code's low byte above it; e.g. char 0x61
        // with key code 1 gives 0x0161.
        record->message = UInt32(uint8_t(ch)) | ((code & 0xFF) << 8);
        // For key events btnState is added while the button is up.
        record->modifiers = EventModifiers(modifiers | (gButton ? 0u : UInt32(btnState)));
        return true;
    }
    return false;
}

// ---- Handlers ---------------------------------------------------------------------------------

EventTargetRef GetApplicationEventTarget()
{
    return &gAppTarget;
}

EventTargetRef GetEventDispatcherTarget()
{
    return &gDispatcherTarget;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
    // The type list is copied, so the caller's array need not outlive the call.
    if (!target || !handler || (numTypes && !list)) return paramErr;
    auto* h = new OpaqueEventHandlerRef;
    h->proc = handler;
    h->types.assign(list, list + numTypes);
    h->userData = userData;
    h->target = target;
    // Appended; dispatch walks handlers in reverse, so the newest installed runs first.
    target->handlers.push_back(h);
    if (outRef) *outRef = h;
    return noErr;
}

OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                                        void* userData, EventHandlerRef* outRef)
{
    return InstallEventHandler(GetApplicationEventTarget(), handler, numTypes, list, userData, outRef);
}

OSStatus RemoveEventHandler(EventHandlerRef ref)
{
    // A handler already removed but not yet freed gives paramErr.
    if (!ref || ref->dead) return paramErr;
    OpaqueEventTargetRef* t = ref->target;
    ref->dead = true;
    // While its target is dispatching, the handler is only marked; EndDispatch frees it when the
    // outermost dispatch ends.
    if (t->depth == 0) {
        t->handlers.erase(std::find(t->handlers.begin(), t->handlers.end(), ref));
        delete ref;
    }
    return noErr;
}

OSStatus InstallStandardEventHandler(EventTargetRef target)
{
    if (!target) return paramErr;
    // Only window targets get a standard handler; for others the call succeeds and does nothing.
    if (target->window) target->standard = solvane_events::StandardWindowHandler;
    return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target)
{
    if (!event || !target) return paramErr;
    // Chain order per target: its handlers newest first, its standard handler, then
    // DispatcherHandler for the dispatcher target; the same follows for each parent.
    OpaqueEventHandlerCallRef frame;
    std::vector<OpaqueEventTargetRef*> targets;
    for (OpaqueEventTargetRef* t = target; t; t = t->parent) {
        targets.push_back(t);
        for (auto it = t->handlers.rbegin(); it != t->handlers.rend(); ++it)
            if (!(*it)->dead && (*it)->Wants(event->cls, event->kind)) frame.chain.push_back(*it);
        if (t->standard) {
            // The standard entry lives in the target and is refreshed on each send; its userData
            // is the window.
            t->standardEntry.proc = t->standard;
            t->standardEntry.userData = t->window;
            frame.chain.push_back(&t->standardEntry);
        }
        if (t == &gDispatcherTarget) {
            gDispatcherEntry.proc = DispatcherHandler;
            frame.chain.push_back(&gDispatcherEntry);
        }
    }
    // Depth is raised on every target in the path, so removals anywhere in the chain are deferred.
    for (auto* t : targets)
        ++t->depth;
    // The extra reference keeps the event alive if a handler releases the caller's.
    RetainEvent(event);
    const OSStatus status = RunChain(&frame, event);
    ReleaseEvent(event);
    for (auto* t : targets)
        EndDispatch(t);
    return status;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event)
{
    if (!callRef || !event) return paramErr;
    // Continues the caller's frame from its cursor.
    return RunChain(callRef, event);
}

// ---- Queue ------------------------------------------------------------------------------------

EventQueueRef GetMainEventQueue()
{
    // The address of a static gives one stable, non-null handle for the single queue.
    static int tag;
    return reinterpret_cast<EventQueueRef>(&tag);
}

EventQueueRef GetCurrentEventQueue()
{
    return GetMainEventQueue();
}

OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority)
{
    if (!queue || !event) return paramErr;
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        // An event already queued cannot be posted twice.
        if (std::find(gQueue.begin(), gQueue.end(), event) != gQueue.end()) return eventAlreadyPostedErr;
        RetainEvent(event);
        const UInt64 t = ToUs(event->when);
        auto it = gQueue.end();
        // Inserts after every event whose time is <= t, so equal times keep posting order; e.g.
        // with times 1, 3, 3 a new 3 goes last.
        while (it != gQueue.begin() && ToUs((*(it - 1))->when) > t)
            --it;
        gQueue.insert(it, event);
    }
    // Notified after unlocking, waking the real-clock wait in WaitFor.
    gQueueSignal.notify_all();
    return noErr;
}

Boolean IsEventInQueue(EventQueueRef queue, EventRef event)
{
    if (!queue || !event) return false;
    std::lock_guard<std::mutex> lock(gQueueLock);
    return std::find(gQueue.begin(), gQueue.end(), event) != gQueue.end();
}

OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event)
{
    if (!queue || !event) return paramErr;
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        auto it = std::find(gQueue.begin(), gQueue.end(), event);
        // An event that is not queued gives paramErr and keeps its references.
        if (it == gQueue.end()) return paramErr;
        gQueue.erase(it);
    }
    ReleaseEvent(event);
    return noErr;
}

OSStatus FlushEventQueue(EventQueueRef queue)
{
    if (!queue) return paramErr;
    std::deque<EventRef> old;
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        // Swapped out under the lock and released outside it, so a release that deletes never runs
        // while the lock is held.
        old.swap(gQueue);
    }
    for (EventRef e : old)
        ReleaseEvent(e);
    return noErr;
}

UInt32 GetNumEventsInQueue(EventQueueRef queue)
{
    if (!queue) return 0;
    std::lock_guard<std::mutex> lock(gQueueLock);
    return UInt32(gQueue.size());
}

// ---- Loops ------------------------------------------------------------------------------------

OSStatus ReceiveNextEvent(UInt32 numTypes, const EventTypeSpec* list, EventTimeout timeout, Boolean pull,
                          EventRef* outEvent)
{
    if (outEvent) *outEvent = nullptr;
    // A negative timeout waits for ever; otherwise the deadline is now plus the timeout converted
    // by ToUs.
    const UInt64 deadline = timeout < 0 ? kNever : NowUs() + ToUs(timeout);
    if (!WaitFor(numTypes, list, deadline)) return eventLoopTimedOutErr;
    EventRef e = FindQueued(numTypes, list, true, nullptr);
    if (!e) return eventLoopTimedOutErr;
    // Pulled, the caller gets the queue's reference, or it is released when outEvent is null. Not
    // pulled, the event stays queued and *outEvent borrows it with no new reference.
    if (pull) {
        Pull(e);
        // Only pulled events update the mouse, button and modifier state.
        solvane_events::NoteInputEvent(e);
        if (outEvent)
            *outEvent = e;
        else
            ReleaseEvent(e);
    } else if (outEvent) {
        *outEvent = e;
    }
    return noErr;
}

OSStatus RunCurrentEventLoop(EventTimeout timeout)
{
    const UInt64 deadline = timeout < 0 ? kNever : NowUs() + ToUs(timeout);
    for (;;) {
        // Windows are updated before every wait and once more on exit, so drawing asked for by
        // handlers is done before the loop returns.
        SolvaneUpdateWindows();
        // The quit request is consumed, so the next loop runs normally.
        if (gQuit) {
            gQuit = false;
            return eventLoopQuitErr;
        }
        if (!WaitFor(0, nullptr, deadline)) break;
        EventRef e = FindQueued(0, nullptr, true, nullptr);
        if (!e) continue;
        Pull(e);
        solvane_events::NoteInputEvent(e);
        // Taken events go through the dispatcher target, whose DispatcherHandler routes them to
        // windows or the application.
        SendEventToEventTarget(e, GetEventDispatcherTarget());
        ReleaseEvent(e);
    }
    SolvaneUpdateWindows();
    if (gQuit) {
        gQuit = false;
        return eventLoopQuitErr;
    }
    return eventLoopTimedOutErr;
}

OSStatus QuitEventLoop(EventLoopRef loop)
{
    if (!loop) return paramErr;
    // loop is checked only for null; the one global flag ends whichever RunCurrentEventLoop sees
    // it next.
    gQuit = true;
    gQueueSignal.notify_all();
    return noErr;
}

// ---- Mouse ------------------------------------------------------------------------------------

void GetMouse(Point* mouseLoc)
{
    if (!mouseLoc) return;
    *mouseLoc = gMouse;
    // Kept global and converted to the current port's local coordinates here.
    GlobalToLocal(mouseLoc);
}

Boolean Button()
{
    return gButton;
}

Boolean StillDown()
{
    // Counts as up as soon as a mouse-up is due in the queue, before it is taken.
    if (!gButton) return false;
    static const EventTypeSpec up{kEventClassMouse, kEventMouseUp};
    return FindQueued(1, &up, true, nullptr) == nullptr;
}

OSStatus TrackMouseLocation(GrafPtr port, Point* outPt, MouseTrackingResult* outResult)
{
    static const EventTypeSpec mouse[] = {{kEventClassMouse, kEventMouseDown},
                                          {kEventClassMouse, kEventMouseUp},
                                          {kEventClassMouse, kEventMouseMoved},
                                          {kEventClassMouse, kEventMouseDragged}};
    MouseTrackingResult result = kMouseTrackingTimedOut;
    // Waits at most until the start of the next tick.
    const UInt64 deadline = TickStart(UInt64(TickCount()) + 1);
    // Checked before waiting, because in a simulated run nothing queued could ever release the
    // button.
    if (gButton && SolvaneClock::IsSimulated() && !FindQueued(4, mouse, false, nullptr)) {
        gButton = false; // the script ran out of events with the button held: release it
        result = kMouseTrackingMouseUp;
    } else if (WaitFor(4, mouse, deadline)) {
        // WaitFor returned true, so a matching due event is queued and found again here.
        EventRef e = FindQueued(4, mouse, true, nullptr);
        Pull(e);
        solvane_events::NoteInputEvent(e);
        switch (e->kind) {
        case kEventMouseDown:
            result = kMouseTrackingMouseDown;
            break;
        case kEventMouseUp:
            result = kMouseTrackingMouseUp;
            break;
        case kEventMouseDragged:
            result = kMouseTrackingMouseDragged;
            break;
        default:
            // Moved events read as dragged while the button is held.
            result = gButton ? kMouseTrackingMouseDragged : kMouseTrackingMouseMoved;
            break;
        }
        // Releases the reference that Pull handed over.
        ReleaseEvent(e);
    } else if (gButton && gTrackHook) {
        gTrackHook(gTrackHookData);
    }
    if (outPt) {
        // The point is converted in the given port, then the caller's port is restored.
        GrafPtr saved = QDCurrentPort();
        if (port) SetPort(port);
        GetMouse(outPt);
        SetPort(saved);
    }
    if (outResult) *outResult = result;
    return noErr;
}

// ---- Driving ----------------------------------------------------------------------------------

namespace SolvaneEvents
{

// Returns the queue and input state to their start values; the event source and its data stay
// installed.
void Reset()
{
    FlushEventQueue(GetMainEventQueue());
    gButton = false;
    gMouse = Point{0, 0};
    gModifiers.store(0, std::memory_order_relaxed);
    gDblTime = 30;
    gTrackHook = nullptr;
    gTrackHookData = nullptr;
    gQuit = false;
}

// Location, modifiers and button 1 are set here; PostInput sets the time.
void PostMouse(UInt32 kind, Point global, UInt32 modifiers, UInt32 afterTicks)
{
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassMouse, kind, 0, 0, &e);
    SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof global, &global);
    SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    UInt16 button = 1;
    SetEventParameter(e, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
    PostInput(e, afterTicks);
}

void PostKey(char charCode, UInt32 modifiers, UInt8 keyCode, UInt32 afterTicks)
{
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, 0, &e);
    SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &charCode);
    const UInt32 code = keyCode;
    SetEventParameter(e, kEventParamKeyCode, typeUInt32, sizeof code, &code);
    SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    PostInput(e, afterTicks);
}

// The mouse-up is due holdTicks after the down; with holdTicks 0 both share a time and stay in
// posting order.
void PostClick(Point global, UInt32 modifiers, UInt32 afterTicks, UInt32 holdTicks)
{
    PostMouse(kEventMouseDown, global, modifiers, afterTicks);
    PostMouse(kEventMouseUp, global, modifiers, afterTicks + holdTicks);
}

// Moves only the stored mouse; no event is posted.
void SetMouse(Point global)
{
    gMouse = global;
}
void SetButton(bool down)
{
    gButton = down;
}
void SetModifiers(UInt32 modifiers)
{
    gModifiers.store(modifiers, std::memory_order_relaxed);
}
void SetDblTime(UInt32 ticks)
{
    gDblTime = ticks;
}

void SetTrackingIdleHook(IdleHook hook, void* data)
{
    gTrackHook = hook;
    gTrackHookData = data;
}

// WaitFor calls the source only on the real clock, never under the simulated one.
void SetEventSource(IdleHook source, void* data)
{
    gSource = source;
    gSourceData = data;
}

// Reads the source once, outside any wait.
void PollEventSource()
{
    if (gSource) gSource(gSourceData);
}

} // namespace SolvaneEvents
