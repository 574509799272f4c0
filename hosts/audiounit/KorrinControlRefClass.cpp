/*
 * Serves as the unit's Carbon view: every view shares one toolbox control class, registered by the
 * first constructor and unregistered by a destructor once no created control remains. CreateUI
 * builds a KorrinControl panel from the host object's dialog and background IDs, sizes the pane to
 * the panel's frame and embeds a custom control of that class. Control events reach the view
 * through the control's reference; a 30 Hz timer drives HandleIdle, and window activation is
 * passed to the panel. Edits go out to the AU host through Override, PutFloat and
 * TellValueChanged, and EffectGone detaches the view when the host object goes away.
 */
#include "hosts/audiounit/KorrinControlRefClass.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "hosts/audiounit/AUKorrinHost.h"
#include "hosts/audiounit/KorrinAUBase.h"
#include "platform/toolbox/ui/Regions.h"

// Class reference shared by all views; CreateUI places it in the control definition, so it has to
// be registered before any control is created.
ToolboxObjectClassRef gClassRef = nullptr;
// Counts controls created with the shared class: raised after each successful CreateCustomControl
// and lowered when that control is disposed.
int32_t gClassRefCount = 0;
bool gToolboxClassInited = false;

namespace
{
// Returned so that the event also reaches the handlers after this one.
constexpr OSStatus kNotHandled = -9874;

// The view is found through the control reference set in CreateUI; a control whose reference is
// still zero yields not handled.
OSStatus KorrinControlEventHandler(EventHandlerCallRef, EventRef event, void*)
{
    ControlRef control = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                      &control);
    auto* view = reinterpret_cast<KorrinControlRefClass*>(GetControlReference(control));
    return view ? view->HandleControlEvent(event) : kNotHandled;
}

// userData is the view passed to InstallEventLoopTimer in CreateUI.
void AUIdleHandler(EventLoopTimerRef, void* userData)
{
    if (auto* view = static_cast<KorrinControlRefClass*>(userData)) view->HandleIdle();
}

OSStatus WindowActivateHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    auto* view = static_cast<KorrinControlRefClass*>(userData);
    if (view && view->GetPanel()) {
        const UInt32 kind = GetEventKind(event);
        if (kind == kEventWindowActivated) view->GetPanel()->Activate(true);
        if (kind == kEventWindowDeactivated) view->GetPanel()->Activate(false);
    }
    return kNotHandled; // the host sees the event too
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Dispatch and construction (host main thread)
// ---------------------------------------------------------------------------------------------------

ComponentResult KorrinControlRefClass::ComponentEntryDispatch(ComponentParameters* params,
                                                              KorrinControlRefClass* view)
{
    return AUCarbonViewBase::ComponentEntryDispatch(params, view);
}

KorrinControlRefClass::KorrinControlRefClass(ComponentInstance instance) : AUCarbonViewBase(instance, 0.1f)
{
    // Registration runs once and is repeated only after the last destructor has unregistered the
    // class; if it fails the flag stays false and the next constructor tries again.
    if (gToolboxClassInited) return;
    static const EventTypeSpec kEvents[] = {{kEventClassControl, kEventControlDraw},
                                            {kEventClassControl, kEventControlClick},
                                            {kEventClassControl, kEventControlTrack},
                                            {kEventClassControl, kEventControlHitTest},
                                            {kEventClassControl, kEventControlContextualMenuClick},
                                            {kEventClassControl, kEventControlHit}};
    const char* identifier = WithShLibRes::GetBundleIdentifier();
    CFStringRef classID = CFStringCreateWithCString(
        nullptr, identifier ? identifier : "KorrinControlRefClass", kCFStringEncodingUTF8);
    // The 6 is the number of entries in kEvents and has to change with it.
    if (RegisterToolboxObjectClass(classID, nullptr, 6, kEvents, KorrinControlEventHandler, nullptr,
                                   &gClassRef) == noErr)
        gToolboxClassInited = true;
    CFRelease(classID);
}

