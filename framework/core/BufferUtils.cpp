/*
 * Adds one float block into another (AddBuffer) or scales one in place (ScaleBuffer); each works
 * four samples per step, then a scalar loop handles the 0 to 3 left over.
 */
#include "framework/core/BufferUtils.h"

// Four samples per step, then the remainder one by one.

void AddBuffer(const float* source, float* destination, int32_t count)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        destination[i] += source[i];
        destination[i + 1] += source[i + 1];
        destination[i + 2] += source[i + 2];
        destination[i + 3] += source[i + 3];
    }
    // Example: count 10 runs the unrolled loop at 0 and 4 and ends with i at 8, so this loop does
    // 8 and 9; a count below 4 comes straight here.
    for (; i < count; ++i)
        destination[i] += source[i];
}

void ScaleBuffer(float* buffer, float gain, int32_t count)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        buffer[i] *= gain;
        buffer[i + 1] *= gain;
        buffer[i + 2] *= gain;
        buffer[i + 3] *= gain;
    }
    for (; i < count; ++i)
        buffer[i] *= gain;
}
