#include "plugins/quintavel/dsp/NotchBank.h"

#include "framework/core/KorrinSettings.h"
#include "plugins/quintavel/dsp/QuintavelOptionKey.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPiF = 3.14159265f;
constexpr double kPi = 3.14159265358979323846;

bool IsSine(SInt32 shape)
{
    return shape == kQtvSine || shape == kQtvOneShotSine;
}

// The published LFO position of a sine shape: the cosine curve of the phase, so the editor's ball moves
// evenly around its oval.
float SinePosition(float phase)
{
    return float((1.0 - std::cos(double(kPiF * phase))) / 2.0);
}

// One sample through S sections of one channel. The expression keeps its left-to-right order: the
// result must not depend on how the loop around it is arranged.
inline float RunSections(const NotchBank::Coefs& c, float* __restrict x1, float* __restrict x2,
                         float* __restrict y1, float* __restrict y2, float in, SInt32 sections)
{
    const float b0 = c.num[0], b1 = c.num[1], b2 = c.num[2];
    const float a1 = c.den[1], a2 = c.den[2];
    float y = in;
    for (SInt32 k = 0; k < sections; ++k) {
        y = b0 * in + b1 * x1[k] + b2 * x2[k] - a1 * y1[k] - a2 * y2[k];
        x2[k] = x1[k];
        x1[k] = in;
        y2[k] = y1[k];
        y1[k] = y;
        in = y;
    }
    return y;
}

} // namespace

NotchBank::NotchBank(KorrinSettings* settings) : fSettings(settings)
{
    fSampleRate = float(settings ? settings->GetSampleRate() : 0.0);
    Range(440.0f, 1600.0f);
    fRate = 0.5f / fSampleRate * 246.0f;
}

void NotchBank::Range(float lowHz, float highHz)
{
    const double nyquist = double(fSampleRate) * 0.5;
    fLow = float(lowHz / nyquist);
    fHigh = float(highHz / nyquist);
}

void NotchBank::Rate(float cyclesPerSecond)
{
    fRate = cyclesPerSecond / fSampleRate * 246.0f;
}

void NotchBank::lfoShape(SInt16 shape)
{
    if (shape != fShape) {
        fSettings->SetParamLong(kQtvUserUpdate, 1);
        if (shape != kQtvOneShotSine && shape != kQtvOneShotTriangle) fSettings->SetParamLong(kQtvAtEnd, 0);
        if (shape == kQtvSampleAndHold) {
            fPhase = 0.0f;
            fDirection = 1;
        }
    }
    fShape = shape;
}

void NotchBank::GetLeftFilterCoefs(float* numerator, float* denominator) const
{
    std::copy(fLeftCoefs.num, fLeftCoefs.num + 3, numerator);
    std::copy(fLeftCoefs.den, fLeftCoefs.den + 3, denominator);
}

void NotchBank::GetRightFilterCoefs(float* numerator, float* denominator) const
{
    std::copy(fRightCoefs.num, fRightCoefs.num + 3, numerator);
    std::copy(fRightCoefs.den, fRightCoefs.den + 3, denominator);
}

SInt32 NotchBank::GetSectionCount() const
{
    return std::clamp(fStages / 2, SInt32(1), kMaxSections);
}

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
    // The histories are never cleared, so one non-finite coefficient would silence the channel for
    // good: keep the previous set instead.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(k.den[i]) || !std::isfinite(k.num[i])) return false;
    out = k;
    return true;
}

