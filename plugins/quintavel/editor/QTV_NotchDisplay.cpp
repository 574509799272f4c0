/*
 * Draws the phaser's notch positions over a background picture. Each draw reads the left and right
 * section coefficients that the process publishes through the settings, scans their phase for
 * notch frequencies, and draws V-shaped marks whose depth and direction follow the feedback,
 * blended by the wet/dry mix. The right channel is drawn only for a non-zero variant, in its own
 * colour. Idle republishes the Option key state for the audio thread and redraws on every tick.
 */
#include "plugins/quintavel/editor/QTV_NotchDisplay.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ToolboxUtils.h"
#include "plugins/quintavel/dsp/QuintavelOptionKey.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"
#include "platform/toolbox/ui/Regions.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kLeftColour{65535, 64512, 0};
constexpr RGBColor kRightColour{65535, 24064, 11520};

} // namespace

QTV_NotchDisplay::~QTV_NotchDisplay()
{
    DisposePixMapAndBits(fBackground);
}

int16_t QTV_NotchDisplay::ParseExtraParams(char*)
{
    fBackground = LoadPict(6065);
    fReceivesClick = false;
    GetFrame(&fScale);
    double rate = fPanel && fPanel->GetHost() ? fPanel->GetHost()->GetSampleRate() : 0.0;
    if (!(rate > 0.0)) rate = 44100.0; // no host rate yet: the layout's own scale
    // The frame always spans 0 to 22050 Hz. With a frame from 10 to 210 at 88200 Hz, the scale's
    // right edge becomes 410. The Nyquist frequency then falls at x 410, which the clip cuts off,
    // and π/2 (22050 Hz) lands at x 210, the frame's right edge.
    fScale.right = int16_t(std::trunc(rate * double(fScale.right - fScale.left) / 44100.0 + fScale.left));
    return 0;
}

float QTV_NotchDisplay::CalcPhase(const float* num, const float* den, float w)
{
    // Each side's angle is taken with atan2, using the sum of cosines of 0, w and 2w weighted by
    // the three coefficients as the first argument and the matching sine sum as the second. The
    // result is the numerator's angle minus the denominator's.
    const float c = std::cos(w), s = std::sin(w);
    const float c2 = c * c - s * s, s2 = 2.0f * c * s;
    float phase =
        float(std::atan2(double(num[1] * c + num[0] + num[2] * c2), double(s * num[1] + num[2] * s2)) -
              std::atan2(double(den[1] * c + den[0] + den[2] * c2), double(s * den[1] + den[2] * s2)));
    // Bounded folding: a NaN coefficient gives a NaN phase, which neither loop touches.
    for (int i = 0; i < 4 && phase > 0.0f; ++i)
        phase -= kTwoPi;
    for (int i = 0; i < 4 && phase < -kTwoPi; ++i)
        phase += kTwoPi;
    return phase;
}

int QTV_NotchDisplay::FindNotches(const float* num, const float* den, float* positions, int n, float step)
{
    // A zero count, or a step that is not positive (including NaN), finds nothing.
    if (n < 1 || !(step > 0.0f)) return 0;
    n = std::min(n, kMaxNotches);
    // Each notch is the first frequency at which the phase falls below the next odd multiple of
    // -π/n. With n = 4 the thresholds are -π/4, -3π/4, -5π/4 and -7π/4.
    float threshold = -kPi / float(n);
    int found = 0;
    // The scan stops at π (the Nyquist frequency) or once n notches are found, whichever comes
    // first.
    for (float w = 0.0f; w < kPi && found < n; w += step) {
        if (CalcPhase(num, den, w) < threshold) {
            positions[found++] = w;
            threshold -= kTwoPi / float(n);
        }
    }
    return found;
}

bool QTV_NotchDisplay::ReadCoefs(uint32_t id, float* out)
{
    KorrinSettings* settings = fPanel ? fPanel->GetSettings() : nullptr;
    // Read afresh on every draw: the process owns the block and the pointer may change with it.
    float* block = settings ? static_cast<float*>(settings->GetParamPtr(id)) : nullptr;
    // With no settings or no block this side is skipped, and Draw keeps the counts it had.
    if (!block) return false;
    for (int i = 0; i < 3; ++i)
        out[i] = std::atomic_ref<float>(block[i]).load(std::memory_order_relaxed);
    return true;
}

