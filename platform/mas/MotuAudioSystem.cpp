/*
 * Implements the library behind the plug-in API. It keeps shared engine state (sample rate, bus
 * names and slice time) in file-level atomics and a mutex, along with ramp sets of per-setting
 * automation and getters that copy fields out of a slice's host context. The host's main thread
 * writes this state through MasEngine between slices, and plug-ins read it through the helper and
 * ramp calls. The real-time thread holds a ramp set's mutex from FocusAndLock until its record's
 * release. The ramp setters and getters and SetCurve take that same mutex.
 */
#include "platform/mas/MotuAudioSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

struct MasEffectHelper {
    int32_t magic = 0x4D415348; // 'MASH'
};

// One setting's automation; overrideValue is also the value whenever there is no curve.
struct Ramp {
    MasSettingID id;
    bool overridden = false;
    float overrideValue = 0.0f;
    std::vector<std::pair<int64_t, float>> curve; // sorted by time
};

struct MasEffectRampIter {
    MasEffectRampSet* set;
};

struct MasEffectRampSet {
    std::mutex lock; // the iterator's lock: the real-time reader and the host's writers
    std::vector<Ramp> ramps;
    // Points back at its owning set. The mutex keeps the set from being copied or moved, so this
    // pointer stays valid.
    MasEffectRampIter iter{this};
    std::vector<std::string> log;

    // A linear search that returns the first match; AddRamp keeps IDs unique.
    Ramp* Find(MasSettingID id)
    {
        for (Ramp& r : ramps)
            if (r.id == id) return &r;
        return nullptr;
    }
};

namespace
{
// Written by the host's main thread between slices; read by any thread.
std::atomic<double> gSampleRate{44100.0};
std::atomic<int64_t> gSliceTime{0};
std::atomic<int32_t> gRampSets{0};
std::mutex gBusLock;
std::vector<std::string> gBuses{"Main Out 1-2"};

float CurrentValue(const Ramp& r, int64_t t)
{
    if (r.overridden || r.curve.empty()) return r.overrideValue;
    if (t <= r.curve.front().first) return r.curve.front().second;
    if (t >= r.curve.back().first) return r.curve.back().second;
    // For a curve of (0, 0) and (100, 1) at t 25, upper_bound finds (100, 1) and prev is (0, 0).
    // The span is 100, f is 0.25 and the value is 0.25. Times outside the curve hold its end
    // values.
    auto next =
        std::upper_bound(r.curve.begin(), r.curve.end(), t,
                         [](int64_t time, const std::pair<int64_t, float>& p) { return time < p.first; });
    auto prev = next - 1;
    double span = double(next->first - prev->first);
    double f = span > 0 ? double(t - prev->first) / span : 1.0;
    return float(prev->second + (next->second - prev->second) * f);
}

void ReleaseLock(MasRampLockRecord* record)
{
    if (!record || !record->lock) return;
    static_cast<MasEffectRampSet*>(record->lock)->lock.unlock();
    // Nulling the lock makes a repeated release, or one after FocusAndLock found no set, do
    // nothing.
    record->lock = nullptr;
}

void Log(MasEffectRampSet* set, const char* format, MasSettingID id, double value = 0.0)
{
    char line[96];
    // The ID goes in as %u and the value as %g. The override formats ignore the value, and lines
    // longer than 95 characters are cut.
    std::snprintf(line, sizeof line, format, unsigned(id), value);
    set->log.push_back(line);
}
} // namespace

// ---- Engine ---------------------------------------------------------------------------------------

double MasEffectHelper_SampleRate(MasEffectHelper*)
{
    // The helper is not read, so every helper answers from the one engine.
    return gSampleRate.load(std::memory_order_relaxed);
}

double MasEffectHelper_SampleRate()
{
    return gSampleRate.load(std::memory_order_relaxed);
}

int32_t MasEffectHelper_CountBuses(MasEffectHelper*)
{
    std::lock_guard<std::mutex> hold(gBusLock);
    return int32_t(gBuses.size());
}

