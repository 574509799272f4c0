// The LFO shape pop-up: shows the chosen shape as one row of the strip picture 6128 (five equal rows,
// shapes 1 to 5 in order) and opens menu 6001 ("sine", "triangle", "sample & hold", "one shot sine",
// "one shot triangle") to choose another. Bound to "LFO Choice" (control 1040). UI thread only.
#pragma once

#include "framework/editor/PellanPopUp.h"

class QTV_LFOChoice : public PellanPopUp
{
public:
    static constexpr int kShapes = 5;
    static constexpr MenuID kMenuID = 6001;

    ~QTV_LFOChoice() override;

    int16_t ParseExtraParams(char* extra) override;
    void InitFromKCCInfo(int32_t variant) override;
    void Draw() override;
    void MakeValuePublic() override;
    void GetPublicValue() override;
    MenuRef CreateMenu() override;

    // The strip rows item (1..5) is drawn from: (top, bottom) of the strip; empty without the picture.
    Rect StripRowFor(int32_t item) const;

private:
    PixMapHandle fStrip = nullptr; // 6128
};
