/*
 * Computes the display's per-column levels. Reset builds the amplitude-to-level table and sizes
 * and zeroes the column histories, which must happen before Analyse writes them. Remake sizes the
 * analysis buffer and the FFT. Each Analyse windows, scales and transforms the newest samples,
 * then smooths the levels into the kept columns.
 */
#include "plugins/verrimond/editor/VerrimondSpectrum.h"

#include "plugins/verrimond/dsp/CVecLibFFT.h"
#include "plugins/verrimond/dsp/VerrimondFilterDesign.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/editor/VerrimondDisplayFeed.h"

#include <algorithm>
#include <cmath>

VerrimondSpectrum::VerrimondSpectrum() = default;

VerrimondSpectrum::~VerrimondSpectrum() = default;

void VerrimondSpectrum::Reset()
{
    fLevels.assign(kLevelTableSize, 0.0f);
    // Entry i is log10(i / 10000) / 4 + 1: entry 10000 is 1, entry 100 is 0.5 and entry 1 is 0,
    // while entry 0 stays 0.
    for (int i = 1; i < kLevelTableSize; ++i)
        fLevels[size_t(i)] = float(std::log10(double(i) / 10000.0) / 4.0 + 1.0);
    fLogAverage.assign(kColumns, 0.0f);
    fPeaks.assign(kColumns, 0.0f);
    fBandAverage.assign(kColumns, 0.0f);
}

void VerrimondSpectrum::Remake(int32_t size)
{
    // The buffer is sized from the limited value, so a request of 50000 gives 16384.
    fD = std::clamp(size, kMinFFT, kMaxFFT);
    fAnalysis.assign(size_t(fD), 0.0f);
    fFFT = std::make_unique<CVecLibFFT>();
    fFFTReady = fFFT->Init(UInt32(fD)) == noErr;
}

float VerrimondSpectrum::LevelOf(const float* table, float v)
{
    if (!(v > 0.0f)) return table[0]; // zero, negative or NaN
    // v = 0.002 scales to 100 and reads level 0.5; any v of 0.2 or more reads the top entry.
    const float scaled = std::min(v * 50000.0f, 10000.0f);
    return table[int(scaled)]; // infinity is limited to the last entry
}

void VerrimondSpectrum::Analyse(VerrimondDisplayFeed* feed, bool zeroWhenStale, const float* freqs, double h,
                                int32_t width, float p, float average, float bandAverage, float peakDecay)
{
    const float s = average, bandS = bandAverage, m = peakDecay;
    const int32_t D = fD;
    // Zeroed first so that without a ready FFT or a feed every bin reads level 0 and the kept
    // columns decay.
    std::fill(fAnalysis.begin(), fAnalysis.end(), 0.0f);
    if (fFFTReady && feed) {
        feed->ReadNewest(fAnalysis.data(), D, zeroWhenStale);
        hanning(fAnalysis.data(), D);
        const float scale = 1.0f / float(D);
        for (float& x : fAnalysis)
            x *= scale;
        fFFT->Forward(fAnalysis.data(), UInt32(D));
    }
    const float* P = fAnalysis.data();
    // Entry 0 serves bin 0 and entry 1 the top bin D / 2; other bins sum the absolute values of
    // entries 2n and 2n+1.
    const auto magnitude = [P, D](int32_t n) {
        if (n <= 0) return std::fabs(P[0]);
        if (n >= D / 2) return std::fabs(P[1]);
        return std::fabs(P[2 * n]) + std::fabs(P[2 * n + 1]);
    };
    const auto levelAt = [&](double f) {
        // With D = 1024 and h = 22050, 1000 Hz gives trunc(1000 * 512 / 22050) = bin 23.
        double bin = std::trunc(f * double(D / 2) / h);
        if (!(bin >= 0.0)) bin = 0.0; // NaN too
        const int32_t n = int32_t(std::min(bin, double(D / 2)));
        return LevelOf(fLevels.data(), magnitude(n));
    };

    const int32_t columns = std::min(width, int32_t(kColumns));
    for (int32_t x = 0; x < columns; ++x) {
        // Band-aligned: each 13-column fader spans its band from the previous edge to its own.
        const int k = std::min(x / 13, kVrmFreqsCount - 1), r = x % 13;
        const float edge = freqs ? freqs[k] : 0.0f;
        const float previous = freqs && k > 0 ? freqs[k - 1] : 0.0f;
        // Column 20 is fader 1 with r = 7, so f = (7 freqs[1] + 6 freqs[0]) / 13; r = 0 sits on
        // the previous edge.
        const float f = (edge * float(r) + previous * float(13 - r)) / 13.0f;
        const float l = levelAt(double(f));
        // The peak decays by m per drawing but rises at once to any higher band level; with a
        // factor of 0.9, an average moves a tenth of the way to the new level.
        fPeaks[size_t(x)] = std::max(m * fPeaks[size_t(x)], l);
        fBandAverage[size_t(x)] = bandS * fBandAverage[size_t(x)] + (1.0f - bandS) * l;
        // Log axis: column x stands for 18 p^x Hz.
        const float lx = levelAt(kLowestHz * std::pow(double(p), double(x)));
        fLogAverage[size_t(x)] = s * fLogAverage[size_t(x)] + (1.0f - s) * lx;
    }
}
