// The SDK's Carbon view base: the component behind an Audio Unit's editor view. The host opens it,
// then asks it to create its view (kAudioUnitCarbonViewCreateSelect) in a window under a parent
// control; the base makes the pane (a user pane embedded in the parent, at the location and size the
// host gives) and calls CreateUI, which the view overrides to fill it.
//
// It owns an Audio Toolbox event listener (mParameterListener) made at PostConstructor, through which
// the view sends parameter values and gestures, and keeps the Carbon-view event listener a host may set.
// Everything runs on the host's main (event-loop) thread.
#pragma once

#include "platform/audiounit/AUBase.h"
#include "platform/toolbox/ui/Controls.h"
#include "platform/toolbox/ui/Events.h"

class AUCarbonViewBase : public ComponentBase
{
public:
    explicit AUCarbonViewBase(ComponentInstance instance, Float32 notificationInterval = 0.1f);
    ~AUCarbonViewBase() override;

    void PostConstructor() override;
    void PreDestructor() override;

    // Stores the unit, window and parent, makes the pane and calls CreateUI; the pane is returned.
    OSStatus CreateCarbonView(AudioUnit inAudioUnit, WindowRef inWindow, ControlRef inParentControl,
                              const Float32Point& inLocation, const Float32Point& inSize,
                              ControlRef& outParentControl);
    virtual OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset);
    // Carbon events for the pane and the view's own handlers; eventNotHandledErr in the base.
    virtual OSStatus HandleEvent(EventRef event);
    virtual void RespondToEventTimer(EventLoopTimerRef timer);

    AudioUnit GetEditAudioUnit() const { return mEditAudioUnit; }
    WindowRef GetCarbonWindow() const { return mCarbonWindow; }
    ControlRef GetCarbonPane() const { return mCarbonPane; }
    void SizeControlToFit(); // the pane to the bounds of what it embeds

    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, AUCarbonViewBase* view);

protected:
    AudioUnit mEditAudioUnit = nullptr;
    WindowRef mCarbonWindow = nullptr;
    ControlRef mCarbonPane = nullptr;
    Float32 mNotificationInterval;
    AUParameterListenerRef mParameterListener = nullptr;
    AudioUnitCarbonViewEventListener mEventListener = nullptr;
    void* mEventListenerUserData = nullptr;
    Float32 mXOffset = 0;
    Float32 mYOffset = 0;
};

// The module's window-server bridge for simulated hosts (see SolvaneCarbonBridge in Components.h).
const SolvaneCarbonBridge* SolvaneModuleCarbonBridge();
