// The analysis behind Verrimond's display (VerrimondControl draws it). Each drawing takes the newest
// "draw fft size" (D) samples of the plug-in's output, windows them (Hanning), scales them by 1 / D and
// transforms them; the magnitude of the bin under each pixel column, through the level table (1 at full
// scale, 0 at -80 dB), is folded into three levels per column that are kept between drawings: the
// band-aligned average, its peak hold and the log-axis average. Editor thread only; once made, an
// analysis allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CVecLibFFT;
class VerrimondDisplayFeed;

class VerrimondSpectrum
{
public:
    static constexpr int kColumns = 1000;
    static constexpr int kLevelTableSize = 10001;
    static constexpr int32_t kMinFFT = 32, kMaxFFT = 16384;
    static constexpr double kLowestHz = 18.0; // ruler column 0

    VerrimondSpectrum();
    ~VerrimondSpectrum();
    VerrimondSpectrum(const VerrimondSpectrum&) = delete;
    VerrimondSpectrum& operator=(const VerrimondSpectrum&) = delete;

    // Fills the level table and zeroes the three column blocks.
    void Reset();
    // The analysis buffer (zeroed) and the display FFT for `size` limited to 32..16384. A display FFT
    // that could not be prepared leaves the spectrum out of every analysis (the levels fall as with
    // silence).
    void Remake(int32_t size);
    // Zero until the first Remake.
    int32_t Size() const { return fD; }

    // Level of an amplitude: table[trunc(min(v * 50000, 10000))]; not finite or negative gives 0.
    static float LevelOf(const float* table, float v);

    // One drawing's analysis, from the newest samples of `feed` (see VerrimondDisplayFeed::ReadNewest
    // for zeroWhenStale). h is half the sample rate, width the frame's width in columns (at most 1000 are
    // kept), p the frequency ratio of one ruler column (column x stands for 18 p^x Hz), freqs the 33 band
    // edges (null: all 0). The band-aligned level of a column lies between its fader's band edges, 13
    // columns to a fader. Each average moves to the new level by 1 - its factor (average for the log
    // axis, bandAverage for the bands); the peak decays by peakDecay but never below the band level.
    void Analyse(VerrimondDisplayFeed* feed, bool zeroWhenStale, const float* freqs, double h, int32_t width,
                 float p, float average, float bandAverage, float peakDecay);

    const std::vector<float>& Peaks() const { return fPeaks; }
    const std::vector<float>& BandAverage() const { return fBandAverage; }
    const std::vector<float>& LogAverage() const { return fLogAverage; }
    const std::vector<float>& LevelTable() const { return fLevels; }

private:
    std::vector<float> fLevels;
    std::vector<float> fLogAverage, fPeaks, fBandAverage;
    std::vector<float> fAnalysis;
    std::unique_ptr<CVecLibFFT> fFFT;
    bool fFFTReady = false;
    int32_t fD = 0;
};