void MasEffectHelper_GetBusName(MasEffectHelper*, int32_t index, char* name, uint32_t length)
{
    if (!name || length == 0) return;
    std::lock_guard<std::mutex> hold(gBusLock);
    // An index out of range gives an empty name.
    const char* text = index >= 0 && size_t(index) < gBuses.size() ? gBuses[size_t(index)].c_str() : "";
    std::snprintf(name, length, "%s", text);
}

// ---- Ramp sets ------------------------------------------------------------------------------------

MasEffectRampSet* MasEffectRampSet_MakeRampSetForSettings(IMasEffectSettings*)
{
    // The settings are not read; this count is what CountRampSets reports.
    ++gRampSets;
    return new MasEffectRampSet;
}

MasEffectRampIter* MasEffectRampSet_GetRampIter(MasEffectRampSet* set)
{
    return set ? &set->iter : nullptr;
}

void MasEffectRampSet_AddRamp(MasEffectRampSet* set, MasExceptionRecord* e, MasSettingID id, float initial)
{
    if (!set) {
        if (e) e->Raise(MasException(kMasErrParam, "no ramp set"));
        return;
    }
    std::lock_guard<std::mutex> hold(set->lock);
    // A repeated ID is ignored and keeps its first initial value.
    if (set->Find(id)) return;
    Ramp r;
    r.id = id;
    // A new ramp is not overridden and has no curve, so its current value is initial until
    // SetCurve adds points.
    r.overrideValue = initial;
    set->ramps.push_back(r);
}

void MasEffectRampSet_SetOverride(MasEffectRampSet* set, MasSettingID id, bool on)
{
    if (!set) return;
    std::lock_guard<std::mutex> hold(set->lock);
    // The entry is logged before the lookup, so the call is recorded even when no ramp has the ID.
    Log(set, on ? "override %u on" : "override %u off", id);
    if (Ramp* r = set->Find(id)) r->overridden = on;
}

bool MasEffectRampSet_IsOverridden(MasEffectRampSet* set, MasSettingID id)
{
    if (!set) return false;
    std::lock_guard<std::mutex> hold(set->lock);
    Ramp* r = set->Find(id);
    return r && r->overridden;
}

void MasEffectRampSet_SetOverrideValue(MasEffectRampSet* set, MasSettingID id, float value)
{
    if (!set) return;
    std::lock_guard<std::mutex> hold(set->lock);
    Log(set, "value %u %g", id, value);
    if (Ramp* r = set->Find(id)) r->overrideValue = value;
}

float MasEffectRampSet_GetOverrideValue(MasEffectRampSet* set, MasSettingID id)
{
    if (!set) return 0.0f;
    std::lock_guard<std::mutex> hold(set->lock);
    Ramp* r = set->Find(id);
    return r ? r->overrideValue : 0.0f;
}

float MasEffectRampSet_GetCurrentRampValue(MasEffectRampSet* set, MasSettingID id)
{
    if (!set) return 0.0f;
    std::lock_guard<std::mutex> hold(set->lock);
    Ramp* r = set->Find(id);
    return r ? CurrentValue(*r, gSliceTime.load(std::memory_order_relaxed)) : 0.0f;
}

void MasEffectRampSet_Delete(MasEffectRampSet* set)
{
    if (!set) return;
    --gRampSets;
    delete set;
}

void MasEffectRampIter_FocusAndLock(MasEffectRampIter* iter, MasRampLockRecord* record)
{
    if (!record) return;
    // Release is filled in before any check, so the caller can always call it. With no set, the
    // lock stays null and release does nothing.
    record->release = ReleaseLock;
    record->lock = nullptr;
    if (!iter || !iter->set) return;
    // Blocks while SetCurve or a main-thread ramp call holds the lock. The lock stays held until
    // release.
    iter->set->lock.lock();
    record->lock = iter->set;
}

