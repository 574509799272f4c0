// Transport context: tempo, meter, positions and transport state that the host adapter writes before
// each block and the process reads during it. Written and read on the audio thread only.
#pragma once

#include <cstdint>

#include "framework/core/Transceiver.h"

struct TempoInfo {
    double samplesPerTick; // 24 ticks per beat
    double samplesPerBeat;
    double tempo; // beats per minute
};

enum : int32_t {
    kContextTempoValid = 1,
    kContextNextBeatValid = 2,
    kContextPositionValid = 4,
    kContextMeterValid = 8,
    kContextTransportValid = 0x100,
};

class KorrinContext : public Transceiver
{
public:
    // 120 bpm at 44100 Hz (22050 samples per beat, 918.75 per tick), 4/4, positions 0, flags 15;
    // transport state 0 (stopped), not changed, quarter-note fraction 0.
    KorrinContext();

    virtual int32_t GetSamplePosition();
    virtual void GetMeter(int32_t* numerator, int32_t* denominator);
    virtual double GetTempo();
    virtual void GetTempo(TempoInfo* out);
    virtual int32_t GetSamplesToNextBeat();
    virtual int32_t GetTransportState();
    virtual double GetQuarterPosFraction();
    virtual int32_t GetTransportChanged();
    virtual void SetSamplePosition(int32_t position);              // flag 4
    virtual void SetMeter(int32_t numerator, int32_t denominator); // flag 8
    // Flag 1; derives samples per beat and per tick at the current sample rate. A tempo that is not
    // finite and positive is ignored.
    virtual void SetTempo(double bpm);
    virtual void SetSamplesToNextBeat(int32_t samples); // flag 2
    virtual void SetTransportState(int32_t state);      // flag 0x100
    virtual void SetQuarterPosFraction(double fraction);
    virtual void SetTransportChanged(int32_t changed);
    virtual void SetSampleRate(double rate); // stored only; derived values follow at the next SetTempo
    virtual int32_t ContextValid();          // the validity flags; only ever added

    double GetSampleRate() const { return fSampleRate; }

protected:
    TempoInfo fTempoInfo;
    int32_t fMeterNumerator = 4;
    int32_t fMeterDenominator = 4;
    int32_t fSamplesToNextBeat = 0;
    int32_t fSamplePosition = 0;
    int32_t fValidFlags;
    double fSampleRate = 44100.0;
    int32_t fTransportState = 0;
    int32_t fTransportChanged = 0;
    double fQuarterPosFraction = 0.0;
};
