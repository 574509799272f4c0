/*
 * Gives an audio unit's Carbon view its base behaviour: CreateCarbonView makes a user-pane control
 * in the host's window, embeds it under the parent and lets the subclass fill it through CreateUI
 * at the pane's offset. ComponentEntryDispatch unpacks the view selectors into those calls and
 * passes any other selector to ComponentBase. PostConstructor creates the AU event listener, and
 * PreDestructor or the destructor disposes of it. A static bridge table lets simulated hosts make,
 * draw, click, activate and inspect windows of this module's window server.
 */
#include "platform/audiounit/AUCarbonViewBase.h"

#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

#include <algorithm>

namespace
{
// The base's own listener: the view sends through it and ignores what it hears.
void ParameterListenerDispatcher(void*, void*, const AudioUnitEvent*, UInt64, Float32) {}
} // namespace

AUCarbonViewBase::AUCarbonViewBase(ComponentInstance instance, Float32 notificationInterval)
    : ComponentBase(instance), mNotificationInterval(notificationInterval)
{
}

AUCarbonViewBase::~AUCarbonViewBase()
{
    // Both are disposed only if still held; PreDestructor nulls the listener, so it is not
    // disposed a second time here.
    if (mCarbonPane) DisposeControl(mCarbonPane);
    if (mParameterListener) AUListenerDispose(mParameterListener);
}

void AUCarbonViewBase::PostConstructor()
{
    // mNotificationInterval serves as both the granularity and the notification interval, and
    // `this` is passed as the listener's user data.
    AUEventListenerCreate(ParameterListenerDispatcher, this, nullptr, nullptr, mNotificationInterval,
                          mNotificationInterval, &mParameterListener);
}

void AUCarbonViewBase::PreDestructor()
{
    if (mParameterListener) AUListenerDispose(mParameterListener);
    mParameterListener = nullptr;
}

OSStatus AUCarbonViewBase::CreateCarbonView(AudioUnit inAudioUnit, WindowRef inWindow,
                                            ControlRef inParentControl, const Float32Point& inLocation,
                                            const Float32Point& inSize, ControlRef& outParentControl)
{
    outParentControl = nullptr;
    if (!IsValidWindowPtr(inWindow)) return paramErr;
    // A failure in embedding or CreateUI still leaves mCarbonPane set, so any later create call
    // stops at this check.
    if (mCarbonPane) return kAudioUnitErr_Initialized; // one view per component
    mEditAudioUnit = inAudioUnit;
    mCarbonWindow = inWindow;
    // Rect fields are top, left, bottom, right, truncated to int16. Location (10.7, 20) with size
    // (100, 50) gives {20, 10, 70, 110}.
    const Rect bounds{int16_t(inLocation.y), int16_t(inLocation.x), int16_t(inLocation.y + inSize.y),
                      int16_t(inLocation.x + inSize.x)};
    OSStatus status = CreateUserPaneControl(inWindow, &bounds, kControlSupportsEmbedding, &mCarbonPane);
    if (status != noErr) return status;
    if (inParentControl && (status = EmbedControl(mCarbonPane, inParentControl)) != noErr) return status;
    mXOffset = inLocation.x;
    mYOffset = inLocation.y;
    // The offsets are the pane's origin in window coordinates, so the subclass can place its
    // controls relative to it.
    status = CreateUI(mXOffset, mYOffset);
    if (status != noErr) return status;
    // The pane is handed out only on success; every failure path leaves outParentControl null.
    outParentControl = mCarbonPane;
    return noErr;
}

OSStatus AUCarbonViewBase::CreateUI(Float32, Float32)
{
    return noErr;
}

OSStatus AUCarbonViewBase::HandleEvent(EventRef)
{
    // Returning eventNotHandledErr lets the event go on to other handlers.
    return eventNotHandledErr;
}

void AUCarbonViewBase::RespondToEventTimer(EventLoopTimerRef) {}

