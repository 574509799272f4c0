/*
 * Builds and owns one instance's parameters: the description's public and private parameters go
 * into two ID-ordered maps, and the store adds its own bypass to the public map. Every change to
 * either map ends with IndexSmallIDs, so the direct tables for small IDs always match the maps.
 * Value readers replace NaN with the initial value and clamp to the parameter's range. Editor
 * writes are routed through the host for parameters it knows. Stored values are counted and,
 * during a render, posted to the host's mailbox by public index.
 */
#include "framework/core/KorrinSettings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinPlugInInfo.h"

KorrinSettings::KorrinSettings(KorrinHost* host) : fHost(host)
{
    // The destructor clears the host's pointer only while it still points here, so a newer store
    // registered after this one keeps its place.
    if (fHost) fHost->SetSettings(this);
}

KorrinSettings::~KorrinSettings()
{
    DisposePrivateStorage();
    DisposePublicStorage();
    // Only when the host still holds this store: a newer one must survive.
    if (fHost && fHost->PeekSettings() == this) fHost->SetSettings(nullptr);
}

// Each builder re-indexes the small IDs itself, so the direct tables are current after both have
// run.
void KorrinSettings::IKorrinSettings(int32_t)
{
    CreatePublicStorage();
    CreatePrivateStorage();
}

// A second parameter under an ID already taken replaces the first, which is deleted. If the
// deleted one was the bypass, fBypass is cleared so the store makes a new one. Entering the same
// pointer twice deletes nothing.
void KorrinSettings::EnterParm(ParmMap& map, KorrinParm* p)
{
    auto it = map.find(p->GetParmID());
    if (it != map.end() && it->second != p) {
        if (it->second == fBypass) fBypass = nullptr;
        delete it->second; // a replaced duplicate
    }
    map[p->GetParmID()] = p;
    p->SetSettings(this);
}

void KorrinSettings::CreatePublicStorage()
{
    KorrinPlugInInfo* info = GetInfo();
    if (info) {
        // GetInfo returns null without a host, so fHost is set whenever this line runs.
        const int32_t variant = fHost->GetVariant();
        const int32_t n = info->GetNumParameters(variant);
        for (int32_t i = 0; i < n; ++i)
            if (KorrinParm* p = info->GetParameter(i)) EnterParm(fPublic, p);
        // Validation runs only after every parameter is entered, so a replaced duplicate is never
        // validated.
        for (auto& [id, p] : fPublic)
            if (p) p->ValidateParam();
    }
    // The bypass is made once. A later rebuild that still holds a bypass keeps it, and without a
    // description there is none.
    if (info && !fBypass) {
        auto it = fPublic.find(kBypassParmID);
        if (it != fPublic.end() && it->second != nullptr) {
            // A description that declares its own 'byps' replaces nothing: the store's bypass is new.
            delete it->second;
            fPublic.erase(it);
        }
        fBypass = new BypassParm();
        fBypass->SetSettings(this);
        fPublic[kBypassParmID] = fBypass;
    }
    IndexSmallIDs();
    // One mailbox slot per public entry, the bypass included. The count changes only for the store
    // the host currently holds.
    if (fHost && fHost->PeekSettings() == this) fHost->GetMailbox().Make(uint32_t(fPublic.size()));
}

void KorrinSettings::CreatePrivateStorage()
{
    KorrinPlugInInfo* info = GetInfo();
    if (!info) return;
    const int32_t variant = fHost->GetVariant();
    const int32_t n = info->GetNumPrivateParms(variant);
    for (int32_t i = 0; i < n; ++i)
        if (KorrinParm* p = info->GetPrivateParameter(i)) // a null is skipped
            EnterParm(fPrivate, p);
    for (auto& [id, p] : fPrivate)
        if (p) p->ValidateParam();
    IndexSmallIDs();
}

