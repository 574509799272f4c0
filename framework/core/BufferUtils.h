// Block helpers shared by the plug-ins' processes (audio thread; no allocation).
#pragma once

#include <cstdint>

// destination[i] += source[i] for i < count; a count below 1 does nothing.
void AddBuffer(const float* source, float* destination, int32_t count);
// buffer[i] *= gain for i < count; a count below 1 does nothing.
void ScaleBuffer(float* buffer, float gain, int32_t count);
