// The base of the pop-up menu controls, bound to a long parameter whose value is a 1-based item
// number (the pitch grid, the LFO shape). A click pops the subclass's menu up with the chosen item
// (checked) at the control's top-left corner and publishes the item; a dismissed menu publishes the
// unchanged item, which the settings do not pass to the host when it equals the current value.
// Subclasses provide the menu (CreateMenu), the drawing and the parameter binding (GetPublicValue,
// MakeValuePublic). UI thread only; the menu's tracking runs inside DoClick.
#pragma once

#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/Menus.h"

class PellanPopUp : public PellanControl
{
public:
    void DoClick(Point* where, int32_t modifiers) override;
    // A new menu, owned by the caller, whose items are the values 1..n.
    virtual MenuRef CreateMenu() = 0;

    int32_t GetChosenItem() const { return fChosenItem; }

protected:
    int32_t fChosenItem = 1;
};

class KorrinControl;
// Opens the first pop-up control of the panel as a click on it would (for tools that show a panel
// with its menu open: the menu hook of Menus.h sees it open). False when the panel has none.
bool OpenFirstPopUp(KorrinControl* panel);
