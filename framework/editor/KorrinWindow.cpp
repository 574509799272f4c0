/*
 * Runs the extra window. InitWindow creates the window once and installs KorrinWindowEventHandler
 * with this object as user data, so every registered window and raw-key event reaches HandleEvent.
 * Content comes from the owned handler if there is one, otherwise from the tuned-in drawer through
 * 'drwX'. Command-W and the close box call the host's CloseExtraWindow, which may delete this
 * object while its own handler is still on the stack, so those paths return without touching
 * members.
 */
#include "framework/editor/KorrinWindow.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/EditorLink.h"
#include "framework/editor/StackSavers.h"
#include "framework/editor/WindowHandler.h"

#include <algorithm>
#include <cstring>

namespace
{

OSStatus KorrinWindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData)
{
    auto* window = static_cast<KorrinWindow*>(userData);
    if (!window) return eventNotHandledErr;
    // The window object may be gone once HandleEvent returns: nothing of it is touched afterwards.
    const OSStatus status = window->HandleEvent(GetEventKind(event), event);
    // Events this class does not claim go on to the next handler in the chain, including the
    // standard handler installed by InitWindow.
    if (status == eventNotHandledErr) return CallNextEventHandler(callRef, event);
    return status;
}

} // namespace

KorrinWindow::KorrinWindow(KorrinHost* host, Rect* frame, unsigned char* title)
    : fFrame(frame ? *frame : Rect{0, 0, 0, 0}), fHost(host)
{
    // A zero-length Pascal string, so a null title leaves fTitle empty.
    unsigned char empty[1] = {0};
    Rename(title ? title : empty);
    InstallKorrinEditorLink(); // the host deletes its extra window through it
}

KorrinWindow::~KorrinWindow()
{
    delete fHandler;
    fHandler = nullptr;
    // After kEventWindowClosed both fEventHandler and fWindow are null, because the window was
    // disposed with its handlers; the null checks keep them from being removed or disposed a
    // second time.
    if (fEventHandler) RemoveEventHandler(fEventHandler);
    DisposeEventHandlerUPP(fEventHandlerUPP);
    if (fWindow) DisposeWindow(fWindow);
}

void KorrinWindow::ReceiveMessage(Transceiver*, FourCharCode code, void* data)
{
    // Other codes, and 'rsze' without a rect, are ignored. Example: a frame with top 10, left 20,
    // bottom 110 and right 220 sizes the window to 200 wide by 100 tall.
    if (code != FourCC("rsze") || !data) return;
    fFrame = *static_cast<Rect*>(data);
    if (fWindow)
        SizeWindow(fWindow, int16_t(int32_t(fFrame.right) - fFrame.left),
                   int16_t(int32_t(fFrame.bottom) - fFrame.top), true);
    // fResized is set even with no window yet; the stored frame is then used when InitWindow
    // creates it.
    fResized = true;
}

void KorrinWindow::InitWindow(Transceiver* drawer, WindowHandler* handler)
{
    WithShLibRes scope;
    // Passing the current handler again keeps it; a different handler replaces it, and the old one
    // is deleted.
    if (fHandler != handler) {
        delete fHandler;
        fHandler = handler;
    }
    // The old drawer is tuned out first, so at most one drawer listens at a time.
    if (fDrawer) TuneOut(fDrawer);
    fDrawer = drawer;
    if (drawer) TuneIn(drawer);
    if (!fWindow) {
        // On failure the object stays windowless and the handler is not told of it. A later
        // InitWindow tries again because fWindow is still null.
        if (CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute,
                            &fFrame, &fWindow) != noErr) {
            fWindow = nullptr;
            return;
        }
        InstallStandardEventHandler(GetWindowEventTarget(fWindow));
        static const EventTypeSpec kinds[] = {{kEventClassWindow, kEventWindowClosed},
                                              {kEventClassWindow, kEventWindowUpdate},
                                              {kEventClassWindow, kEventWindowDrawContent},
                                              {kEventClassWindow, kEventWindowCursorChange},
                                              {kEventClassWindow, kEventWindowClickContentRgn},
                                              {kEventClassWindow, kEventWindowActivated},
                                              {kEventClassWindow, kEventWindowDeactivated},
                                              {kEventClassWindow, kEventWindowHandleContentClick},
                                              {kEventClassKeyboard, kEventRawKeyDown}};
        fEventHandlerUPP = NewEventHandlerUPP(KorrinWindowEventHandler);
        // this is the user data passed to KorrinWindowEventHandler. The destructor removes the
        // handler unless the window's close has already removed it.
        InstallWindowEventHandler(fWindow, fEventHandlerUPP, UInt32(std::size(kinds)), kinds, this,
                                  &fEventHandler);
        SetWTitle(fWindow, fTitle);
        ShowWindow(fWindow);
    } else {
        // The base Resize does nothing. The whole port is invalidated so a reused window redraws
        // with the new handler or drawer.
        Resize(&fFrame);
        Rename(fTitle);
        Rect all;
        GetPortBounds(GetWindowPort(fWindow), &all);
        InvalWindowRect(fWindow, &all);
    }
    if (handler) handler->SetKorrinWindow(this);
}

