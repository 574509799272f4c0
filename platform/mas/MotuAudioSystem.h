// The MAS host framework's audio services as a plug-in calls them: the engine's sample rate and
// buses through the effect class's helper, automation ramp sets and their iterators, and the
// queries on a slice's host context. A shared library of the host, which the plug-in modules link
// against, so both sides reach the same engine.
//
// The second half of this header is the host's own side (what a host sets up and drives); plug-ins
// do not call it.
#pragma once

#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MasTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#define MOTU_API __attribute__((visibility("default")))

// ---- Engine, through the helper ------------------------------------------------------------------

// The engine's current sample rate. It may change between calls (the host then sends
// kMasSampleRateChanged). Any thread.
MOTU_API double MasEffectHelper_SampleRate(MasEffectHelper* helper);
MOTU_API double MasEffectHelper_SampleRate();
MOTU_API int32_t MasEffectHelper_CountBuses(MasEffectHelper* helper);
// Writes the bus name into name (at most length - 1 characters, always terminated).
MOTU_API void MasEffectHelper_GetBusName(MasEffectHelper* helper, int32_t index, char* name, uint32_t length);

// ---- Automation ramps -----------------------------------------------------------------------------
//
// A ramp set holds one ramp per automated setting: an override flag and value, an automation curve
// over the engine's sample time (possibly empty) and the current value:
//   current = the override value while overridden or without a curve, else the curve at the slice.
// Touching a setting (override on) while automation plays makes the ramp follow the override value.

struct MasEffectRampIter;

// Filled by FocusAndLock; `release` ends the lock it took.
struct MasRampLockRecord {
    void (*release)(MasRampLockRecord* record) = nullptr;
    void* lock = nullptr;
};

// One value record of an iterator's Next: the value, then four bytes the plug-in does not read.
struct MasRampValueRecord {
    float value;
    uint8_t spare[4];
};
static_assert(sizeof(MasRampValueRecord) == 8);

MOTU_API MasEffectRampSet* MasEffectRampSet_MakeRampSetForSettings(IMasEffectSettings* settings);
MOTU_API MasEffectRampIter* MasEffectRampSet_GetRampIter(MasEffectRampSet* set);
MOTU_API void MasEffectRampSet_AddRamp(MasEffectRampSet* set, MasExceptionRecord* e, MasSettingID id,
                                       float initial);
MOTU_API void MasEffectRampSet_SetOverride(MasEffectRampSet* set, MasSettingID id, bool on);
MOTU_API bool MasEffectRampSet_IsOverridden(MasEffectRampSet* set, MasSettingID id);
MOTU_API void MasEffectRampSet_SetOverrideValue(MasEffectRampSet* set, MasSettingID id, float value);
MOTU_API float MasEffectRampSet_GetOverrideValue(MasEffectRampSet* set, MasSettingID id);
MOTU_API float MasEffectRampSet_GetCurrentRampValue(MasEffectRampSet* set, MasSettingID id);
MOTU_API void MasEffectRampSet_Delete(MasEffectRampSet* set);

// Real-time thread: takes the iterator's lock for the slice (the host's automation writer takes it
// too) and fills the record.
MOTU_API void MasEffectRampIter_FocusAndLock(MasEffectRampIter* iter, MasRampLockRecord* record);
// Fills n records with the ramps' values at the slice start, in AddRamp order; false when the set
// has no ramps or the iterator is not locked. `position` and `count` are passed as 0 and 1.
MOTU_API bool MasEffectRampIter_Next(MasEffectRampIter* iter, MasRampLockRecord* record, int32_t position,
                                     int32_t count, MasRampValueRecord* values, int32_t n);

// ---- Host context of a slice ----------------------------------------------------------------------

struct MasTempoRecord {
    int32_t tempo; // thousandths of a beat per minute
    int32_t kind;  // 5
};
struct MasTimeSignature {
    uint8_t numerator;
    uint8_t denominator;
};

MOTU_API void MasHostContext_GetTempo(MasHostContext* context, MasTempoRecord* tempo);
MOTU_API void MasHostContext_GetTimeSignature(MasHostContext* context, MasTimeSignature* meter);
// Beats since the start, samples to the next beat, and the beat's length in samples.
MOTU_API void MasHostContext_GetBeatPosition(MasHostContext* context, double* beat, double* samplesToNextBeat,
                                             double* samplesPerBeat);
MOTU_API void MasHostContext_GetTimePosition(MasHostContext* context, double* samples);
MOTU_API void MasHostContext_GetTransport(MasHostContext* context, bool* playing, bool* recording);
// The slice's first sample in engine time and its length: what the MIDI input uses to place events.
MOTU_API void MasHostContext_GetSlice(MasHostContext* context, int64_t* start, uint32_t* frames);

// ==== The host's side ==============================================================================

struct MasHostContext {
    MasTempoRecord tempo{120000, 5};
    MasTimeSignature meter{4, 4};
    double beat = 0.0;
    double samplesToNextBeat = 0.0;
    double samplesPerBeat = 0.0;
    double timePosition = 0.0;
    bool playing = false;
    bool recording = false;
    int64_t sliceStart = 0;
    uint32_t sliceFrames = 0;
};

namespace MasEngine
{
// The engine every helper answers from. Main thread, between slices.
MOTU_API MasEffectHelper* NewHelper();
MOTU_API void DisposeHelper(MasEffectHelper* helper);
MOTU_API void SetSampleRate(double rate);
MOTU_API void SetBuses(const std::vector<std::string>& names);
// The engine time of the next slice's first sample; ramp values are read there.
MOTU_API void SetSliceTime(int64_t sampleTime);
MOTU_API int64_t GetSliceTime();

// Automation written by the host: (sample time, value) breakpoints, linear between them and held
// outside; an empty list removes the curve. Takes the set's lock.
MOTU_API void SetCurve(MasEffectRampSet* set, MasSettingID id,
                       const std::vector<std::pair<int64_t, float>>& points);
// The IDs of the set's ramps in AddRamp order.
MOTU_API std::vector<MasSettingID> RampIDs(MasEffectRampSet* set);
// What the plug-in did to the set from its main thread, in order, since the last call:
// "override <id> on|off", "value <id> <value>" (the value with %g).
MOTU_API std::vector<std::string> TakeLog(MasEffectRampSet* set);
// Ramp sets alive (made and not deleted).
MOTU_API int32_t CountRampSets();
} // namespace MasEngine
