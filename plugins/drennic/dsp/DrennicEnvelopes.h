// Grain envelopes: the full-resolution envelope table and its resampling to one grain's length.
//
// Shapes: 0 and 1 linear ramps (they differ only in the fractions the process gives them),
// 2 raised cosine, 3 sharp attack (a fast rise, a fall to 0.2, a hold at 0.2 and a slow fall).
// Called from the granulator: the table when the envelope parameter changes, the grain envelope
// on the audio thread when a grain's length or the envelope changed. Neither allocates.
#pragma once

#include <cstdint>

// Fills table[0 .. length-1] for `shape` with the attack and release fractions of the length.
// A shape outside 0..3 leaves the table as it is.
void DrennicFillEnvelopeTable(float* table, uint32_t length, int shape, double attack, double release);

// Resamples the table (of `tableLength` entries, readable up to tableLength + 100) to a grain of
// `grainLength` samples: shape 3 over the whole grain; the others over the first
// grainLength x attack and the last grainLength x release samples, 1.0 in between.
void DrennicBuildGrainEnvelope(float* grainEnvelope, uint32_t grainLength, const float* table,
                               uint32_t tableLength, int shape, double attack, double release);

// Multiplies a grain by its envelope (shape 3 whole; others the attack and release parts only).
void DrennicApplyGrainEnvelope(float* grain, const float* grainEnvelope, uint32_t grainLength, int shape,
                               double attack, double release);
