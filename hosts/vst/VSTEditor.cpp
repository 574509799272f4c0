/*
 * Puts a plug-in's editor panel into the X11 window a host provides. VSTControlClass keeps one
 * registered toolbox control class and counts its users. Its handler sends draw and click events
 * to the VSTController stored in each control's reference. Initialize builds a plain window sized
 * to the panel and places one custom control of that class in it. It then opens an X11 presenter
 * on the host's window and starts an idle timer. PumpDisplay, driven by host idle, reads display
 * events, runs the event loop once without waiting and presents the result.
 */
#include "hosts/vst/VSTEditor.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "hosts/vst/VSTKorrinHost.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/ui/Regions.h"
#include "platform/x11/X11Presenter.h"

VSTControlClass gVSTControlClass;

namespace
{
constexpr OSStatus kNotHandled = -9874; // eventNotHandledErr
// OR-ed into the modifiers of a contextual-menu click, so the panel receives it as a modified
// click.
constexpr int32_t kControlKeyModifier = 4096;
// In seconds; the timer fires only while RunCurrentEventLoop runs, which happens in PumpDisplay.
constexpr EventTimerInterval kIdleInterval = 0.05;
} // namespace

// ---------------------------------------------------------------------------------------------------
// The control class
// ---------------------------------------------------------------------------------------------------

ToolboxObjectClassRef VSTControlClass::Acquire()
{
    // Only the first acquire registers the class; later acquires just raise the user count.
    if (!fClass) {
        static const EventTypeSpec kEvents[] = {{kEventClassControl, kEventControlDraw},
                                                {kEventClassControl, kEventControlClick},
                                                {kEventClassControl, kEventControlTrack},
                                                {kEventClassControl, kEventControlContextualMenuClick}};
        const char* identifier = WithShLibRes::GetBundleIdentifier();
        CFStringRef classID = CFStringCreateWithCString(nullptr, identifier ? identifier : "VSTControlClass",
                                                        kCFStringEncodingUTF8);
        const OSStatus status =
            RegisterToolboxObjectClass(classID, nullptr, 4, kEvents, VSTEventHandler, nullptr, &fClass);
        CFRelease(classID);
        // On failure the count is not raised, so a caller that gets null must not call Release.
        if (status != noErr) {
            fClass = nullptr;
            return nullptr;
        }
    }
    ++fUsers;
    return fClass;
}

void VSTControlClass::Release()
{
    // A Release with no users left is ignored; the last user's release unregisters the class.
    if (fUsers > 0 && --fUsers == 0 && fClass) {
        UnregisterToolboxObjectClass(fClass);
        fClass = nullptr;
    }
}

OSStatus VSTControlClass::VSTEventHandler(EventHandlerCallRef, EventRef event, void*)
{
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                          &control) != noErr)
        return kNotHandled;
    // The reference is the controller set in Initialize; while it is still zero the event is
    // reported unhandled.
    auto* controller = reinterpret_cast<VSTController*>(GetControlReference(control));
    return controller ? controller->HandleEvent(event) : kNotHandled;
}

// ---------------------------------------------------------------------------------------------------
// The controller
// ---------------------------------------------------------------------------------------------------

VSTController::VSTController(VSTKorrinHost* host, void* parentWindow)
    : fHost(host), fParent(reinterpret_cast<uintptr_t>(parentWindow))
{
    KorrinPlugInInfo* info = host ? host->GetInfo() : nullptr;
    // Without plug-in info fPanel stays null, so Initialize returns false.
    if (!info) return;
    const int32_t variant = host->GetVariant();
    fPanel = new KorrinControl;
    fPanel->IKorrinControl(host, int16_t(info->GetMainDLOG_ID(variant)),
                           int16_t(info->GetBackgroundPictID(variant)));
}

VSTController::~VSTController()
{
    // The idle timer stops before the panel goes; the control leaves the window with it.
    if (fTimer) RemoveEventLoopTimer(fTimer);
    // Unfocus restores the saved port before the window it may point at is disposed.
    fTimer = nullptr;
    Unfocus();
    fPresenter.reset();
    if (fControl) DisposeControl(fControl);
    fControl = nullptr;
    // Released only when Acquire succeeded, which keeps the user count balanced.
    if (fHasClass) gVSTControlClass.Release();
    delete fPanel; // leaves the host object's list of panels by itself
    fPanel = nullptr;
    if (fWindow) DisposeWindow(fWindow);
    fWindow = nullptr;
}

