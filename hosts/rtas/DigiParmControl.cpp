/*
 * Binds one framework parameter to a library control by mapping the signed 32-bit control range
 * onto the parameter's normalised value and back, with switches treated as on/off. SetValue writes
 * host automation into the parameter and notes the value it stands for. ShowParameter later
 * compares that noted value with the parameter's current one to decide whether the control must
 * follow a change made elsewhere. BypassControl reuses the same machinery for the bypass setting.
 */
#include "hosts/rtas/DigiParmControl.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"
#include "hosts/rtas/DigiKorrinHost.h"

namespace
{
// Copies at most `length` characters and a NUL: the host's buffer holds length + 1 bytes.
void CopyToHost(char* out, int32_t length, const char* text)
{
    if (length < 0) return;
    CopyCStringBounded(out, text, size_t(length) + 1);
}

// The value the process reads, as 32 bits (a long, or a float's bits); none for kinds without a
// control value.
std::optional<uint32_t> ReadBits(KorrinParm* p)
{
    if (!p) return std::nullopt;
    if (p->GetParmType() == kParmTypeLong) return uint32_t(KorrinSettings::LongOf(p));
    // Floats are compared by their bits, so 0.0 and -0.0 count as different values.
    if (p->GetParmType() == kParmTypeFloat) return std::bit_cast<uint32_t>(KorrinSettings::FloatOf(p));
    return std::nullopt;
}
} // namespace

DigiParmControl::DigiParmControl(const PlugInControl* record, KorrinParm* parm, DigiKorrinHost* host)
    : fParm(parm), fHost(host)
{
    DigiParmControl::InitMinimalControlSet(record);
}

bool DigiParmControl::IsSwitch(KorrinParm* parm)
{
    return parm && parm->GetParmType() == kParmTypeLong && parm->GetDataNature() == kNatureChoice &&
           parm->GetMaxLongValue() <= 1;
}

float DigiParmControl::ValueToNormalized(int32_t value)
{
    // Maps the full int32 range linearly onto 0..1: -2147483648 gives 0, 2147483647 gives
    // 4294967295/4294967295 = 1, and 0 gives about 0.5000000001.
    return float((double(value) + 2147483648.0) / 4294967295.0);
}

int32_t DigiParmControl::NormalizedToValue(double normalised)
{
    if (std::isnan(normalised)) normalised = 0.0;
    return DigiKorrinHost::ControlValueFromNormalized(normalised);
}

int32_t DigiParmControl::ControlValueOf(KorrinParm* parm)
{
    if (!parm) return 0;
    if (IsSwitch(parm)) return BoolToValue(KorrinSettings::LongOf(parm) != 0);
    if (parm->GetParmType() == kParmTypeLong)
        return NormalizedToValue(parm->GetValueNormalized(KorrinSettings::LongOf(parm)));
    if (parm->GetParmType() == kParmTypeFloat)
        return NormalizedToValue(parm->GetValueNormalized(KorrinSettings::FloatOf(parm)));
    return 0;
}

void DigiParmControl::InitMinimalControlSet(const PlugInControl* record)
{
    CProcessControl::InitMinimalControlSet(record);
    // Only longs and floats take an initial value; the control is set from the parameter's own
    // value, which also notes it as shown.
    if (fParm && ReadBits(fParm)) SetValue(ControlValueOf(fParm));
}

void DigiParmControl::NoteShown()
{
    if (const std::optional<uint32_t> bits = ReadBits(fParm)) fShown.store(*bits, std::memory_order_relaxed);
}

bool DigiParmControl::ShowParameter(bool evenIfTouched)
{
    if (!fParm || (fParm->Overridden() && !evenIfTouched)) return false;
    const std::optional<uint32_t> bits = ReadBits(fParm);
    // fShown starts with all 64 bits set, which no 32-bit value equals, so the first call always
    // gets past this test.
    if (!bits || fShown.load(std::memory_order_relaxed) == *bits) return false;
    fShown.store(*bits, std::memory_order_relaxed);
    const int32_t value = ControlValueOf(fParm);
    // Two different parameter values can map to the same control value; then nothing is reported,
    // though the new bits are already noted.
    if (value == fValue) return false;
    fValue = value;
    return true;
}

