// The numerics of the equaliser's filter design: cut-off scale, band limits, band edges, the
// staircase spectrum, the window and the packed spectrum multiply. Pure functions, audio-thread safe.
// VerrimondProcess::UpdateFreqs strings them together with the parameters.
#pragma once

#include "platform/toolbox/MacTypes.h"

// Convolution FFT size of the equaliser; blocks are half of it, the filter centre a quarter.
inline constexpr SInt32 gFFTConvSize = 4096;

// Cut-off scale: step s is h r^(s - 418) Hz with h = sampleRate / 2 and r = (h / 18)^(1 / 418),
// so step 0 is 18 Hz and step 418 is h.
inline constexpr float kCutOffStepHz = 18.0f;
inline constexpr float kCutOffSteps = 418.0f;
// Below this corner the band edges are spaced linearly, above it geometrically.
inline constexpr float kLinearCorner = 352.0f;

struct VerrimondScale {
    float h;  // half the sample rate, Hz
    float r;  // ratio of one step
    float bw; // width of one FFT bin, Hz
};
VerrimondScale MakeVerrimondScale(double sampleRate);
// The frequency of a cut-off step, and the step of a frequency.
float CutOffStepToHz(const VerrimondScale& scale, float step);
float CutOffHzToStep(const VerrimondScale& scale, float hz);

// The least high cut-off that keeps the lowest band one bin wide for low cut-off lo.
float ComputeHiMin(const VerrimondScale& scale, float lo);
// The greatest low cut-off for high cut-off hi; never below 18 Hz. The searches end on explicit
// floors, so any hi (also one below 81.5 bins, where no c satisfies the bound) terminates.
float ComputeLoMax(const VerrimondScale& scale, float hi);
// freqs[0..30]: the band edges from lo to hi (linear below 352 Hz, geometric above, the same slope
// on both sides of the corner; linear throughout when hi <= 352 Hz); freqs[31] = h.
void ComputeBandEdges(const VerrimondScale& scale, float lo, float hi, float* freqs);

// Zero-phase staircase spectrum of gFFTConvSize points in the packed layout: band 0 (gains[0]) from
// DC below freqs[0], band j from freqs[j - 1] to below freqs[j], band 31 up to freqs[31] (the
// half sample rate); every band at least one bin; the Nyquist slot and every imaginary part 0.
// Never writes past the gFFTConvSize floats of out.
void thumbs2fftcoefsHerm(const float* freqs, const float* gains, float* out);
// Turns a circular response (time zero at sample 0) into a causal one centred at n/4, Hann-windowed
// over n/2 samples and zero-padded to n.
void halfShiftAndHanPad(float* buf, SInt32 n);
// p[i] *= 0.5 - 0.5 cos(i w), w = 6.2831853056 / count, for i < count.
void hanning(float* buf, SInt32 count);
// a *= b, both packed spectra of n floats; no scaling.
void MultiplyPackedSpectrum(float* a, const float* b, SInt32 n);
