/*
 * Draws the four envelope shapes as a picture menu. The constructor loads a normal and a
 * highlighted picture per item, the row size comes from the first item's picture, and drawing
 * copies the chosen picture into the item's rectangle. EnvelopeMenuDefProc routes the menu
 * manager's messages: highlighting is drawn here, and everything else goes to
 * HandleCustomMenuMessage, which makes the menu object with MakeEnvelopeMenu.
 */
#include "plugins/drennic/editor/DrennicEnvelopeMenu.h"

#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"

DrennicEnvelopeMenu::DrennicEnvelopeMenu(MenuRef menu) : CustomMenu(menu)
{
    for (int i = 0; i < 4; ++i) {
        // Item i+1 pairs picture 6130 + i with highlight 6134 + i; a failed load leaves a null
        // handle that PutPixMap skips.
        fItems[i] = LoadPict(int16_t(6130 + i));
        fHilited[i] = LoadPict(int16_t(6134 + i));
    }
}

DrennicEnvelopeMenu::~DrennicEnvelopeMenu()
{
    for (int i = 0; i < 4; ++i) {
        DisposePixMapAndBits(fItems[i]);
        DisposePixMapAndBits(fHilited[i]);
    }
}

int16_t DrennicEnvelopeMenu::GetItemHeight()
{
    // Row height and width both come from item 1's picture, so all four items are laid out at that
    // size.
    const Rect r = PictBounds(fItems[0]);
    return int16_t(r.bottom - r.top);
}

int16_t DrennicEnvelopeMenu::GetItemWidth()
{
    const Rect r = PictBounds(fItems[0]);
    return int16_t(r.right - r.left);
}

bool DrennicEnvelopeMenu::IsItemEnabled(int16_t item)
{
    // Any existing item is enabled: numbers 1 up to the menu's item count.
    return item >= 1 && item <= CountMenuItems(fMenu);
}

void DrennicEnvelopeMenu::DrawEnabled(Rect* r, int16_t item)
{
    // Numbers outside 1..4 draw nothing, keeping the index inside fItems and fHilited.
    if (item >= 1 && item <= 4) PutPixMap(fItems[item - 1], r);
}

void DrennicEnvelopeMenu::DrawHilite(int16_t item, Rect* r)
{
    if (item >= 1 && item <= 4) PutPixMap(fHilited[item - 1], r);
}

void DrennicEnvelopeMenu::PutPixMap(PixMapHandle pict, Rect* r)
{
    if (!pict || !r) return;
    // The foreground is black during the copy and restored when black leaves scope, so the picture
    // is copied without the menu's current color tinting it.
    StForeColor black(0, 0, 0);
    const Rect from = PictBounds(pict);
    CopyPixMapBits(pict, GetCurrentPixMap(), &from, r);
}

namespace
{
CustomMenu* MakeEnvelopeMenu(MenuRef menu)
{
    return new DrennicEnvelopeMenu(menu);
}
} // namespace

void EnvelopeMenuDefProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem)
{
    if (message == kMenuHiliteItemMsg) {
        CustomMenu* object = GetCustomMenu(menu);
        auto* data = reinterpret_cast<MDEFHiliteItemData*>(whichItem);
        if (!object || !data) return;
        Rect r;
        // The previous item is redrawn plain and the new one highlighted; 0 in either field means
        // no item and is skipped.
        if (data->previousItem) {
            object->Item2Rect(int16_t(data->previousItem), &r);
            object->DrawItem(&r, int16_t(data->previousItem));
        }
        if (data->newItem) {
            object->Item2Rect(int16_t(data->newItem), &r);
            object->DrawHilite(int16_t(data->newItem), &r);
        }
        return;
    }
    // All other messages, including the one that creates the object through MakeEnvelopeMenu, use
    // the shared handler.
    HandleCustomMenuMessage(MakeEnvelopeMenu, message, menu, menuRect, hitPt, whichItem);
}
