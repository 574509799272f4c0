// Pictures of a panel with its transient windows open, for tools that show an editor without a host
// (solvane-panel-demo --menu, --about): the desktop (SolvaneComposeDesktop) over a global area is
// written as a PNG at the moment the window is up, then the window closes as it would with no user
// (the simulated clock has no script: the menu is dismissed, the about dialog takes its OK).
// The panel must be in a shown window and drawn. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

class KorrinControl;

// The panel's first pop-up menu control, open. fnfErr when the panel has none; else the PNG writer's
// result (noErr).
OSStatus WriteDesktopWithFirstMenuOpen(KorrinControl* panel, const Rect* area, const char* pngPath);
// The panel's about window (its first about logo's DoAbout), open. fnfErr when the panel has no logo
// or the about window did not open.
OSStatus WriteDesktopWithAboutWindowOpen(KorrinControl* panel, const Rect* area, const char* pngPath);
