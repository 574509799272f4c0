// "LFO Choice": a long 1..5 whose value strings name the LFO shapes.
#pragma once

#include "framework/core/KorrinParm.h"

class LFOShapeParm : public LongParm
{
public:
    LFOShapeParm(uint32_t id, int32_t init, int32_t min, int32_t max) : LongParm(id, init, min, max) {}

    // "Sine", "Triangle", "Sample & Hold", "OneShot Sine", "OneShot Triangle" for 1..5; "" otherwise.
    void GetValueString(char* out, int32_t v) override;
    using LongParm::GetValueString;
};
