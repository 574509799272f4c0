/*
 * Pops a pop-up control's menu up at the control's top-left corner and publishes the item, and
 * opens a panel's first pop-up control as a click would. DoClick converts the anchor to global
 * coordinates, tracks the subclass's menu, and disposes of the menu before publishing.
 */
#include "framework/editor/PellanPopUp.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/StackSavers.h"

void PellanPopUp::DoClick(Point*, int32_t)
{
    Rect frame;
    GetFrame(&frame);
    // Points are {v, h}, so the anchor is 3 pixels above and 1 left of the frame: a frame at top
    // 40, left 10 gives v 37, h 9.
    Point anchor{int16_t(frame.top - 3), int16_t(frame.left - 1)};
    if (fPanel && fPanel->GetWindow()) {
        // LocalToGlobal converts through the current port, so the panel's window is made the port
        // for this conversion.
        StPort port(fPanel->GetWindow());
        LocalToGlobal(&anchor);
    } else {
        LocalToGlobal(&anchor);
    }
    if (MenuRef menu = CreateMenu()) {
        // The menu is inserted as a hierarchical menu, so it stays out of the menu bar, and it is
        // deleted by its ID right after tracking.
        InsertMenu(menu, hierMenu);
        CheckMenuItem(menu, MenuItemIndex(fChosenItem), true);
        const SInt32 result = PopUpMenuSelect(menu, anchor.v, anchor.h, int16_t(fChosenItem));
        DeleteMenu(GetMenuID(menu));
        DisposeMenu(menu);
        // A zero high word means nothing was chosen, and fChosenItem stays as it was; otherwise
        // the low word is the 1-based item.
        if ((result >> 16) & 0xFFFF) fChosenItem = result & 0xFFFF;
    }
    MakeValuePublic();
}

bool OpenFirstPopUp(KorrinControl* panel)
{
    if (!panel) return false;
    for (int32_t i = 0; i < panel->CountPellans(); ++i) {
        auto* popUp = dynamic_cast<PellanPopUp*>(panel->GetPellan(i));
        if (!popUp) continue;
        Rect frame;
        popUp->GetFrame(&frame);
        // The click lands on the frame's centre; PellanPopUp::DoClick ignores where, so only an
        // overriding subclass uses it.
        Point where{int16_t((frame.top + frame.bottom) / 2), int16_t((frame.left + frame.right) / 2)};
        popUp->DoClick(&where, 0);
        return true;
    }
    return false;
}
