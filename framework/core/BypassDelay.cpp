/*
 * Keeps a ring of each output's dry signal so a bypassed plug-in can output it delayed by its
 * latency. Init sizes each ring to latency plus the largest block and sets the crossfade step.
 * Feed writes a block at fWrite and records its length. Mix reads back the samples written latency
 * earlier and blends them into the rendered outputs by fMix, which moves one fStep per sample
 * towards the bypass target.
 */
#include "framework/core/BypassDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

BypassDelay::~BypassDelay()
{
    Dispose();
}

OSStatus BypassDelay::Init(int32_t channels, uint32_t latency, uint32_t maxFrames, double sampleRate,
                           bool bypassed)
{
    if (channels < 0 || channels > kMaxChannels) return paramErr;
    if (maxFrames < 1) maxFrames = 1;
    const double fade =
        (std::isfinite(sampleRate) && sampleRate > 0.0) ? sampleRate * kCrossfadeSeconds : 1.0;
    // Crossfade length in samples, at least 1: at 48000 Hz, 0.005 s is 240 samples, a step of
    // 1/240; a rate that is not finite and positive gives a step of 1, an instant switch.
    fStep = float(1.0 / std::max(1.0, std::round(fade)));
    fMix = bypassed ? 1.0f : 0.0f;
    // One block longer than the latency, so writing a full block never overwrites the older
    // samples Mix still has to read.
    const uint32_t size = latency + maxFrames;
    // Same shape: keep the delayed signal, so re-made buffers (a block-size or rate change) do not
    // open a gap in the bypassed output.
    if (fLines && channels == fChannels && latency == fLatency && size == fSize) return noErr;
    Dispose();
    // Zero channels leaves no lines: Ready is false, and Feed and Mix return at once.
    if (channels == 0) return noErr;
    fLines = static_cast<float**>(std::calloc(size_t(channels), sizeof(float*)));
    if (!fLines) return memFullErr;
    fChannels = channels;
    for (int32_t c = 0; c < channels; ++c) {
        fLines[c] = static_cast<float*>(std::calloc(size, sizeof(float)));
        if (!fLines[c]) {
            Dispose();
            return memFullErr;
        }
    }
    fLatency = latency;
    fSize = size;
    fWrite = 0;
    fFedFrames = 0;
    return noErr;
}

void BypassDelay::Dispose()
{
    if (fLines) {
        for (int32_t c = 0; c < fChannels; ++c)
            std::free(fLines[c]);
        std::free(fLines);
    }
    fLines = nullptr;
    fChannels = 0;
    fLatency = 0;
    fSize = 0;
    fWrite = 0;
    fFedFrames = 0;
}

void BypassDelay::Feed(const Source* sources, uint32_t frames)
{
    // fSize - fLatency is maxFrames, so a longer block is refused; clearing fFedFrames makes the
    // next Mix do nothing.
    if (!fLines || !sources || frames > fSize - fLatency) {
        fFedFrames = 0;
        return;
    }
    for (int32_t c = 0; c < fChannels; ++c) {
        float* line = fLines[c];
        const Source& src = sources[c];
        // At most two pieces: up to the end of the line, then from its start.
        uint32_t w = fWrite;
        for (uint32_t done = 0; done < frames;) {
            // Example: fSize 7, w 5, frames 4: first 2 samples at 5 and 6, then w wraps and 2 more
            // at 0 and 1.
            const uint32_t n = std::min(frames - done, fSize - w);
            float* to = line + w;
            if (!src.a)
                std::memset(to, 0, sizeof(float) * n);
            else if (!src.b)
                std::memcpy(to, src.a + done, sizeof(float) * n);
            else
                for (uint32_t i = 0; i < n; ++i)
                    to[i] = src.a[done + i] + src.b[done + i];
            done += n;
            w += n;
            if (w == fSize) w = 0;
        }
    }
    fWrite = (fWrite + frames) % fSize;
    fFedFrames = frames;
}

void BypassDelay::Mix(float** outputs, uint32_t frames, bool bypassed)
{
    if (!fLines || !outputs || frames != fFedFrames) return;
    const float target = bypassed ? 1.0f : 0.0f;
    if (fMix == 0.0f && target == 0.0f) return; // processing: the outputs stay as rendered
    // The sample leaving the line at block position i went in latency samples before it.
    const uint32_t start = (fWrite + fSize - frames - fLatency % fSize) % fSize;
    // Example: latency 3, fSize 7, a 4-frame Feed from fWrite 0 leaves fWrite 4; start is
    // (4+7-4-3)%7 = 4, so outputs 0..2 read the older samples at 4..6 and output 3 reads the
    // block's first input, written at 0.
    float mix = fMix;
    for (int32_t c = 0; c < fChannels; ++c) {
        float* out = outputs[c];
        if (!out) continue;
        const float* line = fLines[c];
        uint32_t r = start;
        // Each channel starts from the stored fMix, so all channels follow the same ramp; the
        // value reached is stored after the loop.
        mix = fMix;
        for (uint32_t i = 0; i < frames; ++i) {
            if (mix != target) {
                mix = target > mix ? std::min(target, mix + fStep) : std::max(target, mix - fStep);
            }
            const float dry = line[r];
            if (mix == 1.0f)
                out[i] = dry;
            else if (mix != 0.0f)
                out[i] = out[i] + mix * (dry - out[i]);
            if (++r == fSize) r = 0;
        }
    }
    fMix = mix;
}
