// The vecLib real FFT, as the equaliser calls it: set-ups, split-complex conversion and the in-place
// real transform. Packing and scaling are vecLib's exactly:
//
//   forward (direction FFT_FORWARD) of n = 2^log2n real samples x, held split as realp[k] = x[2k],
//   imagp[k] = x[2k + 1], gives with X[k] = sum x[t] e^(-2 pi i k t / n):
//     realp[0] = 2 X[0], imagp[0] = 2 X[n/2], realp[k] = 2 Re X[k], imagp[k] = 2 Im X[k] (0 < k < n/2);
//   inverse (FFT_INVERSE) of such a spectrum P gives, split the same way,
//     y[t] = P0 + P(n/2) (-1)^t + 2 sum(k = 1 .. n/2 - 1) Re(P[k] e^(+2 pi i k t / n)),
//   so inverse(forward(x)) = 2n x.
//
// The engine is FFTW. A set-up is made off the audio thread (planning takes time and is serialised
// here, FFTW's planner being single-threaded); fft_zrip then allocates nothing and takes no lock.
// A set-up carries its own work area, so one set-up serves one thread at a time; each FFT object of
// the system owns its set-up. Using one set-up from two threads at once trips an assertion.
#pragma once

#include <cstdint>

struct DSPComplex {
    float real;
    float imag;
};

struct DSPSplitComplex {
    float* realp;
    float* imagp;
};

struct OpaqueFFTSetup;
using FFTSetup = OpaqueFFTSetup*;

using vDSP_Length = unsigned long;
using vDSP_Stride = long;
using FFTDirection = int;
using FFTRadix = int;

enum : FFTDirection { FFT_FORWARD = 1, FFT_INVERSE = -1 };
enum : FFTRadix { FFT_RADIX2 = 0, FFT_RADIX3 = 1, FFT_RADIX5 = 2 };

// Largest transform a set-up can be made for (2^kFFTMaxLog2n points).
constexpr vDSP_Length kFFTMaxLog2n = 20;

// Makes a set-up for real transforms of 2^log2n points, 1 <= log2n <= kFFTMaxLog2n, radix 2 only.
// Null for any other size or radix, or when memory runs out. UI or set-up thread only.
FFTSetup create_fftsetup(vDSP_Length log2n, FFTRadix radix);
// Frees a set-up; null is ignored. Not while a transform runs on it.
void destroy_fftsetup(FFTSetup setup);

// Interleaved to split: Z.realp[k * strideZ] = C[k].real, Z.imagp[k * strideZ] = C[k].imag, k < count,
// with C[k] the complex at float offset k * strideC of C (strideC counts floats: 2 is contiguous).
void ctoz(const DSPComplex* C, vDSP_Stride strideC, const DSPSplitComplex* Z, vDSP_Stride strideZ,
          vDSP_Length count);
// Split to interleaved, the inverse of ctoz.
void ztoc(const DSPSplitComplex* Z, vDSP_Stride strideZ, DSPComplex* C, vDSP_Stride strideC,
          vDSP_Length count);

// The real transform in place on n/2 split elements (stride in elements), as described above.
// log2n must be the set-up's size and direction FFT_FORWARD or FFT_INVERSE; anything else is a caller
// error: it asserts and leaves the data untouched. Real-time safe.
// Split arrays that interleave (imagp = realp + 1, stride 2) are n contiguous floats, the real signal
// itself: they are transformed without the copies between the two layouts.
void fft_zrip(FFTSetup setup, const DSPSplitComplex* data, vDSP_Stride stride, vDSP_Length log2n,
              FFTDirection direction);

// Beyond vecLib, for FFT convolution: y = the circular convolution of the n = 2^log2n reals at x with
// the filter whose packed spectrum (the layout above, n floats) is at filter; x is left as it was, and
// y may be x (in place). The same, up to the order of rounding, as fft_zrip forward on the interleaved
// view of x, the packed product with filter (DC and Nyquist by filter[0] and filter[1], every other
// pair a complex product), fft_zrip inverse and a multiplication by scale; the very same bits when
// 2 scale is a power of two. Between the transforms the spectrum stays in the engine's own layout, so
// none of the packing passes is made. log2n must be the set-up's size and at least 3; anything else is
// a caller error: it asserts and leaves y untouched. Real-time safe.
void fft_zrop_filter(FFTSetup setup, const float* x, float* y, const float* filter, vDSP_Length log2n,
                     float scale);