void AUCarbonViewBase::SizeControlToFit()
{
    // Grows or shrinks the pane so its bottom-right meets the farthest bottom and right edges of
    // its sub-controls, which are indexed from 1. With the pane at top 20, left 10 and children
    // reaching right 200, bottom 80, it becomes 190 by 60.
    UInt16 n = 0;
    // With no sub-controls, or if counting fails, the pane keeps its size.
    if (CountSubControls(mCarbonPane, &n) != noErr || n == 0) return;
    Rect pane{}, all{};
    GetControlBounds(mCarbonPane, &pane);
    all = Rect{pane.top, pane.left, pane.top, pane.left};
    for (UInt16 i = 1; i <= n; ++i) {
        ControlRef c = nullptr;
        GetIndexedSubControl(mCarbonPane, i, &c);
        Rect r{};
        GetControlBounds(c, &r);
        all.bottom = std::max(all.bottom, r.bottom);
        all.right = std::max(all.right, r.right);
    }
    SizeControl(mCarbonPane, int16_t(all.right - pane.left), int16_t(all.bottom - pane.top));
}

ComponentResult AUCarbonViewBase::ComponentEntryDispatch(ComponentParameters* params, AUCarbonViewBase* view)
{
    // For create, the slots hold unit, window, parent control, location, size and the out control,
    // in that order.
    const intptr_t* p = params->params;
    switch (params->what) {
    case kAudioUnitCarbonViewCreateSelect: {
        auto* location = reinterpret_cast<const Float32Point*>(p[3]);
        auto* size = reinterpret_cast<const Float32Point*>(p[4]);
        auto* outControl = reinterpret_cast<ControlRef*>(p[5]);
        // Location and size are dereferenced, so they must not be null; the out control is
        // optional.
        if (!location || !size) return paramErr;
        ControlRef pane = nullptr;
        const OSStatus status =
            view->CreateCarbonView(reinterpret_cast<AudioUnit>(p[0]), reinterpret_cast<WindowRef>(p[1]),
                                   reinterpret_cast<ControlRef>(p[2]), *location, *size, pane);
        // A failed create writes null here.
        if (outControl) *outControl = pane;
        return status;
    }
    case kAudioUnitCarbonViewSetEventListenerSelect:
        // The listener is stored unchecked; null is accepted.
        view->mEventListener = reinterpret_cast<AudioUnitCarbonViewEventListener>(p[0]);
        view->mEventListenerUserData = reinterpret_cast<void*>(p[1]);
        return noErr;
    case kSolvaneCarbonViewBridgeSelect: {
        auto* out = reinterpret_cast<const SolvaneCarbonBridge**>(p[0]);
        if (!out) return paramErr;
        *out = SolvaneModuleCarbonBridge();
        return noErr;
    }
    default:
        return ComponentBase::ComponentEntryDispatch(params, view);
    }
}

// ---------------------------------------------------------------------------------------------------
// The bridge into this module's window server (simulated hosts)
// ---------------------------------------------------------------------------------------------------

namespace
{
OSStatus BridgeNewWindow(SInt16 width, SInt16 height, WindowRef* outWindow, ControlRef* outRoot)
{
    // outRoot is optional; a zero or negative size is refused.
    if (!outWindow || width <= 0 || height <= 0) return paramErr;
    // Once switched, the simulated clock starting at 0 stays in use for later calls.
    if (!SolvaneClock::IsSimulated()) SolvaneClock::UseSimulated(0);
    // Content is placed at global (100, 100): width 300 and height 200 give {100, 100, 300, 400}.
    const Rect bounds{100, 100, int16_t(100 + height), int16_t(100 + width)};
    OSStatus status =
        CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, outWindow);
    if (status != noErr) return status;
    ShowWindow(*outWindow);
    ControlRef root = nullptr;
    status = CreateRootControl(*outWindow, &root);
    // The root is written even when CreateRootControl fails; the status says so.
    if (outRoot) *outRoot = root;
    return status;
}

void BridgeDisposeWindow(WindowRef window)
{
    DisposeWindow(window);
}

