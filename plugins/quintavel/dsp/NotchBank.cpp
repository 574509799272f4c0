// The bank itself: construction, the sweep range, the coefficients published for the notch display, the
// reset, and the choice of how a block is filtered: four samples at a time for few sections
// (NotchChunks.cpp), sample by sample otherwise (NotchSections.cpp). The LFO is in NotchLFO.cpp, the
// filtering of several banks side by side in NotchSideBySide.cpp.
#include "plugins/quintavel/dsp/NotchBank.h"

#include "framework/core/KorrinSettings.h"

#include <algorithm>
#include <atomic>

NotchBank::NotchBank(KorrinSettings* settings) : fSettings(settings)
{
    fWide = WideKernelsAvailable();
    fSampleRate = float(settings ? settings->GetSampleRate() : 0.0);
    Range(440.0f, 1600.0f);
    fRate = 0.5f / fSampleRate * 246.0f;
}

void NotchBank::Range(float lowHz, float highHz)
{
    const double nyquist = double(fSampleRate) * 0.5;
    fLow = float(lowHz / nyquist);
    fHigh = float(highHz / nyquist);
}

// The editor's notch display reads these arrays while the audio thread writes them: each float is
// stored as one relaxed atomic word (the display loads them the same way).
static void PublishCoefs(const float* from, float* to)
{
    for (int i = 0; i < 3; ++i)
        std::atomic_ref<float>(to[i]).store(from[i], std::memory_order_relaxed);
}

void NotchBank::GetLeftFilterCoefs(float* numerator, float* denominator) const
{
    PublishCoefs(fLeftCoefs.num, numerator);
    PublishCoefs(fLeftCoefs.den, denominator);
}

void NotchBank::GetRightFilterCoefs(float* numerator, float* denominator) const
{
    PublishCoefs(fRightCoefs.num, numerator);
    PublishCoefs(fRightCoefs.den, denominator);
}

SInt32 NotchBank::GetSectionCount() const
{
    return std::clamp(fStages / 2, SInt32(1), kMaxSections);
}

void NotchBank::ClearState()
{
    fLeft = History{};
    fRight = History{};
    fLeftChunk = OpenChunk{};
    fRightChunk = OpenChunk{};
    fLeftFeedback = 0.0f;
    fRightFeedback = 0.0f;
}

void NotchBank::UpdateOneBuffer(float* samples, SInt32 frames)
{
    const SInt32 sections = GetSectionCount();
    if (frames <= 0) return;
    if (sections <= kMaxChunkSections) {
        UpdateChunked(samples, nullptr, frames, sections);
        return;
    }
    UpdateSampled(samples, nullptr, frames, sections);
}

void NotchBank::UpdateTwoBuffers(float* left, float* right, SInt32 frames)
{
    const SInt32 sections = GetSectionCount();
    if (frames <= 0) return;
    if (sections <= kMaxChunkSectionsPair) {
        UpdateChunked(left, right, frames, sections);
        return;
    }
    UpdateSampled(left, right, frames, sections);
}
