/*
 * Gives panel controls their shared behaviour. IPellan sets identity, frame, panel and help
 * picture from a layout item's text. Frames are kept in 32-bit form, so Hide can move a control
 * 30000 pixels away and Show can bring it back. Drawing runs StartOffscreen, then drawing, then
 * StopOffscreen; StopOffscreen shows the buffer and keeps it as a spare for the next start over
 * the same rect. A help balloon is a small window that ShowHelpBalloon opens and HideHelpBalloon
 * disposes. StillDown runs the panel's MasSystemTask on each drag turn, and most other virtuals
 * are empty defaults.
 */
#include "framework/editor/PellanControl.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"
#include "framework/editor/ToolboxUtils.h"

#include <cstdlib>
#include <cstring>

namespace
{

OSStatus HelpWindowEventHandler(EventHandlerCallRef, EventRef, void* userData)
{
    auto* control = static_cast<PellanControl*>(userData);
    if (!control) return eventNotHandledErr;
    // Both update and draw-content events repaint the whole balloon and are claimed.
    control->UpdateHelpWindow();
    return noErr;
}

bool FitsRect(const QDRect32& r)
{
    // A 32-bit frame converts to a 16-bit Rect only when every edge lies within -32768 to 32767.
    return r.top >= -32768 && r.left >= -32768 && r.bottom <= 32767 && r.right <= 32767;
}

} // namespace

PellanControl::PellanControl() = default;

PellanControl::~PellanControl()
{
    if (fHelpWindow) {
        RemoveEventHandler(fHelpHandler);
        DisposeEventHandlerUPP(fHelpHandlerUPP);
        DisposeWindow(fHelpWindow);
    }
    DisposePixMapAndBits(fHelpPict);
    delete fOffscreen;
    delete fSpareOffscreen;
}

int16_t PellanControl::IPellan(int32_t id, Rect* frame, char* rest, KorrinControl* panel)
{
    fPellanID = id;
    fFrame = frame ? QDRect32From(*frame) : QDRect32{0, 0, 0, 0};
    fReceivesClick = false;
    fEnabled = true;
    fPublicParamID = 0x5F5F5F5F;
    fHelpPictID = -1;
    fPanel = panel;
    char empty[1] = {0};
    if (!rest) rest = empty;
    char field[256];
    size_t n = 0;
    // Takes the first comma-separated field, at most 255 characters. Example: rest "128,3,x" gives
    // field "128", so fHelpPictID is 128, and ParseExtraParams gets "3,x". A non-numeric field
    // gives 0.
    while (rest[n] && rest[n] != ',' && n < sizeof field - 1) {
        field[n] = rest[n];
        ++n;
    }
    field[n] = 0;
    fHelpPictID = int32_t(std::strtol(field, nullptr, 10));
    const char* comma = std::strchr(rest, ',');
    // Source and destination overlap in the same buffer, so memmove is used. The caller's text is
    // shortened in place.
    if (comma)
        std::memmove(rest, comma + 1, std::strlen(comma + 1) + 1);
    else
        rest[0] = 0;
    return ParseExtraParams(rest);
}

int16_t PellanControl::ParseExtraParams(char*)
{
    return 0;
}

void PellanControl::InitFromKCCInfo(int32_t variant)
{
    fVariant = variant;
}

void PellanControl::SetFrame(Rect* frame)
{
    if (frame) SetFrame32(QDRect32From(*frame));
}

void PellanControl::SetFrame32(const QDRect32& frame)
{
    fFrame = frame;
    if (!fOffscreen) return;
    if (!FitsRect(frame)) {
        // A hidden control's buffer cannot follow it out of the 16-bit plane; it is made anew on
        // the next StartOffscreen.
        delete fOffscreen;
        fOffscreen = nullptr;
        return;
    }
    // MoveTo re-creates a white buffer, so the panel background under the new frame is copied back
    // in.
    fOffscreen->MoveTo(frame.left, frame.top);
    Rect r = QDRectFrom32(frame);
    if (fPanel) fPanel->GetPartOfBackground(&r, fOffscreen);
}

