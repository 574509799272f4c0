// A two-picture toggle bound to a long parameter (layout keyword "KCSolvaneCheckBox"): 7060 shows on
// (any value but 0), 7061 off. A mouse-down inside flips it at once (no tracking), publishes and
// redraws through an offscreen. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

class SolvaneCheckBox : public virtual PellanControl
{
public:
    ~SolvaneCheckBox() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    int32_t GetState() const { return fState; }

    static constexpr int16_t kOnPict = 7060, kOffPict = 7061;

protected:
    PixMapHandle fOn = nullptr;
    PixMapHandle fOff = nullptr;
    int32_t fState = 0;
};
