// Verrimond's own parameter kinds and the fader gain table.
#pragma once

#include "framework/core/KorrinParm.h"

// 18 (fader position, linear gain) pairs for InterpolateBreakpoints with the count 36: -inf, -96,
// -48, -40 ... 0 (position 135) ... +32, +34 dB (positions 263 and above).
extern const float gThumbBreakPoints[36];
// The linear gain of a fader position.
float FaderPositionToGain(int32_t position);

// A fader: a position 0..265 on the gain curve, 135 being unity.
class FaderParm : public LongParm
{
public:
    FaderParm(uint32_t id, int32_t init, int32_t min, int32_t max);
    void SetLongValue(int32_t v) override;
    // "+20 dB", "0 dB", "-0 dB", "-inf dB": the gain of position v in whole decibels.
    void GetValueString(char* out, int32_t v) override;
    using LongParm::GetValueString;
    // For 2 < max < 6: "F%2d" of the fader number (ID - 5), e.g. "F 1"; for max 2 only the number.
    // Other lengths: the vowel-dropped name. Never more than max characters.
    void GetClippedParmName(char* out, int32_t max) override;
};

// The cut-offs: a step on the 418-step logarithmic scale from 18 Hz to half the sample rate.
// Text "%.1f Hz" at the owning settings' sample rate (44100 Hz without settings or rate).
class LoCutOffParm : public FloatParm
{
public:
    LoCutOffParm(uint32_t id, float init, float min, float max);
    void GetValueString(char* out, float v) override;
    using FloatParm::GetValueString;
};

class HiCutOffParm : public FloatParm
{
public:
    HiCutOffParm(uint32_t id, float init, float min, float max);
    void GetValueString(char* out, float v) override;
    using FloatParm::GetValueString;
};

// The display's edit mode: "free draw", "flat", "magnetic", "amplify", "exaggerate".
class VerrimondEditModeParm : public LongParm
{
public:
    VerrimondEditModeParm(uint32_t id, int32_t init, int32_t min, int32_t max);
    void GetValueString(char* out, int32_t v) override; // other values leave out untouched
    void GetValueString(char* out, float v) override;   // truncated to the long form
    using LongParm::GetValueString;
};

// The display FFT size. Follows the host's sample rate when it gets its settings (4096 up to 48 kHz,
// 8192 up to 96 kHz, 16384 up to 192 kHz, else unchanged) and broadcasts 'dfsc' on every set.
class VerrimondFFTDrawSizeParm : public LongParm
{
public:
    VerrimondFFTDrawSizeParm(uint32_t id, int32_t init, int32_t min, int32_t max);
    void SetSettings(KorrinSettings* settings) override;
    void SetLongValue(int32_t v) override;
};

// An owned, zeroed block of count 16-bit integers carried by a pointer parameter (null when it
// cannot be allocated). UI and audio threads read and write the elements in place.
class ShortArrayParm : public PtrParm
{
public:
    ShortArrayParm(uint32_t id, int32_t count);
    ~ShortArrayParm() override;
    int16_t* Elements() { return static_cast<int16_t*>(GetPtrValue()); }
};

// An owned, zeroed block of count floats carried by a pointer parameter (null when it cannot be
// allocated). Storing a pointer writes the line "tralala" to standard output (UI thread only).
class FloatBufferParm : public PtrParm
{
public:
    FloatBufferParm(uint32_t id, int32_t count);
    ~FloatBufferParm() override;
    void SetPtrValue(void* ptr) override;
    float* Elements() { return static_cast<float*>(GetPtrValue()); }
};