void NotchBank::ControlUpdate(bool pair)
{
    KorrinSettings& settings = *fSettings;

    // Hold: the editor places the LFO. Otherwise a user update restarts sample and hold.
    const bool hold = settings.GetParamLong(kQtvHold) != 0;
    const bool userUpdate = settings.GetParamLong(kQtvUserUpdate) != 0;
    if (hold) {
        fDirection = settings.GetParamLong(kQtvUIFDirection);
        // The parameter's range is 0..1000 but it means 0..1; outside that acos has no answer.
        const float u = std::clamp(settings.GetParamFloat(kQtvUIFPosition), 0.0f, 1.0f);
        fPhase = IsSine(fShape) ? float(std::acos(1.0 - 2.0 * double(u)) / kPi) : u;
    } else if (fShape == kQtvSampleAndHold && userUpdate) {
        fPhase = 0.0f;
    }

    // Advance, unless held or a one-shot rests at its end.
    if (!hold && settings.GetParamLong(kQtvAtEnd) == 0) {
        fPreviousPhase = fPhase;
        fPhase = fPhase + float(fDirection) * fRate;
        if ((fShape == kQtvOneShotSine || fShape == kQtvOneShotTriangle) && !userUpdate) {
            const double e = fShape == kQtvOneShotSine ? std::acos(1.0 - 2.0 * double(fOneShotEnd)) / kPi
                                                       : double(fOneShotEnd);
            const SInt32 d = fOneShotDirection;
            const bool reached = (d > 0 && e >= fPreviousPhase && fPhase >= e) ||
                                 (d < 0 && fPreviousPhase >= e && e >= fPhase);
            if (reached) {
                fDirection = d;
                fPhase = float(e);
                settings.SetParamLong(kQtvAtEnd, 1);
            }
        }
    }

    // Reflect at 0 and 1; turning at 0 starts a new cycle.
    bool newCycle = false;
    if (fPhase < 0.0f) {
        newCycle = settings.GetParamLong(kQtvLFODirection) != 0;
        fDirection = 1;
        fPhase = -fPhase;
        if (fPhase > 1.0f) {
            fPhase = 1.0f;
            fDirection = -1;
        }
    }
    if (fPhase > 1.0f) {
        fDirection = -1;
        fPhase = 2.0f - fPhase;
        if (fPhase < 0.0f) {
            fPhase = 0.0f;
            fDirection = 1;
            newCycle = settings.GetParamLong(kQtvLFODirection) != 0;
        }
    }

    // Publish.
    if (fShape == kQtvTriangle || fShape == kQtvOneShotTriangle) {
        settings.SetParamFloat(kQtvLFOPosition, fPhase);
        settings.SetParamLong(kQtvLFODirection, fDirection);
    } else if (IsSine(fShape)) {
        settings.SetParamLong(kQtvLFODirection, fDirection);
        settings.SetParamFloat(kQtvLFOPosition, SinePosition(fPhase));
    } else if (fShape == kQtvSampleAndHold && newCycle) {
        fRandomState = fRandomState * 1664525u + 1013904223u;
        settings.SetParamLong(kQtvLFODirection, (fRandomState & 16) ? 1 : -1);
        settings.SetParamFloat(kQtvLFOPosition, float(double(fRandomState) / 4294967295.0));
    }

    // Coefficients from the position as the settings hold it.
    const float v = settings.GetParamFloat(kQtvLFOPosition);
    MakeCoefs(fLow, fHigh, fSpread, v, fLeftCoefs);

    if (pair) {
        float x;
        if (fShape == kQtvSampleAndHold) {
            x = float(double(fRandomState) / 4294967295.0 -
                      double(settings.GetParamLong(kQtvLFODirection)) * double(fOffset));
        } else {
            x = fPhase - float(fDirection) * fOffset;
        }
        if (!(x >= 0.0f)) x = -x;
        if (x > 1.0f) x = 2.0f - x;
        if (IsSine(fShape)) x = SinePosition(x);
        MakeCoefs(fLow, fHigh, fSpread, x, fRightCoefs);
    }
}

void NotchBank::UpdateOneBuffer(float* samples, SInt32 frames)
{
    const SInt32 sections = GetSectionCount();
    SInt32 done = 0;
    while (done < frames) {
        if (fCountdown == 0) {
            ControlUpdate(false);
            fCountdown = kControlInterval;
        }
        const SInt32 run = std::min<SInt32>(frames - done, SInt32(fCountdown));
        fCountdown -= UInt32(run);

        const Coefs c = fLeftCoefs;
        const float feedback = fFeedback, depth = fDepth;
        float state = fLeftFeedback;
        float* p = samples + done;
        for (SInt32 i = 0; i < run; ++i) {
            const float s = p[i];
            const float y =
                RunSections(c, fLeft.x1, fLeft.x2, fLeft.y1, fLeft.y2, s + feedback * state, sections);
            state = y;
            p[i] = s + depth * y;
        }
        fLeftFeedback = state;
        done += run;
    }
}

