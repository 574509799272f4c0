/*
 * Holds one panel, its window, an optional resource file and the simulated clock for an editor
 * test. The constructor switches to simulated time and records the current resource file, and
 * Close undoes both. NewPanel and OpenWindow may be called in either order, because whichever runs
 * second hands the window's port to the panel. DoClick, Draw, Idle and PortPixel use `window` and
 * `panel` without checking them, so both must exist first. Set and Get go through `settings`,
 * which the rig never assigns itself.
 */
#include "PanelRig.h"

#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"

#include <sys/stat.h>

namespace solvanetest
{

PanelRig::PanelRig(int16_t top, int16_t left, UInt64 startMicroseconds) : top(top), left(left)
{
    SolvaneClock::UseSimulated(startMicroseconds);
    SolvaneEvents::Reset();
    KorrinControl::ResetClickHistory();
    // Recorded before any UseResources changes the current file, so Close can make this one
    // current again.
    fSavedRes = CurResFile();
}

PanelRig::~PanelRig()
{
    // Close sets fClosed, so an explicit Close earlier in the test makes this call do nothing.
    Close();
}

int16_t PanelRig::UseResources(const std::string& path, SInt8 permission)
{
    // A failed open leaves the current file unchanged and stores the non-positive reference, which
    // Close then skips.
    resRef = OpenResFileAtPath(path.c_str(), permission);
    if (resRef > 0) UseResFile(resRef);
    return resRef;
}

KorrinControl* PanelRig::NewPanel(int16_t dialogID, int16_t backgroundID)
{
    auto* p = new KorrinControl;
    p->IKorrinControl(host, dialogID, backgroundID);
    if (window) p->SetWindow(GetWindowPort(window));
    // Only the first panel becomes `panel`; later ones are reachable only through the returned
    // pointer.
    if (!panel) panel = p;
    return p;
}

OSErr PanelRig::OpenWindow(Rect frame)
{
    // The frame arrives in panel coordinates; with top 40 and left 60, {0, 0, 280, 460} becomes
    // {40, 60, 320, 520} on the desktop.
    OffsetRect(&frame, left, top);
    const OSErr err = CreateNewWindow(kPlainWindowClass, 0, &frame, &window);
    if (err != noErr) return err;
    ShowWindow(window);
    if (panel) panel->SetWindow(GetWindowPort(window));
    // Leaves the window as the current port after the call.
    SetPortWindowPort(window);
    return noErr;
}

OSErr PanelRig::OpenWindow()
{
    // With no panel yet the frame stays empty.
    Rect frame{0, 0, 0, 0};
    if (panel) panel->GetFrame(&frame);
    return OpenWindow(frame);
}

void PanelRig::Close()
{
    if (fClosed) return;
    fClosed = true;
    delete host; // and with it the settings and the panels
    host = nullptr;
    settings = nullptr;
    panel = nullptr;
    if (window) DisposeWindow(window);
    window = nullptr;
    if (resRef > 0) CloseResFile(resRef);
    resRef = -1;
    // Runs after CloseResFile so the file saved at construction ends up current even if the closed
    // file was.
    UseResFile(fSavedRes);
    SolvaneEvents::Reset();
    SolvaneClock::UseRealTime();
}

void PanelRig::Set(uint32_t id, float value)
{
    if (KorrinParm* p = settings->GetParameter(id)) p->SetFloatValue(value);
}

void PanelRig::SetLong(uint32_t id, int32_t value)
{
    if (KorrinParm* p = settings->GetParameter(id)) p->SetLongValue(value);
}

float PanelRig::Get(uint32_t id) const
{
    return settings->GetParamFloat(id);
}

int32_t PanelRig::GetLong(uint32_t id) const
{
    return settings->GetParamLong(id);
}

bool PanelRig::TakeEvent()
{
    EventRef event = nullptr;
    // A timeout of 0 never blocks: an empty queue fails at once, so DropDueEvents stops as soon as
    // nothing is due.
    if (ReceiveNextEvent(0, nullptr, 0, true, &event) != noErr) return false;
    ReleaseEvent(event);
    return true;
}

void PanelRig::DropDueEvents()
{
    while (TakeEvent()) {
    }
}

void PanelRig::DoClick(Point where, UInt32 modifiers)
{
    StPort port(GetWindowPort(window));
    panel->DoClick(&where, int32_t(modifiers));
}

void PanelRig::Draw()
{
    StPort port(GetWindowPort(window));
    panel->Draw(nullptr);
}

void PanelRig::Idle()
{
    StPort port(GetWindowPort(window));
    panel->Idle();
}

uint32_t PanelRig::PortPixel(int h, int v) const
{
    return QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(window)), h, v);
}

Rect PanelRig::FrameOf(int32_t pellanID) const
{
    Rect r{0, 0, 0, 0};
    if (PellanControl* c = Find(pellanID)) c->GetFrame(&r);
    return r;
}

std::string PanelRig::SnapshotPath(const std::string& name)
{
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
    // Errors are ignored, so a folder that already exists is simply reused.
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name;
}

std::string PanelRig::Snapshot(const std::string& name) const
{
    const std::string path = SnapshotPath(name + ".png");
    return WritePortPNG(GetWindowPort(window), path.c_str()) == noErr ? path : "";
}

} // namespace solvanetest
