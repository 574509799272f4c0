// The extra window: one floating document window a host object may own beside its editor panels
// (KorrinHost::GetExtraWindow creates it, CloseExtraWindow deletes it). Its content comes from a
// WindowHandler (owned) or from a drawer, any Transceiver that is sent 'drwX' with a KorrinDrawRecord.
//
// Closing: Command-W while the window is active, or the close box, make the host delete the window
// object from inside the window's own event handler; the handler returns at once afterwards, and the
// window server disposes the window when that dispatch has unwound. UI thread only.
#pragma once

#include "framework/core/Transceiver.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Windows.h"

class KorrinHost;
class KorrinWindow;
class WindowHandler;

// The data of 'drwX': the window and its port bounds less a 19-pixel strip along the bottom (the
// bottom edge raised by 19 pixels, never above the top).
struct KorrinDrawRecord {
    KorrinWindow* window;
    Rect bounds;
};

class KorrinWindow : public Transceiver
{
public:
    // frame: the content rectangle in global coordinates; title: a Pascal string (may be null).
    KorrinWindow(KorrinHost* host, Rect* frame, unsigned char* title);
    ~KorrinWindow() override;

    // 'rsze' with a Rect: the window takes that frame's size.
    void ReceiveMessage(Transceiver* sender, FourCharCode code, void* data) override;
    // Takes the handler (deleting the previous one unless it is the same) and listens to the drawer;
    // opens the window the first time, later resizes, renames and invalidates it.
    virtual void InitWindow(Transceiver* drawer, WindowHandler* handler);
    virtual int32_t Resize(Rect* frame);
    virtual void Rename(unsigned char* title);
    virtual int32_t DoClick(Point where, int32_t modifiers);
    virtual void DoKey(char key);
    virtual void DoIdle(); // the host's Idle
    virtual WindowRef GetWindow();
    // kind with the event's class: 'wind' and 'keyb' events as installed by InitWindow.
    virtual OSStatus HandleEvent(uint32_t kind, EventRef event);

    WindowHandler* GetHandler() const { return fHandler; }
    Transceiver* GetDrawer() const { return fDrawer; }
    bool IsActive() const { return fActive; }
    bool WasResized() const { return fResized; }
    void GetFrame(Rect* frame) const { *frame = fFrame; }

private:
    Rect fFrame;
    unsigned char fTitle[256] = {0};
    KorrinHost* fHost;
    WindowHandler* fHandler = nullptr;
    Transceiver* fDrawer = nullptr;
    WindowRef fWindow = nullptr;
    EventHandlerRef fEventHandler = nullptr;
    EventHandlerUPP fEventHandlerUPP = nullptr;
    bool fResized = false;
    bool fActive = false;
};