void NotchBank::UpdateTwoBuffers(float* left, float* right, SInt32 frames)
{
    const SInt32 sections = GetSectionCount();
    SInt32 done = 0;
    while (done < frames) {
        if (fCountdown == 0) {
            ControlUpdate(true);
            fCountdown = kControlInterval;
        }
        const SInt32 run = std::min<SInt32>(frames - done, SInt32(fCountdown));
        fCountdown -= UInt32(run);

        const Coefs cl = fLeftCoefs, cr = fRightCoefs;
        const float b0l = cl.num[0], b1l = cl.num[1], b2l = cl.num[2], a1l = cl.den[1], a2l = cl.den[2];
        const float b0r = cr.num[0], b1r = cr.num[1], b2r = cr.num[2], a1r = cr.den[1], a2r = cr.den[2];
        const float feedback = fFeedback, depth = fDepth;
        float stateL = fLeftFeedback, stateR = fRightFeedback;
        float* pl = left + done;
        float* pr = right + done;
        float* __restrict lx1 = fLeft.x1;
        float* __restrict lx2 = fLeft.x2;
        float* __restrict ly1 = fLeft.y1;
        float* __restrict ly2 = fLeft.y2;
        float* __restrict rx1 = fRight.x1;
        float* __restrict rx2 = fRight.x2;
        float* __restrict ry1 = fRight.y1;
        float* __restrict ry2 = fRight.y2;
        for (SInt32 i = 0; i < run; ++i) {
            const float sl = pl[i];
            const float sr = pr[i];
            // The two channels are independent recurrences: running them side by side lets their
            // latency chains overlap without changing either result.
            float inL = sl + feedback * stateL;
            float inR = sr + feedback * stateR;
            float yl = inL, yr = inR;
            for (SInt32 k = 0; k < sections; ++k) {
                yl = b0l * inL + b1l * lx1[k] + b2l * lx2[k] - a1l * ly1[k] - a2l * ly2[k];
                yr = b0r * inR + b1r * rx1[k] + b2r * rx2[k] - a1r * ry1[k] - a2r * ry2[k];
                lx2[k] = lx1[k];
                lx1[k] = inL;
                ly2[k] = ly1[k];
                ly1[k] = yl;
                rx2[k] = rx1[k];
                rx1[k] = inR;
                ry2[k] = ry1[k];
                ry1[k] = yr;
                inL = yl;
                inR = yr;
            }
            // The left feedback is smoothed unless the Option key is held.
            stateL = QuintavelOptionKeyDown() ? yl : float(0.1 * double(yl) + 0.9 * double(stateL));
            stateR = yr;
            pl[i] = sl + depth * yl;
            pr[i] = sr + depth * yr;
        }
        fLeftFeedback = stateL;
        fRightFeedback = stateR;
        done += run;
    }
}

// ---------------------------------------------------------------------------------------------------
// Several banks side by side. Each channel's filter is a chain in which every section waits for the one
// before it, and with feedback every sample waits for the one before it, so one channel cannot go
// faster than that chain. Channels of different banks are independent: four of them travel in the
// lanes of one vector, each lane doing exactly the scalar operations of its channel in the same order.