bool MasEffectRampIter_Next(MasEffectRampIter* iter, MasRampLockRecord* record, int32_t, int32_t,
                            MasRampValueRecord* values, int32_t n)
{
    // Only a record locked by FocusAndLock on this iterator's set is accepted. The lock is not
    // taken here; it relies on the one already held.
    if (!iter || !record || record->lock != iter->set || !values) return false;
    MasEffectRampSet* set = iter->set;
    if (set->ramps.empty()) return false;
    const int64_t t = gSliceTime.load(std::memory_order_relaxed);
    // Fills at most n records, in AddRamp order. With n of 0 or less, nothing is filled and false
    // comes back.
    int32_t count = std::min<int32_t>(n, int32_t(set->ramps.size()));
    for (int32_t k = 0; k < count; ++k) {
        values[k].value = CurrentValue(set->ramps[size_t(k)], t);
        std::memset(values[k].spare, 0, sizeof values[k].spare);
    }
    return count > 0;
}

// ---- Host context ---------------------------------------------------------------------------------

void MasHostContext_GetTempo(MasHostContext* context, MasTempoRecord* tempo)
{
    if (context && tempo) *tempo = context->tempo;
}

void MasHostContext_GetTimeSignature(MasHostContext* context, MasTimeSignature* meter)
{
    if (context && meter) *meter = context->meter;
}

void MasHostContext_GetBeatPosition(MasHostContext* context, double* beat, double* samplesToNextBeat,
                                    double* samplesPerBeat)
{
    if (!context) return;
    if (beat) *beat = context->beat;
    if (samplesToNextBeat) *samplesToNextBeat = context->samplesToNextBeat;
    if (samplesPerBeat) *samplesPerBeat = context->samplesPerBeat;
}

void MasHostContext_GetTimePosition(MasHostContext* context, double* samples)
{
    if (context && samples) *samples = context->timePosition;
}

void MasHostContext_GetTransport(MasHostContext* context, bool* playing, bool* recording)
{
    if (!context) return;
    if (playing) *playing = context->playing;
    if (recording) *recording = context->recording;
}

void MasHostContext_GetSlice(MasHostContext* context, int64_t* start, uint32_t* frames)
{
    // A null context leaves the outputs untouched, so Focus keeps its zero start and length.
    if (!context) return;
    if (start) *start = context->sliceStart;
    if (frames) *frames = context->sliceFrames;
}

// ---- The host's side ------------------------------------------------------------------------------

namespace MasEngine
{
MasEffectHelper* NewHelper()
{
    return new MasEffectHelper;
}
void DisposeHelper(MasEffectHelper* helper)
{
    delete helper;
}
void SetSampleRate(double rate)
{
    gSampleRate.store(rate, std::memory_order_relaxed);
}

void SetBuses(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> hold(gBusLock);
    gBuses = names;
}

void SetSliceTime(int64_t sampleTime)
{
    gSliceTime.store(sampleTime, std::memory_order_relaxed);
}
int64_t GetSliceTime()
{
    return gSliceTime.load(std::memory_order_relaxed);
}

void SetCurve(MasEffectRampSet* set, MasSettingID id, const std::vector<std::pair<int64_t, float>>& points)
{
    if (!set) return;
    // Sorting happens on a copy before the lock is taken, which keeps the real-time thread's wait
    // short. The stable sort keeps equal-time points in their given order, and an unknown ID
    // discards the curve.
    auto sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::lock_guard<std::mutex> hold(set->lock);
    if (Ramp* r = set->Find(id)) r->curve = std::move(sorted);
}

std::vector<MasSettingID> RampIDs(MasEffectRampSet* set)
{
    std::vector<MasSettingID> ids;
    if (!set) return ids;
    std::lock_guard<std::mutex> hold(set->lock);
    for (const Ramp& r : set->ramps)
        ids.push_back(r.id);
    return ids;
}

std::vector<std::string> TakeLog(MasEffectRampSet* set)
{
    std::vector<std::string> out;
    if (!set) return out;
    std::lock_guard<std::mutex> hold(set->lock);
    // Swapping empties the set's log, so each entry is returned only once.
    out.swap(set->log);
    return out;
}

int32_t CountRampSets()
{
    return gRampSets.load();
}
} // namespace MasEngine
