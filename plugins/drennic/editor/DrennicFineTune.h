// The fine-tune buttons of Drennic's panel. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// "Fine-tune Param" (control 1104). Three buttons over background 5031: '-' at frame left .. +8,
// reset at +11 .. +19, '+' at right - 8 .. right, each the frame's height, drawn pressed with 5032,
// 5033 and 5034. Held, '-' and '+' step the value by 0.001 every tick (1/60 s) while the mouse stays
// on them; reset holds it at 1.0; Option-click gives the default.
class DrennicFineTune : public virtual PellanControl
{
public:
    static constexpr float kStep = 0.001f;
    static constexpr float kHighest = 1.5f;

    ~DrennicFineTune() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    float Value() const { return fValue; }
    const Rect& MinusArea() const { return fMinus; }
    const Rect& ResetArea() const { return fReset; }
    const Rect& PlusArea() const { return fPlus; }

private:
    enum Button { kMinus, kResetButton, kPlus };
    void Hold(Button button);

    float fValue = 1.0f;
    Rect fMinus{0, 0, 0, 0}, fReset{0, 0, 0, 0}, fPlus{0, 0, 0, 0};
    bool fPressed[3] = {false, false, false};
    PixMapHandle fBack = nullptr;      // 5031
    PixMapHandle fPressedPict[3] = {}; // 5032 '-', 5033 reset, 5034 '+'
};
