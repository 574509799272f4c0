/*
 * Stands between the MAS host's settings interface and the framework settings: it streams each
 * parameter and the bypass setting in and out, and keeps one automation ramp per automatable
 * parameter. Three parallel arrays hold, for ramp k, its parameter ID, the value the iterator
 * delivered this slice and the value last applied to or recorded for the parameter. On the
 * real-time thread UpdateFromRampAtInterrupt applies only the ramps whose value moved since that
 * record. On the main thread HoldRestoredValue and TellProcessValue move a ramp to the parameter's
 * value and update the record under the iterator's lock, so the next slice does not push the
 * ramp's older value back.
 */
#include "hosts/mas/MasKorrinSettings.h"

#include "hosts/mas/MasKorrinEffect.h"
#include "hosts/mas/MasKorrinHost.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/TrackedMemory.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr MasSettingID kBypassID = FourCC("byps");
constexpr uint32_t kCStringCapacity = 256; // 255 characters and the NUL

// The ramp iterator's lock for one scope, taken as a slice takes it (the main thread's writes of the
// slice's records go under it too).
class IteratorLock
{
public:
    // Takes the lock in the constructor; Held tells whether a lock was granted, and only a granted
    // lock is released.
    explicit IteratorLock(MasEffectRampIter* iter) { MasEffectRampIter_FocusAndLock(iter, &fRecord); }
    ~IteratorLock()
    {
        if (fRecord.lock && fRecord.release) fRecord.release(&fRecord);
    }
    IteratorLock(const IteratorLock&) = delete;
    IteratorLock& operator=(const IteratorLock&) = delete;
    bool Held() const { return fRecord.lock != nullptr; }

private:
    MasRampLockRecord fRecord;
};
} // namespace

MasKorrinSettings::MasKorrinSettings(MasKorrinHost* host, int32_t variant, double sampleRate)
    : fSampleRate(sampleRate), fHost(host), fVariant(variant)
{
    // Registered before the ramps are made, since MakeRamps reaches the effect and the settings
    // through the host object.
    if (fHost) fHost->SetMasSettings(this);
    MakeRamps();
}

MasKorrinSettings::~MasKorrinSettings()
{
    if (fRampSet) MasEffectRampSet_Delete(fRampSet);
    DisposeTrackedPtr(reinterpret_cast<Ptr>(fRampIDs));
    DisposeTrackedPtr(reinterpret_cast<Ptr>(fCurrent));
    DisposeTrackedPtr(reinterpret_cast<Ptr>(fLast));
    Detach();
}

void MasKorrinSettings::Detach()
{
    if (fHost) fHost->LeaveMasSettings(this);
    fHost = nullptr;
}

