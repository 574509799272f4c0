// One sample through a channel's lattice sections: the step of the sample-by-sample runs
// (NotchSections.cpp), also used to finish a four-sample chunk cut short (NotchChunks.cpp). Private to
// the notch bank.
#pragma once

#include "plugins/quintavel/dsp/NotchBank.h"

// One sample through S lattice sections of one channel. The expressions keep their left-to-right
// order: the result must not depend on how the loop around them is arranged.
inline float RunSections(const NotchBank::Coefs& c, float* __restrict s0, float* __restrict s1, float in,
                         SInt32 sections)
{
    const float k1 = c.k1, c1 = c.c1, k2 = c.k2, c2 = c.c2;
    for (SInt32 k = 0; k < sections; ++k) {
        const float f1 = c2 * in - k2 * s1[k];
        const float y = k2 * in + c2 * s1[k];
        const float f0 = c1 * f1 - k1 * s0[k];
        s1[k] = k1 * f1 + c1 * s0[k];
        s0[k] = f0;
        in = y;
    }
    return in;
}