KorrinControlRefClass::~KorrinControlRefClass()
{
    // A detached view's panel was already deleted by EffectGone, and its host object is gone, so
    // it is not removed from the host.
    if (!fDetached && fPanel) {
        if (AUKorrinHost* host = GetHost()) host->RemoveAUControl(this);
    }
    // The timer is removed before the panel is deleted, so no idle tick can reach a deleted panel.
    if (fTimer) RemoveEventLoopTimer(fTimer);
    fTimer = nullptr;
    if (fControl) {
        DisposeControl(fControl);
        fControl = nullptr;
        --gClassRefCount;
    }
    delete fPanel;
    fPanel = nullptr;
    if (fWindowHandler) RemoveEventHandler(fWindowHandler);
    fWindowHandler = nullptr;
    if (gClassRefCount == 0 && gToolboxClassInited) {
        UnregisterToolboxObjectClass(gClassRef);
        gClassRef = nullptr;
        gToolboxClassInited = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Building the interface (host main thread)
// ---------------------------------------------------------------------------------------------------

AUKorrinHost* KorrinControlRefClass::GetHost()
{
    AUKorrinHost* host = nullptr;
    UInt32 size = sizeof host;
    // Reads the host object pointer through the unit's own property and accepts it only at pointer
    // size and while IsLive confirms it; after EffectGone this always gives null.
    if (fDetached || !mEditAudioUnit ||
        AudioUnitGetProperty(mEditAudioUnit, kKorrinAUHostObjectProperty, kAudioUnitScope_Global, 0, &host,
                             &size) != noErr ||
        size != sizeof host || !AUKorrinHost::IsLive(host)) {
        CFStringRef gone = CFSTR("KorrinAUBase seems to be gone");
        CFShow(gone);
        return nullptr;
    }
    return host;
}

OSStatus KorrinControlRefClass::CreateUI(Float32, Float32)
{
    if (fPanel) return kAudioUnitErr_Initialized; // one panel per view
    AUKorrinHost* host = GetHost();
    if (!host) return memFullErr;
    host->AddAUControl(this);
    KorrinPlugInInfo* info = host->GetInfo();
    if (!info) return memFullErr;
    const int32_t variant = host->GetVariant();
    fPanel = new KorrinControl;
    // The panel's dialog and background picture are chosen by the host's variant.
    fPanel->IKorrinControl(host, int16_t(info->GetMainDLOG_ID(variant)),
                           int16_t(info->GetBackgroundPictID(variant)));
    Rect frame{};
    fPanel->GetFrame(&frame);
    fPanel->SetWindow(GetWindowPort(mCarbonWindow));

    // For a frame of {0, 0, 200, 300} the pane becomes 300 wide and 200 high, and the control
    // bounds take that size from the pane's top-left corner.
    const int16_t width = int16_t(frame.right - frame.left), height = int16_t(frame.bottom - frame.top);
    SizeControl(mCarbonPane, width, height);
    Rect pane{};
    GetControlBounds(mCarbonPane, &pane);
    const Rect bounds{pane.top, pane.left, int16_t(pane.top + height), int16_t(pane.left + width)};
    ControlDefSpec def{};
    def.defType = kControlDefObjectClass;
    def.u.classRef = gClassRef;
    OSStatus status = CreateCustomControl(mCarbonWindow, &bounds, &def, nullptr, &fControl);
    if (status != noErr) return status;
    // The class event handler reads this reference back to find the view; the count is raised only
    // once a control exists to be disposed.
    SetControlReference(fControl, reinterpret_cast<intptr_t>(this));
    ++gClassRefCount;
    EmbedControl(fControl, mCarbonPane);

    // The first tick comes after 0.2 s, then one every 1/30 s, about 33 ms.
    InstallEventLoopTimer(GetCurrentEventLoop(), 0.2, 1.0 / 30.0, AUIdleHandler, this, &fTimer);
    static const EventTypeSpec kWindowEvents[] = {{kEventClassWindow, kEventWindowActivated},
                                                  {kEventClassWindow, kEventWindowDeactivated}};
    InstallEventHandler(GetWindowEventTarget(mCarbonWindow), WindowActivateHandler, 2, kWindowEvents, this,
                        &fWindowHandler);
    return noErr;
}

// Setting fDetached makes GetHost return null from now on, and it keeps the destructor from
// removing the view from a host that no longer exists.
void KorrinControlRefClass::EffectGone(AUKorrinHost*)
{
    fDetached = true;
    if (fTimer) RemoveEventLoopTimer(fTimer);
    fTimer = nullptr;
    delete fPanel; // unregisters from the host object, which still exists
    fPanel = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Events (host main thread)
// ---------------------------------------------------------------------------------------------------

void KorrinControlRefClass::Focus()
{
    // Makes the pane's top-left the local origin: a pane at left 10, top 40 gives SetOrigin(-10,
    // -40), so the panel draws and hit-tests in its own coordinates. Unfocus has to follow to
    // restore the saved port and origin.
    GetPort(&fSavedPort);
    CGrafPtr port = GetWindowPort(mCarbonWindow);
    SetPort(port);
    Rect portRect{};
    GetPortBounds(port, &portRect);
    fSavedOrigin = Point{portRect.top, portRect.left};
    Rect pane{};
    GetControlBounds(mCarbonPane, &pane);
    SetOrigin(int16_t(-pane.left), int16_t(-pane.top));
    fFocused = true;
}

void KorrinControlRefClass::Unfocus()
{
    SetOrigin(fSavedOrigin.h, fSavedOrigin.v);
    SetPort(fSavedPort);
    fFocused = false;
}

OSStatus KorrinControlRefClass::HandleControlEvent(EventRef event)
{
    if (!fPanel) return noErr;
    // Focus comes first so that the mouse point converted below is in panel coordinates.
    Focus();
    Point where{0, 0};
    const bool hasWhere = GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr,
                                            sizeof where, nullptr, &where) == noErr;
    switch (GetEventKind(event)) {
    case kEventControlDraw: {
        Rect frame{};
        fPanel->GetFrame(&frame);
        // The previous clip is saved and put back, so drawing is limited to the panel frame
        // without changing the clip other drawing relies on.
        RgnHandle saved = NewRgn();
        GetClip(saved);
        ClipRect(&frame);
        fPanel->Draw(&frame);
        SetClip(saved);
        DisposeRgn(saved);
        break;
    }
    case kEventControlContextualMenuClick:
        if (hasWhere)
            GlobalToLocal(&where);
        else
            GetMouse(&where);
        // A contextual click passes a fixed modifier value to DoClick instead of reading modifiers
        // from the event.
        fPanel->DoClick(&where, 4096);
        break;
    case kEventControlClick:
    case kEventControlTrack: {
        // While this flag is set, HandleIdle still tells render changes but skips the panel's own
        // idle, so tracking is not interrupted.
        fInClick = true;
        UInt32 modifiers = 0;
        GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                          &modifiers);
        // The event point is global; without one, GetMouse reads the current position in the port
        // that is already focused.
        if (hasWhere)
            GlobalToLocal(&where);
        else
            GetMouse(&where);
        fPanel->DoClick(&where, int32_t(modifiers));
        fInClick = false;
        break;
    }
    default:
        break;
    }
    // A click may have closed the effect (and with it the panel) from inside the panel.
    Unfocus();
    return noErr;
}

// What renders changed is told on every tick, also while a click is tracked: it reaches neither the
// panel nor the click (only the AU host and the unit's parameters, as the drag's own edits do), and a
// cut-off the equaliser pushes while the user drags the other one is heard as the drag goes, not all
// at once at the release. The panel's own idle waits for the click to end.
void KorrinControlRefClass::HandleIdle()
{
    // Telling the host about render changes needs a live panel; without one, HandleIdle returns at
    // once.
    if (!fPanel) return;
    if (AUKorrinHost* host = GetHost()) host->TellRenderChanges(this);
    if (fInClick || !fPanel) return;
    // Focus is taken only when no event holds it, so a tick arriving during focused work leaves
    // the caller's port and origin untouched.
    const bool focusHere = !fFocused;
    if (focusHere) Focus();
    fPanel->Idle();
    Point mouse{0, 0};
    GetMouse(&mouse);
    // fPanel is checked again after Idle before AdjustCursor uses it.
    if (fPanel) fPanel->AdjustCursor(&mouse);
    if (focusHere) Unfocus();
}

// ---------------------------------------------------------------------------------------------------
// To the AU host (host main thread)
// ---------------------------------------------------------------------------------------------------

AudioUnitParameter KorrinControlRefClass::Parameter(uint32_t id) const
{
    return AudioUnitParameter{mEditAudioUnit, id, kAudioUnitScope_Global, 0};
}

// Opens (on) or closes a gesture on one parameter: the Carbon view listener is told mouse down or
// up, then the begin or end gesture event goes to the parameter listeners. Calls have to come in
// pairs around the edits.
void KorrinControlRefClass::Override(uint32_t id, bool on)
{
    const AudioUnitParameter p = Parameter(id);
    if (mEventListener)
        mEventListener(mEventListenerUserData, mComponentInstance, &p,
                       on ? kAudioUnitCarbonViewEvent_MouseDownInControl
                          : kAudioUnitCarbonViewEvent_MouseUpInControl,
                       nullptr);
    AudioUnitEvent event{};
    event.mEventType =
        on ? kAudioUnitEvent_BeginParameterChangeGesture : kAudioUnitEvent_EndParameterChangeGesture;
    event.mArgument.mParameter = p;
    AUEventListenerNotify(mParameterListener, this, &event);
}

void KorrinControlRefClass::PutFloat(uint32_t id, float value)
{
    const AudioUnitParameter p = Parameter(id);
    // Setting the value with this view as the sender lets listeners tell the view's own edit
    // apart, and the change is announced right after.
    AUParameterSet(mParameterListener, this, &p, value, 0);
    TellValueChanged(id);
}

void KorrinControlRefClass::TellValueChanged(uint32_t id)
{
    // Announces that the value changed; a listener reads the new value back from the unit.
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_ParameterValueChange;
    event.mArgument.mParameter = Parameter(id);
    AUEventListenerNotify(mParameterListener, this, &event);
}
