// The X11 presenter: shows windows of this module's window server (Windows.h) on a real X display
// and feeds the module's event queue from the X events of those windows.
//
// A presenter shows one window of the window server (an editor's window) in a child of an X window
// that a host gives, at 0,0 and of exactly the window's size, on an X connection of its own (hosts
// do not hand over their Display). What the window server's window shows is copied into the child's
// background pixmap, so the X server repaints exposed parts by itself, even for a host that never
// gives the plug-in idle time; Present copies only what changed since the last time.
//
// Input. Pointer presses, releases and motion in the child become mouse events of the event queue
// at the window server's global coordinates, with Shift, Control, Alt (as Option) and Super (as
// Command) as modifiers; the right button is a control-click. Keys are not taken: they stay the host's.
//
// Modal loops. While any presenter lives it is the event queue's source (SolvaneEvents::
// SetEventSource): a loop that waits for events (mouse tracking, a pop-up menu, ModalDialog) reads
// the presenters' X events and presents what was drawn while it waits, on the presenters' own
// connections. Every other visible window of the window server (pop-up menus, the about window) is
// shown meanwhile as an override-redirect X window at its place relative to the editor.
//
// Faults. Every Xlib call runs with an error handler of our own installed, which takes the errors of
// our connections and passes any other connection's to the handler that was there before; the
// child going away with its parent is noticed (DestroyNotify), a held button is then released and
// closing does no more than close the connection.
//
// Host GUI thread only; nothing here runs on the audio thread.
#pragma once

#include "platform/toolbox/ui/Windows.h"

#include <memory>

class X11Presenter
{
public:
    // Null when no X display can be opened, the parent is 0 or is no window, or the window is empty.
    static std::unique_ptr<X11Presenter> Open(WindowRef window, unsigned long parent);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Reads the pending X events of every presenter (posting pointer events to the queue) and presents
    // what changed; then the caller runs the event loop to dispatch what was posted.
    static void PumpAll();
    // Copies what changed in the window's port (and in any other visible window) to the display.
    void Present();

    unsigned long XWindow() const;
    // The child was destroyed with its parent; nothing is shown any more.
    bool Gone() const;
    // Number of live presenters in this module (tests check that none leaks).
    static int Count();
    // Errors of our connections the error handler took (tests check that teardown made none escape).
    static int ErrorsTaken();

    struct State;

private:
    explicit X11Presenter(std::unique_ptr<State> state);
    std::unique_ptr<State> fState;
};
