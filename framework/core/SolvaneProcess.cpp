#include "framework/core/SolvaneProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Four floats at a time for the gain control's array passes (plain loops stay scalar at -O2).
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Float4 Abs4(Float4 v)
{
    return Float4(Int4(v) & Int4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

// peak[i] = |x[i]| where that is greater (a NaN never is), for i < n.
inline void RaisePeaks(float* peak, const float* x, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Float4 v = Abs4(Load4(x + i)), p = Load4(peak + i);
        Store4(peak + i, v > p ? v : p);
    }
    for (; i < n; ++i) {
        const float v = std::fabs(x[i]);
        peak[i] = v > peak[i] ? v : peak[i];
    }
}

// The largest of x[0..n), at least 0; x holds no NaN, so the order of comparing does not matter.
inline float Largest(const float* x, uint32_t n)
{
    Float4 m4 = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Float4 v = Load4(x + i);
        m4 = v > m4 ? v : m4;
    }
    float m = 0.0f;
    for (int j = 0; j < 4; ++j)
        m = m4[j] > m ? m4[j] : m;
    for (; i < n; ++i)
        m = x[i] > m ? x[i] : m;
    return m;
}

// x[i] *= gains[i] for i < n.
inline void MultiplyBy(float* x, const float* gains, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        Store4(x + i, Load4(x + i) * Load4(gains + i));
    for (; i < n; ++i)
        x[i] *= gains[i];
}

} // namespace

SolvaneProcess::SolvaneProcess() = default;

SolvaneProcess::~SolvaneProcess()
{
    ExitAGC();
}

OSStatus SolvaneProcess::InitAGC(float initialGain, float ceiling, float attenuation, float recovery,
                                 float threshold, int32_t lookAhead)
{
    ExitAGC();
    fGain = initialGain;
    fCeiling = ceiling;
    fAttenuation = attenuation;
    fRecovery = recovery;
    fThreshold = threshold;
    fLevel = 0.0f;
    if (lookAhead < 1) return paramErr;
    fLookAhead = uint32_t(lookAhead);

    const int32_t channels = GetNumOutputs();
    if (channels < 1) return noErr; // nothing to delay; AGC leaves the (absent) outputs alone
    fDelay = static_cast<float**>(std::calloc(size_t(channels), sizeof(float*)));
    if (!fDelay) return memFullErr;
    fScratch = static_cast<float**>(std::calloc(size_t(channels), sizeof(float*)));
    if (!fScratch) {
        std::free(fDelay);
        fDelay = nullptr;
        return memFullErr;
    }
    fAGCChannels = channels;
    for (int32_t c = 0; c < channels; ++c) {
        fScratch[c] = static_cast<float*>(std::calloc(fLookAhead, sizeof(float)));
        if (!fScratch[c]) return memFullErr;
        fDelay[c] = static_cast<float*>(std::calloc(fLookAhead, sizeof(float)));
        if (!fDelay[c]) return memFullErr;
    }
    return noErr;
}

void SolvaneProcess::ExitAGC()
{
    if (fDelay) {
        for (int32_t c = 0; c < fAGCChannels; ++c)
            std::free(fDelay[c]);
        std::free(fDelay);
        fDelay = nullptr;
    }
    if (fScratch) {
        for (int32_t c = 0; c < fAGCChannels; ++c)
            std::free(fScratch[c]);
        std::free(fScratch);
        fScratch = nullptr;
    }
    fAGCChannels = 0;
}

float SolvaneProcess::FabsMaxOfBuffersAt(float** buffers, int32_t index) const
{
    float peak = 0.0f;
    for (int32_t c = 0; c < GetNumOutputs(); ++c) {
        const float a = std::fabs(buffers[c][index]);
        if (a > peak) peak = a;
    }
    return peak;
}