OSType DigiParmControl::GetID()
{
    return fParm ? fParm->GetParmID() : kNoParmID;
}

int32_t DigiParmControl::GetNumSteps()
{
    return fParm ? fParm->GetNumberOfSteps() : 1000;
}

int32_t DigiParmControl::IsAutomatable()
{
    return fParm ? fParm->GetAutomatable() : 0;
}

int32_t DigiParmControl::GetValue()
{
    return fValue;
}

void DigiParmControl::SetValue(int32_t value)
{
    if (!fParm || fParm->Overridden()) return;
    fValue = value;
    // Any positive control value turns the switch on, so 0 and INT32_MIN both store 0.
    if (IsSwitch(fParm)) {
        fParm->SetLongValue(ValueToBool(value) ? 1 : 0);
        NoteShown();
        return;
    }
    const int32_t type = fParm->GetParmType();
    if (type != kParmTypeLong && type != kParmTypeFloat) return;
    const float n = ValueToNormalized(value);
    fParm->SetValueNormalized(n);
    // The long parameters' own conversion truncates toward zero; automation must come back as it
    // was recorded, so take the nearest of the neighbouring values.
    if (type == kParmTypeLong && fParm->GetDataNature() != kNatureLinearInt) {
        const int32_t v = fParm->GetLongValue();
        int32_t best = v;
        float bestDistance = std::fabs(fParm->GetValueNormalized(v) - n);
        for (int32_t candidate : {v - 1, v + 1}) {
            if (candidate < fParm->GetMinLongValue() || candidate > fParm->GetMaxLongValue()) continue;
            const float distance = std::fabs(fParm->GetValueNormalized(candidate) - n);
            if (distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        if (best != v) fParm->SetLongValue(best);
    }
    NoteShown();
}

void DigiParmControl::GetNameOfLength(char* name, int32_t length, OSType)
{
    if (!name || length < 0) return;
    char text[32] = {};
    if (fParm) {
        fParm->GetParmNameBounded(text, sizeof text);
        // A name longer than the host allows is replaced by the parameter's clipped form, capped
        // at 31 to fit the buffer; with length 8 and a 9-character name, an 8-character clipping
        // results.
        if (int32_t(std::strlen(text)) > length)
            fParm->GetClippedParmName(text, std::min(length, int32_t(31)));
    }
    CopyToHost(name, length, text);
}

void DigiParmControl::GetValueString(char* text, int32_t maximum, int32_t value)
{
    char buffer[kKorrinTextSize] = {};
    if (fParm) {
        const int32_t type = fParm->GetParmType();
        if (IsSwitch(fParm))
            fParm->GetValueStringBounded(buffer, sizeof buffer, int32_t(ValueToBool(value) ? 1 : 0));
        else if (type == kParmTypeFloat || type == kParmTypeLong)
            fParm->GetValueStringNormalizedBounded(buffer, sizeof buffer, ValueToNormalized(value));
        else if (type == kParmTypeCString)
            fParm->GetCStringBounded(buffer, sizeof buffer);
    }
    CopyToHost(text, maximum, buffer);
}

// The current value as the process reads it (a restored state may hold a long outside its range).
int32_t DigiParmControl::ConvertStringToValue(const char*)
{
    return fParm ? KorrinSettings::LongOf(fParm) : 0;
}

int32_t DigiParmControl::IsKeyValid(char)
{
    return 0;
}

// ---- BypassControl ----

OSType BypassControl::GetID()
{
    return kBypassParmID;
}

void BypassControl::GetNameOfLength(char* name, int32_t length, OSType)
{
    // Hosts asking for fewer than 6 characters get the 3-character short name.
    CopyToHost(name, length, length < 6 ? "bps" : "bypass");
}

int32_t BypassControl::GetValue()
{
    return fValue;
}

void BypassControl::SetValue(int32_t value)
{
    fValue = value;
    // 0 counts as on: only negative values such as INT32_MIN clear the bypass.
    if (fParm && fParm->GetSettings()) fParm->GetSettings()->SetBypass(value >= 0 ? 1 : 0);
    NoteShown();
}
