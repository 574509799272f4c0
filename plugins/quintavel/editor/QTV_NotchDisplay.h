// The notch display: where the notches of the left (yellow) and right (orange-red) channels lie, found
// from the section coefficients that the process publishes for bank 0 ("LeftA"/"LeftB",
// "rightB"/"RightA"). The horizontal axis is linear in frequency and fixed in hertz when the layout is
// parsed: the frame's width stands for 0 to 22050 Hz, so at higher sample rates the axis runs past
// the frame and the offscreen clips it. A mark is a V as deep as the feedback (pointing down for
// positive feedback), blended by the wet part. Takes no clicks; redrawn on every idle, where it also
// hands the Option key to the notch bank (gQuintavelOptionKey). UI thread only;
// the coefficient arrays are read with relaxed atomic loads while the audio thread writes them.
#pragma once

#include "framework/editor/PellanControl.h"

class QTV_NotchDisplay : public virtual PellanControl
{
public:
    static constexpr int kMaxNotches = 24;

    ~QTV_NotchDisplay() override;

    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void Idle() override;

    // Phase of one section b0 + b1 z^-1 + b2 z^-2 over a0 + a1 z^-1 + a2 z^-2 at w (radians per
    // sample), folded into [-2 pi, 0].
    static float CalcPhase(const float* numerator, const float* denominator, float w);
    // Steps w from 0 by `step` while w < pi and stores, in order, where the phase of n equal sections
    // crosses -pi, -3 pi, ..., -(2n - 1) pi (one section's phase crossing -pi/n, -3pi/n, ...). Returns
    // how many were found; positions beyond that keep their previous values.
    static int FindNotches(const float* numerator, const float* denominator, float* positions, int n,
                           float step);

    // The frame copy whose right edge is rescaled to the sample rate.
    const Rect& GetScaleRect() const { return fScale; }
    const float* GetLeftPositions() const { return fLeft; }
    const float* GetRightPositions() const { return fRight; }
    // How many positions of each side have been found at least once (marks beyond are not drawn).
    int GetLeftFound() const { return fLeftFound; }
    int GetRightFound() const { return fRightFound; }

private:
    // Reads one published array of 3 floats into out; false when the pointer is not there.
    bool ReadCoefs(uint32_t id, float* out);
    void DrawMarks(const float* positions, int count, int baseline, int dx, int sign, int depth, bool joined,
                   float pixelsPerRadian);

    PixMapHandle fBackground = nullptr; // 6065
    Rect fScale{0, 0, 0, 0};
    float fLeft[kMaxNotches] = {};
    float fRight[kMaxNotches] = {};
    int fLeftFound = 0;
    int fRightFound = 0;
};