void SolvaneProcess::AGC(float** outputs, uint32_t frames)
{
    if (frames == 0 || !outputs) return;
    const int32_t channels = GetNumOutputs();
    // Lines missing (InitAGC failed or not made, ExitAGC done, or made for fewer outputs): silence.
    bool ready = fDelay && fScratch && channels <= fAGCChannels;
    for (int32_t c = 0; ready && c < channels; ++c)
        ready = fDelay[c] && fScratch[c] && outputs[c];
    if (!ready) {
        for (int32_t c = 0; c < channels; ++c)
            if (outputs[c]) std::memset(outputs[c], 0, size_t(frames) * sizeof(float));
        return;
    }

    const uint32_t L = fLookAhead;
    const uint32_t N = frames;
    float gain = fGain;
    float level = fLevel;
    const float ceiling = fCeiling, attenuation = fAttenuation, recovery = fRecovery, threshold = fThreshold;

    // One gain step per output position i: the gain falls while the level ahead is above the
    // threshold and recovers while below the ceiling (both may apply); the sample leaving the delay
    // at i takes the gain; the level is then measured on the undelayed input at i.
    //
    // Done a chunk of positions at a time, in three passes that give exactly the numbers of the
    // per-sample order: the peaks over the channels (the undelayed inputs, which no gain has touched
    // yet: a gain only ever reaches the sample L positions behind), the chain of gains (the only
    // serial part), then each delayed sample times its gain. The first and last passes run four
    // samples at a time.
    constexpr uint32_t kChunk = 64;
    float peak[kChunk];
    float gains[kChunk];
    for (uint32_t a = 0; a < N; a += kChunk) {
        const uint32_t n = std::min(kChunk, N - a);
        for (uint32_t i = 0; i < n; ++i)
            peak[i] = 0.0f;
        for (int32_t c = 0; c < channels; ++c)
            RaisePeaks(peak, outputs[c] + a, n);
        const float blockPeak = Largest(peak, n);

        // A steady gain at or above the ceiling, with every level of the chunk at or below the
        // threshold (the product is monotonic in the peak), takes no step: every sample keeps the gain.
        const bool steady = !(level > threshold) && !(ceiling > gain) && !(gain * blockPeak > threshold);
        if (steady) {
            level = gain * peak[n - 1];
            if (gain == 1.0f) continue; // x 1 changes nothing
            for (uint32_t i = 0; i < n; ++i)
                gains[i] = gain;
        } else {
            for (uint32_t i = 0; i < n; ++i) {
                if (level > threshold) gain *= attenuation;
                if (ceiling > gain) gain *= recovery;
                gains[i] = gain;
                level = gain * peak[i];
            }
        }

        // Position a + i releases delay-line sample a + i while that is inside the line, else the
        // output sample a + i - L.
        const uint32_t inLine = a < L ? std::min(n, L - a) : 0;
        for (int32_t c = 0; c < channels; ++c) {
            if (inLine > 0) MultiplyBy(fDelay[c] + a, gains, inLine);
            if (inLine < n) MultiplyBy(outputs[c] + (a + inLine - L), gains + inLine, n - inLine);
        }
    }

    // Move the delay: the oldest L samples leave through the outputs, the newest L stay behind.
    for (int32_t c = 0; c < channels; ++c) {
        float* out = outputs[c];
        float* delay = fDelay[c];
        if (L > N) {
            std::memcpy(fScratch[c], out, N * sizeof(float));
            std::memcpy(out, delay, N * sizeof(float));
            std::memmove(delay, delay + N, (L - N) * sizeof(float));
            std::memcpy(delay + (L - N), fScratch[c], N * sizeof(float));
        } else {
            std::memcpy(fScratch[c], out + (N - L), L * sizeof(float));
            std::memmove(out + L, out, (N - L) * sizeof(float));
            std::memcpy(out, delay, L * sizeof(float));
            std::memcpy(delay, fScratch[c], L * sizeof(float));
        }
    }
    fGain = gain;
    fLevel = level;
}
