/*
 * Maps the granular plug-in's parameter values to control quantities: each curve clamps and
 * truncates its value to a 16-bit whole number, then looks it up in a flat table of alternating
 * input and output points through InterpolateBreakpoints; the rhythmic curves use arithmetic and a
 * fixed table of note fractions instead.
 */
#include "plugins/drennic/dsp/DrennicCurves.h"

#include "framework/core/StringUtils.h"

#include <cmath>

namespace
{

const float kGrainLengthPoints[] = {0, 50, 50, 700, 125, 3000, 200, 7000, 285, 15000};
const float kPitchPoints[] = {0, 0.125f, 200, 0.25f, 350, 0.5f, 500, 1, 750, 2, 1000, 8};
const float kPitchRandomPoints[] = {0, 0, 20, 0.1f, 50, 1, 90, 4, 100, 16};
const float kTimingSpreadPoints[] = {0, 1, 50, 100, 150, 2000, 285, 30000};
const float kGrainsPerSecondPoints[] = {0, 1, 50, 10, 125, 200, 200, 800, 285, 2000};

// The note values as (a, b): the interval is b / a quarter notes.
const double kRhythmicNotes[14][2] = {{1, 4}, {2, 6}, {1, 2}, {3, 4}, {1, 1},  {3, 2},  {2, 1},
                                      {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1}, {32, 1}};

// A parameter value as the 16-bit whole number the tables are read with.
int16_t Whole16(float value)
{
    // NaN fails value == value and reads as 0; other values are clamped to the int16_t range and
    // truncated toward zero, so 499.9 reads as 499.
    if (!(value == value)) return 0;
    if (value > 32767.0f) return 32767;
    if (value < -32768.0f) return -32768;
    return int16_t(value);
}

template <size_t N> float Read(const float (&points)[N], float value)
{
    return InterpolateBreakpoints(Whole16(value), points, int16_t(N));
}

} // namespace

int32_t DrennicGrainLengthCurve(float grainLength)
{
    return int32_t(Read(kGrainLengthPoints, grainLength));
}

float DrennicPitchCurve(float pitch)
{
    return Read(kPitchPoints, pitch);
}

float DrennicPitchRandomCurve(float pitchRandom)
{
    return Read(kPitchRandomPoints, pitchRandom);
}

double DrennicTimingSpreadCurve(float grainSpeedRandom, double sampleRate)
{
    // The table output is truncated to whole samples before scaling, so at 48000 Hz a table value
    // of 100 gives about 108.84.
    return double(int32_t(Read(kTimingSpreadPoints, grainSpeedRandom))) * sampleRate / 44100.0;
}

float DrennicGrainsPerSecondCurve(float grainSpeed)
{
    return Read(kGrainsPerSecondPoints, grainSpeed);
}

int DrennicRhythmicIndex(float grainSpeed)
{
    // Rounds to the nearest step: grain speed 100 gives 5.23, so index 5; 286 gives 14.03, clamped
    // to 13; negatives and NaN give 0.
    double x = double(grainSpeed) / 21.142857142857142 + 0.5;
    if (!(x > 0.0)) return 0;
    int index = int(x > 13.0 ? 13.0 : x);
    return index > 13 ? 13 : index;
}

double DrennicRhythmicQuarters(int index)
{
    if (index < 0) index = 0;
    if (index > 13) index = 13;
    return kRhythmicNotes[index][1] / kRhythmicNotes[index][0];
}

float DrennicPitchSemitones(float pitch)
{
    float ratio = DrennicPitchCurve(pitch);
    return float(std::log(double(ratio)) / std::log(1.059463094359295));
}
