/*
 * Shows the grain-envelope parameter as one row of a picture strip and changes it through a pop-up
 * picture menu. ParseExtraParams loads the strip and makes the control clickable, and
 * InitFromKCCInfo then reads the parameter into fChoice. Draw copies the chosen row. DoClick
 * either resets to the parameter's default on Option or pops up a menu drawn by
 * EnvelopeMenuDefProc. Either way it writes the result back through MakeValuePublic.
 */
#include "plugins/drennic/editor/DrennicEnvelopChoice.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"
#include "framework/editor/ToolboxUtils.h"
#include "plugins/drennic/editor/DrennicEnvelopeMenu.h"

#include <algorithm>

DrennicEnvelopChoice::~DrennicEnvelopChoice()
{
    DisposePixMapAndBits(fStrip);
}

int16_t DrennicEnvelopChoice::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fStrip = LoadPict(6128, 16);
    // Stays 1 until InitFromKCCInfo reads the parameter through the panel.
    fChoice = 1;
    return 0;
}

void DrennicEnvelopChoice::InitFromKCCInfo(int32_t variant)
{
    PellanControl::InitFromKCCInfo(variant);
    GetPublicValue();
}

void DrennicEnvelopChoice::GetPublicValue()
{
    if (fPanel) fChoice = fPanel->GetParamLong(fPublicParamID);
}

void DrennicEnvelopChoice::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fChoice);
}

Rect DrennicEnvelopChoice::StripRow(int32_t choice, int16_t width)
{
    // Clamped to 1..4, then 17 pixels per shape: choice 3 gives top 34 and bottom 49. The next row
    // starts at 51, leaving a 2-pixel gap between shapes.
    const int32_t c = std::clamp(choice, int32_t(1), int32_t(kShapes));
    return Rect{int16_t(17 * c - 17), 0, int16_t(17 * c - 2), width};
}

void DrennicEnvelopChoice::Draw()
{
    if (!fStrip) return;
    WithShLibRes scope;
    Rect frame;
    GetFrame(&frame);
    frame.right = int16_t(frame.right - kArrowMargin);
    const Rect strip = PictBounds(fStrip);
    Rect row = StripRow(fChoice, int16_t(strip.right - strip.left));
    // StripRow counts from the strip's origin; shifting it by the strip's top-left puts it in the
    // coordinates PictBounds uses.
    OffsetRect(&row, strip.left, strip.top);
    CopyPixMapBits(fStrip, GetCurrentPixMap(), &row, &frame);
}

void DrennicEnvelopChoice::DoClick(Point*, int32_t)
{
    WithShLibRes scope;
    if (OptionKeyDown()) {
        if (fPanel) fChoice = fPanel->GetParamLongDefault(fPublicParamID);
        MakeValuePublic();
        return;
    }
    Rect frame;
    GetFrame(&frame);
    // A Point is {v, h}, so this is the frame's top-left corner. LocalToGlobal converts it
    // relative to the current port, which is why the panel window's port is set first when there
    // is one.
    Point anchor{frame.top, frame.left};
    if (fPanel && fPanel->GetWindow()) {
        StPort port(fPanel->GetWindow());
        LocalToGlobal(&anchor);
    } else {
        LocalToGlobal(&anchor);
    }
    MenuDefSpec def{};
    def.defType = kMenuDefProcPtr;
    def.u.defProc = NewMenuDefUPP(EnvelopeMenuDefProc);
    MenuRef menu = nullptr;
    if (CreateCustomMenu(&def, kMenuID, 0, &menu) == noErr && menu) {
        // Items 1..4 stand for envelopes 1..4; their texts are never drawn.
        for (char digit : {'0', '1', '2', '3'}) {
            // A Pascal string: a length byte of 1, then the digit.
            const unsigned char text[2] = {1, static_cast<unsigned char>(digit)};
            AppendMenuItemText(menu, text);
        }
        InsertMenu(menu, hierMenu);
        const int32_t current = std::clamp(fChoice, int32_t(1), int32_t(kShapes));
        CheckMenuItem(menu, MenuItemIndex(current), true);
        // The current item is checked and passed as the item to place at the anchor, so the menu
        // opens with the current shape over the control.
        const SInt32 result = PopUpMenuSelect(menu, anchor.v, anchor.h, int16_t(current));
        CheckMenuItem(menu, MenuItemIndex(current), false);
        // The menu is taken out of the menu list and disposed before the result is read, whether
        // or not anything was picked.
        DeleteMenu(kMenuID);
        DisposeMenu(menu);
        // The high word is the menu ID and is 0 when the menu closes with no pick. The low word is
        // the item, which equals the envelope number. For example, 0x15B30003 is menu 5555, item
        // 3, giving fChoice 3.
        if ((result >> 16) & 0xFFFF) fChoice = result & 0xFFFF;
    }
    // Published even when the menu could not be made or nothing was picked, so the parameter
    // simply gets the current value again.
    MakeValuePublic();
}
