// Events: the one event queue, Carbon events with typed parameters, handler chains per target,
// event-loop timers, the classic EventRecord, key state and mouse tracking.
//
// Who drives it. Whoever plays the user (a test script, a simulated host, later an X11 presenter)
// posts events into the main queue, each due at a time of SolvaneClock (Time.h). Event loops
// (RunCurrentEventLoop, ReceiveNextEvent, TrackMouseLocation, ModalDialog) take the due events in
// order and fire due timers. With the simulated clock a loop that has nothing due moves the clock
// forward to the next event or timer, and a loop that would wait for ever with nothing queued returns
// at once: a script that runs out of events can never hang a test. With the real clock loops sleep.
//
// Mouse and keys. Taking a mouse or keyboard event from the queue updates the mouse position (global
// coordinates), the button and the modifier keys. The modifiers are one atomic snapshot that any
// thread may read (GetKeys, GetCurrentKeyModifiers). Everything else is for the UI thread; posting
// (PostEventToQueue and the Solvane helpers) may come from any thread.
//
// Dispatch. SendEventToEventTarget calls the target's handlers that registered for the event's class
// and kind, newest first, then the target's standard handler, then its parent's (window ->
// application). A handler returns eventNotHandledErr (-9874) to pass the event on, or calls
// CallNextEventHandler to run the rest of the chain itself. Handlers may be removed, and windows
// disposed, from inside a dispatch: both take effect when the dispatch of that target unwinds.
#pragma once

#include "platform/toolbox/EventLoopTimers.h"
#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <cstdint>

// ---- Errors ----------------------------------------------------------------------------------
enum : OSStatus {
    eventAlreadyPostedErr = -9860,
    eventClassInvalidErr = -9862,
    eventParameterNotFoundErr = -9870,
    eventLoopTimedOutErr = -9875,
    eventLoopQuitErr = -9876,
    errAEWrongDataType = -1703,
};

// ---- Classic events --------------------------------------------------------------------------
using EventKind = UInt16;
using EventModifiers = UInt16;
enum : EventKind {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    activateEvt = 8,
};
enum : UInt32 {
    activeFlag = 0x0001,
    btnState = 0x0080, // set while the button is UP, as in the original
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
};
enum : UInt32 { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };

struct EventRecord {
    EventKind what;
    UInt32 message; // keys: character in the low byte, key code in the next; update: the window
    UInt32 when;    // ticks
    Point where;    // global
    EventModifiers modifiers;
};

// Key map: bit (code % 8) of byte (code / 8) is set while the key with that virtual code is down.
// Command is 55, Shift 56, Caps Lock 57, Option 58, Control 59.
using KeyMap = UInt32[4];
void GetKeys(KeyMap keys);
// The modifier snapshot in EventRecord bits (cmdKey, shiftKey, alphaLock, optionKey, controlKey).
UInt32 GetCurrentKeyModifiers();
UInt32 GetCurrentEventKeyModifiers();

// Double-click time in ticks (30 unless SolvaneEvents::SetDblTime said otherwise), caret blink time.
UInt32 GetDblTime();
UInt32 GetCaretTime();

// ---- Carbon events ---------------------------------------------------------------------------
struct OpaqueEventRef;
using EventRef = OpaqueEventRef*;
struct OpaqueEventTargetRef;
using EventTargetRef = OpaqueEventTargetRef*;
struct OpaqueEventHandlerRef;
using EventHandlerRef = OpaqueEventHandlerRef*;
struct OpaqueEventHandlerCallRef;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
struct OpaqueEventQueueRef;
using EventQueueRef = OpaqueEventQueueRef*;

using EventParamName = OSType;
using EventParamType = OSType;
using EventAttributes = UInt32;
enum : EventAttributes { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 };
enum EventPriority : SInt16 { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };

struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