int32_t KorrinWindow::Resize(Rect*)
{
    return 0;
}

void KorrinWindow::Rename(unsigned char* title)
{
    if (!title) return;
    // Copies the length byte plus the text: "\x03abc" is 4 bytes. When title is fTitle itself, the
    // copy is skipped.
    if (title != fTitle) std::memmove(fTitle, title, size_t(title[0]) + 1);
    if (fWindow) SetWTitle(fWindow, fTitle);
}

int32_t KorrinWindow::DoClick(Point, int32_t)
{
    return 0;
}

void KorrinWindow::DoKey(char) {}

void KorrinWindow::DoIdle()
{
    if (fHost) fHost->Idle();
}

WindowRef KorrinWindow::GetWindow()
{
    return fWindow;
}

OSStatus KorrinWindow::HandleEvent(uint32_t kind, EventRef event)
{
    if (GetEventClass(event) == kEventClassKeyboard) {
        // fActive follows the activate and deactivate events below, so keys reach this point only
        // while the window is frontmost.
        if (kind != kEventRawKeyDown || !fActive) return eventNotHandledErr;
        char ch = 0;
        UInt32 modifiers = 0;
        GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
        GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                          &modifiers);
        // Only Command alone closes. With Shift or Option held, modifiers differ from cmdKey and
        // the key passes on.
        if (ch != 'w' || modifiers != cmdKey) return eventNotHandledErr;
        if (fHost) fHost->CloseExtraWindow(this); // may delete this object: touch nothing of it below
        // event belongs to the dispatcher, not to this object, so it can still be used after
        // CloseExtraWindow.
        if (IsEventInQueue(GetCurrentEventQueue(), event))
            RemoveEventFromQueue(GetCurrentEventQueue(), event);
        return noErr;
    }
    switch (kind) {
    case kEventWindowActivated:
        fActive = true;
        return eventNotHandledErr;
    case kEventWindowDeactivated:
        fActive = false;
        return eventNotHandledErr;
    case kEventWindowUpdate:
    case kEventWindowDrawContent: {
        if (!fWindow) return noErr;
        StPort port(GetWindowPort(fWindow));
        if (fHandler) {
            fHandler->DoWindowEvent(event);
        } else if (fDrawer && IsTunedIn(fDrawer)) {
            // A drawer that was destroyed has left our lists; it is never sent 'drwX'.
            KorrinDrawRecord record{this, Rect{0, 0, 0, 0}};
            GetPortBounds(GetWindowPort(fWindow), &record.bounds);
            // Example: port bounds 0, 0, 300, 400 give a drawing bottom of 281. A port only 10
            // high gets a bottom equal to its top.
            record.bounds.bottom =
                int16_t(std::max<int32_t>(record.bounds.top, int32_t(record.bounds.bottom) - 19));
            fDrawer->ReceiveMessage(this, FourCC("drwX"), &record);
        }
        return noErr;
    }
    case kEventWindowCursorChange:
        // Claimed without setting a cursor, so later handlers in the chain do not set one either.
        return noErr;
    case kEventWindowClickContentRgn:
    case kEventWindowHandleContentClick:
        if (fHandler) fHandler->DoWindowEvent(event);
        // Content clicks are passed to the handler but still reported as unhandled, so later
        // handlers also process them.
        return eventNotHandledErr;
    case kEventWindowClosed:
        // The window is being disposed with its handlers: forget both, then let the host delete us.
        fWindow = nullptr;
        fEventHandler = nullptr;
        if (fHost) fHost->CloseExtraWindow(this);
        return noErr;
    default:
        return eventNotHandledErr;
    }
}
