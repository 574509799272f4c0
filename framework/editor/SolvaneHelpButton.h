// The help button (layout keyword "KCSolvaneHelp"): switches the panel's help mode (balloons that
// follow the cursor) on and off. 6035 shows help off, 6036 on; it uses no parameter and draws straight
// into the current port. A press arms it while the mouse is inside (showing the other state); a
// release while armed switches the mode. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

class SolvaneHelpButton : public PellanControl
{
public:
    ~SolvaneHelpButton() override;
    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;

    bool GetHelpShown() const { return fHelpShown != 0; }

    static constexpr int16_t kOffPict = 6035, kOnPict = 6036;

protected:
    void DrawPicture(PixMapHandle picture);

    PixMapHandle fOff = nullptr;
    PixMapHandle fOn = nullptr;
    uint8_t fHelpShown = 0;
};
