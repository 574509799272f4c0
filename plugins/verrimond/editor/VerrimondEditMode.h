// The edit-mode strip of Verrimond's display (keyword "KCVerrimondEditMode", bound to "Fader Edit
// Mode"): five buttons stacked 17 pixels apart, mode m in the frame's rows 17m .. 17m + 12 (0 free
// draw, 1 flat, 2 magnetic, 3 amplify, 4 exaggerate). Picture 7061 is the strip, 7060 the strip with
// every button lit; the current mode's rows are copied from 7060. While modifier keys are held they
// choose the mode (Command+Shift exaggerate, Command free draw, Control flat, Option magnetic, Shift
// amplify, tested in that order); released, the mode clicked last returns. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

class VerrimondEditMode : public virtual PellanControl
{
public:
    static constexpr int kModes = 5;
    static constexpr int kRowPitch = 17, kRowHeight = 12;

    ~VerrimondEditMode() override;

    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void Idle() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    int32_t Mode() const { return fMode; }
    int32_t ChosenMode() const { return fChosenMode; }
    // The mode the held modifier keys (GetKeys) ask for; -1 when none of them is held.
    static int32_t ModeFromModifiers();
    // The first Idle of any edit-mode strip of the deliverable publishes its mode whatever it is;
    // tests that build several panels start again from here.
    static void ResetFirstIdle();

private:
    PixMapHandle fBackground = nullptr; // 7061
    PixMapHandle fHighlight = nullptr;  // 7060
    int32_t fMode = 0;
    int32_t fDrawnMode = -1;
    int32_t fChosenMode = 0;
};