bool VSTController::Initialize()
{
    if (!fPanel || !fPanel->IsReady() || !fParent) return false;
    Rect frame{};
    fPanel->GetFrame(&frame);
    // Moves the frame to the origin, e.g. (left 40, top 30, right 240, bottom 130) becomes (0, 0,
    // 200, 100), so window, control and panel share one coordinate space.
    OffsetRect(&frame, int16_t(-frame.left), int16_t(-frame.top));
    fPanel->SetFrame(&frame);
    if (frame.right <= 0 || frame.bottom <= 0) return false;

    // The panel's own window in this module's window server: plain (no frame, so the click point
    // needs no title-bar correction), of exactly the panel's size.
    if (CreateNewWindow(kPlainWindowClass, kWindowCompositingAttribute | kWindowStandardHandlerAttribute,
                        &frame, &fWindow) != noErr)
        return false;
    ControlDefSpec def{};
    def.defType = kControlDefObjectClass;
    def.u.classRef = gVSTControlClass.Acquire();
    fHasClass = def.u.classRef != nullptr;
    if (!fHasClass || CreateCustomControl(fWindow, &frame, &def, nullptr, &fControl) != noErr) return false;
    // Lets VSTEventHandler find this controller from the control.
    SetControlReference(fControl, reinterpret_cast<intptr_t>(this));
    fPanel->SetWindow(GetWindowPort(fWindow));
    ShowWindow(fWindow);
    SolvaneUpdateWindows(); // the panel draws itself before the display shows it
    // Gives the panel one idle pass before the presenter shows the window.
    HandleIdle();

    fPresenter = X11Presenter::Open(fWindow, fParent);
    if (!fPresenter) return false;
    // A first delay of 0 makes the timer fire on the first loop run.
    InstallEventLoopTimer(GetCurrentEventLoop(), 0.0, kIdleInterval, VSTKorrinIdler, this, &fTimer);
    return true;
}

OSStatus VSTController::HandleEvent(EventRef event)
{
    if (GetEventClass(event) != kEventClassControl) return kNotHandled;
    switch (GetEventKind(event)) {
    case kEventControlDraw: {
        if (!fPanel) return noErr;
        // Focus returns false when already focused, so only the call that set the port restores it
        // and nested work keeps the outer focus.
        const bool focused = Focus();
        Rect bounds{};
        GetControlBounds(fControl, &bounds);
        fPanel->SetFrame(&bounds);
        fPanel->Draw(&bounds);
        if (focused) Unfocus();
        return noErr;
    }
    case kEventControlClick:
    case kEventControlTrack:
    case kEventControlContextualMenuClick: {
        if (!fPanel) return kNotHandled;
        Point where{0, 0};
        UInt32 modifiers = 0;
        GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                          &modifiers);
        if (GetEventKind(event) == kEventControlContextualMenuClick) modifiers |= kControlKeyModifier;
        const bool focused = Focus();
        if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr,
                              &where) == noErr)
            GlobalToLocal(&where); // the window has no frame: local is the panel's own coordinate
        else
            GetMouse(&where);
        // While set, HandleIdle returns at once, so idle never runs inside the panel's tracking
        // loop.
        fInClick = true;
        fPanel->DoClick(&where, int32_t(modifiers));
        fInClick = false;
        if (focused) Unfocus();
        return noErr;
    }
    default:
        return noErr;
    }
}

void VSTController::HandleIdle()
{
    if (!fPanel || fInClick) return; // a drag's own loop gives the host idle meanwhile
    const bool focused = Focus();
    fPanel->Idle();
    Point mouse{0, 0};
    GetMouse(&mouse);
    if (fPanel) fPanel->AdjustCursor(&mouse);
    if (focused) Unfocus();
}

bool VSTController::Focus()
{
    if (fFocused || !fWindow) return false;
    // The current port is saved so that Unfocus can put it back after the panel has drawn.
    GetPort(&fSavedPort);
    SetPortWindowPort(fWindow);
    fFocused = true;
    return true;
}

void VSTController::Unfocus()
{
    if (!fFocused) return;
    SetPort(fSavedPort);
    fFocused = false;
}

void VSTController::VSTKorrinIdler(EventLoopTimerRef, void* controller)
{
    if (controller) static_cast<VSTController*>(controller)->HandleIdle();
}

void VSTController::PumpDisplay()
{
    if (!fPresenter) return;
    X11Presenter::PumpAll();
    RunCurrentEventLoop(kEventDurationNoWait); // clicks, the idle timer, updates
    // Checked again because the event loop has run handlers since the first check.
    if (fPresenter) fPresenter->Present();
}