enum : UInt32 {
    kEventClassMouse = FourCC("mous"),
    kEventClassKeyboard = FourCC("keyb"),
    kEventClassApplication = FourCC("appl"),
    kEventClassCommand = FourCC("cmds"),
    kEventClassWindow = FourCC("wind"),
    kEventClassControl = FourCC("cntl"),
};
enum : UInt32 {
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
    kEventRawKeyDown = 1,
    kEventRawKeyRepeat = 2,
    kEventRawKeyUp = 3,
    kEventRawKeyModifiersChanged = 4,
    kEventWindowUpdate = 1,
    kEventWindowDrawContent = 2,
    kEventWindowActivated = 5,
    kEventWindowDeactivated = 6,
    kEventWindowShown = 24,
    kEventWindowHidden = 25,
    kEventWindowBoundsChanged = 27,
    kEventWindowClickContentRgn = 37,
    kEventWindowCursorChange = 40,
    kEventWindowClose = 72,
    kEventWindowClosed = 73,
    kEventWindowHandleContentClick = 85,
};
enum : EventParamName {
    kEventParamDirectObject = FourCC("----"),
    kEventParamWindowRef = FourCC("wind"),
    kEventParamMouseLocation = FourCC("mloc"),
    kEventParamWindowMouseLocation = FourCC("wmou"),
    kEventParamKeyModifiers = FourCC("kmod"),
    kEventParamMouseButton = FourCC("mbtn"),
    kEventParamClickCount = FourCC("ccnt"),
    kEventParamKeyMacCharCodes = FourCC("kchr"),
    kEventParamKeyCode = FourCC("kcod"),
};
enum : EventParamType {
    typeWildCard = FourCC("****"),
    typeQDPoint = FourCC("QDpt"),
    typeUInt32 = FourCC("magn"),
    typeSInt16 = FourCC("shor"),
    typeChar = FourCC("TEXT"),
    typeWindowRef = FourCC("wind"),
    typeControlRef = FourCC("ctrl"),
    typeMouseButton = FourCC("mbtn"),
    typeQDRectangle = FourCC("qdrt"),
    typeVoidPtr = FourCC("void"),
};

OSStatus CreateEvent(void* allocator, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags,
                     EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event); // frees at the last release
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
OSStatus SetEventTime(EventRef event, EventTime when);
// Parameters are typed: reading with another type than the stored one (except typeWildCard) gives
// errAEWrongDataType; a missing one eventParameterNotFoundErr. At most bufferSize bytes are copied;
// actualSize receives the stored size.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data);
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, UInt32 bufferSize, UInt32* actualSize, void* data);
EventTime GetCurrentEventTime();
// Classic form of a mouse or keyboard event; false for other events (what = nullEvent).
Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* record);

// Handlers and targets.
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef callRef, EventRef event, void* userData);
using EventHandlerUPP = EventHandlerProcPtr;
inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr p)
{
    return p;
}
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}

EventTargetRef GetApplicationEventTarget();
// The target that routes queued events as the toolbox does: mouse events to the window under the
// mouse (a mouse-down becomes kEventWindowClickContentRgn, then kEventWindowHandleContentClick when
// that is not handled, and selects the window), keyboard events to the active window.
EventTargetRef GetEventDispatcherTarget();
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                                        void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef ref);
// The standard handler of a window target: closes the window on kEventWindowClose and turns an
// unhandled kEventWindowUpdate into kEventWindowDrawContent.
OSStatus InstallStandardEventHandler(EventTargetRef target);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);

// Queue.
EventQueueRef GetMainEventQueue();
EventQueueRef GetCurrentEventQueue();
// Retains the event; it is due at its event time (0: at once).
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority);
Boolean IsEventInQueue(EventQueueRef queue, EventRef event);
OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event);
OSStatus FlushEventQueue(EventQueueRef queue);
UInt32 GetNumEventsInQueue(EventQueueRef queue);

