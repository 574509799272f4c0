// The bypass of a plug-in that reports latency: while bypassed, each output carries its dry signal
// (the input the routing gives it) delayed by exactly the reported latency, so a host that compensates
// the latency hears no shift in time when bypass is switched; a switch crossfades over about 5 ms.
//
// The delay line is fed every block, bypassed or not, so the dry signal is there the moment bypass
// starts, and it is not emptied by a host's reset (ClearTails): a reset never opens a gap of silence
// in the bypassed output.
//
// Use from a process's Render: Feed the dry sources before the outputs are written (a host may hand
// the same memory as input and output), render the outputs, then Mix. Init and Dispose run outside
// the audio thread; Feed and Mix allocate nothing.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <cstdint>

class BypassDelay
{
public:
    // One output's dry signal: a, plus b when given; a null a means silence.
    struct Source {
        const float* a = nullptr;
        const float* b = nullptr;
    };

    static constexpr double kCrossfadeSeconds = 0.005;

    BypassDelay() = default;
    ~BypassDelay();
    BypassDelay(const BypassDelay&) = delete;
    BypassDelay& operator=(const BypassDelay&) = delete;

    // Lines for `channels` outputs, `latency` samples long, for Feed/Mix calls of up to `maxFrames`
    // frames. Returns memFullErr when memory runs out (then Mix leaves the outputs alone) or paramErr
    // for a channel count above kMaxChannels. A line made before is kept, with its contents, when the
    // shape is the same; `bypassed` is the state the crossfade starts from.
    OSStatus Init(int32_t channels, uint32_t latency, uint32_t maxFrames, double sampleRate, bool bypassed);
    void Dispose();

    // Audio thread: the dry signals of this block, one source per output (frames <= maxFrames).
    void Feed(const Source* sources, uint32_t frames);
    // Audio thread: outputs[c] becomes the processed output, the dry signal delayed by the latency, or
    // the crossfade between them, moving towards `bypassed`. Call once per Feed, with the same frames.
    void Mix(float** outputs, uint32_t frames, bool bypassed);

    bool Ready() const { return fLines != nullptr; }
    uint32_t GetLatency() const { return fLatency; }

    static constexpr int32_t kMaxChannels = 32;

private:
    float** fLines = nullptr; // per output, fSize floats: a ring written at fWrite
    int32_t fChannels = 0;
    uint32_t fLatency = 0;
    uint32_t fSize = 0; // latency + the largest block
    uint32_t fWrite = 0;
    uint32_t fFedFrames = 0; // frames of the last Feed, read back by Mix
    float fMix = 0.0f;       // 0 processed, 1 bypassed
    float fStep = 1.0f;      // change of fMix per sample during a crossfade
};
