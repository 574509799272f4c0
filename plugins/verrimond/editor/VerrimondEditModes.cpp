/*
 * Applies one drag step of the chosen mode to the fader values and records each fader it sets.
 * Magnetic, amplify and exaggerate recompute every fader from the press-time snapshot, so repeated
 * steps do not pile up. Free draw instead builds on the faders' current values.
 */
#include "plugins/verrimond/editor/VerrimondEditModes.h"

#include "plugins/verrimond/dsp/VerrimondParamIDs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vrm
{

namespace
{

// Sets fader k as the faders keep it and notes it; a value that is not finite leaves the fader alone.
void SetFader(FaderValues& faders, FaderEdits& edits, int k, double value)
{
    // The value is truncated, then clamped to the parameter range before it is stored and appended
    // to the edit list.
    if (k < 0 || k >= kEditedFaders || !std::isfinite(value)) return;
    const double limited = std::clamp(std::trunc(value), double(kVrmFaderMin), double(kVrmFaderMax));
    faders[size_t(k)] = int32_t(limited);
    edits.fader[size_t(edits.count++)] = int8_t(k);
}

} // namespace

FaderEdits EditFaders(int32_t mode, int clicked, int32_t value, const FaderValues& snapshot, float gooeyness,
                      int strokeFrom, FaderValues& faders)
{
    FaderEdits edits;
    const int k = clicked;
    if (k < 0 || k >= kEditedFaders) return edits;
    const int32_t t = value;
    const FaderValues& start = snapshot;
    const float g = gooeyness;
    switch (mode) {
    case kFreeDraw:
        SetFader(faders, edits, k, t);
        if (strokeFrom >= 0 && strokeFrom < kEditedFaders) {
            const int from = strokeFrom;
            const int d = k - from;
            if (d < -1 || d > 1) {
                const int dir = d < 0 ? -1 : 1;
                // From fader 2 at 100 to fader 5 at 160: d = 3 and step = 20, so faders 3 and 4
                // get 120 and 140. Going the other way, the negative d and the sign flip cancel.
                const float step = float(faders[size_t(k)] - faders[size_t(from)]) / float(d);
                float running = float(faders[size_t(from)]);
                for (int j = from + dir; j != k; j += dir) {
                    running += d < 0 ? -step : step;
                    SetFader(faders, edits, j, running);
                }
            }
        }
        break;
    // Every fader is set, so the edit list holds all 32.
    case kFlat:
        for (int j = 0; j < kEditedFaders; ++j)
            SetFader(faders, edits, j, std::max(t, 0));
        break;
    case kMagnetic: { // a raised cosine around the clicked fader, over the snapshot
        const int32_t a = t - start[size_t(k)];
        for (int j = 0; j < kEditedFaders; ++j) {
            const float distance = float(std::abs(j - k));
            if (distance < g) {
                // The weight falls from 1 at the clicked fader to 0 at distance g; with g = 4,
                // distance 2 gives 0.5. A gooeyness at or below 0 leaves every fader, the clicked
                // one too, at its snapshot.
                const double w = 0.5 + 0.5 * std::cos(double(distance) * 3.1415926528 / double(g));
                SetFader(faders, edits, j, w * a + start[size_t(j)]);
            } else {
                SetFader(faders, edits, j, start[size_t(j)]);
            }
        }
        break;
    }
    case kAmplify: {
        const int32_t delta = t - start[size_t(k)];
        for (int j = 0; j < kEditedFaders; ++j)
            SetFader(faders, edits, j, double(start[size_t(j)]) + delta);
        break;
    }
    case kExaggerate:
        if (start[size_t(k)] != 0) { // no ratio to a fader at 0: the faders stay
            // The clicked fader going from 50 to 100 gives ratio 2, so a fader at 30 in the
            // snapshot becomes 60; results over the range are clamped by SetFader.
            const double ratio = double(t) / double(start[size_t(k)]);
            for (int j = 0; j < kEditedFaders; ++j)
                SetFader(faders, edits, j, double(start[size_t(j)]) * ratio);
        }
        break;
    default:
        break;
    }
    return edits;
}

} // namespace vrm
