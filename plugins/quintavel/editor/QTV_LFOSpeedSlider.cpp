/*
 * A picture slider for "LFO Speed" that maps thumb positions to speed steps at 3 pixels a step,
 * with a corner zone that toggles "Sync to beats". Draw re-reads both parameters, rebuilds the
 * thumb, track and zone rectangles from the current position, and draws the chosen scale picture
 * and then the thumb offscreen. A click either sets the default (Option), starts a drag on the
 * thumb, jumps the thumb to a track position and then drags, or flips the sync switch. Both
 * parameters are published together on every change.
 */
#include "plugins/quintavel/editor/QTV_LFOSpeedSlider.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ToolboxUtils.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"

#include <algorithm>

QTV_LFOSpeedSlider::~QTV_LFOSpeedSlider()
{
    DisposePixMapAndBits(fSyncedScale);
    DisposePixMapAndBits(fSyncedSHScale);
    DisposePixMapAndBits(fFreeScale);
    DisposePixMapAndBits(fThumb);
}

int16_t QTV_LFOSpeedSlider::ParseExtraParams(char*)
{
    // Loaded once here and released in the destructor.
    fFreeScale = LoadPict(6080);
    fSyncedScale = LoadPict(6081);
    fSyncedSHScale = LoadPict(6082);
    fThumb = LoadPict(6085);
    fReceivesClick = true;
    return 0;
}

void QTV_LFOSpeedSlider::GetPublicValue()
{
    if (!fPanel) return;
    fValue = fPanel->GetParamLong(kQtvLFOSpeed);
    // Speeds 64 to 70 come only from automation or MIDI; the thumb then rests at the end of its travel.
    fPosition = int16_t(std::clamp(fValue * kPixelsPerStep, int32_t(0), int32_t(kMaxPosition)));
    fSynced = fPanel->GetParamLong(kQtvSyncToBeats);
}

void QTV_LFOSpeedSlider::MakeValuePublic()
{
    if (!fPanel) return;
    fPanel->SetParamLong(kQtvLFOSpeed, fValue);
    fPanel->SetParamLong(kQtvSyncToBeats, fSynced);
}

void QTV_LFOSpeedSlider::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    fThumbRect.top = int16_t(frame.top + 2);
    // The thumb's left edge sits one pixel in from the frame plus the position, matching the
    // track's left edge. Step 10 gives fPosition 30, so the thumb starts 31 pixels in.
    fThumbRect.left = int16_t(frame.left + fPosition + 1);
    fThumbRect.bottom = int16_t(fThumbRect.top + PictHeight(fThumb));
    fThumbRect.right = int16_t(fThumbRect.left + PictWidth(fThumb));
    // The track is as tall as the thumb and runs to the frame's right edge, so it covers every
    // position the thumb can take.
    fTrackRect = Rect{int16_t(frame.top + 2), int16_t(frame.left + 1), fThumbRect.bottom, frame.right};
    fSyncZone =
        Rect{int16_t(frame.bottom - kSyncZone), frame.left, frame.bottom, int16_t(frame.left + kSyncZone)};
}

int16_t QTV_LFOSpeedSlider::CurrentScaleID()
{
    if (!fSynced) return 6080;
    // The sample-and-hold scale is chosen only when synced and the shape parameter is sample and
    // hold.
    return fPanel && fPanel->GetParamLong(kQtvLFOChoice) == kQtvSampleAndHold ? 6082 : 6081;
}

void QTV_LFOSpeedSlider::Draw()
{
    StartOffscreen();
    // This read must come before UpdateControlRects, because the thumb rectangle is built from
    // fPosition.
    GetPublicValue();
    UpdateControlRects();
    PixMapHandle dst = OffscreenPixMap(this);
    const int16_t id = CurrentScaleID();
    PixMapHandle scale = id == 6080 ? fFreeScale : id == 6082 ? fSyncedSHScale : fSyncedScale;
    Rect frame;
    GetFrame(&frame);
    const Rect scaleBounds = PictBounds(scale);
    CopyPixMapBits(scale, dst, &scaleBounds, &frame);
    const Rect thumbBounds = PictBounds(fThumb);
    CopyPixMapBits(fThumb, dst, &thumbBounds, &fThumbRect);
    StopOffscreen();
}

