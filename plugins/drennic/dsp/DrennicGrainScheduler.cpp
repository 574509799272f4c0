#include "plugins/drennic/dsp/DrennicGrainScheduler.h"

#include "plugins/drennic/dsp/DrennicGranulator.h"
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"

#include <cmath>

namespace
{

// An interval of at least one sample: a huge or infinite tempo must not stall the block loop.
double SafeInterval(double interval)
{
    return interval >= 1.0 ? interval : 1.0; // NaN also becomes 1
}

} // namespace

DrennicGrainScheduler::DrennicGrainScheduler(DrennicGranulator* granulator) : fGranulator(granulator) {}

uint32_t DrennicGrainScheduler::ChooseRing(int32_t panMode, uint32_t r)
{
    switch (panMode) {
    case 1:
        return 1;
    case 2:
        return r < 0x80000000u ? 0 : 1;
    case 3:
        if (r <= 0x3FFFFFFFu) return 2;
        if (r <= 0x7FFFFFFFu) return 0;
        if (r <= 0xBFFFFFFEu) return 1;
        return 3;
    case 4:
        if (r < 0x33333333u) return 0;
        if (r < 0x66666666u) return 1;
        if (r < 0x99999999u) return 2;
        if (r < 0xCCCCCCCCu) return 3;
        return 4;
    default:
        return 0;
    }
}

void DrennicGrainScheduler::Run(uint32_t frames)
{
    DrennicGranulator& g = *fGranulator;
    const uint32_t S = g.fBlockStart;
    const double start = double(S);
    const double E = double(S) + double(frames);
    double t = fNextGrainTime;

    // Timing.
    if (!g.fSync) {
        g.fResync = false;
        fInterval = SafeInterval(fNextInterval);
    } else if (g.fResync && (g.fTickPosition < g.fBlockTicks || !g.fTransportRunning)) {
        t = g.fTickPosition / kDrennicTicksPerQuarter * g.fSamplesPerQuarter + start;
        g.fResync = false;
        fInterval = SafeInterval(fNextInterval);
        if (t - fLastGrainTime < double(g.GetSampleRate()) * 0.05) t += fInterval;
    }
    if (!(t == t) || std::isinf(t)) t = start; // never carry a broken time into the loop

    // One rendered grain serves every start of this block.
    uint32_t N = 0;
    if (start <= t && t < E) {
        N = g.RenderGrain(fPitchBase, fPitchRandom, fPitchFactor, fGrainLength);
        fLastGrainSize = N;
    }

    // Place the starts. The interval is at least one sample, so this ends within frames rounds.
    const float* grain = g.GetGrain();
    while (start <= t && t < E) {
        uint32_t r = DrennicNextRandom(g.fRandom);
        uint32_t c = ChooseRing(fPanMode, r);
        r = DrennicNextRandom(r);
        g.fRandom = r;
        DrennicSnapshotBuffer* ring = g.GetOutputRing(c);
        if (ring) {
            uint32_t offset = fTimingSpread ? r % fTimingSpread : 0;
            ring->SetPutPos(int32_t(int64_t(t) + int64_t(offset)));
            ring->AddGrain(grain, int32_t(N));
        }
        fLastGrainTime = t;
        t += fInterval;
    }

    // Positions follow the rings' wrap.
    const double ringLength = double(g.GetOutputRingLength());
    if (ringLength <= E) {
        t -= ringLength;
        fLastGrainTime -= ringLength;
    }
    fNextGrainTime = t;
}