void PellanControl::GetFrame(Rect* frame)
{
    if (!frame) return;
    // Each edge saturates to 16 bits: a frame whose top is 40000 reports top 32767.
    auto sat = [](int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    *frame = Rect{sat(fFrame.top), sat(fFrame.left), sat(fFrame.bottom), sat(fFrame.right)};
}

bool PellanControl::ReceivesClick()
{
    return fReceivesClick;
}
void PellanControl::Enable()
{
    fEnabled = true;
}
void PellanControl::Disable()
{
    fEnabled = false;
}
bool PellanControl::Enabled()
{
    return fEnabled;
}

void PellanControl::Hide()
{
    QDRect32 r = fFrame;
    // Example: top 10 moves to 30010. A frame already at 30000 or more is not moved again, so
    // repeated Hide calls do not stack.
    if (r.top < 30000) r = QDRect32{r.top + 30000, r.left + 30000, r.bottom + 30000, r.right + 30000};
    SetFrame32(r);
    fVisible = false;
}

void PellanControl::Show()
{
    QDRect32 r = fFrame;
    // Show reverses Hide: top 30010 returns to 10, and a shown frame stays where it is.
    if (r.top >= 30000) r = QDRect32{r.top - 30000, r.left - 30000, r.bottom - 30000, r.right - 30000};
    SetFrame32(r);
    fVisible = true;
}

bool PellanControl::IsVisible()
{
    return fVisible;
}
void PellanControl::Focus() {}
void PellanControl::Draw() {}
void PellanControl::DoClick(Point*, int32_t) {}

void PellanControl::GetInitialText(unsigned char* text)
{
    if (text) text[0] = 0;
}

bool PellanControl::CheckEditText(char**)
{
    return false;
}

void PellanControl::SetValueFromText(char**) {}

void PellanControl::GetTextFrame(Rect* frame)
{
    GetFrame(frame);
}

void PellanControl::Idle() {}

bool PellanControl::CanHaveKeyFocus()
{
    return fCanHaveKeyFocus;
}
bool PellanControl::HasKeyFocus()
{
    return fHasKeyFocus;
}
void PellanControl::SetKeyFocus(bool focus)
{
    fHasKeyFocus = focus;
}

void PellanControl::ShowHelpBalloon()
{
    // fHelpPict marks the balloon as shown, so repeated calls do nothing until HideHelpBalloon
    // clears it.
    if (fHelpPict) return;
    WithShLibRes scope;
    fHelpPict = PictToPixMap(GetHelpPictResID(), 0);
    if (fHelpWindow || !fHelpPict) return;
    // The control's bottom-right corner in global coordinates.
    Point corner{int16_t(fFrame.bottom), int16_t(fFrame.right)};
    if (fPanel && fPanel->GetWindow()) {
        StPort port(fPanel->GetWindow());
        LocalToGlobal(&corner);
    }
    Rect bounds;
    GetPixBounds(fHelpPict, &bounds);
    Rect r = bounds;
    // Example: picture bounds 0, 0, 50, 80 and corner (h 200, v 100) give left 200, top 100, right
    // 280, bottom 150. The 5-pixel margin then makes 195, 95, 285, 155.
    OffsetRect(&r, int16_t(corner.h - bounds.left), int16_t(corner.v - bounds.top));
    InsetRect(&r, -5, -5);
    if (CreateNewWindow(kHelpWindowClass,
                        kWindowIgnoreClicksAttribute | kWindowOpaqueForEventsAttribute |
                            kWindowNoActivatesAttribute,
                        &r, &fHelpWindow) != noErr) {
        fHelpWindow = nullptr;
        return;
    }
    InstallStandardEventHandler(GetWindowEventTarget(fHelpWindow));
    static const EventTypeSpec kinds[] = {{kEventClassWindow, kEventWindowUpdate},
                                          {kEventClassWindow, kEventWindowDrawContent}};
    fHelpHandlerUPP = NewEventHandlerUPP(HelpWindowEventHandler);
    InstallWindowEventHandler(fHelpWindow, fHelpHandlerUPP, 2, kinds, this, &fHelpHandler);
    SetWindowAlpha(fHelpWindow, 0.8f);
    ShowWindow(fHelpWindow);
}

void PellanControl::UpdateHelpWindow()
{
    if (!fHelpWindow || !fHelpPict) return;
    CGrafPtr port = GetWindowPort(fHelpWindow);
    StPort saved(port);
    Rect bounds, src;
    GetPortBounds(port, &bounds);
    GetPixBounds(fHelpPict, &src);
    Rect dst = bounds;
    // The 5-pixel inset matches the margin added in ShowHelpBalloon; FrameRect then borders the
    // outer edge.
    InsetRect(&dst, 5, 5);
    PixMapHandle pm = GetPortPixMap(port);
    LockPixels(pm);
    CopyPixMapBits(fHelpPict, pm, &src, &dst);
    UnlockPixels(pm);
    FrameRect(&bounds);
}

void PellanControl::HideHelpBalloon()
{
    if (!fHelpWindow) return;
    RemoveEventHandler(fHelpHandler);
    DisposeEventHandlerUPP(fHelpHandlerUPP);
    fHelpHandler = nullptr;
    fHelpHandlerUPP = nullptr;
    DisposeWindow(fHelpWindow);
    fHelpWindow = nullptr;
    DisposePixMapAndBits(fHelpPict);
    fHelpPict = nullptr;
}

void PellanControl::MasSystemTask()
{
    if (fPanel) fPanel->MasSystemTask();
}

void PellanControl::MakeValuePublic() {}
void PellanControl::GetPublicValue() {}

void PellanControl::SetPublicParamID(uint32_t id)
{
    fPublicParamID = id;
}

int16_t PellanControl::GetHelpPictResID()
{
    return int16_t(fHelpPictID);
}

void PellanControl::DoDoubleClick(Point*, int32_t) {}

void PellanControl::StartOffscreen()
{
    Rect frame;
    GetFrame(&frame);
    StartOffscreen(&frame);
}

void PellanControl::StartOffscreen(Rect* area)
{
    // The spare is reused only for the same rect with a live world, and is erased because it still
    // holds the last drawing; otherwise it is deleted and a new buffer is made.
    if (!fOffscreen && area) {
        Rect spare{0, 0, 0, 0};
        if (fSpareOffscreen) fSpareOffscreen->QueryRect(&spare);
        if (fSpareOffscreen && EqualRect(&spare, area) && fSpareOffscreen->QueryWorld()) {
            fOffscreen = fSpareOffscreen;
            fOffscreen->Erase();
        } else {
            delete fSpareOffscreen;
            fOffscreen = new Offscreen(*area);
        }
        fSpareOffscreen = nullptr;
    }
    Rect frame;
    GetFrame(&frame);
    // Also runs when a buffer already exists, so a repeated start refreshes the background under
    // the frame.
    if (fPanel && fOffscreen) fPanel->GetPartOfBackground(&frame, fOffscreen);
}

void PellanControl::StopOffscreen()
{
    if (!fOffscreen) return;
    // Without a window nothing is drawn, but the buffer still becomes the spare.
    if (fPanel) fOffscreen->PutOnscreen(fPanel->GetWindow());
    delete fSpareOffscreen;
    fSpareOffscreen = fOffscreen;
    fOffscreen = nullptr;
}

int32_t PellanControl::DoMouseDown(const Point&, int32_t)
{
    return 0;
}
int32_t PellanControl::DoMouseMove(const Point&, const Point&, int32_t)
{
    return 0;
}
int32_t PellanControl::DoMouseUp(const Point&, const Point&, int32_t)
{
    return 0;
}

void PellanControl::Frame()
{
    Rect r;
    GetFrame(&r);
    // The grey foreground lasts only for this scope.
    StForeColor grey(40000, 40000, 40000);
    FrameRect(&r);
}

void PellanControl::GetMouse(Point* where)
{
    if (!where) return;
    ::GetMouse(where);
    GrafPtr window = fPanel ? fPanel->GetWindow() : nullptr;
    GrafPtr current = QDCurrentPort();
    // The mouse is in the current port's local coordinates; when that is not the panel window, it
    // is converted through global into the window's coordinates.
    if (!window || current == window) return;
    LocalToGlobal(where);
    StPort port(window);
    GlobalToLocal(where);
}

bool PellanControl::StillDown()
{
    {
        GrafPtr saved = QDCurrentPort();
        MasSystemTask();
        // MasSystemTask runs the host's Idle, which may change the current port, so the drag's
        // port is restored.
        SetPort(saved);
    }
    Point p;
    MouseTrackingResult result = 0;
    TrackMouseLocation(nullptr, &p, &result);
    return result != kMouseTrackingMouseUp;
}

PixMapHandle OffscreenPixMap(PellanControl* control)
{
    PixMapHandle pm = nullptr;
    // Null outside a StartOffscreen and StopOffscreen pair.
    if (Offscreen* off = control->GetOffscreen()) off->QueryPixelMap(&pm);
    return pm;
}
