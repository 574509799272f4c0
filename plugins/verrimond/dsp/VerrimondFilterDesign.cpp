#include "plugins/verrimond/dsp/VerrimondFilterDesign.h"

#include <cmath>
#include <cstring>

VerrimondScale MakeVerrimondScale(double sampleRate)
{
    VerrimondScale s;
    s.h = float(0.5 * sampleRate);
    s.r = float(std::pow(double(s.h) / double(kCutOffStepHz), 1.0 / double(kCutOffSteps)));
    s.bw = float(sampleRate / double(gFFTConvSize));
    return s;
}

float CutOffStepToHz(const VerrimondScale& scale, float step)
{
    return scale.h * powf(scale.r, step - kCutOffSteps);
}

float CutOffHzToStep(const VerrimondScale& scale, float hz)
{
    return logf(hz / scale.h) / logf(scale.r) + kCutOffSteps;
}

float ComputeHiMin(const VerrimondScale& scale, float lo)
{
    const double bw = scale.bw;
    if (lo > kLinearCorner) return float(double(lo) * std::exp(30.0 * bw / double(lo)));
    return float(double(kLinearCorner) *
                 std::exp((30.0 * bw - double(kLinearCorner) + double(lo)) / double(kLinearCorner)));
}

namespace
{

// The narrowest lowest band a low cut-off c gives, against one bin: true while c is still too high.
bool BandTooNarrow(float bw, float c, float hi)
{
    return double(bw) > double(c) / 30.0 * double(logf(hi / c));
}

// Below this the searches stop: no low cut-off of 1 Hz or less can be meant.
constexpr float kSearchFloorHz = 1.0f;

} // namespace

float ComputeLoMax(const VerrimondScale& scale, float hi)
{
    const float bw = scale.bw;
    float c = hi - 30.0f * bw;
    float loMax = c;
    // Coarse search. The bound c ln(hi / c) / 30 peaks at hi / (30 e); for hi below about 81.5 bins
    // it never reaches a bin, and c would shrink towards 0: the floor ends the search there.
    while (c >= kSearchFloorHz && BandTooNarrow(bw, c, hi)) {
        loMax = c;
        c = 0.95f * c;
    }
    // Fine search from the last value that was still too high.
    while (loMax >= kSearchFloorHz && BandTooNarrow(bw, loMax, hi))
        loMax = 0.99f * loMax;
    if (loMax < kLinearCorner || std::isnan(loMax)) {
        const double bins = std::ceil(30.0 - std::log(double(hi) / double(kLinearCorner)) /
                                                 std::log(1.0 + double(bw) / double(kLinearCorner)));
        loMax = float(double(kLinearCorner) - double(bw) * bins);
    }
    // From 96 kHz up, with hi near its minimum, the formula above goes negative.
    if (!(loMax >= kCutOffStepHz)) loMax = kCutOffStepHz;
    return loMax;
}

void ComputeBandEdges(const VerrimondScale& scale, float lo, float hi, float* freqs)
{
    if (lo > kLinearCorner) {
        const float ratio = powf(hi / lo, 0.033333335f);
        double f = lo;
        for (int k = 0; k <= 30; ++k) {
            freqs[k] = float(f);
            f *= double(ratio);
        }
    } else if (hi <= kLinearCorner) {
        // Both cut-offs in the linear range (22.05 kHz can put hi there): the mixed spacing below
        // would divide by zero at 352 Hz and run backwards under it.
        const double step = (double(hi) - double(lo)) / 30.0;
        for (int i = 0; i <= 30; ++i)
            freqs[i] = float(double(lo) + double(i) * step);
    } else {
        const float L = logf(hi / kLinearCorner);
        const double step = (double(L + 1.0f) * double(kLinearCorner) - double(lo)) * (1.0 / 30.0);
        const double x = (double(kLinearCorner) - double(lo)) / step;
        const int n = int(std::floor(x));
        const float k = float(double(L) / (30.0 - x));
        for (int i = 0; i <= 30; ++i) {
            if (i < n)
                freqs[i] = float(double(i) * step + double(lo));
            else
                freqs[i] = kLinearCorner * expf(float(double(i) - x) * k);
        }
    }
    freqs[31] = scale.h;
}

void thumbs2fftcoefsHerm(const float* freqs, const float* gains, float* out)
{
    const SInt32 N = gFFTConvSize;
    const SInt32 bins = N / 2; // bins 0 .. N/2 - 1; the Nyquist slot out[1] stays 0
    const float nyq = freqs[31];
    std::memset(out, 0, sizeof(float) * size_t(N));
    SInt32 b = 0;
    auto fill = [&](float edge, float gain) {
        const float f = edge / nyq;
        do {
            if (b >= bins) return;
            out[2 * b] = gain;
            ++b;
        } while (f > 2.0f * float(b) / float(N));
    };
    if (freqs[0] / nyq <= 1.0f) fill(freqs[0], gains[0]);
    for (int j = 1; j < 32; ++j) {
        if (freqs[j] / nyq > 1.0f) return;
        fill(freqs[j], gains[j]);
    }
}

void hanning(float* p, SInt32 count)
{
    const float w = float(6.2831853056 / double(count));
    for (SInt32 i = 0; i < count; ++i)
        p[i] = float(double(p[i]) * double(0.5f - 0.5f * cosf(float(i) * w)));
}

void halfShiftAndHanPad(float* buf, SInt32 n)
{
    const SInt32 q = n / 4;
    std::memmove(buf + q, buf, sizeof(float) * size_t(q));
    std::memmove(buf, buf + 3 * q, sizeof(float) * size_t(q));
    hanning(buf, n / 2);
    std::memset(buf + n / 2, 0, sizeof(float) * size_t(n - n / 2));
}

void MultiplyPackedSpectrum(float* a, const float* b, SInt32 n)
{
    a[0] *= b[0];
    a[1] *= b[1];
    for (SInt32 i = 2; i < n; i += 2) {
        const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
        a[i] = re;
        a[i + 1] = im;
    }
}