// Loops. ReceiveNextEvent waits up to timeout for a due event of the listed types (all when
// numTypes is 0), firing timers meanwhile; with pull the event is taken (and the caller releases it).
OSStatus ReceiveNextEvent(UInt32 numTypes, const EventTypeSpec* list, EventTimeout timeout, Boolean pull,
                          EventRef* outEvent);
// Takes and dispatches due events and fires timers for `timeout` seconds of the clock (the
// simulated clock is moved on by exactly that much). Returns eventLoopTimedOutErr, or eventLoopQuitErr.
OSStatus RunCurrentEventLoop(EventTimeout timeout);
OSStatus QuitEventLoop(EventLoopRef loop);
// GetCurrentEventLoop, GetMainEventLoop and the timers: EventLoopTimers.h.

// ---- Mouse -----------------------------------------------------------------------------------
// The mouse in the current port's local coordinates (the port's origin and window place respected).
void GetMouse(Point* mouseLoc);
Boolean Button();
// The button is down and no release is due in the queue.
Boolean StillDown();

using MouseTrackingResult = UInt16;
enum : MouseTrackingResult {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2,
    kMouseTrackingMouseExited = 3,
    kMouseTrackingMouseEntered = 4,
    kMouseTrackingMouseDragged = 5,
    kMouseTrackingKeyModifiersChanged = 6,
    kMouseTrackingUserCancelled = 7,
    kMouseTrackingTimedOut = 8,
    kMouseTrackingMouseMoved = 9,
};
// Waits for the next mouse event and returns its kind with the mouse in port's local coordinates
// (null port: the current one). Returns at least once per tick: when no mouse event falls due within
// the tick the result is kMouseTrackingTimedOut at the unchanged position (timers fire and the
// tracking idle hook runs meanwhile). With the simulated clock, a held button with no mouse event
// left in the queue is released: the result is kMouseTrackingMouseUp.
OSStatus TrackMouseLocation(GrafPtr port, Point* outPt, MouseTrackingResult* outResult);

// ---- Driving the layer (scripts, simulated hosts, presenters) ----------------------------------
namespace SolvaneEvents
{
// Empties the queue, releases the button, clears the modifiers, puts the mouse at 0,0, restores the
// double-click time and the tracking hook. Timers and windows stay.
void Reset();

// Posts a mouse event at a global point, due `afterTicks` ticks from now. The kinds are
// kEventMouseDown, kEventMouseUp, kEventMouseMoved and kEventMouseDragged.
void PostMouse(UInt32 kind, Point global, UInt32 modifiers = 0, UInt32 afterTicks = 0);
// A raw key down (and nothing else: key ups are not needed by the editors).
void PostKey(char charCode, UInt32 modifiers = 0, UInt8 keyCode = 0, UInt32 afterTicks = 0);
// A click: down, then up `holdTicks` later, at the same point.
void PostClick(Point global, UInt32 modifiers = 0, UInt32 afterTicks = 0, UInt32 holdTicks = 1);

// Direct state (a presenter tracks the real mouse; tests set up a situation).
void SetMouse(Point global);
void SetButton(bool down);
void SetModifiers(UInt32 modifiers); // any thread
void SetDblTime(UInt32 ticks);

// Called each time TrackMouseLocation waits a tick with the button held (the host's own idle, for
// instance). Null removes it.
using IdleHook = void (*)(void* data);
void SetTrackingIdleHook(IdleHook hook, void* data);

// A source of input from outside (a presenter reading a real display). With the real clock, every
// loop that waits for events (RunCurrentEventLoop, ReceiveNextEvent, TrackMouseLocation and the
// modal loops built on them) calls it before it waits and at least once a tick while it waits, so
// that what the source posts reaches the loop. It must only post events and draw, never dispatch.
// One source per module; null removes it.
void SetEventSource(IdleHook source, void* data);
// Calls the source now, when one is set (a host's idle that pumps the display).
void PollEventSource();

// FireDueTimers and AdvanceTicks: EventLoopTimers.h.
} // namespace SolvaneEvents
