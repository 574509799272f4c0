/*
 * Holds the grain-envelope choice control and the picture menu it pops up. The control keeps the
 * parameter's value in fChoice, draws one row of strip 6128, and on a click builds a custom menu
 * whose definition is EnvelopeMenuDefProc. That procedure makes a DrennicEnvelopeMenu, which draws
 * each of the four items and its highlight from its own pictures. The chosen item number goes
 * straight back into the parameter.
 */
#include "plugins/drennic/editor/DrennicEnvelope.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"
#include "framework/editor/ToolboxUtils.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <algorithm>

// ---- The choice -------------------------------------------------------------------------------

DrennicEnvelopChoice::~DrennicEnvelopChoice()
{
    DisposePixMapAndBits(fStrip);
}

int16_t DrennicEnvelopChoice::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fStrip = LoadPict(6128, 16);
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
    // Clamped to 1..4; shape c spans rows 17c - 17 to 17c - 2, so choice 2 is rows 17..32 and
    // choice 4 is rows 51..66.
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
    // Shifts the strip-relative row into the PictBounds coordinates used as the copy's source.
    OffsetRect(&row, strip.left, strip.top);
    CopyPixMapBits(fStrip, GetCurrentPixMap(), &row, &frame);
}

void DrennicEnvelopChoice::DoClick(Point*, int32_t)
{
    WithShLibRes scope;
    if (OptionKeyDown()) {
        // Option-click skips the menu and publishes the parameter's default.
        if (fPanel) fChoice = fPanel->GetParamLongDefault(fPublicParamID);
        MakeValuePublic();
        return;
    }
    Rect frame;
    GetFrame(&frame);
    // Top-left corner as {v, h}. It is converted to global coordinates with the panel window's
    // port current when there is a window, since LocalToGlobal works in the current port.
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
            // Length-prefixed text of one digit; the items exist only so the menu has four entries
            // to count and select.
            const unsigned char text[2] = {1, static_cast<unsigned char>(digit)};
            AppendMenuItemText(menu, text);
        }
        InsertMenu(menu, hierMenu);
        const int32_t current = std::clamp(fChoice, int32_t(1), int32_t(kShapes));
        CheckMenuItem(menu, MenuItemIndex(current), true);
        // The 4th argument is the item placed at the anchor, so the current shape opens over the
        // control.
        const SInt32 result = PopUpMenuSelect(menu, anchor.v, anchor.h, int16_t(current));
        CheckMenuItem(menu, MenuItemIndex(current), false);
        DeleteMenu(kMenuID);
        DisposeMenu(menu);
        // A zero menu ID in the high word means no pick, and fChoice keeps its value. Otherwise
        // the low word is an item 1..4, which is the envelope number itself.
        if ((result >> 16) & 0xFFFF) fChoice = result & 0xFFFF;
    }
    MakeValuePublic();
}

// ---- The menu ---------------------------------------------------------------------------------

DrennicEnvelopeMenu::DrennicEnvelopeMenu(MenuRef menu) : CustomMenu(menu)
{
    // Item i+1 uses picture 6130 + i and its highlight 6134 + i; a picture that fails to load
    // stays null and is later skipped by PutPixMap.
    for (int i = 0; i < 4; ++i) {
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
    const Rect r = PictBounds(fItems[0]);
    // Every row takes the size of the first item's picture, so the four pictures are expected to
    // share one size.
    return int16_t(r.bottom - r.top);
}

int16_t DrennicEnvelopeMenu::GetItemWidth()
{
    const Rect r = PictBounds(fItems[0]);
    return int16_t(r.right - r.left);
}

bool DrennicEnvelopeMenu::IsItemEnabled(int16_t item)
{
    // Enabled means an existing item number, 1 up to the menu's item count (4 as built by
    // DoClick).
    return item >= 1 && item <= CountMenuItems(fMenu);
}

void DrennicEnvelopeMenu::DrawEnabled(Rect* r, int16_t item)
{
    // Item numbers outside 1..4 draw nothing instead of indexing past the arrays.
    if (item >= 1 && item <= 4) PutPixMap(fItems[item - 1], r);
}

void DrennicEnvelopeMenu::DrawHilite(int16_t item, Rect* r)
{
    if (item >= 1 && item <= 4) PutPixMap(fHilited[item - 1], r);
}

void DrennicEnvelopeMenu::PutPixMap(PixMapHandle pict, Rect* r)
{
    if (!pict || !r) return;
    // Black foreground while copying, restored when the saver goes out of scope, so the copy is
    // not colorized by whatever foreground the menu manager left set.
    StForeColor black(0, 0, 0);
    const Rect from = PictBounds(pict);
    CopyPixMapBits(pict, GetCurrentPixMap(), &from, r);
}

namespace
{
CustomMenu* MakeEnvelopeMenu(MenuRef menu)
{
    // Passed to HandleCustomMenuMessage as the way to make the menu object this definition uses.
    return new DrennicEnvelopeMenu(menu);
}
} // namespace

void EnvelopeMenuDefProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem)
{
    // The highlight message is handled here instead of by HandleCustomMenuMessage so that
    // highlighting draws the separate highlight pictures. Its whichItem pointer carries an
    // MDEFHiliteItemData.
    if (message == kMenuHiliteItemMsg) {
        CustomMenu* object = GetCustomMenu(menu);
        auto* data = reinterpret_cast<MDEFHiliteItemData*>(whichItem);
        if (!object || !data) return;
        Rect r;
        // Item 0 means no item, so only a real previous item is redrawn plain, and only a real new
        // item is drawn highlighted.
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
    // Every other message, including the one that creates the menu object through
    // MakeEnvelopeMenu, goes to the shared custom-menu handler.
    HandleCustomMenuMessage(MakeEnvelopeMenu, message, menu, menuRect, hitPt, whichItem);
}
