// The sections: the coefficients of one section at an LFO position, in direct and lattice form, and
// the lattice run sample by sample, for one channel or a pair, with the feedback from the last section
// to the first. Banks with more sections than the four-sample kernels take run this way.
#include "plugins/quintavel/dsp/NotchBank.h"

#include "plugins/quintavel/dsp/NotchSections.h"
#include "plugins/quintavel/dsp/QuintavelOptionKey.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPiF = 3.14159265f;

// Samples of one channel between two control updates, with coefficients c, through `sections`
// sections sample by sample; returns the feedback memory.
inline float RunOne(const NotchBank::Coefs& c, float* s0, float* s1, float* p, SInt32 run, float feedback,
                    float depth, float state, SInt32 sections)
{
    const NotchBank::Coefs local = c; // the stores to p[] cannot touch it
    for (SInt32 i = 0; i < run; ++i) {
        const float s = p[i];
        const float y = RunSections(local, s0, s1, s + feedback * state, sections);
        state = y;
        p[i] = s + depth * y;
    }
    return state;
}

// The same for the two channels of a pair, side by side: both are independent recurrences, so
// running them together lets their latency chains overlap without changing either result (the
// expressions in the same order as RunSections). The left channel feeds back a smoothed output unless
// the Option key is held.
struct PairState {
    float stateL, stateR;
};

inline PairState RunPair(const NotchBank::Coefs& cl, const NotchBank::Coefs& cr, float* __restrict l0,
                         float* __restrict l1, float* __restrict r0, float* __restrict r1, float* pl,
                         float* pr, SInt32 run, float feedback, float depth, PairState st, SInt32 sections)
{
    float stateL = st.stateL, stateR = st.stateR;
    const float k1l = cl.k1, c1l = cl.c1, k2l = cl.k2, c2l = cl.c2;
    const float k1r = cr.k1, c1r = cr.c1, k2r = cr.k2, c2r = cr.c2;
    for (SInt32 i = 0; i < run; ++i) {
        const float sl = pl[i];
        const float sr = pr[i];
        float inL = sl + feedback * stateL;
        float inR = sr + feedback * stateR;
        for (SInt32 k = 0; k < sections; ++k) {
            const float f1l = c2l * inL - k2l * l1[k];
            const float yl = k2l * inL + c2l * l1[k];
            const float f1r = c2r * inR - k2r * r1[k];
            const float yr = k2r * inR + c2r * r1[k];
            const float f0l = c1l * f1l - k1l * l0[k];
            const float f0r = c1r * f1r - k1r * r0[k];
            l1[k] = k1l * f1l + c1l * l0[k];
            r1[k] = k1r * f1r + c1r * r0[k];
            l0[k] = f0l;
            r0[k] = f0r;
            inL = yl;
            inR = yr;
        }
        const float yl = inL, yr = inR;
        stateL = QuintavelOptionKeyDown() ? yl : float(0.1 * double(yl) + 0.9 * double(stateL));
        stateR = yr;
        pl[i] = sl + depth * yl;
        pr[i] = sr + depth * yr;
    }
    return {stateL, stateR};
}

} // namespace

bool NotchBank::MakeCoefs(float low, float high, float spread, float v, Coefs& out)
{
    const float f = low + (high - low) * v;
    const float r = float(1.0 + (-0.95) * double(spread));
    const float w = f * kPiF;
    const float c = std::cos(w);
    const float s = std::sin(w);
    const float rc = r * c;
    const float rs = r * s;
    Coefs k;
    k.den[0] = 1.0f;
    k.den[1] = -2.0f * rc;
    k.den[2] = rc * rc + rs * rs;
    const float cr = c / r;
    const float sr = s / r;
    const float n1 = -2.0f * cr;
    const float n2 = cr * cr + sr * sr;
    const float g = (1.0f + k.den[1] + k.den[2]) / (1.0f + n1 + n2);
    k.num[0] = g;
    k.num[1] = g * n1;
    k.num[2] = g * n2;
    // The lattice form of the same all-pass. A pole radius of 1 or more (no spread) has no lossless
    // lattice with damping; the rotations are then kept at their limit, |k| = 1, which passes the signal
    // through unchanged, as the all-pass with poles on the circle does.
    const double k2 = std::clamp(double(k.den[2]), -1.0, 1.0);
    const double k1 = std::clamp(double(k.den[1]) / (1.0 + double(k.den[2])), -1.0, 1.0);
    k.k1 = float(k1);
    k.c1 = float(std::sqrt(1.0 - k1 * k1));
    k.k2 = float(k2);
    k.c2 = float(std::sqrt(1.0 - k2 * k2));
    // One non-finite coefficient would poison the histories: keep the previous set instead.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(k.den[i]) || !std::isfinite(k.num[i])) return false;
    if (!std::isfinite(k.k1) || !std::isfinite(k.c1) || !std::isfinite(k.k2) || !std::isfinite(k.c2))
        return false;
    out = k;
    return true;
}

void NotchBank::UpdateSampled(float* left, float* right, SInt32 frames, SInt32 sections)
{
    const bool pair = right != nullptr;
    CloseChunks();
    SInt32 done = 0;
    while (done < frames) {
        if (fCountdown == 0) {
            ControlUpdate(pair);
            fCountdown = kControlInterval;
        }
        const SInt32 run = std::min<SInt32>(frames - done, SInt32(fCountdown));
        fCountdown -= UInt32(run);

        if (pair) {
            const PairState st =
                RunPair(fLeftCoefs, fRightCoefs, fLeft.s0, fLeft.s1, fRight.s0, fRight.s1, left + done,
                        right + done, run, fFeedback, fDepth, {fLeftFeedback, fRightFeedback}, sections);
            fLeftFeedback = st.stateL;
            fRightFeedback = st.stateR;
        } else {
            fLeftFeedback = RunOne(fLeftCoefs, fLeft.s0, fLeft.s1, left + done, run, fFeedback, fDepth,
                                   fLeftFeedback, sections);
        }
        done += run;
    }
}
