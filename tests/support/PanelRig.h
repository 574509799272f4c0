// A panel in a window of the headless window server, as the editor tests drive it. Made, the rig has
// put the clock on simulated time, emptied the event queue and forgotten the last click; its end (or
// Close) deletes the host (and with it the settings and every panel it owns), disposes of the
// window, closes the resource file it was given, makes the previous one current again, empties the
// event queue and puts the real clock back, so no test leaves the simulated clock to the next. The
// window stands at (top, left) of the virtual desktop; panel coordinates are the window's. UI-thread
// work runs on the calling thread. The per-plug-in rigs add their description, bundle and scripts on
// top of this.
#pragma once

#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/ui/Windows.h"
#include "tools/support/TestHost.h"

#include <string>

namespace solvanetest
{

class PanelRig
{
public:
    PanelRig(int16_t top, int16_t left, UInt64 startMicroseconds = 0);
    virtual ~PanelRig();
    PanelRig(const PanelRig&) = delete;
    PanelRig& operator=(const PanelRig&) = delete;

    // Opens the resource file at path and makes it current; its reference number (not above 0 on
    // failure). The rig closes it at its end.
    int16_t UseResources(const std::string& path, SInt8 permission = fsRdPerm);
    // A resource file the caller opened, for the rig to close at its end.
    void AdoptResources(int16_t ref) { resRef = ref; }

    // A panel of the host from layout dialogID over background picture backgroundID, given the window
    // if there is one already; the first one made is `panel`. The host owns it.
    KorrinControl* NewPanel(int16_t dialogID, int16_t backgroundID);
    // A plain window of the given frame in panel coordinates (without one, the panel's frame), shown,
    // given to the panel if there is one already, and made the current port.
    OSErr OpenWindow(Rect frame);
    OSErr OpenWindow();

    // Deletes the host, disposes of the window, closes the resource file, restores the current one,
    // empties the event queue and puts the real clock back. Once; the rig's end calls it.
    void Close();

    // Panel coordinates to the desktop's.
    Point Global(Point local) const { return Point{int16_t(local.v + top), int16_t(local.h + left)}; }
    // Takes the next due event from the queue (the mouse-down a host would have dispatched to the
    // panel); whether there was one.
    static bool TakeEvent();
    // Takes every due event left in the queue.
    static void DropDueEvents();
    // The panel's DoClick at `where` (panel coordinates) with the window as the current port.
    void DoClick(Point where, UInt32 modifiers);

    // A parameter set as host automation sets it (the value, and the changed flag the panel reads),
    // and read back, through `settings`; setting an ID the settings lack does nothing.
    void Set(uint32_t id, float value);
    void SetLong(uint32_t id, int32_t value);
    float Get(uint32_t id) const;
    int32_t GetLong(uint32_t id) const;

    void Draw();
    void Idle();
    // The window's pixel at panel coordinates, as the port holds it (0xAARRGGBB).
    uint32_t PortPixel(int h, int v) const;
    PellanControl* Find(int32_t pellanID) const
    {
        return panel ? panel->FindPellanFromID(pellanID) : nullptr;
    }
    Rect FrameOf(int32_t pellanID) const;

    // Writes the window as build/snapshots/<name>.png (the folder is made); the path or "" on failure.
    std::string Snapshot(const std::string& name) const;
    // build/snapshots/<name>, its folder made.
    static std::string SnapshotPath(const std::string& name);

    const int16_t top, left;
    TestHost* host = nullptr;           // owns the description, settings, process and panels
    KorrinSettings* settings = nullptr; // the host's, as its Install gave them to the per-plug-in rig
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;
    int16_t resRef = -1;

private:
    int16_t fSavedRes = 0;
    bool fClosed = false;
};

} // namespace solvanetest
