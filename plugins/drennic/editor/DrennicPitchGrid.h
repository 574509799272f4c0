// The pitch-grid pop-up of Drennic's panel. UI thread only.
#pragma once

#include "framework/editor/PellanPopUp.h"

// "Pitch grid" (control 1016, 1..23): the chosen grid's name in white on a black field, the menu
// 'MENU' 5110 (one item per grid, in the parameter's order) popped up over the control. The frame's
// last 14 pixels are left to the panel, which shows the pop-up's arrow there.
class DrennicPitchGrid : public PellanPopUp
{
public:
    static constexpr int16_t kMenuID = 5110;
    static constexpr int16_t kArrowMargin = 14;

    int16_t ParseExtraParams(char* extra) override;
    void InitFromKCCInfo(int32_t variant) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;
    MenuRef CreateMenu() override;
};
