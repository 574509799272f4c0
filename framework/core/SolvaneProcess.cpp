#include "framework/core/SolvaneProcess.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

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
    auto peakAt = [&](uint32_t i) {
        float peak = 0.0f;
        for (int32_t c = 0; c < channels; ++c) {
            const float a = std::fabs(outputs[c][i]);
            if (a > peak) peak = a;
        }
        return peak;
    };
    auto step = [&] {
        if (level > threshold) gain *= attenuation;
        if (ceiling > gain) gain *= recovery;
    };

    if (L > N) {
        for (uint32_t i = 0; i < N; ++i) {
            step();
            for (int32_t c = 0; c < channels; ++c)
                fDelay[c][i] *= gain;
            level = gain * peakAt(i);
        }
        for (int32_t c = 0; c < channels; ++c) {
            float* out = outputs[c];
            float* delay = fDelay[c];
            std::memcpy(fScratch[c], out, N * sizeof(float));
            std::memcpy(out, delay, N * sizeof(float));
            std::memmove(delay, delay + N, (L - N) * sizeof(float));
            std::memcpy(delay + (L - N), fScratch[c], N * sizeof(float));
        }
    } else {
        for (uint32_t i = 0; i < L; ++i) {
            step();
            for (int32_t c = 0; c < channels; ++c)
                fDelay[c][i] *= gain;
            level = gain * peakAt(i);
        }
        for (uint32_t i = L; i < N; ++i) {
            step();
            for (int32_t c = 0; c < channels; ++c)
                outputs[c][i - L] *= gain;
            level = gain * peakAt(i);
        }
        for (int32_t c = 0; c < channels; ++c) {
            float* out = outputs[c];
            std::memcpy(fScratch[c], out + (N - L), L * sizeof(float));
            std::memmove(out + L, out, (N - L) * sizeof(float));
            std::memcpy(out, fDelay[c], L * sizeof(float));
            std::memcpy(fDelay[c], fScratch[c], L * sizeof(float));
        }
    }
    fGain = gain;
    fLevel = level;
}
