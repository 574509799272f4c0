/*
 * Adapts a long-valued knob to one public parameter. InitFromKCCInfo reads the current value,
 * range and centre from the panel, derives the curve exponent, then positions the knob with
 * CalcValueToKnob. In variant 0, Draw copies picture 6020 over the frame and DoClick does nothing.
 * Help balloons depend on the host's variant rather than the control's.
 */
#include "plugins/quintavel/editor/QTV_StereoPhaseDifference.h"

#include "framework/core/KorrinHost.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ToolboxUtils.h"

#include <cmath>

QTV_StereoPhaseDifference::~QTV_StereoPhaseDifference()
{
    DisposePixMapAndBits(fMonoPict);
}

int16_t QTV_StereoPhaseDifference::ParseExtraParams(char* extra)
{
    const int16_t status = SolvaneKnobFloat::ParseExtraParams(extra);
    fMonoPict = LoadPict(6020);
    // Zeroed here; InitFromKCCInfo replaces them with the panel's value.
    fPosition = 0;
    fLongValue = 0;
    return status;
}

void QTV_StereoPhaseDifference::InitFromKCCInfo(int32_t variant)
{
    SolvaneKnobFloat::InitFromKCCInfo(variant);
    if (!fPanel) return;
    fLongValue = fPanel->GetParamLong(fPublicParamID);
    fMax = float(fPanel->GetParamLongMax(fPublicParamID));
    fMin = float(fPanel->GetParamLongMin(fPublicParamID));
    // A range without a centre strictly inside it turns linearly (no division by an empty range, no
    // logarithm of 0 or 1).
    fExponent = 1.0;
    if (fMax > fMin) {
        // The exponent maps the centre to half travel. Example: -180..180 with centre 0 gives a
        // fraction of 0.5 and an exponent of log 0.5 / log 0.5 = 1 (linear). A fraction of 0.25
        // would give an exponent of 0.5.
        fCentreFraction = (float(fPanel->GetParamLongCenter(fPublicParamID)) - fMin) / (fMax - fMin);
        if (fCentreFraction > 0.0 && fCentreFraction < 1.0)
            fExponent = std::log(0.5) / std::log(fCentreFraction);
    }
    CalcValueToKnob();
}

bool QTV_StereoPhaseDifference::OneChannel()
{
    return fVariant == 0;
}

void QTV_StereoPhaseDifference::Draw()
{
    if (!OneChannel()) {
        SolvaneKnobFloat::Draw();
        return;
    }
    // The picture is placed over the knob's frame (the original rectangle for it is inverted).
    Rect frame;
    GetFrame(&frame);
    const Rect bounds = PictBounds(fMonoPict);
    // This draws into the current pixel map, not an offscreen.
    CopyPixMapBits(fMonoPict, GetCurrentPixMap(), &bounds, &frame);
}

void QTV_StereoPhaseDifference::DoClick(Point* where, int32_t modifiers)
{
    if (!OneChannel()) SolvaneKnobFloat::DoClick(where, modifiers);
}

void QTV_StereoPhaseDifference::DoClickKnob(Point* where, int32_t modifiers)
{
    // Option-click jumps to the parameter's default and repositions the knob without entering the
    // drag.
    if (OptionKeyDown() && fPanel) {
        fLongValue = fPanel->GetParamLongDefault(fPublicParamID);
        CalcValueToKnob();
        return; // DoClick publishes
    }
    LongValueKnob::DoClickKnob(where, modifiers);
}

void QTV_StereoPhaseDifference::ShowHelpBalloon()
{
    KorrinHost* host = fPanel ? fPanel->GetHost() : nullptr;
    // With no panel or no host there is no balloon. Otherwise a balloon appears only when the
    // host's variant is non-zero.
    if (host && host->GetVariant() != 0) PellanControl::ShowHelpBalloon();
}
