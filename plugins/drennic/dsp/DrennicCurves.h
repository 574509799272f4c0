// The control curves of the granular plug-in: parameter value -> grain length, pitch ratio,
// pitch randomness, timing spread, flowing grain rate and rhythmic note value.
//
// Each curve truncates the parameter value to a 16-bit whole number first and reads a
// breakpoint table (linear between points, held beyond the ends). Pure functions, any thread.
#pragma once

#include <cstdint>

// "Grain length" (1..286) -> grain length in samples at 44100 Hz, truncated.
int32_t DrennicGrainLengthCurve(float grainLength);

// "Pitch" (0..1000) -> pitch ratio (0.125 .. 8; 1 at 500).
float DrennicPitchCurve(float pitch);

// "Pitch Random" (0..100) -> width of the random pitch addition (0 .. 16).
float DrennicPitchRandomCurve(float pitchRandom);

// "Grain speed random" (0..286) -> timing spread in samples at `sampleRate`:
// the table's value truncated, then times sampleRate / 44100.
double DrennicTimingSpreadCurve(float grainSpeedRandom, double sampleRate);

// "Grain speed" (1..286) -> grains per second in flowing mode (1 .. 2000).
float DrennicGrainsPerSecondCurve(float grainSpeed);

// "Grain speed" -> index 0..13 of the rhythmic note value.
int DrennicRhythmicIndex(float grainSpeed);

// The note value of a rhythmic index in quarter notes (4, 3, 2, 4/3, 1, ... 1/32) as b / a.
double DrennicRhythmicQuarters(int index);

// Semitones shown for a "Pitch" value: ln(ratio) / ln(1.059463094359295) in single precision.
float DrennicPitchSemitones(float pitch);