int16_t QTV_LFOSpeedSlider::Snap(int16_t position)
{
    // Only remainders 0 and 4 are left as they are. For example, position 30 is step 10, remainder
    // 3, and becomes 33 (step 11). Position 188 is step 62, remainder 6, and gives 191, which is
    // past kMaxPosition, so callers clamp afterwards.
    const int32_t step = position / kPixelsPerStep;
    switch (step % 7) {
    case 1:
    case 5:
        return int16_t(position - 3);
    case 3:
    case 6:
        return int16_t(position + 3);
    case 2:
        return int16_t(position - 6);
    default:
        return position;
    }
}

int16_t QTV_LFOSpeedSlider::SnapIfSynced(int16_t position)
{
    return fSynced && !CommandKeyDown() ? Snap(position) : position;
}

void QTV_LFOSpeedSlider::DoClick(Point* where, int32_t)
{
    if (!where) return;
    UpdateControlRects();
    if (OptionKeyDown()) {
        // Only fValue changes here. fPosition keeps its old value until the next Draw's
        // GetPublicValue aligns it with the published speed.
        fValue = fPanel ? int32_t(fPanel->GetParamFloatDefault(fPublicParamID)) : 0;
        MakeValuePublic();
        return;
    }
    if (PtInRect(*where, &fThumbRect)) {
        DoClickInThumb(where);
    } else if (PtInRect(*where, &fTrackRect)) {
        // Clamped before it is published: left of the thumb's grab point, or on a frame wider than the
        // travel, the raw position would publish a speed outside 0..63 as automation.
        int16_t position = int16_t(std::clamp(where->h - fTrackRect.left - kGrab, 0, int(kMaxPosition)));
        // Clamped again because Snap can move up to 3 pixels past the end of the travel.
        position = int16_t(std::clamp(int(SnapIfSynced(position)), 0, int(kMaxPosition)));
        // A click 40 pixels into the track gives position 30, which is step 10. When synced, it
        // snaps to 33, so fValue is 11 and fPosition is 33.
        fValue = position / kPixelsPerStep;
        fPosition = int16_t(fValue * kPixelsPerStep);
        MakeValuePublic();
        // The drag starts from the jumped position and follows the mouse for as long as the button
        // stays down.
        DoClickInThumb(where);
    }
    // This test is separate from the thumb and track tests, so a click that falls inside both a
    // track and this zone does both things.
    if (PtInRect(*where, &fSyncZone)) {
        // Any non-zero value counts as synced, and the toggle always leaves 0 or 1.
        fSynced = 1 - (fSynced ? 1 : 0);
        MakeValuePublic();
        // The panel redraws a control when its bound parameter ("LFO Speed") changes; the switch is
        // another parameter, so the new scale is drawn here.
        Draw();
    }
}

void QTV_LFOSpeedSlider::DoClickInThumb(Point* where)
{
    // The thumb moves by the mouse's distance from the original click, so it does not jump to put
    // its edge under the pointer.
    const int16_t start = fPosition;
    do {
        Point m;
        GetMouse(&m);
        const int d = m.h - where->h;
        // With no movement the position is left unsnapped, as it stands. After a track click it
        // has already been snapped.
        if (d != 0) fPosition = SnapIfSynced(int16_t(start + d));
        fPosition = int16_t(std::clamp(int(fPosition), 0, int(kMaxPosition)));
        fValue = fPosition / kPixelsPerStep;
        // Publishes on every poll of the mouse, even when the step has not changed.
        MakeValuePublic();
    } while (StillDown());
}
