// The VST editor: the plug-in's editor panel in the window a VST host gives with effEditOpen.
//
// On Linux the host gives an X11 window (its XID). The controller makes a window of this module's
// window server of exactly the panel's size, puts the panel into it as one custom control (of the
// class VSTControlClass registers under the bundle identifier), and shows that window in a child of
// the host's X window through the X11 presenter. Draws and clicks reach the panel as the control's
// events; idle time comes from an event-loop timer (every 50 ms) that runs when the host gives the
// editor idle (effEditIdle), which also reads the display's events. No thread of our own runs it.
//
// Host GUI thread only.
#pragma once

#include "platform/toolbox/ui/Controls.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Windows.h"

#include <memory>

class KorrinControl;
class VSTKorrinHost;
class X11Presenter;

// The toolbox object class of the editor's control. Registered while an editor of this module is
// open (the first controller registers it, the last one unregisters it).
class VSTControlClass
{
public:
    // The class for one more control; null when it cannot be registered.
    ToolboxObjectClassRef Acquire();
    void Release();
    static OSStatus VSTEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

private:
    ToolboxObjectClassRef fClass = nullptr;
    int fUsers = 0;
};
extern VSTControlClass gVSTControlClass;

class VSTController
{
public:
    // parentWindow: the host's X window (an XID in the pointer).
    VSTController(VSTKorrinHost* host, void* parentWindow);
    virtual ~VSTController();
    VSTController(const VSTController&) = delete;
    VSTController& operator=(const VSTController&) = delete;

    virtual OSStatus HandleEvent(EventRef event);
    virtual void HandleIdle();
    // False when nothing can be shown (no panel picture, no display, no parent window): the host
    // then shows no editor and the controller is deleted.
    virtual bool Initialize();
    virtual bool Focus();
    virtual void Unfocus();
    static void VSTKorrinIdler(EventLoopTimerRef timer, void* controller);

    // effEditIdle: reads the display's events, dispatches them, runs due timers and presents.
    void PumpDisplay();

    KorrinControl* GetPanel() const { return fPanel; }
    WindowRef GetWindow() const { return fWindow; }
    X11Presenter* GetPresenter() const { return fPresenter.get(); }

private:
    VSTKorrinHost* fHost;
    unsigned long fParent;
    WindowRef fWindow = nullptr;
    ControlRef fControl = nullptr;
    bool fHasClass = false;
    KorrinControl* fPanel = nullptr;
    EventLoopTimerRef fTimer = nullptr;
    GrafPtr fSavedPort = nullptr;
    bool fFocused = false;
    bool fInClick = false;
    std::unique_ptr<X11Presenter> fPresenter;
};
