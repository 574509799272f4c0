/*
 * Runs the mono-stereo width slider. The thumb sits fOffset pixels past frame.left + 1, and the
 * offset is written to and read from a float parameter. Dragging is left to TrackSliderDrag, with
 * the thumb rectangle refreshed just before it starts.
 */
#include "plugins/drennic/editor/DrennicMonoStereo.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SliderDrag.h"
#include "framework/editor/ToolboxUtils.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <algorithm>
#include <cmath>

DrennicMonoStereo::~DrennicMonoStereo()
{
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
}

int16_t DrennicMonoStereo::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fTrack = LoadPict(5110);
    fThumb = LoadPict(5007);
    fMask = LoadPict(5008);
    return 0;
}

void DrennicMonoStereo::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    fThumbRect.top = int16_t(frame.top + 2);
    fThumbRect.left = int16_t(frame.left + 1 + fOffset);
    fThumbRect.bottom = int16_t(fThumbRect.top + PictHeight(fThumb));
    fThumbRect.right = int16_t(fThumbRect.left + PictWidth(fThumb));
}

void DrennicMonoStereo::GetPublicValue()
{
    if (!fPanel) return;
    const float v = fPanel->GetParamFloat(fPublicParamID);
    // Truncated and clamped to int16_t before the cast, because an out-of-range float-to-integer
    // conversion is undefined.
    fOffset = int16_t(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

void DrennicMonoStereo::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, float(fOffset));
}

void DrennicMonoStereo::DoClick(Point* where, int32_t)
{
    if (!where) return;
    // Option-click sets the parameter's default, or 93 when there is no panel, and skips the drag.
    if (OptionKeyDown()) {
        fOffset = fPanel ? int16_t(std::trunc(fPanel->GetParamFloatDefault(fPublicParamID))) : kLast;
        MakeValuePublic();
        return;
    }
    // The thumb rectangle must match fOffset before the drag tests whether the press hit it.
    UpdateControlRects();
    TrackSliderDrag(*this, *where, fThumbRect, fOffset, kGrab, kFirst, kLast);
}

void DrennicMonoStereo::Draw()
{
    StartOffscreen();
    // Draws at fOffset as held and does not read the parameter again.
    UpdateControlRects();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fTrack, frame);
    if (fThumb && fMask) {
        const Rect bounds = PictBounds(fThumb), maskBounds = PictBounds(fMask);
        CopyPixMapMask(fThumb, fMask, OffscreenPixMap(this), &bounds, &maskBounds, &fThumbRect);
    }
    StopOffscreen();
}
