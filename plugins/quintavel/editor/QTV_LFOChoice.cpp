#include "plugins/quintavel/editor/QTV_LFOChoice.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "platform/toolbox/ui/Menus.h"

#include <algorithm>
#include <cstring>

QTV_LFOChoice::~QTV_LFOChoice()
{
    DisposePixMapAndBits(fStrip);
}

int16_t QTV_LFOChoice::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fChosenItem = 1;
    fStrip = LoadPict(6128, 16);
    return 0;
}

void QTV_LFOChoice::InitFromKCCInfo(int32_t variant)
{
    PellanPopUp::InitFromKCCInfo(variant);
    GetPublicValue();
}

void QTV_LFOChoice::GetPublicValue()
{
    if (fPanel) fChosenItem = fPanel->GetParamLong(fPublicParamID);
}

void QTV_LFOChoice::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fChosenItem);
}

Rect QTV_LFOChoice::StripRowFor(int32_t item) const
{
    const Rect strip = PictBounds(fStrip);
    const int h = (strip.bottom - strip.top) / kShapes;
    // A value outside 1..5 (never from the parameter, which clamps) shows the nearest shape.
    item = std::clamp(item, int32_t(1), int32_t(kShapes));
    return Rect{int16_t(strip.top + h * (item - 1)), strip.left, int16_t(strip.top + h * item), strip.right};
}

void QTV_LFOChoice::Draw()
{
    const Rect row = StripRowFor(fChosenItem);
    if (row.bottom <= row.top) return; // no picture: nothing to show
    Rect frame;
    GetFrame(&frame);
    CopyPixMapBits(fStrip, GetCurrentPixMap(), &row, &frame);
}

MenuRef QTV_LFOChoice::CreateMenu()
{
    MenuRef menu = nullptr;
    if (CreateNewMenu(kMenuID, 0, &menu) != noErr || !menu) return nullptr;
    // Item n is shape n. Appended as plain text: no character of a name is a menu metacharacter here.
    for (const char* name : {"sine", "triangle", "sample & hold", "one shot sine", "one shot triangle"}) {
        Str255 text;
        text[0] = uint8_t(std::strlen(name));
        std::memcpy(text + 1, name, text[0]);
        AppendMenuItemText(menu, text);
    }
    return menu;
}
