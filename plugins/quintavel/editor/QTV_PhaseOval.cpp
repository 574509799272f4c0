/*
 * Draws the LFO phase as a ball on an oval track, plus a ring for the one-shot shapes, and turns
 * drags on either into parameter writes. Draw and DoClick both start with UpdateControlRects,
 * which reads the position and direction parameters, turns them into offsets with OffsetFor and
 * places the ball and ring rectangles inside the frame. Idle redraws on every call. A ball drag
 * holds the LFO and publishes the UIF position and direction on every pass. A ring drag moves "One
 * shot end" and its direction, and also the held LFO when the one-shot was resting at its end.
 * Both drags finish by setting User update, then zeroing Hold and At end.
 */
#include "plugins/quintavel/editor/QTV_PhaseOval.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"

#include <algorithm>
#include <cmath>

QTV_PhaseOval::~QTV_PhaseOval()
{
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fBall);
    DisposePixMapAndBits(fRing);
    DisposePixMapAndBits(fBallMask);
    DisposePixMapAndBits(fRingMask);
}

Point QTV_PhaseOval::OffsetFor(double p, int32_t d)
{
    if (!(p >= 0.0)) p = 0.0; // NaN and negatives
    if (p > 1.0) p = 1.0;
    // Worked case: p = 0.5, d = 1 gives x = trunc(103.5) = 103, and acos(0) = pi/2 gives y =
    // trunc(19 + 16) = 35. At p = 0 or p = 1 the sine is 0, so y is 16 whichever way d points.
    const double x = std::trunc(p * kTravel);
    const double y = std::trunc(double(d) * kRadius * std::sin(std::acos(2.0 * p - 1.0)) + kCentre);
    // Point is laid out {v, h}, so the vertical offset comes first.
    return Point{int16_t(y), int16_t(x)};
}

bool QTV_PhaseOval::RingActive()
{
    if (!fPanel) return false;
    const int32_t shape = fPanel->GetParamLong(kQtvLFOChoice);
    return shape == kQtvOneShotSine || shape == kQtvOneShotTriangle;
}

int16_t QTV_PhaseOval::ParseExtraParams(char*)
{
    // Only the ring's offset is set here. The ball's offset stays {0, 0} until the first
    // UpdateControlRects.
    if (fPanel)
        fRingOffset =
            OffsetFor(fPanel->GetParamFloat(kQtvOneShotEnd), fPanel->GetParamLong(kQtvOneShotDirection));
    fRing = LoadPict(6030);
    fBall = LoadPict(6040);
    fTrack = LoadPict(6050);
    fBallMask = LoadPict(6070);
    fRingMask = LoadPict(6060);
    fReceivesClick = true;
    return 0;
}

// Left empty: the control keeps no public value of its own and reads its state from the panel's
// parameters.
void QTV_PhaseOval::GetPublicValue() {}

void QTV_PhaseOval::UpdateControlRects()
{
    if (fPanel) {
        fBallOffset =
            OffsetFor(fPanel->GetParamFloat(kQtvLFOPosition), fPanel->GetParamLong(kQtvLFODirection));
        fRingOffset =
            OffsetFor(fPanel->GetParamFloat(kQtvOneShotEnd), fPanel->GetParamLong(kQtvOneShotDirection));
    }
    Rect frame;
    GetFrame(&frame);
    // The ball sits 5 rows down and 8 columns in from the frame's corner, and the ring 2 and 7,
    // each moved by its offset. Each rectangle is sized to its picture, so a missing picture gives
    // an empty rectangle.
    fBallRect.top = int16_t(frame.top + 5 + fBallOffset.v);
    fBallRect.left = int16_t(frame.left + 8 + fBallOffset.h);
    fBallRect.bottom = int16_t(fBallRect.top + PictHeight(fBall));
    fBallRect.right = int16_t(fBallRect.left + PictWidth(fBall));
    fRingRect.top = int16_t(frame.top + 2 + fRingOffset.v);
    fRingRect.left = int16_t(frame.left + 7 + fRingOffset.h);
    fRingRect.bottom = int16_t(fRingRect.top + PictHeight(fRing));
    fRingRect.right = int16_t(fRingRect.left + PictWidth(fRing));
}

void QTV_PhaseOval::Draw()
{
    StartOffscreen();
    UpdateControlRects();
    PixMapHandle dst = OffscreenPixMap(this);
    Rect frame;
    GetFrame(&frame);
    const Rect track = PictBounds(fTrack);
    CopyPixMapBits(fTrack, dst, &track, &frame);
    // The order of drawing sets the stacking: track first (stretched to the frame), then the ring
    // only for one-shot shapes, then the ball, so the ball always lies on top.
    if (RingActive()) {
        const Rect ring = PictBounds(fRing), mask = PictBounds(fRingMask);
        CopyPixMapMask(fRing, fRingMask, dst, &ring, &mask, &fRingRect);
    }
    const Rect ball = PictBounds(fBall), mask = PictBounds(fBallMask);
    CopyPixMapMask(fBall, fBallMask, dst, &ball, &mask, &fBallRect);
    StopOffscreen();
}

