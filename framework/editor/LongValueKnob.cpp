/*
 * Maps a long parameter onto the float knob's 0-to-1 position. Reading and writing go through the
 * panel's GetParamLong and SetParamLong, each paired with the matching conversion.
 */
#include "framework/editor/LongValueKnob.h"

#include "framework/editor/KorrinControl.h"

#include <cstdint>

void LongValueKnob::GetPublicValue()
{
    if (fPanel) fLongValue = fPanel->GetParamLong(fPublicParamID);
    CalcValueToKnob();
}

void LongValueKnob::MakeValuePublic()
{
    CalcKnobToValue();
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fLongValue);
}

void LongValueKnob::CalcValueToKnob()
{
    // Example: min 0, max 10, value 5 gives 0.5. When min equals max the position is 0, avoiding a
    // division by zero.
    fPosition = fMax != fMin ? (double(fLongValue) - fMin) / (double(fMax) - fMin) : 0.0;
}

void LongValueKnob::CalcKnobToValue()
{
    const double v = (double(fMax) - fMin) * fPosition + fMin;
    // Clamped to the int32 range, then truncated: position 0.37 over 0 to 10 gives 3.7, so the
    // value is 3.
    fLongValue = v >= double(INT32_MAX) ? INT32_MAX : v <= double(INT32_MIN) ? INT32_MIN : int32_t(v);
}
