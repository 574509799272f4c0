// The grain-envelope choice of Drennic's panel. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// "Envelope" (control 1028; 1 triangle, 2 square, 3 sharp attack, 4 cosine), shown as a picture of the
// shape: row c of strip 6128 (read at 16 bits), rows 17c - 17 .. 17c - 2, drawn into the frame less
// its last 14 pixels (the panel shows the pop-up's arrow there). A click pops up the four shapes as a
// picture menu (DrennicEnvelopeMenu) with the current one at the control's top-left corner;
// Option-click returns to the default (square).
class DrennicEnvelopChoice : public virtual PellanControl
{
public:
    static constexpr int16_t kMenuID = 5555;
    static constexpr int16_t kShapes = 4;
    static constexpr int16_t kArrowMargin = 14;

    ~DrennicEnvelopChoice() override;
    int16_t ParseExtraParams(char* extra) override;
    void InitFromKCCInfo(int32_t variant) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void MakeValuePublic() override;
    void GetPublicValue() override;

    int32_t Choice() const { return fChoice; }
    // The strip's rows of a choice; a choice outside 1..4 (never from the parameter, which clamps)
    // shows the nearest shape.
    static Rect StripRow(int32_t choice, int16_t width);

private:
    PixMapHandle fStrip = nullptr; // 6128
    int32_t fChoice = 1;
};
