/*
 * Takes PNG pictures of a panel with one transient window open. A hook is set for the duration of
 * the call, and the control is opened. When the window appears, the hook composes the desktop over
 * the area into a fresh GWorld and writes it out. The Shot on the caller's stack carries the area,
 * path and result, and the hook is cleared before returning so it never points at a dead Shot.
 */
#include "framework/editor/PanelShots.h"

#include "framework/editor/PellanPopUp.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/ui/Windows.h"

namespace
{

struct Shot {
    Rect area;
    const char* path;
    // Stays fnfErr until Take runs, so a control that opened without the hook firing reports
    // fnfErr.
    OSStatus status = fnfErr;
};

void Take(Shot* shot)
{
    GWorldPtr desk = nullptr;
    shot->status = NewGWorld(&desk, 32, &shot->area, nullptr, nullptr, 0);
    // A failed GWorld leaves its status as the result and writes nothing.
    if (shot->status != noErr) return;
    SolvaneUpdateWindows();
    SolvaneComposeDesktop(desk, &shot->area);
    shot->status = WritePortPNG(desk, shot->path);
    DisposeGWorld(desk);
}

void MenuOpened(MenuRef, const Rect*, void* data)
{
    Take(static_cast<Shot*>(data));
}

void AboutOpened(DialogRef, WindowRef, void* data)
{
    Take(static_cast<Shot*>(data));
}

} // namespace

OSStatus WriteDesktopWithFirstMenuOpen(KorrinControl* panel, const Rect* area, const char* pngPath)
{
    if (!panel || !area || !pngPath) return paramErr;
    Shot shot{*area, pngPath};
    SolvaneMenus::SetOpenMenuHook(MenuOpened, &shot);
    const bool found = OpenFirstPopUp(panel);
    SolvaneMenus::SetOpenMenuHook(nullptr, nullptr);
    // Without a matching control the hook never ran, so fnfErr is reported whatever shot holds.
    return found ? shot.status : OSStatus(fnfErr);
}

OSStatus WriteDesktopWithAboutWindowOpen(KorrinControl* panel, const Rect* area, const char* pngPath)
{
    if (!panel || !area || !pngPath) return paramErr;
    Shot shot{*area, pngPath};
    SolvaneAboutLogo::SetOpenHook(AboutOpened, &shot);
    const bool found = OpenAboutWindow(panel);
    SolvaneAboutLogo::SetOpenHook(nullptr, nullptr);
    return found ? shot.status : OSStatus(fnfErr);
}