namespace
{

typedef float v4sf __attribute__((vector_size(16)));

struct Lane {
    float* samples = nullptr; // null: an unused lane
    float* x1 = nullptr;      // the channel's histories in its bank
    float* x2 = nullptr;
    float* y1 = nullptr;
    float* y2 = nullptr;
    float* feedbackState = nullptr;
    const NotchBank::Coefs* schedule = nullptr;
    float feedback = 0.0f;
    float depth = 0.0f;
    bool smoothed = false; // the left channel of a pair
};

template <int G> struct LaneHistories {
    v4sf x1[NotchBank::kMaxSections][G];
    v4sf x2[NotchBank::kMaxSections][G];
    v4sf y1[NotchBank::kMaxSections][G];
    v4sf y2[NotchBank::kMaxSections][G];
};

// One sample through the sections of one group of four lanes; the same expression, in the same order,
// as the scalar loop.
#define QUINTAVEL_SECTION(g)                                                                                 \
    y##g =                                                                                                   \
        b0[g] * in##g + b1[g] * h.x1[k][g] + b2[g] * h.x2[k][g] - a1[g] * h.y1[k][g] - a2[g] * h.y2[k][g];   \
    h.x2[k][g] = h.x1[k][g];                                                                                 \
    h.x1[k][g] = in##g;                                                                                      \
    h.y2[k][g] = h.y1[k][g];                                                                                 \
    h.y1[k][g] = y##g;                                                                                       \
    in##g = y##g;

template <int G>
void RunLanes(const Lane* lanes, SInt32 sections, SInt32 frames, UInt32 countdown, UInt32 interval)
{
    constexpr int L = 4 * G;
    LaneHistories<G> h;
    v4sf state[G], feedback[G], depth[G];
    // Unused lanes read and write a private dummy sample instead of a channel (step 0).
    float dummy[L] = {};
    float* samples[L];
    ptrdiff_t step[L];
    for (int l = 0; l < L; ++l) {
        const Lane& lane = lanes[l];
        const int g = l / 4, j = l % 4;
        samples[l] = lane.samples ? lane.samples : &dummy[l];
        step[l] = lane.samples ? 1 : 0;
        for (SInt32 k = 0; k < sections; ++k) {
            h.x1[k][g][j] = lane.samples ? lane.x1[k] : 0.0f;
            h.x2[k][g][j] = lane.samples ? lane.x2[k] : 0.0f;
            h.y1[k][g][j] = lane.samples ? lane.y1[k] : 0.0f;
            h.y2[k][g][j] = lane.samples ? lane.y2[k] : 0.0f;
        }
        state[g][j] = lane.samples ? *lane.feedbackState : 0.0f;
        feedback[g][j] = lane.feedback;
        depth[g][j] = lane.depth;
    }
    int smoothedLanes[L];
    int numSmoothed = 0;
    for (int l = 0; l < L; ++l)
        if (lanes[l].samples && lanes[l].smoothed) smoothedLanes[numSmoothed++] = l;

    SInt32 pos = 0;
    size_t segment = 0;
    while (pos < frames) {
        if (countdown == 0) {
            ++segment;
            countdown = interval;
        }
        const SInt32 run = std::min<SInt32>(frames - pos, SInt32(countdown));
        countdown -= UInt32(run);

        v4sf b0[G], b1[G], b2[G], a1[G], a2[G];
        for (int l = 0; l < L; ++l) {
            const int g = l / 4, j = l % 4;
            const NotchBank::Coefs c = lanes[l].samples ? lanes[l].schedule[segment] : NotchBank::Coefs{};
            b0[g][j] = c.num[0];
            b1[g][j] = c.num[1];
            b2[g][j] = c.num[2];
            a1[g][j] = c.den[1];
            a2[g][j] = c.den[2];
        }

        for (SInt32 i = pos; i < pos + run; ++i) {
            v4sf s[G], y[G];
            for (int l = 0; l < L; ++l)
                s[l / 4][l % 4] = samples[l][i * step[l]];
            if constexpr (G == 1) {
                v4sf in0 = s[0] + feedback[0] * state[0], y0 = in0;
                for (SInt32 k = 0; k < sections; ++k) {
                    QUINTAVEL_SECTION(0)
                }
                y[0] = y0;
            } else {
                v4sf in0 = s[0] + feedback[0] * state[0], y0 = in0;
                v4sf in1 = s[1] + feedback[1] * state[1], y1 = in1;
                for (SInt32 k = 0; k < sections; ++k) {
                    QUINTAVEL_SECTION(0)
                    QUINTAVEL_SECTION(1)
                }
                y[0] = y0;
                y[1] = y1;
            }
            // The left channel of a pair feeds back a smoothed output unless Option is held.
            v4sf next[G];
            for (int g = 0; g < G; ++g)
                next[g] = y[g];
            if (numSmoothed > 0 && !QuintavelOptionKeyDown()) {
                for (int n = 0; n < numSmoothed; ++n) {
                    const int g = smoothedLanes[n] / 4, j = smoothedLanes[n] % 4;
                    next[g][j] = float(0.1 * double(y[g][j]) + 0.9 * double(state[g][j]));
                }
            }
            for (int g = 0; g < G; ++g) {
                state[g] = next[g];
                s[g] = s[g] + depth[g] * y[g];
            }
            for (int l = 0; l < L; ++l)
                samples[l][i * step[l]] = s[l / 4][l % 4];
        }
        pos += run;
    }

    for (int l = 0; l < L; ++l) {
        const Lane& lane = lanes[l];
        if (!lane.samples) continue;
        const int g = l / 4, j = l % 4;
        for (SInt32 k = 0; k < sections; ++k) {
            lane.x1[k] = h.x1[k][g][j];
            lane.x2[k] = h.x2[k][g][j];
            lane.y1[k] = h.y1[k][g][j];
            lane.y2[k] = h.y2[k][g][j];
        }
        *lane.feedbackState = state[g][j];
    }
}
#undef QUINTAVEL_SECTION
} // namespace

