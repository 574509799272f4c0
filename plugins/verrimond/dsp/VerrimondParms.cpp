/*
 * Implements Verrimond's parameter kinds. Fader positions map through an 18-point breakpoint table
 * to a linear gain and are shown in decibels. Cut-off steps are shown in hertz on a logarithmic
 * scale tied to the settings' sample rate, and the display FFT size follows that rate and
 * broadcasts each change. The two pointer parameters own zeroed blocks, allocated at construction
 * and freed at destruction after the pointer is withdrawn.
 */
#include "plugins/verrimond/dsp/VerrimondParms.h"

#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"
#include "platform/toolbox/Memory.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Turns a power of ten into a linear factor, so Decibels(-4.8) is 10^-4.8 (-96 dB) and
// Decibels(0.2) is +4 dB.
float Decibels(double exponent)
{
    return float(std::pow(10.0, exponent));
}

// Half the sample rate the cut-off text is shown at: the settings' rate, 44100 Hz without one.
double CutOffTextHalfRate(KorrinSettings* settings)
{
    // Zero, negative, NaN and infinite rates all fall back to 44100 Hz, so the scale below always
    // has a finite positive top.
    double rate = settings ? settings->GetSampleRate() : 0.0;
    if (!(rate > 0.0) || !std::isfinite(rate)) rate = 44100.0;
    return 0.5 * rate;
}

void WriteCutOffText(char* out, KorrinSettings* settings, float step)
{
    const double h = CutOffTextHalfRate(settings);
    // Step 418 gives h itself, and each step down multiplies by (h/18)^(-1/418), so step 0 gives
    // 18 Hz; at 44100 Hz, h is 22050 and step 209 gives about 630 Hz, the geometric mean of 18 and
    // 22050.
    const double f = h * std::pow(std::pow(h / 18.0, 1.0 / 418.0), double(step) - 418.0);
    std::snprintf(out, kKorrinTextSize, "%.1f Hz", f);
}

} // namespace

const float gThumbBreakPoints[36] = {
    0,   0.0f,           3,   Decibels(-4.8), 15,  Decibels(-2.4), 35,  Decibels(-2.0), 55,  Decibels(-1.6),
    75,  Decibels(-1.2), 95,  Decibels(-0.8), 115, Decibels(-0.4), 135, 1.0f,           150, Decibels(0.2),
    165, Decibels(0.4),  180, Decibels(0.6),  195, Decibels(0.8),  210, 10.0f,          225, Decibels(1.2),
    240, Decibels(1.4),  255, Decibels(1.6),  263, Decibels(1.7),
};

float FaderPositionToGain(int32_t position)
{
    return InterpolateBreakpoints(int16_t(position), gThumbBreakPoints, 36);
}

FaderParm::FaderParm(uint32_t id, int32_t init, int32_t min, int32_t max) : LongParm(id, init, min, max) {}

void FaderParm::SetLongValue(int32_t v)
{
    LongParm::SetLongValue(v);
}

void FaderParm::GetValueString(char* out, int32_t v)
{
    // Position 0 has gain 0, whose logarithm is -inf, printed "-inf dB"; position 135 has gain 1
    // and prints "0 dB"; only strictly positive values get the plus sign.
    const float x = float(20.0 * std::log10(double(FaderPositionToGain(v))));
    std::snprintf(out, kKorrinTextSize, "%s%.f dB", x > 0.0f ? "+" : "", double(x));
}

void FaderParm::GetClippedParmName(char* out, int32_t max)
{
    // The modulo keeps the number below 100 so it fits the two-digit field.
    const unsigned number = (GetParmID() - 5u) % 100u; // 1..32
    if (max >= 3 && max <= 5) {
        // The buffer size max+1 caps the text at max characters; "F%2u" needs three, so every max
        // from 3 to 5 gives the same text, e.g. "F 1" or "F12".
        std::snprintf(out, size_t(max) + 1, "F%2u", number);
    } else if (max == 2) {
        std::snprintf(out, 3, "%2u", number);
    } else {
        KorrinParm::GetClippedParmName(out, max);
    }
}

LoCutOffParm::LoCutOffParm(uint32_t id, float init, float min, float max) : FloatParm(id, init, min, max) {}

void LoCutOffParm::GetValueString(char* out, float v)
{
    WriteCutOffText(out, GetSettings(), v);
}

HiCutOffParm::HiCutOffParm(uint32_t id, float init, float min, float max) : FloatParm(id, init, min, max) {}

void HiCutOffParm::GetValueString(char* out, float v)
{
    WriteCutOffText(out, GetSettings(), v);
}

VerrimondEditModeParm::VerrimondEditModeParm(uint32_t id, int32_t init, int32_t min, int32_t max)
    : LongParm(id, init, min, max)
{
}

void VerrimondEditModeParm::GetValueString(char* out, int32_t v)
{
    static const char* const kNames[] = {"free draw", "flat", "magnetic", "amplify", "exaggerate"};
    if (v >= 0 && v < 5) std::strcpy(out, kNames[v]);
}

void VerrimondEditModeParm::GetValueString(char* out, float v)
{
    GetValueString(out, LongParm::SaturateToLong(double(v), 0));
}

VerrimondFFTDrawSizeParm::VerrimondFFTDrawSizeParm(uint32_t id, int32_t init, int32_t min, int32_t max)
    : LongParm(id, init, min, max)
{
}

void VerrimondFFTDrawSizeParm::SetSettings(KorrinSettings* settings)
{
    // The base class takes the settings first, and each size set afterwards goes through this
    // class's SetLongValue and so broadcasts; null settings read as rate 0 and choose 4096.
    LongParm::SetSettings(settings);
    const double rate = settings ? settings->GetSampleRate() : 0.0;
    if (rate <= 48000.0)
        SetLongValue(4096);
    else if (rate <= 96000.0)
        SetLongValue(8192);
    else if (rate <= 192000.0)
        SetLongValue(16384);
    // Above 192 kHz, or no number: the size stays.
}

void VerrimondFFTDrawSizeParm::SetLongValue(int32_t v)
{
    LongParm::SetLongValue(v);
    Broadcast(FourCC("dfsc"));
}

ShortArrayParm::ShortArrayParm(uint32_t id, int32_t count) : PtrParm(id, nullptr)
{
    SetPtrValue(NewPtrClear(Size(count) * Size(sizeof(int16_t))));
}

ShortArrayParm::~ShortArrayParm()
{
    void* block = GetPtrValue();
    if (block) {
        // The pointer is withdrawn before the block is freed, so the parameter never holds a freed
        // address.
        SetPtrValue(nullptr);
        DisposePtr(static_cast<Ptr>(block));
    }
}

FloatBufferParm::FloatBufferParm(uint32_t id, int32_t count) : PtrParm(id, nullptr)
{
    FloatBufferParm::SetPtrValue(NewPtrClear(Size(count) * Size(sizeof(float))));
}

FloatBufferParm::~FloatBufferParm()
{
    void* block = GetPtrValue();
    if (block) {
        FloatBufferParm::SetPtrValue(nullptr);
        DisposePtr(static_cast<Ptr>(block));
    }
}

void FloatBufferParm::SetPtrValue(void* ptr)
{
    std::puts("tralala");
    PtrParm::SetPtrValue(ptr);
}
