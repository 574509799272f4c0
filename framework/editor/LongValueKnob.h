// The knob for a long parameter: the float knob's drawing, drag and initialisation, with the value
// kept as a long (truncated toward zero from the position). No layout keyword makes it; it is the base
// of controls that show a whole-number parameter as a knob. UI thread only.
#pragma once

#include "framework/editor/SolvaneKnobFloat.h"

class LongValueKnob : public virtual SolvaneKnobFloat
{
public:
    void MakeValuePublic() override;
    void GetPublicValue() override;
    void CalcValueToKnob() override;
    void CalcKnobToValue() override;
    ~LongValueKnob() override = default;

    int32_t GetLongValue() const { return fLongValue; }

protected:
    int32_t fLongValue = 0;
};
