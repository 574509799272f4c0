// FFTInterface over the vecLib real FFT (platform/veclib). Owns its set-up.
#pragma once

#include "plugins/verrimond/dsp/FFTInterface.h"
#include "platform/veclib/vecLib.h"

class CVecLibFFT : public virtual FFTInterface
{
public:
    CVecLibFFT() = default;
    ~CVecLibFFT() override;
    CVecLibFFT(const CVecLibFFT&) = delete;
    CVecLibFFT& operator=(const CVecLibFFT&) = delete;

    // n must be a power of two from 2 to 2^20: otherwise paramErr (-50) and nothing is made.
    // memFullErr (-108) when the set-up cannot be made. Calling it again replaces
    // the old set-up. Outside the audio thread.
    OSStatus Init(UInt32 n) override;
    // n must be the size given to a successful Init: otherwise paramErr and data is untouched.
    OSStatus Forward(float* data, UInt32 n) override;
    OSStatus Inverse(float* data, UInt32 n) override;
    // The block convolution: out = Inverse(MultiplyPackedSpectrum(Forward(in), spectrum)), in one call
    // that keeps the spectrum in the engine's layout between the transforms; the same bits as the three
    // calls. in is left as it was; out may be in. n must be the size of a successful Init and at least
    // 8: otherwise paramErr and out is untouched. Audio thread safe.
    OSStatus Convolve(const float* in, float* out, const float* spectrum, UInt32 n);

    UInt32 GetLog2n() const { return fLog2n; }
    UInt32 GetSize() const { return fN; }

private:
    void Dispose();

    FFTSetup fSetup = nullptr;
    UInt32 fLog2n = 0;
    UInt32 fN = 0;
};
