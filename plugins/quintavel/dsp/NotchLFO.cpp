// The LFO: its rate, its shape, and the state machine each control update runs (every 123 samples):
// hold, one-shot ends and reflections, what it publishes to the editor through the private parameters,
// and the coefficients (NotchSections.cpp) at the position the settings then hold.
#include "plugins/quintavel/dsp/NotchBank.h"

#include "framework/core/KorrinSettings.h"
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

} // namespace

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
