/*
 * A rotary knob bound to a float parameter. fPosition holds the linear fraction of the range. The
 * turn shown and dragged is fPosition raised to fExponent, which makes the parameter's centre
 * value sit at half a turn. Dragging right or up turns the knob. The picture is one frame of a
 * filmstrip, masked over a background captured from the panel at the first draw.
 */
#include "framework/editor/SolvaneKnobFloat.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SolvaneKnobPictures.h"
#include "framework/editor/ToolboxUtils.h"

#include <algorithm>
#include <cmath>

SolvaneKnobFloat::SolvaneKnobFloat() = default;

SolvaneKnobFloat::~SolvaneKnobFloat()
{
    DisposePixMapAndBits(fBackground);
}

int16_t SolvaneKnobFloat::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fCanHaveKeyFocus = false;
    fMin = 0;
    fMax = 100;
    fValue = 15;
    fFirstDraw = 0;
    WithShLibRes scope;
    DisposePixMapAndBits(fBackground);
    fBackground = PictToPixMap(kBackgroundPict, 0);
    return 0;
}

void SolvaneKnobFloat::InitFromKCCInfo(int32_t variant)
{
    PellanControl::InitFromKCCInfo(variant);
    if (fPanel) {
        fValue = fPanel->GetParamFloatDefault(fPublicParamID);
        fMax = fPanel->GetParamFloatMax(fPublicParamID);
        fMin = fPanel->GetParamFloatMin(fPublicParamID);
    }
    const float centre = fPanel ? fPanel->GetParamFloatCenter(fPublicParamID) : (fMin + fMax) / 2;
    fDragRange = 150;
    // Only a centre strictly inside the range bends the turn; otherwise the knob is linear.
    if (fMax > fMin && centre > fMin && centre < fMax) {
        fCentreFraction = (centre - fMin) / (fMax - fMin);
        fExponent = std::log(0.5) / std::log(fCentreFraction);
    } else {
        fCentreFraction = 0.5;
        fExponent = 1;
    }
    // Any exponent that is not finite or not positive falls back to a linear knob.
    if (!std::isfinite(fExponent) || fExponent <= 0) fExponent = 1;
    CalcValueToKnob();
}

void SolvaneKnobFloat::CalcValueToKnob()
{
    // When min and max are equal, the position is 0.
    fPosition = fMax != fMin ? (double(fValue) - fMin) / (double(fMax) - fMin) : 0.0;
}

void SolvaneKnobFloat::CalcKnobToValue()
{
    fValue = float((double(fMax) - fMin) * fPosition + fMin);
}

void SolvaneKnobFloat::GetPublicValue()
{
    if (fPanel) fValue = fPanel->GetParamFloat(fPublicParamID);
    CalcValueToKnob();
}

void SolvaneKnobFloat::MakeValuePublic()
{
    CalcKnobToValue();
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, fValue);
}

void SolvaneKnobFloat::DoClick(Point* where, int32_t modifiers)
{
    Rect frame;
    GetFrame(&frame);
    if (where && PtInRect(*where, &frame)) DoClickKnob(where, modifiers);
    MakeValuePublic();
}

void SolvaneKnobFloat::DoClickKnob(Point* where, int32_t)
{
    const Point p0 = *where;
    if (OptionKeyDown()) {
        if (fPanel) fValue = fPanel->GetParamFloatDefault(fPublicParamID);
        CalcValueToKnob();
        MakeValuePublic();
        return;
    }
    // Holding Control stretches the full drag to 375 pixels instead of fDragRange, for finer
    // control.
    const int32_t range = ControlKeyDown() ? int32_t(150 * 2.5) : fDragRange;
    // The drag starts from the current turn in pixels, so the knob does not jump on the first
    // move.
    const int32_t start = int32_t(range * std::pow(std::clamp(fPosition, 0.0, 1.0), fExponent));
    const float inverse = float(1.0 / fExponent);
    double published = fPosition;
    while (StillDown()) {
        Point p;
        GetMouse(&p);
        // Rightward and upward movement both add, one pixel per pixel, to the starting offset.
        int32_t d = (int32_t(p.h) - p0.h) + (int32_t(p0.v) - p.v) + start;
        d = std::clamp(d, int32_t(0), range);
        const float ratio = float(d) / float(range);
        // Raising the ratio to the inverse exponent undoes the turn curve, turning the pixel
        // offset back into a linear position.
        fPosition = std::clamp(double(std::pow(ratio, inverse)), 0.0, 1.0);
        // The value is published only when the position changes, not on every mouse sample.
        if (fPosition != published) {
            MakeValuePublic();
            published = fPosition;
        }
    }
}

int32_t SolvaneKnobFloat::FrameIndex() const
{
    const double turn = std::pow(std::clamp(fPosition, 0.0, 1.0), fExponent);
    if (!std::isfinite(turn)) return 0;
    // The turn is rounded to the nearest of the kFrames filmstrip frames. For example, a turn of
    // 0.5 with 101 frames gives frame 50.
    return std::clamp(int32_t(std::lround(turn * (kFrames - 1))), int32_t(0), kFrames - 1);
}

void SolvaneKnobFloat::Draw()
{
    Rect frame;
    GetFrame(&frame);
    // The panel background under the frame is captured only once, and only when a background
    // picture and a panel exist.
    if (!fFirstDraw && fBackground && fPanel) {
        Offscreen capture(frame);
        fPanel->GetPartOfBackground(&frame, &capture);
        PixMapHandle captured = nullptr;
        capture.QueryPixelMap(&captured);
        Rect bounds;
        GetPixBounds(fBackground, &bounds);
        CopyPixMapBits(captured, fBackground, &frame, &bounds);
        ++fFirstDraw;
    }
    StartOffscreen();
    Offscreen* off = GetOffscreen();
    if (!off) return;
    PixMapHandle dst = nullptr;
    off->QueryPixelMap(&dst);
    if (fBackground) {
        Rect bounds;
        GetPixBounds(fBackground, &bounds);
        CopyPixMapBits(fBackground, dst, &bounds, &frame);
    }
    const int32_t i = FrameIndex();
    // Each frame is a 60 by 60 cell at a 66-pixel stride in the strip. For example, frame 3 spans
    // columns 200 to 260 and rows 5 to 65, and the mask picture uses the same cell.
    const Rect src{int16_t(2 + 66 * i), 5, int16_t(62 + 66 * i), 65};
    CopyPixMapMask(gSolvaneKnobPict, gSolvaneMaskPict, dst, &src, &src, &frame);
    StopOffscreen();
}
