/*
 * Loads the track, thumb and mask pictures and treats the thumb's pixel offset itself as the float
 * parameter value. The drag is left to TrackSliderDrag with offsets kFirst..kLast and a grab of
 * kGrab. Draw renders the track and thumb into the control's offscreen between StartOffscreen and
 * StopOffscreen. Idle calls Draw, so the thumb is shown at its current offset on every panel idle.
 */
#include "framework/editor/PellanSliderPlus.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SliderDrag.h"

#include <algorithm>
#include <cmath>

PellanSliderPlus::~PellanSliderPlus()
{
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
}

int16_t PellanSliderPlus::ParseExtraParams(char*)
{
    // The WithShLibRes scope covers the whole parse. The old pixmaps are freed first, so a
    // repeated parse replaces them rather than leaking them.
    WithShLibRes scope;
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
    fTrack = PictToPixMap(kTrackPict, 0);
    fThumb = PictToPixMap(kThumbPict, 0);
    fMask = PictToPixMap(kMaskPict, 0);
    fReceivesClick = true;
    return 0;
}

void PellanSliderPlus::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    Rect thumb{0, 0, 0, 0};
    if (fThumb) GetPixBounds(fThumb, &thumb);
    fThumbRect.top = int16_t(frame.top + 2);
    // The offset counts from the frame's left. The thumb's size is its picture's bottom-right
    // bounds.
    fThumbRect.left = int16_t(frame.left + fThumbOffset);
    fThumbRect.bottom = int16_t(fThumbRect.top + thumb.bottom);
    fThumbRect.right = int16_t(fThumbRect.left + thumb.right);
}

void PellanSliderPlus::GetPublicValue()
{
    const float v = fPanel ? fPanel->GetParamFloat(fPublicParamID) : 0.0f;
    // The value is truncated, not rounded, so 12.9 gives offset 12. The clamp only keeps the cast
    // inside int16_t, not inside kFirst..kLast.
    fThumbOffset = int16_t(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

void PellanSliderPlus::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, float(fThumbOffset));
}

void PellanSliderPlus::DoClick(Point* where, int32_t)
{
    if (!where) return;
    UpdateControlRects();
    // The thumb rectangle is refreshed first, so the drag starts from where the thumb is now.
    TrackSliderDrag(*this, *where, fThumbRect, fThumbOffset, kGrab, kFirst, kLast);
}

void PellanSliderPlus::Draw()
{
    StartOffscreen();
    UpdateControlRects();
    // Drawing is skipped when StartOffscreen made no buffer, but StopOffscreen still runs to pair
    // with it.
    if (Offscreen* off = GetOffscreen()) {
        PixMapHandle dst = nullptr;
        off->QueryPixelMap(&dst);
        Rect frame, bounds;
        GetFrame(&frame);
        if (fTrack) {
            GetPixBounds(fTrack, &bounds);
            CopyPixMapBits(fTrack, dst, &bounds, &frame);
        }
        if (fThumb) {
            GetPixBounds(fThumb, &bounds);
            CopyPixMapBits(fThumb, dst, &bounds, &fThumbRect);
        }
    }
    StopOffscreen();
}

void PellanSliderPlus::Idle()
{
    // Redrawing on every panel idle is what shows the offsets published during a drag.
    Draw();
}
