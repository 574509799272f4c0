/*
 * Shows the pitch-grid pop-up's current choice: the chosen item index is kept in step with a long
 * parameter. Draw fetches the menu to look up the item's name, paints the field black and centres
 * the name in white.
 */
#include "plugins/drennic/editor/DrennicPitchGrid.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/QDText.h"

int16_t DrennicPitchGrid::ParseExtraParams(char*)
{
    fReceivesClick = true;
    // Item 1 until InitFromKCCInfo reads the parameter.
    fChosenItem = 1;
    return 0;
}

void DrennicPitchGrid::InitFromKCCInfo(int32_t variant)
{
    PellanPopUp::InitFromKCCInfo(variant);
    GetPublicValue();
}

void DrennicPitchGrid::GetPublicValue()
{
    if (fPanel) fChosenItem = fPanel->GetParamLong(fPublicParamID);
}

void DrennicPitchGrid::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fChosenItem);
}

MenuRef DrennicPitchGrid::CreateMenu()
{
    WithShLibRes scope;
    return GetMenu(kMenuID);
}

void DrennicPitchGrid::Draw()
{
    WithShLibRes scope;
    Rect frame;
    GetFrame(&frame);
    // The arrow column is removed first, so both the black field and the centring leave it out.
    frame.right = int16_t(frame.right - kArrowMargin);
    GetPublicValue();
    StartOffscreen();
    Offscreen* off = GetOffscreen();
    if (off && off->QueryWorld()) {
        off->MakeOffCurrentPort();
        {
            StFontSize font(helvetica, 9);
            ForeColor(blackColor);
            // An empty Pascal string, so an index outside the menu draws no text.
            Str255 text{0};
            if (MenuRef menu = GetMenu(kMenuID)) {
                // Items outside 1..count (never from the parameter, which clamps) read as empty.
                if (fChosenItem >= 1 && fChosenItem <= CountMenuItems(menu))
                    GetMenuItemText(menu, MenuItemIndex(fChosenItem), text);
                // The menu is fetched and released on every draw.
                DisposeMenu(menu);
            }
            PaintRect(&frame);
            ForeColor(whiteColor);
            // Centred: a field 86 wide and a name 40 wide put the name 23 pixels in; the baseline
            // is 4 pixels above the bottom.
            MoveTo(int16_t(frame.left + (frame.right - frame.left - StringWidth(text)) / 2),
                   int16_t(frame.bottom - 4));
            DrawString(text);
            ForeColor(blackColor);
        }
        off->MakeOnCurrentPort();
    }
    StopOffscreen();
}
