#include "plugins/verrimond/dsp/CVecLibFFT.h"

#include <cstdlib>

CVecLibFFT::~CVecLibFFT()
{
    Dispose();
}

void CVecLibFFT::Dispose()
{
    std::free(fRealp);
    std::free(fImagp);
    fRealp = fImagp = nullptr;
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

    fRealp = static_cast<float*>(std::malloc(sizeof(float) * (n / 2)));
    fImagp = static_cast<float*>(std::malloc(sizeof(float) * (n / 2)));
    if (!fRealp || !fImagp) {
        Dispose();
        return memFullErr;
    }
    fSetup = create_fftsetup(log2n, FFT_RADIX2);
    if (!fSetup) {
        Dispose();
        return memFullErr;
    }
    fLog2n = log2n;
    fN = n;
    return noErr;
}

OSStatus CVecLibFFT::Forward(float* data, UInt32 n)
{
    if (!fSetup || n != fN || !data) return paramErr;
    DSPSplitComplex split{fRealp, fImagp};
    ctoz(reinterpret_cast<const DSPComplex*>(data), 2, &split, 1, n / 2);
    fft_zrip(fSetup, &split, 1, fLog2n, FFT_FORWARD);
    ztoc(&split, 1, reinterpret_cast<DSPComplex*>(data), 2, n / 2);
    return noErr;
}

OSStatus CVecLibFFT::Inverse(float* data, UInt32 n)
{
    if (!fSetup || n != fN || !data) return paramErr;
    DSPSplitComplex split{fRealp, fImagp};
    ctoz(reinterpret_cast<const DSPComplex*>(data), 2, &split, 1, n / 2);
    fft_zrip(fSetup, &split, 1, fLog2n, FFT_INVERSE);
    ztoc(&split, 1, reinterpret_cast<DSPComplex*>(data), 2, n / 2);
    const float scale = 0.5f / float(n);
    for (UInt32 i = 0; i < n; ++i)
        data[i] *= scale;
    return noErr;
}
