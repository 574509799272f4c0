// The base of the Solvane plug-ins' processes: KorrinProcess plus a look-ahead automatic gain control.
//
// The gain control delays the output by a fixed look-ahead and holds its level near a threshold:
// for every sample, the gain falls by the attenuation factor while the level measured ahead exceeds
// the threshold, and rises by the recovery factor while it lies below the ceiling.
//
// Lifecycle: the plug-in calls InitAGC from its InitBuffers (after the channel count is known),
// AGC once per block at the end of its Render, and ExitAGC from its DisposeBuffers. A re-made set of
// buffers (SetSampleRate) restarts the delay empty with the initial gain.
// AGC on lines that were never made, or were freed, outputs silence: it never touches freed memory.
//
// Also here for the plug-ins: AddBuffer, ScaleBuffer (BufferUtils.h) and DenormalFlush.
#pragma once

#include "framework/core/BufferUtils.h"
#include "framework/core/DenormalFlush.h"
#include "framework/core/KorrinProcess.h"

#include <cstdint>

class SolvaneProcess : public KorrinProcess
{
public:
    SolvaneProcess();
    // Frees the gain control's lines if the plug-in has not (ExitAGC is idempotent).
    ~SolvaneProcess() override;

    // Stores the constants (gain = initialGain, level = 0) and allocates, zeroed, one scratch line and
    // one delay line of lookAhead floats per output. Returns 0; memFullErr (-108) at the first failed
    // allocation (what was made stays recorded for ExitAGC); paramErr for a look-ahead below 1.
    // Outside the audio thread. Lines made by an earlier call are freed first.
    OSStatus InitAGC(float initialGain, float ceiling, float attenuation, float recovery, float threshold,
                     int32_t lookAhead);
    // Frees every line and both arrays; safe to call again.
    void ExitAGC();
    // Audio thread: applies the gain control in place to the first GetNumOutputs() channels. On return
    // the outputs hold the signal delayed by the look-ahead, multiplied by the gain of the moment each
    // sample leaves the delay. Any frame count works; level and gain carry over to the next block.
    void AGC(float** outputs, uint32_t frames);
    // The largest |buffers[c][index]| over the first GetNumOutputs() buffers; 0 when there are none.
    float FabsMaxOfBuffersAt(float** buffers, int32_t index) const;

    bool AGCReady() const { return fDelay != nullptr && fAGCChannels > 0; }
    float GetAGCGain() const { return fGain; }
    void SetAGCGain(float gain) { fGain = gain; }
    uint32_t GetLookAhead() const { return fLookAhead; }

protected:
    float fCeiling = 0.0f;
    float fAttenuation = 1.0f;
    float fRecovery = 1.0f;
    float fThreshold = 0.0f;
    float fLevel = 0.0f;
    uint32_t fLookAhead = 0;
    float** fScratch = nullptr; // one line of fLookAhead floats per output
    float** fDelay = nullptr;   // the samples still to be output, oldest first
    float fGain = 1.0f;
    // Outputs the lines were made for; AGC works only while every line of them exists.
    int32_t fAGCChannels = 0;
};