void KorrinSettings::DisposePublicStorage()
{
    for (auto& [id, p] : fPublic)
        delete p;
    fPublic.clear();
    // The bypass was deleted with the public entries, so its pointer must not survive them.
    fBypass = nullptr;
    IndexSmallIDs();
    if (fHost && fHost->PeekSettings() == this) fHost->GetMailbox().Make(0);
}

void KorrinSettings::DisposePrivateStorage()
{
    for (auto& [id, p] : fPrivate)
        delete p;
    fPrivate.clear();
    IndexSmallIDs();
}

void KorrinSettings::IndexSmallIDs()
{
    // Example: public IDs {0, 2, 5, 'byps'} and private ID {1}. ID 2 gets index 1, ID 1 gets the
    // private parameter with index -1, and ID 3 gets null and -1.
    for (uint32_t id = 0; id < kDirectIDs; ++id) {
        auto pub = fPublic.find(id);
        auto priv = fPrivate.find(id);
        fDirect[id] = pub != fPublic.end() ? pub->second : priv != fPrivate.end() ? priv->second : nullptr;
        fDirectIndex[id] = pub != fPublic.end() ? int16_t(std::distance(fPublic.begin(), pub)) : int16_t(-1);
    }
}

int32_t KorrinSettings::PublicIndexOf(uint32_t id) const
{
    // Large IDs such as 'byps' walk the map, so the bypass, sorting after the small IDs, usually
    // gets the last index.
    if (id < kDirectIDs) return fDirectIndex[id];
    auto it = fPublic.find(id);
    return it != fPublic.end() ? int32_t(std::distance(fPublic.begin(), it)) : -1;
}

void KorrinSettings::NoteValueChange(KorrinParm* parameter)
{
    // The revision counts every stored value, even one that is not posted.
    CountValueChange();
    if (!fHost || !parameter || fHost->PeekSettings() != this) return;
    KorrinMailbox& mailbox = fHost->GetMailbox();
    if (!mailbox.OnRenderThread() || !(parameter->GetAutomatable() || parameter->GetConsolable())) return;
    const int32_t slot = PublicIndexOf(parameter->GetParmID());
    // The parameter found under the ID must be this very one. Otherwise a replaced duplicate, or a
    // parameter reporting an ID it does not hold here, would post to another parameter's slot.
    if (slot < 0 || GetParameter(parameter->GetParmID()) != parameter) return;
    mailbox.Post(uint32_t(slot), KorrinMailbox::kTellDisplay);
}

KorrinParm* KorrinSettings::GetParamFromMap(uint32_t id)
{
    // A small ID is answered from fDirect, which may hold a private parameter when no public one
    // has that ID.
    if (id < kDirectIDs) return fDirect[id];
    auto it = fPublic.find(id);
    if (it != fPublic.end()) return it->second;
    it = fPrivate.find(id);
    return it != fPrivate.end() ? it->second : nullptr;
}

KorrinParm* KorrinSettings::GetParameter(uint32_t id)
{
    // The bypass is served by its pointer, so one installed by SetBypassParm is found even when it
    // is not in the map.
    if (id == kBypassParmID) return fBypass;
    return GetParamFromMap(id);
}

KorrinParm* KorrinSettings::GetParameterFromIndex(int32_t index)
{
    if (index < 0 || size_t(index) >= fPublic.size()) return nullptr;
    auto it = fPublic.begin();
    // A linear walk of the ID-ordered map: index i is the i-th smallest public ID.
    std::advance(it, index);
    return it->second;
}

int32_t KorrinSettings::GetNumParameters()
{
    return int32_t(fPublic.size());
}

uint32_t KorrinSettings::FindParamIDFromPellanID(int32_t controlID)
{
    // The first match in ID order wins.
    for (auto& [id, p] : fPublic)
        if (p && p->GetRelatedPellan() == controlID) return id;
    return kNoParmID;
}

KorrinPlugInInfo* KorrinSettings::GetInfo()
{
    return fHost ? fHost->GetInfo() : nullptr;
}