KorrinSettings* MasKorrinSettings::Settings()
{
    // Null once Detach has run, which makes Write and Read throw and the bypass read false.
    return fHost ? fHost->PeekSettings() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Settings and the stream (main thread)
// ---------------------------------------------------------------------------------------------------

int32_t MasKorrinSettings::GetNumSettings()
{
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    // One more than the variant's parameter count; 0 without a host object or plug-in info.
    return info ? info->GetNumParameters(fVariant) + 1 : 0;
}

MasSettingID MasKorrinSettings::MapSettingIndexToID(int32_t index)
{
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    return info ? info->GetParameterIDFromIndex(index) : kNoParmID;
}

int32_t MasKorrinSettings::GetVersion()
{
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    return info ? info->GetVersion() : 0;
}

void MasKorrinSettings::WriteSetting(MasExceptionRecord* e, MasSettingID id, IMotuStream* stream)
{
    MasCatch(e, [&] { Write(id, stream); });
}

void MasKorrinSettings::ReadSetting(MasExceptionRecord* e, uint32_t size, MasSettingID id, int32_t,
                                    IMotuStream* stream)
{
    MasCatch(e, [&] { Read(size, id, stream); });
}

void MasKorrinSettings::Write(MasSettingID id, IMotuStream* stream)
{
    KorrinSettings* settings = Settings();
    if (!stream || !settings) throw MasException(kMasErrParam, "no stream");
    if (id == kBypassID) {
        // Bypass is streamed as a long, apart from the parameter map.
        stream->WriteLong(settings->GetBypass());
        return;
    }
    KorrinParm* p = settings->GetParamFromMap(id);
    if (!p) return;
    switch (p->GetParmType()) {
    case kParmTypeLong:
        stream->WriteLong(settings->GetParamLong(id));
        break;
    case kParmTypeFloat: {
        const float v = settings->GetParamFloat(id);
        // The float's four bytes are written as they lie in memory, and Read takes them back the
        // same way.
        stream->WriteBytes(&v, 4);
        break;
    }
    case kParmTypeLong3:
        stream->WriteLong(1);
        break;
    case kParmTypeCString: {
        char text[kKorrinTextSize] = {};
        settings->GetParamCStr(id, text);
        // Forced to end within the buffer even if the getter filled all of it.
        text[kKorrinTextSize - 1] = 0;
        stream->WriteCString(text);
        break;
    }
    case kParmTypeFSSpec: {
        FSSpec spec{};
        settings->GetParamFSSpec(id, &spec);
        char name[64] = {};
        // The Pascal name's length byte is skipped and at most 63 characters are copied, so name
        // stays NUL-terminated.
        std::memcpy(name, spec.name + 1, std::min<size_t>(spec.name[0], 63));
        stream->WriteCString(name);
        stream->WriteShort(spec.vRefNum);
        stream->WriteLong(spec.parID);
        break;
    }
    case kParmTypeCustomData: {
        const int32_t size = p->GetDataSize();
        if (size <= 0) break;
        std::vector<uint8_t> bytes(size_t(size), 0);
        uint32_t got = uint32_t(size);
        p->GetCustomData(bytes.data(), got);
        stream->WriteBytes(bytes.data(), uint32_t(size)); // a shorter answer is padded with zeros
        break;
    }
    default:
        break;
    }
}

// Every setting is read whole and checked before it is applied.
void MasKorrinSettings::Read(uint32_t size, MasSettingID id, IMotuStream* stream)
{
    KorrinSettings* settings = Settings();
    if (!stream || !settings) throw MasException(kMasErrParam, "no stream");
    // Consumes bytes in 512-byte chunks, so the stream moves past a rejected or unknown setting.
    auto drop = [&](uint32_t count) {
        uint8_t scrap[512];
        while (count > 0) {
            const uint32_t n = std::min<uint32_t>(count, sizeof scrap);
            stream->ReadBytes(scrap, n);
            count -= n;
        }
    };
    // A variable-length setting must end exactly where its text (and what follows it) ends; checked
    // before anything is applied.
    auto nothingLeft = [&] {
        const uint32_t left = stream->BytesLeft();
        if (left != 0) {
            drop(left);
            throw MasException(kMasErrParam, "a setting of the wrong size");
        }
    };
    auto exactly = [&](uint32_t expected) {
        // Fixed-size settings must come with exactly the expected byte count: a float setting sent
        // with 8 bytes is dropped whole and the parameter keeps its value.
        if (size != expected) {
            drop(size);
            throw MasException(kMasErrParam, "a setting of the wrong size");
        }
    };
    if (id == kBypassID) {
        exactly(4);
        settings->SetBypass(stream->ReadLong());
        HoldRestoredValue(id);
        return;
    }
    KorrinParm* p = settings->GetParamFromMap(id);
    if (!p) { // a setting this plug-in no longer has
        drop(size);
        return;
    }
    const bool automatable = p->GetAutomatable() != 0;
    switch (p->GetParmType()) {
    case kParmTypeLong: {
        exactly(4);
        const int32_t v = stream->ReadLong();
        // An automatable parameter takes the forced setter, then its ramp is moved to the restored
        // value so the first slice does not replace it.
        automatable ? settings->SetParamLongWithForce(id, v) : settings->SetParamLong(id, v);
        HoldRestoredValue(id);
        break;
    }
    case kParmTypeFloat: {
        exactly(4);
        float v = 0.0f;
        stream->ReadBytes(&v, 4);
        automatable ? settings->SetParamFloatWithForce(id, v) : settings->SetParamFloat(id, v);
        HoldRestoredValue(id);
        break;
    }
    case kParmTypeLong3:
        exactly(4);
        settings->SetParamLong(id, stream->ReadLong());
        break;
    case kParmTypeCString: {
        char text[kCStringCapacity] = {};
        // Up to 255 characters and the NUL are read; nothingLeft then rejects a setting with bytes
        // after the text.
        stream->ReadCString(text, kCStringCapacity);
        nothingLeft();
        settings->SetParamCStr(id, text);
        break;
    }
    case kParmTypeFSSpec: {
        char name[kCStringCapacity] = {};
        stream->ReadCString(name, kCStringCapacity);
        const int16_t volume = stream->ReadShort();
        const int32_t folder = stream->ReadLong();
        nothingLeft();
        FSSpec spec{};
        spec.vRefNum = volume;
        spec.parID = folder;
        const size_t length = std::min<size_t>(std::strlen(name), 63); // a Str63 holds 63 characters
        spec.name[0] = uint8_t(length);
        std::memcpy(spec.name + 1, name, length);
        settings->SetParamFSSpec(id, &spec);
        break;
    }
    case kParmTypeCustomData: {
        const int32_t expected = p->GetDataSize();
        // A parameter reporting no data size accepts only an empty setting, which changes nothing.
        exactly(expected > 0 ? uint32_t(expected) : 0);
        if (size == 0) break;
        std::vector<uint8_t> bytes(size);
        stream->ReadBytes(bytes.data(), size);
        p->SetCustomData(bytes.data(), size);
        break;
    }
    default:
        break;
    }
}

bool MasKorrinSettings::GetIsBypassed()
{
    KorrinSettings* settings = Settings();
    return settings && settings->GetBypass() != 0;
}

void MasKorrinSettings::SetIsBypassed(bool bypassed)
{
    // Written to the framework settings and, as 1 or 0, to the ramp set's override value for the
    // bypass ID.
    if (KorrinSettings* settings = Settings()) settings->SetBypass(bypassed ? 1 : 0);
    if (fRampSet) MasEffectRampSet_SetOverrideValue(fRampSet, kBypassID, bypassed ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// Automation ramps (main thread, except UpdateFromRampAtInterrupt)
// ---------------------------------------------------------------------------------------------------

void MasKorrinSettings::MakeRamps()
{
    MasKorrinEffect* effect = fHost ? fHost->GetMasEffect() : nullptr;
    KorrinSettings* settings = Settings();
    // Ramps are made only for an effect used in a real-time context; otherwise the ramp set stays
    // null and the ramp methods fall back to doing nothing or returning zero.
    if (!effect || !effect->IsBeingUsedInRealTimeContext() || !settings) return;
    fRampSet = MasEffectRampSet_MakeRampSetForSettings(this);
    fRampIter = MasEffectRampSet_GetRampIter(fRampSet);
    if (!fRampSet) return;
    std::vector<KorrinParm*> automated;
    for (int32_t i = 0; i < settings->GetNumParameters(); ++i) {
        KorrinParm* p = settings->GetParameterFromIndex(i);
        // Only automatable parameters get a ramp, in the settings' index order, which fixes each
        // ramp's index k.
        if (p && p->GetAutomatable()) automated.push_back(p);
    }
    const int32_t n = int32_t(automated.size());
    // With no automatable parameter the ramp set exists but no arrays are made, and fNumRamps
    // stays 0.
    if (n == 0) return;
    fRampIDs = reinterpret_cast<uint32_t*>(NewTrackedPtrClear(n * int32_t(sizeof(uint32_t))));
    fCurrent =
        reinterpret_cast<MasRampValueRecord*>(NewTrackedPtrClear(n * int32_t(sizeof(MasRampValueRecord))));
    fLast =
        reinterpret_cast<MasRampValueRecord*>(NewTrackedPtrClear(n * int32_t(sizeof(MasRampValueRecord))));
    if (!fRampIDs || !fCurrent || !fLast) throw MasException(kMasErrNoMemory, "no memory for the ramps");
    // Each ramp starts at the value the process reads, and the record of the value last applied with
    // it: the first slice applies nothing, so a MIDI change delivered before it stays.
    for (int32_t k = 0; k < n; ++k) {
        fRampIDs[k] = automated[size_t(k)]->GetParmID();
        const float initial = KorrinSettings::ReadingOf(automated[size_t(k)]);
        MasExceptionRecord e;
        MasEffectRampSet_AddRamp(fRampSet, &e, fRampIDs[k], initial);
        fLast[k].value = initial;
    }
    // Set last, so the real-time side sees no ramps until all three arrays are filled.
    fNumRamps = n;
}

int32_t MasKorrinSettings::RampIndexOf(MasSettingID id) const
{
    // Linear search; -1 for a parameter without a ramp, including every ID before MakeRamps has
    // filled the arrays.
    for (int32_t k = 0; k < fNumRamps; ++k)
        if (fRampIDs[k] == id) return k;
    return -1;
}

void MasKorrinSettings::RecordApplied(int32_t k, float value)
{
    IteratorLock lock(fRampIter);
    // Without the lock the record is left alone, and the next slice may apply the ramp's value
    // again.
    if (lock.Held()) fLast[k].value = value;
}

void MasKorrinSettings::HoldRestoredValue(MasSettingID id)
{
    KorrinSettings* settings = Settings();
    if (!fRampSet || !settings) return;
    const int32_t k = RampIndexOf(id);
    KorrinParm* p = settings->GetParameter(id);
    // A parameter under override is left to the host's touch; types other than long and float have
    // nothing to put on a ramp.
    if (k < 0 || !p || p->Overridden()) return;
    float value = 0.0f;
    if (p->GetParmType() == kParmTypeLong)
        value = float(KorrinSettings::LongOf(p));
    else if (p->GetParmType() == kParmTypeFloat)
        value = KorrinSettings::FloatOf(p);
    else
        return;
    // The forced set of an automatable setting has handed the ramp this value already as a rule.
    if (!(MasEffectRampSet_GetOverrideValue(fRampSet, id) == value))
        MasEffectRampSet_SetOverrideValue(fRampSet, id, value);
    // Recording the value as applied makes the next slice see no change on this ramp, so the
    // restored value survives it.
    RecordApplied(k, value);
}

// The override value is handed over before the record follows it: a slice in between finds the
// handover and records the value without applying it, so it never puts the ramp's old value back nor
// the handed value over a newer one of the process. The value is read once the handover is marked, so
// it is the process's latest.
MasKorrinSettings::Telling MasKorrinSettings::TellProcessValue(MasSettingID id)
{
    const int32_t k = RampIndexOf(id);
    KorrinSettings* settings = Settings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    if (!fRampSet || k < 0 || !p) return Telling::kNoRamp;
    // Read before the iterator's lock, which is the ramp set's own: a slice in between records it.
    const float playing = MasEffectRampSet_GetCurrentRampValue(fRampSet, id);
    float value = 0.0f;
    {
        IteratorLock lock(fRampIter);
        if (!lock.Held()) return Telling::kNoRamp;
        // Host automation still waiting for a slice wins: the ramp plays a value no slice has
        // applied yet, so the process's value is not pushed and kHostPending is returned. Under
        // override the ramp is not followed, so the process's value goes through.
        if (!(playing == fLast[k].value) && !p->Overridden()) return Telling::kHostPending;
        value = KorrinSettings::ReadingOf(p);
        fHandoverRamp = k;
        fHandoverValue = value;
    }
    SetFloat(id, value);
    // If the ramp does not play the value yet, the record stays as it was and a later slice
    // applies the value itself once the ramp delivers it.
    const bool plays = MasEffectRampSet_GetCurrentRampValue(fRampSet, id) == value;
    IteratorLock lock(fRampIter);
    if (lock.Held()) {
        if (plays) fLast[k].value = value;
        fHandoverRamp = -1;
    }
    return Telling::kTold;
}

void MasKorrinSettings::UpdateFromRampAtInterrupt()
{
    // Returns at once with no iterator or no ramps, so a slice costs nothing without automation.
    if (!fRampIter || fNumRamps == 0) return;
    KorrinSettings* settings = Settings();
    if (!settings) return;
    MasRampLockRecord lock;
    // Releases the lock on every return path, including the early return when Next delivers
    // nothing.
    struct Unlock {
        MasRampLockRecord& record;
        ~Unlock()
        {
            if (record.lock && record.release) record.release(&record);
        }
    } unlock{lock};
    MasEffectRampIter_FocusAndLock(fRampIter, &lock);
    // Fills fCurrent with one value per ramp in fRampIDs order; a false result applies nothing
    // this slice.
    if (!MasEffectRampIter_Next(fRampIter, &lock, 0, 1, fCurrent, fNumRamps)) return;
    for (int32_t k = 0; k < fNumRamps; ++k) {
        const float current = fCurrent[k].value;
        const bool changed = !(current == fLast[k].value); // NaN counts as a change
        // The record is updated before any skip, so a value the handover or an override skipped is
        // not applied on a later slice either.
        fLast[k].value = current;
        if (!changed) continue;
        // The main thread is handing the process's own value to this ramp: the parameter holds it, or
        // a newer value the process set since.
        if (k == fHandoverRamp && current == fHandoverValue) continue;
        KorrinParm* p = settings->GetParameter(fRampIDs[k]);
        if (!p || p->Overridden()) continue;
        if (p->GetParmType() == kParmTypeLong)
            p->SetLongValue(LongParm::SaturateToLong(std::trunc(double(current)), p->GetLongValue()));
        else if (p->GetParmType() == kParmTypeFloat)
            p->SetFloatValue(current);
    }
}

void MasKorrinSettings::Override(uint32_t id, bool on)
{
    if (fRampSet) MasEffectRampSet_SetOverride(fRampSet, id, on);
}

bool MasKorrinSettings::Overridden(uint32_t id)
{
    return fRampSet && MasEffectRampSet_IsOverridden(fRampSet, id);
}

void MasKorrinSettings::SetFloat(uint32_t id, float value)
{
    if (fRampSet) MasEffectRampSet_SetOverrideValue(fRampSet, id, value);
}

void MasKorrinSettings::SetLong(uint32_t id, int32_t value)
{
    if (fRampSet) MasEffectRampSet_SetOverrideValue(fRampSet, id, float(value));
}

float MasKorrinSettings::GetFloat(uint32_t id)
{
    if (!fRampSet) return 0.0f;
    // While the ramp is overridden its current value is returned, otherwise the value last handed
    // to it as the override value.
    return MasEffectRampSet_IsOverridden(fRampSet, id) ? MasEffectRampSet_GetCurrentRampValue(fRampSet, id)
                                                       : MasEffectRampSet_GetOverrideValue(fRampSet, id);
}

int32_t MasKorrinSettings::GetLong(uint32_t id)
{
    // The float is truncated toward zero, so 2.9 reads as 2 and -2.9 as -2.
    return LongParm::SaturateToLong(std::trunc(double(GetFloat(id))), 0);
}