// One V mark per position at x = trunc(k w + dx), on the baseline; joined marks are linked along the
// baseline from the frame's left edge to the scale's right edge.
void QTV_NotchDisplay::DrawMarks(const float* positions, int count, int baseline, int dx, int sign, int depth,
                                 bool joined, float k)
{
    Rect frame;
    GetFrame(&frame);
    const int y = baseline;
    if (joined) MoveTo(frame.left, int16_t(y));
    for (int i = 0; i < count; ++i) {
        const int x = int(std::trunc(k * positions[i] + float(dx)));
        if (joined)
            LineTo(int16_t(x - 3), int16_t(y));
        else
            MoveTo(int16_t(x - 3), int16_t(y));
        LineTo(int16_t(x - 2), int16_t(y + sign));
        LineTo(int16_t(x - 1), int16_t(y + sign));
        // The tip lies depth pixels from the baseline. For x 50, y 100, sign 1 and depth 20 the
        // path runs through (47,100), (48,101), (49,101), (50,120), (51,101), (52,101) and
        // (53,100).
        LineTo(int16_t(x), int16_t(std::trunc(double(y) + double(depth) * sign)));
        LineTo(int16_t(x + 1), int16_t(y + sign));
        LineTo(int16_t(x + 2), int16_t(y + sign));
        LineTo(int16_t(x + 3), int16_t(y));
    }
    // The joined line may run past the frame, and the clip cuts it there.
    if (joined) LineTo(fScale.right, int16_t(y));
}

void QTV_NotchDisplay::Draw()
{
    if (!fPanel || fScale.right <= 0) return;
    // The notch count is held to 1..kMaxNotches so that it matches the size of the position
    // arrays.
    const int n = std::clamp(int(fPanel->GetParamLong(kQtvNotchCount)), 1, kMaxNotches);
    const float feedback = fPanel->GetParamFloat(kQtvFeedback);
    const float wet = std::clamp(fPanel->GetParamFloat(kQtvWetDry), 0.0f, 1.0f);
    const float step = kPi / float(fScale.right);
    // Positive feedback points the marks downward. Zero or negative feedback points them upward.
    const int sign = feedback > 0.0f ? 1 : -1;
    const int h = int(std::trunc(double(fScale.bottom - fScale.top) * 0.5));
    // With a scale 60 pixels high and feedback 0.5, h is 30 and depth is 15. The depth never drops
    // below 1.
    const int depth = std::max(1, int(float(h) * std::fabs(feedback)));
    const float k = float(fScale.right - fScale.left) / kPi;
    const bool stereo = fPanel->GetHost() ? fPanel->GetHost()->GetVariant() != 0 : fVariant != 0;

    // The clip is saved because ClipRect replaces it, and it is restored after the offscreen pass.
    RgnHandle savedClip = NewRgn();
    GetClip(savedClip);
    StartOffscreen();
    Offscreen* off = GetOffscreen();
    if (off) {
        off->MakeOffCurrentPort();
        Rect frame;
        GetFrame(&frame);
        ClipRect(&frame);
        RGBForeColor(&kBlack);
        const Rect bounds = PictBounds(fBackground);
        CopyPixMapBits(fBackground, OffscreenPixMap(this), &bounds, &frame);

        // In blend mode the marks mix with the background by this weight. A wet value of 0.5 gives
        // 32767, about half strength.
        const uint16_t grey = uint16_t(wet * 65535.0f);
        const RGBColor weight{grey, grey, grey};
        OpColor(&weight);
        PenMode(blend);
        float num[3], den[3];
        if (stereo && ReadCoefs(kQtvRightNum, num) && ReadCoefs(kQtvRightDen, den))
            fRightFound = std::max(fRightFound, FindNotches(num, den, fRight, n, step));
        if (ReadCoefs(kQtvLeftNum, num) && ReadCoefs(kQtvLeftDen, den))
            fLeftFound = std::max(fLeftFound, FindNotches(num, den, fLeft, n, step));
        const int right = stereo ? std::min(n, fRightFound) : 0;
        const int left = std::min(n, fLeftFound);

        RGBForeColor(&kBlack); // shadows one row lower
        // The shadows are drawn first, one pixel left and one row lower, so the coloured marks
        // cover them.
        if (right > 0) DrawMarks(fRight, right, frame.top + h + 1, frame.left - 1, sign, depth, true, k);
        DrawMarks(fLeft, left, frame.top + h + 1, frame.left - 1, sign, depth, true, k);
        if (right > 0) {
            RGBForeColor(&kRightColour);
            // The right marks are drawn unjoined before the left ones, so the left baseline and
            // marks lie on top.
            DrawMarks(fRight, right, frame.top + h, frame.left, sign, depth, false, k);
        }
        RGBForeColor(&kLeftColour);
        DrawMarks(fLeft, left, frame.top + h, frame.left, sign, depth, true, k);

        // Pen mode and op colour are reset before returning to the on-screen port.
        OpColor(&kBlack);
        PenMode(srcCopy);
        RGBForeColor(&kBlack);
        off->MakeOnCurrentPort();
    }
    StopOffscreen();
    SetClip(savedClip);
    DisposeRgn(savedClip);
}

void QTV_NotchDisplay::Idle()
{
    // The notch bank reads the Option key on the audio thread from this one atomic word; the panel's
    // idle (every tick, also during a drag) keeps it current while the editor is open.
    gQuintavelOptionKey.store(OptionKeyDown(), std::memory_order_relaxed);
    // Redrawn on every tick so the marks follow the coefficients as the LFO moves them.
    Draw();
}
