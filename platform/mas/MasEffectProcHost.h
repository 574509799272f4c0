// The DevKit's calls on a process host (compiled into the plug-in), each with the fall-back it uses
// when the host does not answer the hook. The buffer calls run on the real-time thread.
#pragma once

#include "platform/mas/MasInterfaces.h"

#include <cstdint>

// The samples per buffer; 0 without a host or when the host does not say.
inline uint32_t MasEffectProcHost_SamplesPerBuffer(IMasEffectProcHost* host)
{
    uint32_t frames = 0;
    if (host && host->Hook(kMasProcHostSamplesPerBuffer, nullptr, &frames) == 1) return frames;
    return 0;
}

// One channel buffer of samples-per-buffer floats, or null (kMasErrNoBuffer for the caller).
inline float* MasEffectProcHost_AllocateBuffer(IMasEffectProcHost* host)
{
    float* buffer = nullptr;
    if (host && host->Hook(kMasProcHostAllocateBuffer, nullptr, &buffer) == 1) return buffer;
    return nullptr;
}

inline void MasEffectProcHost_ReleaseBuffer(IMasEffectProcHost* host, float* buffer)
{
    if (host && buffer) host->Hook(kMasProcHostReleaseBuffer, buffer, nullptr);
}

inline void MasEffectProcHost_LatencyChanged(IMasEffectProcHost* host)
{
    if (host) host->Hook(kMasProcHostLatencyChanged, nullptr, nullptr);
}
