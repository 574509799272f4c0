// Decides, block by block, when grains start, which output each goes to and how far it is jittered,
// and mixes the one rendered grain of the block into the granulator's output rings.
//
// Audio thread only (Run from the process's Process). Timing is flowing (a fixed interval) or
// rhythmic (the interval taken at a resync that restarts from the host's quarter-note position).
// The random draw order is fixed: one draw for the render, two per placed grain.
#pragma once

#include "framework/core/Transceiver.h"

#include <cstdint>

class DrennicGranulator;

class DrennicGrainScheduler : public Transceiver
{
public:
    explicit DrennicGrainScheduler(DrennicGranulator* granulator);

    // Places every grain whose start falls into [block start, block start + frames).
    void Run(uint32_t frames);

    // Output ring for a random value under a pan mode: 1 ring 1; 2 halves; 3 quarters to rings
    // 2, 0, 1, 3; 4 fifths; other modes ring 0.
    static uint32_t ChooseRing(int32_t panMode, uint32_t r);

    bool fEnabled = false;
    double fPitchBase = 1.0;
    double fPitchRandom = 0.0;
    double fPitchFactor = 0.0;
    double fGrainLength = 500.0;
    uint32_t fTimingSpread = 1; // 0 gives no offset
    double fNextGrainTime = 0.0;
    int32_t fPanMode = 2;
    double fInterval = 500.0;
    double fNextInterval = 500.0;
    double fLastGrainTime = -1.0e300;
    uint32_t fLastGrainSize = 0; // N of the last rendered grain (for tests and the bench)

private:
    DrennicGranulator* fGranulator;
};
