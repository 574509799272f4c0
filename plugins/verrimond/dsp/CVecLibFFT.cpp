#include "plugins/verrimond/dsp/CVecLibFFT.h"

CVecLibFFT::~CVecLibFFT()
{
    Dispose();
}

void CVecLibFFT::Dispose()
{
    if (fSetup) destroy_fftsetup(fSetup);
    fSetup = nullptr;
    fLog2n = fN = 0;
}

OSStatus CVecLibFFT::Init(UInt32 n)
{
    Dispose();
    if (n < 2 || (n & (n - 1)) != 0) return paramErr;
    UInt32 log2n = 0;
    for (UInt32 m = n; m > 1; m >>= 1)
        ++log2n;
    if (log2n > kFFTMaxLog2n) return paramErr;

    fSetup = create_fftsetup(log2n, FFT_RADIX2);
    if (!fSetup) {
        Dispose();
        return memFullErr;
    }
    fLog2n = log2n;
    fN = n;
    return noErr;
}

// The packed layout is vecLib's split spectrum read as interleaved pairs, so the transform runs on the
// data through an interleaved view (realp = data, imagp = data + 1, stride 2), with no work area.
OSStatus CVecLibFFT::Forward(float* data, UInt32 n)
{
    if (!fSetup || n != fN || !data) return paramErr;
    const DSPSplitComplex view{data, data + 1};
    fft_zrip(fSetup, &view, 2, fLog2n, FFT_FORWARD);
    return noErr;
}

OSStatus CVecLibFFT::Inverse(float* data, UInt32 n)
{
    if (!fSetup || n != fN || !data) return paramErr;
    const DSPSplitComplex view{data, data + 1};
    fft_zrip(fSetup, &view, 2, fLog2n, FFT_INVERSE);
    const float scale = 0.5f / float(n);
    for (UInt32 i = 0; i < n; ++i)
        data[i] *= scale;
    return noErr;
}

OSStatus CVecLibFFT::Convolve(const float* in, float* out, const float* spectrum, UInt32 n)
{
    if (!fSetup || n != fN || n < 8 || !in || !out || !spectrum) return paramErr;
    fft_zrop_filter(fSetup, in, out, spectrum, fLog2n, 0.5f / float(n));
    return noErr;
}
