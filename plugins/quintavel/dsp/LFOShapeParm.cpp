#include "plugins/quintavel/dsp/LFOShapeParm.h"

#include <cstring>

void LFOShapeParm::GetValueString(char* out, int32_t v)
{
    static const char* const kNames[] = {"Sine", "Triangle", "Sample & Hold", "OneShot Sine",
                                         "OneShot Triangle"};
    // An unknown value writes an empty text rather than leaving the caller's buffer as it was.
    const char* text = (v >= 1 && v <= 5) ? kNames[v - 1] : "";
    std::strcpy(out, text);
}