double KorrinSettings::GetSampleRate()
{
    return fHost ? fHost->GetSampleRate() : 0.0;
}

float KorrinSettings::GetParamFloat(uint32_t id)
{
    return FloatOf(GetParameter(id));
}

int32_t KorrinSettings::GetParamLong(uint32_t id)
{
    return LongOf(GetParameter(id));
}

float KorrinSettings::FloatOf(KorrinParm* p)
{
    if (!p) return 0.0f;
    float v = p->GetFloatValue();
    // Example: range [0, 1], stored NaN, initial 2. The initial value is used, and the max test
    // then gives 1. If min exceeds max, the later min test decides.
    if (std::isnan(v)) v = p->GetInitFloatValue();
    const float max = p->GetMaxFloatValue();
    if (v > max) v = max;
    const float min = p->GetMinFloatValue();
    if (v < min) v = min;
    return v;
}

int32_t KorrinSettings::LongOf(KorrinParm* p)
{
    return p ? ClampLong(p, p->GetLongValue()) : 0;
}

float KorrinSettings::ReadingOf(KorrinParm* parameter)
{
    return parameter && parameter->GetParmType() == kParmTypeFloat ? FloatOf(parameter)
                                                                   : float(LongOf(parameter));
}

int32_t KorrinSettings::ClampLong(KorrinParm* p, int32_t v)
{
    // For a long value, the max test comes first, so a value above max returns max even when min
    // exceeds it.
    if (!p || p->GetParmType() == kParmTypePtr) return v;
    const int32_t max = p->GetMaxLongValue();
    const int32_t min = p->GetMinLongValue();
    if (v > max) return max;
    if (v < min) return min;
    return v;
}

float KorrinSettings::ClampFloat(KorrinParm* p, float v)
{
    if (!p || p->GetParmType() == kParmTypePtr) return v;
    const float min = p->GetMinFloatValue(), max = p->GetMaxFloatValue();
    // Example: a long parameter with range [0, 10] and v = 12.5 gives 10. A float parameter with
    // range [0, 1] and v = 2 gives its current reading, since it refuses the value.
    if (v >= min && v <= max) return v; // false for NaN
    const int32_t type = p->GetParmType();
    if (std::isnan(v) || (type != kParmTypeLong && type != kParmTypeLong3)) return FloatOf(p);
    return v > max ? max : min;
}

void* KorrinSettings::GetParamPtr(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    // The type test comes first, so the static_cast only ever sees a pointer parameter.
    if (!p || p->GetParmType() != kParmTypePtr) return nullptr;
    return static_cast<PtrParm*>(p)->GetPtrValue();
}

void KorrinSettings::GetParamCStr(uint32_t id, char* buffer)
{
    if (!buffer) return;
    if (KorrinParm* p = GetParameter(id))
        p->GetCString(buffer);
    else
        buffer[0] = 0;
}

void KorrinSettings::GetParamFSSpec(uint32_t id, FSSpec* spec)
{
    if (KorrinParm* p = GetParameter(id)) p->GetFSSpec(spec);
}

void KorrinSettings::SetParamCStr(uint32_t id, const char* text)
{
    if (KorrinParm* p = GetParameter(id)) p->SetCString(text);
}

void KorrinSettings::SetParamFSSpec(uint32_t id, const FSSpec* spec)
{
    if (KorrinParm* p = GetParameter(id)) {
        p->SetFSSpec(spec);
        // Marked changed after the new value is in place, so a reader of the flag finds the new
        // value.
        p->SetChanged(1);
    }
}

float KorrinSettings::GetParamFloatMin(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetMinFloatValue() : 0.0f;
}

float KorrinSettings::GetParamFloatMax(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetMaxFloatValue() : 0.0f;
}

float KorrinSettings::GetParamFloatDefault(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetInitFloatValue() : 0.0f;
}

