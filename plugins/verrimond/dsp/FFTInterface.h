// The equaliser's real FFT, in place, in the packed layout every spectrum of the plug-in uses:
//   [0] = 2 X[0] (DC), [1] = 2 X[n/2] (Nyquist), [2k], [2k + 1] = 2 Re X[k], 2 Im X[k] for 0 < k < n/2,
// with X[k] = sum x[t] e^(-2 pi i k t / n). Forward is otherwise unscaled; Inverse scales by 0.5 / n,
// so Inverse(Forward(x)) = x.
#pragma once

#include "platform/toolbox/MacTypes.h"

class FFTInterface
{
public:
    virtual ~FFTInterface() = default;
    // Prepares transforms of n points (outside the audio thread). 0, or an error code.
    virtual OSStatus Init(UInt32 n) = 0;
    // Real to packed, in place on n floats. Audio thread safe once Init succeeded.
    virtual OSStatus Forward(float* data, UInt32 n) = 0;
    // Packed to real, in place on n floats, scaled by 0.5 / n.
    virtual OSStatus Inverse(float* data, UInt32 n) = 0;
};