void NotchBank::PrepareBlocks(SInt32 maxFrames)
{
    const size_t entries = size_t(std::max<SInt32>(maxFrames, 1)) / kControlInterval + 2;
    fScheduleLeft.assign(entries, Coefs{});
    fScheduleRight.assign(entries, Coefs{});
}

bool NotchBank::UpdateSideBySide(NotchBank* const* banks, const bool* pair, float* const* left,
                                 float* const* right, SInt32 count, SInt32 frames)
{
    if (count < 1 || frames <= 0) return count >= 1;
    SInt32 lanes = 0;
    for (SInt32 b = 0; b < count; ++b)
        lanes += pair[b] ? 2 : 1;
    if (lanes > 8) return false;

    // Every bank must update at the same samples and run the same number of sections.
    const UInt32 countdown = banks[0]->fCountdown;
    const SInt32 sections = banks[0]->GetSectionCount();
    SInt32 updates = 0;
    if (countdown == 0)
        updates = 1 + (frames - 1) / SInt32(kControlInterval);
    else if (frames > SInt32(countdown))
        updates = 1 + (frames - SInt32(countdown) - 1) / SInt32(kControlInterval);
    for (SInt32 b = 0; b < count; ++b) {
        const NotchBank& bank = *banks[b];
        if (bank.fCountdown != countdown || bank.GetSectionCount() != sections ||
            bank.fScheduleLeft.size() < size_t(updates) + 1 ||
            bank.fScheduleRight.size() < size_t(updates) + 1)
            return false;
    }

    // Control updates bank by bank, in the order the banks would have run them, keeping each set.
    for (SInt32 b = 0; b < count; ++b) {
        NotchBank& bank = *banks[b];
        bank.fScheduleLeft[0] = bank.fLeftCoefs;
        bank.fScheduleRight[0] = bank.fRightCoefs;
        UInt32 cd = countdown;
        size_t entry = 0;
        for (SInt32 pos = 0; pos < frames;) {
            if (cd == 0) {
                bank.ControlUpdate(pair[b]);
                ++entry;
                bank.fScheduleLeft[entry] = bank.fLeftCoefs;
                bank.fScheduleRight[entry] = bank.fRightCoefs;
                cd = kControlInterval;
            }
            const SInt32 run = std::min<SInt32>(frames - pos, SInt32(cd));
            cd -= UInt32(run);
            pos += run;
        }
        bank.fCountdown = cd;
    }

    Lane lane[8];
    SInt32 l = 0;
    for (SInt32 b = 0; b < count; ++b) {
        NotchBank& bank = *banks[b];
        auto bind = [&](float* samples, History& h, float& state, const std::vector<Coefs>& schedule,
                        bool smoothed) {
            lane[l].samples = samples;
            lane[l].x1 = h.x1;
            lane[l].x2 = h.x2;
            lane[l].y1 = h.y1;
            lane[l].y2 = h.y2;
            lane[l].feedbackState = &state;
            lane[l].schedule = schedule.data();
            lane[l].feedback = bank.fFeedback;
            lane[l].depth = bank.fDepth;
            lane[l].smoothed = smoothed;
            ++l;
        };
        bind(left[b], bank.fLeft, bank.fLeftFeedback, bank.fScheduleLeft, pair[b]);
        if (pair[b]) bind(right[b], bank.fRight, bank.fRightFeedback, bank.fScheduleRight, false);
    }
    if (lanes <= 4)
        RunLanes<1>(lane, sections, frames, countdown, kControlInterval);
    else
        RunLanes<2>(lane, sections, frames, countdown, kControlInterval);
    return true;
}
