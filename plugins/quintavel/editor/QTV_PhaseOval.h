// The phase oval: the running LFO as a ball travelling round an oval (lower half while the LFO moves
// up, upper half while it moves down), which the user can grab to place and hold the LFO; for the
// one-shot shapes a ring marks where the one-shot stops and can be dragged along the oval.
//
// It talks to the notch bank only through the private parameters: it reads "LFO Position" and the
// running "LFO Direction", and writes "Hold", "UIF Position", "UIF Direction", "User update" and
// "At end" (each one whole 32-bit atomic value); "One shot end" and the public "LFO Direction" go to
// the host like any parameter change. Pictures: 6050 track (the whole frame), 6040 ball and 6070 its
// mask, 6030 ring and 6060 its mask. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

class QTV_PhaseOval : public virtual PellanControl
{
public:
    static constexpr double kTravel = 207.0; // pixels from position 0 to position 1
    static constexpr double kRadius = 19.0;  // half the oval's height
    static constexpr int kCentre = 16;       // the oval's middle row, relative to the ball offsets
    static constexpr int kDirectionRow = 26; // rows below the frame top from which a drag moves up

    ~QTV_PhaseOval() override;

    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void Idle() override;
    void GetPublicValue() override;

    void UpdateControlRects();
    void DoClickInBall(Point* where);
    void DoClickInRing(Point* where);

    // Ball (or ring) offset for an LFO value p and a direction d (+1 / -1):
    //   x = trunc(207 p), y = trunc(19 d sin(acos(2p - 1)) + 16).
    // p is clamped to 0..1 first and a NaN counts as 0, so the truncation is always defined.
    static Point OffsetFor(double p, int32_t d);

    const Rect& GetBallRect() const { return fBallRect; }
    const Rect& GetRingRect() const { return fRingRect; }
    int16_t GetDragDirection() const { return fDragDirection; }
    // True while "LFO Choice" is one of the one-shot shapes (the ring is drawn and can be grabbed).
    bool RingActive();

private:
    PixMapHandle fTrack = nullptr;    // 6050
    PixMapHandle fBall = nullptr;     // 6040
    PixMapHandle fRing = nullptr;     // 6030
    PixMapHandle fBallMask = nullptr; // 6070
    PixMapHandle fRingMask = nullptr; // 6060
    Rect fBallRect{0, 0, 0, 0};
    Rect fRingRect{0, 0, 0, 0};
    Point fBallOffset{0, 0}; // v, h
    Point fRingOffset{0, 0};
    int16_t fDragDirection = 1;
};