void BridgeDrawWindow(WindowRef window)
{
    if (!IsValidWindowPtr(window)) return;
    SetPortWindowPort(window);
    Rect r{};
    GetPortBounds(GetWindowPort(window), &r);
    EraseRect(&r);
    DrawControls(window);
}

OSStatus BridgeClick(WindowRef window, Point where, UInt32 modifiers, UInt32 holdTicks)
{
    if (!IsValidWindowPtr(window)) return paramErr;
    Rect content{};
    GetWindowBounds(window, kWindowContentRgn, &content);
    // Converts window-local to global by adding the content region's top-left: (v 5, h 10) with
    // content at top 122, left 100 becomes (127, 110).
    const Point global{int16_t(where.v + content.top), int16_t(where.h + content.left)};
    SolvaneEvents::PostClick(global, modifiers, 0, holdTicks);
    // Take the click (and its release) through the event loop, as the application would.
    for (int guard = 0; guard < 64 && GetNumEventsInQueue(GetMainEventQueue()) > 0; ++guard)
        RunCurrentEventLoop(1.0 / 60.0);
    // The result is noErr whether or not the loop emptied the queue within its 64 passes.
    return noErr;
}

void BridgeActivate(WindowRef window, Boolean active)
{
    if (!IsValidWindowPtr(window)) return;
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassWindow, active ? kEventWindowActivated : kEventWindowDeactivated,
                GetCurrentEventTime(), 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
    // SendEventToEventTarget delivers synchronously, so the window's handlers have run before this
    // returns.
    SendEventToEventTarget(e, GetWindowEventTarget(window));
    ReleaseEvent(e);
}

void BridgeRunEventLoop(double seconds)
{
    if (!SolvaneClock::IsSimulated()) SolvaneClock::UseSimulated(0);
    RunCurrentEventLoop(seconds);
}

OSErr BridgeWritePNG(WindowRef window, const char* path)
{
    return IsValidWindowPtr(window) ? WritePortPNG(GetWindowPort(window), path) : OSErr(paramErr);
}

UInt32 BridgePixel(WindowRef window, SInt16 h, SInt16 v)
{
    if (!IsValidWindowPtr(window)) return 0;
    PixMapHandle pm = GetPortPixMap(GetWindowPort(window));
    // Only 32-bit pixmaps are read; any other depth, or a point outside the bounds, yields 0, the
    // same as a black pixel.
    if (!pm || (**pm).pixelSize != 32) return 0;
    const Rect& b = (**pm).bounds;
    if (h < 0 || v < 0 || h >= b.right - b.left || v >= b.bottom - b.top) return 0;
    // The row starts at base plus v times rowBytes; h then indexes 32-bit pixels, and the mask
    // keeps the low 24 bits.
    const auto* row =
        reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pm) + size_t(v) * size_t(GetPixRowBytes(pm)));
    return row[h] & 0x00FFFFFF;
}

ControlRef BridgeControlAt(WindowRef window, Point where)
{
    return FindControlUnderMouse(where, window, nullptr);
}

void BridgeControlBounds(ControlRef control, Rect* bounds)
{
    GetControlBounds(control, bounds);
}

void BridgeSizeWindow(WindowRef window, SInt16 width, SInt16 height)
{
    if (IsValidWindowPtr(window)) SizeWindow(window, width, height, false);
}

// Aggregate initialisation follows the struct's field order, so these entries must stay in that
// order.
const SolvaneCarbonBridge kBridge{1,           BridgeNewWindow, BridgeDisposeWindow, BridgeDrawWindow,
                                  BridgeClick, BridgeActivate,  BridgeRunEventLoop,  BridgeWritePNG,
                                  BridgePixel, BridgeControlAt, BridgeControlBounds, BridgeSizeWindow};
} // namespace

const SolvaneCarbonBridge* SolvaneModuleCarbonBridge()
{
    // Every caller gets the address of the same static table.
    return &kBridge;
}
