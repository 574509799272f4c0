// A pointer parameter that owns a zeroed block of n floats. The process writes the block in place and
// the editor reads it; readers get the pointer with GetParamPtr on the settings.
#pragma once

#include "framework/core/KorrinParm.h"

class FloatArrayParm : public PtrParm
{
public:
    FloatArrayParm(uint32_t id, int32_t count);
    ~FloatArrayParm() override;
    FloatArrayParm(const FloatArrayParm&) = delete;
    FloatArrayParm& operator=(const FloatArrayParm&) = delete;

    float* GetFloats() { return static_cast<float*>(GetPtrValue()); }
};