void QTV_PhaseOval::Idle()
{
    // Redrawing on every idle is what makes the ball follow the running LFO.
    Draw();
}

void QTV_PhaseOval::DoClick(Point* where, int32_t)
{
    if (!where || !fPanel) return;
    UpdateControlRects();
    Rect frame;
    GetFrame(&frame);
    // The ring is tested first, so it wins where it overlaps the ball, but only while a one-shot
    // shape is chosen. Any other point in the frame starts a ball drag, and the ball jumps to the
    // mouse.
    if (PtInRect(*where, &fRingRect) && RingActive()) {
        DoClickInRing(where);
    } else if (PtInRect(*where, &frame)) {
        fPanel->SetParamLong(kQtvAtEnd, 0);
        DoClickInBall(where);
    }
}

void QTV_PhaseOval::DoClickInBall(Point*)
{
    Rect frame;
    GetFrame(&frame);
    const int width = frame.right - frame.left;
    // Hold stays 1 for the whole drag. After the loop, User update is set before Hold goes back to
    // 0.
    fPanel->SetParamLong(kQtvHold, 1);
    // A do-while runs at least once, so a click without movement still places the ball.
    do {
        Point m;
        GetMouse(&m);
        // The mouse is taken 12 pixels right of the ball's position. Example: mouse at frame.left
        // + 112 gives ballX = 100 and u = 100 / 207 ≈ 0.483. The second clamp is needed because
        // width + 1 can exceed 207.
        const int ballX = std::clamp(m.h - frame.left - 12, 0, width + 1);
        // At 26 rows or more below the frame top the drag gives +1 (the lower half), above that
        // -1.
        fDragDirection = int16_t(m.v - frame.top >= kDirectionRow ? 1 : -1);
        const float u = std::clamp(float(ballX) / float(kTravel), 0.0f, 1.0f);
        fPanel->SetParamFloat(kQtvUIFPosition, u);
        fPanel->SetParamLong(kQtvUIFDirection, fDragDirection);
        fPanel->SetParamLong(kQtvAtEnd, 0);
        Draw();
    } while (StillDown());
    fPanel->SetParamLong(kQtvUserUpdate, 1);
    fPanel->SetParamLong(kQtvHold, 0);
    fPanel->SetParamLong(kQtvAtEnd, 0);
}

void QTV_PhaseOval::DoClickInRing(Point*)
{
    Rect frame;
    GetFrame(&frame);
    const int width = frame.right - frame.left;
    int32_t d = fPanel->GetParamLong(kQtvOneShotDirection);
    // A one-shot resting at its end follows the ring: the LFO is held where the ring goes.
    const bool atEnd = fPanel->GetParamLong(kQtvAtEnd) != 0;
    // atEnd is read once before the loop, so a one-shot that was at its end keeps the LFO held and
    // following the ring for the whole drag.
    if (atEnd) fPanel->SetParamLong(kQtvHold, 1);
    do {
        Point m;
        GetMouse(&m);
        // The ring stops 29 pixels short of the frame's right edge, and e is capped at 1.
        const int ringX = std::max(0, std::min(m.h - frame.left - 12, width - 29));
        const float e = std::min(1.0f, float(ringX) / float(kTravel));
        // At the ends the direction is forced: e = 0 gives -1 and e = 1 gives +1. In between, rows
        // 26 and below the top give +1.
        if (e == 0.0f)
            d = -1;
        else if (e == 1.0f)
            d = 1;
        else
            d = m.v - frame.top > kDirectionRow - 1 ? 1 : -1;
        fRingOffset = OffsetFor(e, d);
        fPanel->SetParamFloat(kQtvOneShotEnd, e);
        fPanel->SetParamLong(kQtvOneShotDirection, d);
        if (atEnd) {
            fPanel->SetParamLong(kQtvAtEnd, 1);
            fPanel->SetParamFloat(kQtvUIFPosition, e);
            fPanel->SetParamLong(kQtvUIFDirection, d);
        }
        Draw();
    } while (StillDown());
    fPanel->SetParamLong(kQtvUserUpdate, 1);
    fPanel->SetParamLong(kQtvAtEnd, 0);
    fPanel->SetParamLong(kQtvHold, 0);
}