float KorrinSettings::GetParamFloatCenter(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetCenterValue() : 0.0f;
}

int32_t KorrinSettings::GetParamLongMin(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetMinLongValue() : 0;
}

int32_t KorrinSettings::GetParamLongMax(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetMaxLongValue() : 0;
}

int32_t KorrinSettings::GetParamLongDefault(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetInitLongValue() : 0;
}

int32_t KorrinSettings::GetParamLongCenter(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    // The center value is a float. It is saturated into the long range rather than cast, so a
    // value outside the range cannot overflow.
    return p ? LongParm::SaturateToLong(double(p->GetCenterValue()), 0) : 0;
}

int32_t KorrinSettings::GetParamType(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetParmType() : 0;
}

unsigned char KorrinSettings::CanAutomate(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetAutomatable() : 0;
}

void KorrinSettings::SetParamFloat(uint32_t id, float v)
{
    KorrinParm* p = GetParameter(id);
    if (!p) return;
    // A consolable, non-automatable parameter is both told to the host and set here. Unlike
    // SetParamLong, there is no equality test.
    if ((p->GetAutomatable() || p->GetConsolable()) && fHost) fHost->PutFloat(id, v);
    if (!p->GetAutomatable()) p->SetFloatValue(v);
}

void KorrinSettings::SetParamLong(uint32_t id, int32_t v)
{
    KorrinParm* p = GetParameter(id);
    // The comparison uses the raw stored value, not the clamped reading.
    if (!p || p->GetLongValue() == v) return;
    if ((p->GetAutomatable() || p->GetConsolable()) && fHost) fHost->PutLong(id, v);
    if (!p->GetAutomatable()) p->SetLongValue(v);
}

void KorrinSettings::SetParamFloatWithForce(uint32_t id, float v)
{
    KorrinParm* p = GetParameter(id);
    if (!p) return;
    if ((p->GetAutomatable() || p->GetConsolable()) && fHost) {
        // Override brackets the put, so the host takes it as a touch and release around one value.
        // The value is then set directly in every case.
        fHost->Override(id, true);
        fHost->PutFloat(id, v);
        fHost->Override(id, false);
    }
    p->SetFloatValue(v);
}

void KorrinSettings::SetParamLongWithForce(uint32_t id, int32_t v)
{
    KorrinParm* p = GetParameter(id);
    if (!p) return;
    if ((p->GetAutomatable() || p->GetConsolable()) && fHost) {
        fHost->Override(id, true);
        fHost->PutLong(id, v);
        fHost->Override(id, false);
    }
    p->SetLongValue(v);
}

void KorrinSettings::ValidateParam(uint32_t id)
{
    if (KorrinParm* p = GetParameter(id)) p->ValidateParam();
}

void KorrinSettings::InvalidateParam(uint32_t id)
{
    if (KorrinParm* p = GetParameter(id)) p->SetChanged(1);
}

unsigned char KorrinSettings::IsInvalidParam(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return p ? p->GetChanged() : 0;
}

void KorrinSettings::Override(uint32_t id, bool on)
{
    if (KorrinParm* p = GetParameter(id)) p->Override(on);
    // The host hears of the override even when the ID is unknown here.
    if (fHost) fHost->Override(id, on);
}

unsigned char KorrinSettings::Overridden(uint32_t id)
{
    KorrinParm* p = GetParameter(id);
    return (p && p->Overridden()) ? 1 : 0;
}

int32_t KorrinSettings::GetBypass()
{
    // Without a bypass parameter the plug-in reads as not bypassed.
    return fBypass ? fBypass->GetLongValue() : 0;
}

void KorrinSettings::SetBypass(int32_t v)
{
    if (fBypass) fBypass->SetLongValue(v);
}

void KorrinSettings::SetBypassParm(BypassParm* bypass)
{
    // Only the pointer changes. The maps and ownership are untouched, and GetParameter('byps')
    // returns this one from now on.
    fBypass = bypass;
}
