/*
 * Runs the grain-speed slider, whose pixel offset is a float parameter. Draw reads that parameter
 * and the rhythmic flag again and shades alternate cells in rhythmic mode. A click hands the drag
 * to TrackSliderDrag, passing Snap only in rhythmic mode so that offsets land on cell starts.
 */
#include "plugins/drennic/editor/DrennicSliderGrainSpeed.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SliderDrag.h"
#include "framework/editor/StackSavers.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <algorithm>
#include <cmath>

DrennicSliderGrainSpeed::~DrennicSliderGrainSpeed()
{
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
}

int16_t DrennicSliderGrainSpeed::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fTrack = LoadPict(5006);
    fThumb = LoadPict(5007);
    fMask = LoadPict(5008);
    return 0;
}

void DrennicSliderGrainSpeed::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    fThumbRect.top = int16_t(frame.top + 2);
    fThumbRect.left = int16_t(frame.left + fOffset);
    fThumbRect.bottom = int16_t(fThumbRect.top + PictHeight(fThumb));
    fThumbRect.right = int16_t(fThumbRect.left + PictWidth(fThumb));
}

void DrennicSliderGrainSpeed::GetPublicValue()
{
    if (!fPanel) return;
    const float v = fPanel->GetParamFloat(fPublicParamID);
    // Truncated and clamped to int16_t first, because an out-of-range float-to-integer cast is
    // undefined.
    fOffset = int16_t(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

void DrennicSliderGrainSpeed::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, float(fOffset));
}

int16_t DrennicSliderGrainSpeed::Snap(int16_t offset)
{
    // Cell start plus the 2-pixel inset: offset 100 gives k = trunc(100 / 21.14) = 4, and
    // trunc(84.57 + 2) = 86.
    const float s = StepWidth();
    const float k = std::trunc(float(offset) / s);
    return int16_t(std::trunc(k * s + 2.0f));
}

void DrennicSliderGrainSpeed::Draw()
{
    StartOffscreen();
    // The parameter is read before the thumb is placed, so the thumb shows the current value;
    // track, cells and masked thumb are drawn in that order.
    GetPublicValue();
    UpdateControlRects();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fTrack, frame);
    fRhythmic = fPanel ? fPanel->GetParamLong(kDrennicRhythmic) : 0;
    Offscreen* off = GetOffscreen();
    if (fRhythmic != 0 && off && off->QueryWorld()) {
        off->MakeOffCurrentPort();
        {
            StForeColor grey(20000, 20000, 20000);
            const float s = StepWidth();
            // Seven shaded cells at even i; a false QueryWorld skips them but still lets the thumb
            // be drawn.
            for (int i = 0; i < kSteps; i += 2) {
                const Rect band{int16_t(frame.top + 3),
                                int16_t(std::trunc(s * float(i) + float(frame.left) + 2.0f)),
                                int16_t(frame.top + 13),
                                int16_t(std::trunc(s * float(i + 1) + float(frame.left) + 2.0f))};
                PaintRect(&band);
            }
        }
        off->MakeOnCurrentPort();
    }
    if (fThumb && fMask) {
        const Rect bounds = PictBounds(fThumb), maskBounds = PictBounds(fMask);
        CopyPixMapMask(fThumb, fMask, OffscreenPixMap(this), &bounds, &maskBounds, &fThumbRect);
    }
    StopOffscreen();
}

void DrennicSliderGrainSpeed::Track(Point* where, bool stepped)
{
    // fThumbRect must match fOffset before the drag hit-tests it.
    UpdateControlRects();
    TrackSliderDrag(*this, *where, fThumbRect, fOffset, kGrab, kFirst, kLast, stepped ? Snap : nullptr);
}

void DrennicSliderGrainSpeed::DoClick(Point* where, int32_t)
{
    if (!where) return;
    Rect frame;
    GetFrame(&frame);
    if (!PtInRect(*where, &frame)) return;
    // Uses the rhythmic flag read by the last Draw.
    Track(where, fRhythmic != 0);
}
