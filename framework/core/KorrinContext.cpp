/*
 * Holds the host's transport state for the process: plain getters and setters over protected
 * fields, where most setters also add a validity bit and SetTempo derives samples per beat and per
 * tick from the stored sample rate.
 */
#include "framework/core/KorrinContext.h"

#include <cmath>

KorrinContext::KorrinContext()
    : fTempoInfo{918.75, 22050.0, 120.0},
      fValidFlags(kContextTempoValid | kContextNextBeatValid | kContextPositionValid | kContextMeterValid)
{
}

int32_t KorrinContext::GetSamplePosition()
{
    return fSamplePosition;
}

void KorrinContext::GetMeter(int32_t* numerator, int32_t* denominator)
{
    if (numerator) *numerator = fMeterNumerator;
    if (denominator) *denominator = fMeterDenominator;
}

double KorrinContext::GetTempo()
{
    return fTempoInfo.tempo;
}

void KorrinContext::GetTempo(TempoInfo* out)
{
    if (out) *out = fTempoInfo;
}

int32_t KorrinContext::GetSamplesToNextBeat()
{
    return fSamplesToNextBeat;
}
int32_t KorrinContext::GetTransportState()
{
    return fTransportState;
}
double KorrinContext::GetQuarterPosFraction()
{
    return fQuarterPosFraction;
}
int32_t KorrinContext::GetTransportChanged()
{
    return fTransportChanged;
}

void KorrinContext::SetSamplePosition(int32_t position)
{
    fSamplePosition = position;
    fValidFlags |= kContextPositionValid;
}

void KorrinContext::SetMeter(int32_t numerator, int32_t denominator)
{
    fMeterNumerator = numerator;
    fMeterDenominator = denominator;
    fValidFlags |= kContextMeterValid;
}

void KorrinContext::SetTempo(double bpm)
{
    if (!std::isfinite(bpm) || !(bpm > 0.0))
        return; // a zero, negative or NaN tempo would divide by zero downstream
    fTempoInfo.tempo = bpm;
    // Example: at 48000 Hz, 90 bpm is 1.5 beats a second, so 32000 samples per beat and 1333.33
    // per tick.
    fTempoInfo.samplesPerBeat = fSampleRate / (bpm / 60.0);
    fTempoInfo.samplesPerTick = fTempoInfo.samplesPerBeat / 24.0;
    fValidFlags |= kContextTempoValid;
}

void KorrinContext::SetSamplesToNextBeat(int32_t samples)
{
    fSamplesToNextBeat = samples;
    fValidFlags |= kContextNextBeatValid;
}

void KorrinContext::SetTransportState(int32_t state)
{
    fTransportState = state;
    fValidFlags |= kContextTransportValid;
}

void KorrinContext::SetQuarterPosFraction(double fraction)
{
    // Sets no validity flag, like SetTransportChanged and SetSampleRate.
    fQuarterPosFraction = fraction;
}
void KorrinContext::SetTransportChanged(int32_t changed)
{
    fTransportChanged = changed;
}
void KorrinContext::SetSampleRate(double rate)
{
    // When both change, call this before SetTempo so the derived values use the new rate.
    fSampleRate = rate;
}
int32_t KorrinContext::ContextValid()
{
    // Tempo, next beat, position and meter start valid (15); the transport bit appears only after
    // SetTransportState.
    return fValidFlags;
}
