/*
 * Loads the slider's track and thumb pictures, maps a long parameter to and from a thumb offset,
 * tracks the drag, and draws the track, the thumb and the value straight into the current port. On
 * every drag step the offset is published as a rounded value, read back, and the thumb is snapped
 * to that value's offset before drawing, so the thumb moves in whole-value steps. fThumbRect is
 * only current after UpdateControlRects, which Draw and DoClickInSlider call themselves.
 */
#include "framework/editor/PellanSimpleSlider.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/QDText.h"
#include "platform/toolbox/TextUtils.h"

#include <algorithm>
#include <cmath>

PellanSimpleSlider::~PellanSimpleSlider()
{
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fThumb);
}

int16_t PellanSimpleSlider::ParseExtraParams(char*)
{
    {
        // The old pixmaps are disposed of first, so a second parse replaces them instead of
        // leaking them.
        WithShLibRes scope;
        DisposePixMapAndBits(fTrack);
        DisposePixMapAndBits(fThumb);
        fTrack = PictToPixMap(kTrackPict, 0);
        fThumb = PictToPixMap(kThumbPict, 0);
    }
    // Travel is the frame width less 18 pixels, so a 118-wide frame gives 100. The clamp keeps a
    // very wide 32-bit frame from wrapping the int16_t.
    fTravel = int16_t(std::clamp(fFrame.right - fFrame.left - 18, -32768, 32767));
    fReceivesClick = true;
    return 0;
}

void PellanSimpleSlider::InitFromKCCInfo(int32_t variant)
{
    PellanControl::InitFromKCCInfo(variant);
    // Without a panel the value and range stay 0. That range is empty, so the thumb stays at
    // offset 0.
    if (!fPanel) return;
    fValue = fPanel->GetParamLongDefault(fPublicParamID);
    fMax = fPanel->GetParamLongMax(fPublicParamID);
    fMin = fPanel->GetParamLongMin(fPublicParamID);
}

void PellanSimpleSlider::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    Rect thumb{0, 0, 0, 0};
    if (fThumb) GetPixBounds(fThumb, &thumb);
    fThumbRect.top = int16_t(frame.top + 2);
    fThumbRect.left = int16_t(frame.left + fThumbOffset);
    fThumbRect.bottom = int16_t(fThumbRect.top + thumb.bottom);
    fThumbRect.right = int16_t(fThumbRect.left + thumb.right);
}

void PellanSimpleSlider::GetPublicValue()
{
    if (fPanel) fValue = fPanel->GetParamLong(fPublicParamID);
    // With an empty range or no travel, the division below would divide by zero, so the thumb is
    // pinned to the left instead.
    if (fTravel <= 0 || fMax == fMin) {
        fThumbOffset = 0;
        return;
    }
    const float fraction = float(fValue - fMin) / float(fMax - fMin);
    // The offset is rounded to nearest: value 50 of 0..100 with travel 100 gives 0.5*100+0.5,
    // which truncates to 50.
    fThumbOffset = int16_t(std::clamp(std::trunc(fraction * fTravel + 0.5f), -32768.0f, 32767.0f));
}

void PellanSimpleSlider::MakeValuePublic()
{
    // This is the inverse of GetPublicValue, rounding half up: offset 33 of travel 100 over 0..10
    // gives 0+3.3+0.5, which truncates to 3.
    if (fTravel > 0)
        fValue = int32_t(std::trunc(fMin + (float(fThumbOffset) / fTravel) * float(fMax - fMin) + 0.5f));
    else
        fValue = fMin;
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fValue);
}

void PellanSimpleSlider::DoClick(Point* where, int32_t)
{
    Rect frame;
    GetFrame(&frame);
    // A click outside the frame is ignored.
    if (where && PtInRect(*where, &frame)) DoClickInSlider(where);
}

void PellanSimpleSlider::DoClickInSlider(Point* where)
{
    Rect frame;
    GetFrame(&frame);
    // A negative travel counts as 0, so offsetAt always yields 0 and the thumb cannot move.
    const int16_t travel = std::max<int16_t>(fTravel, 0);
    // Centres the thumb under h; 9 is half of the 18 pixels kept out of the travel. With
    // frame.left 100, h 150 gives offset 41, clamped to 0..travel.
    auto offsetAt = [&](int32_t h) { return int16_t(std::clamp(h - frame.left - 9, 0, int32_t(travel))); };
    UpdateControlRects();
    // A press on the thumb keeps its position instead of jumping; the UpdateControlRects just
    // above makes fThumbRect current.
    if (where->h < fThumbRect.left || where->h > fThumbRect.right) fThumbOffset = offsetAt(where->h);
    int16_t last = where->h;
    // Publishing and then reading back snaps fThumbOffset to the rounded value's position before
    // each draw.
    for (;;) {
        MakeValuePublic();
        GetPublicValue();
        Draw();
        bool down;
        Point p;
        // The loop waits until the horizontal position changes or the button is released, so
        // vertical moves cause no redraw.
        do {
            down = StillDown();
            GetMouse(&p);
        } while (down && p.h == last);
        if (!down) break;
        last = p.h;
        fThumbOffset = offsetAt(p.h);
    }
}

void PellanSimpleSlider::Draw()
{
    UpdateControlRects();
    // Nothing is drawn when the current port has no pixel map.
    PixMapHandle port = GetCurrentPixMap();
    if (!port) return;
    Rect frame, bounds;
    GetFrame(&frame);
    if (fTrack) {
        GetPixBounds(fTrack, &bounds);
        CopyPixMapBits(fTrack, port, &bounds, &frame);
    }
    if (fThumb) {
        GetPixBounds(fThumb, &bounds);
        CopyPixMapBits(fThumb, port, &bounds, &fThumbRect);
    }
    StFontSize font(21, 9);
    Str255 text;
    NumToString(fValue, text);
    const int32_t width = fThumbRect.right - fThumbRect.left;
    // Centres the number on the thumb, one pixel right, with its baseline 9 below the thumb's top,
    // in font 21 at size 9 as set by StFontSize above.
    MoveTo(int16_t(fThumbRect.left + 1 + (width - StringWidth(text)) / 2), int16_t(fThumbRect.top + 9));
    DrawString(text);
}
