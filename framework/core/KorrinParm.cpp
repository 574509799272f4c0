/*
 * Implements the parameter base and its typed kinds: float, long, switch, bypass, pointer, C
 * string, file spec and custom data. The base answers every value call neutrally, and each kind
 * overrides the calls for the value it holds. Each store goes through SetChanged, which tells the
 * owning settings through NoteValueChange whenever the flag is non-zero. Normalized values pass
 * through SkewNormalize and SkewDenormalize, which bend the 0..1 scale so the centre value lands
 * at 0.5; LongParm maps linearly instead when its nature is kNatureLinearInt. The bounded text
 * getters format into a kKorrinTextSize buffer first and then copy what the caller's capacity
 * allows.
 */
#include "framework/core/KorrinParm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"

namespace
{

void WriteEmpty(char* out)
{
    if (out) out[0] = 0;
}

// Y counts as a vowel here, so clipped names lose it as well.
bool IsVowel(char c)
{
    switch (c) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
    case 'Y':
        return true;
    default:
        return false;
    }
}

// Saturating lroundf: halves away from zero, NaN gives `fallback`.
int32_t RoundToLong(float v, int32_t fallback)
{
    if (std::isnan(v)) return fallback;
    // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The double is then
    // saturated into the int32 range.
    const double r = std::round(double(v));
    return LongParm::SaturateToLong(r, fallback);
}

} // namespace

// ---- KorrinParm

KorrinParm::KorrinParm(uint32_t id) : fID(id) {}

KorrinParm::~KorrinParm() = default;

void KorrinParm::SetSettings(KorrinSettings* settings)
{
    fSettings = settings;
}

void KorrinParm::SetChanged(unsigned char c)
{
    fChanged.store(c, std::memory_order_relaxed);
    // Only a non-zero flag notifies the settings, so clearing it to 0, as ValidateParam does, is
    // silent. Without attached settings the flag is still stored.
    if (c != 0 && fSettings) fSettings->NoteValueChange(this);
}

void KorrinParm::GetClippedParmName(char* out, int32_t max)
{
    if (!out) return;
    // The name is copied and terminated locally, so an unterminated fName cannot carry the loop
    // past the array.
    char name[sizeof(fName)];
    std::memcpy(name, fName, sizeof(name));
    name[sizeof(name) - 1] = 0;
    int32_t written = 0;
    // Vowels are dropped and not counted. Example: "Frequency" with max 4 keeps F, r, q and n,
    // giving "Frqn". Up to max characters are written plus the terminator, so out needs max + 1
    // bytes.
    for (const char* p = name; *p && written < max; ++p) {
        if (!IsVowel(*p)) out[written++] = *p;
    }
    out[written] = 0;
}

bool KorrinParm::HasStrings()
{
    // The base reports that it has text even though its value strings are empty.
    return true;
}
void KorrinParm::GetValueString(char* out)
{
    WriteEmpty(out);
}
void KorrinParm::GetValueString(char* out, int32_t)
{
    WriteEmpty(out);
}
void KorrinParm::GetValueString(char* out, float)
{
    WriteEmpty(out);
}
void KorrinParm::GetValueStringNormalized(char* out, float)
{
    WriteEmpty(out);
}
int32_t KorrinParm::GetDataSize()
{
    return 4;
}
void KorrinParm::ValidateParam()
{
    SetChanged(0);
}
int32_t KorrinParm::GetLongValue()
{
    return 0;
}
void KorrinParm::SetLongValue(int32_t) {}
int32_t KorrinParm::GetInitLongValue()
{
    return 0;
}
int32_t KorrinParm::GetMinLongValue()
{
    return 0;
}
int32_t KorrinParm::GetMaxLongValue()
{
    return 0;
}
float KorrinParm::GetFloatValue()
{
    return 0.0f;
}
void KorrinParm::SetFloatValue(float) {}
float KorrinParm::GetInitFloatValue()
{
    return 0.0f;
}
float KorrinParm::GetMinFloatValue()
{
    return 0.0f;
}
float KorrinParm::GetMaxFloatValue()
{
    return 0.0f;
}
uint32_t KorrinParm::GetCustomData(void*, uint32_t&)
{
    return 0;
}
void KorrinParm::SetCustomData(const void*, uint32_t) {}
float KorrinParm::GetCenterValue()
{
    return fCenter.load(std::memory_order_relaxed);
}
void KorrinParm::SetCenterValue(float c)
{
    fCenter.store(c, std::memory_order_relaxed);
}
int32_t KorrinParm::GetNumberOfSteps()
{
    return fNumberOfSteps;
}
void KorrinParm::SetNumberOfSteps(int32_t steps)
{
    fNumberOfSteps = steps;
}
void KorrinParm::SetValueNormalized(float) {}
float KorrinParm::GetValueNormalized()
{
    return 0.0f;
}
float KorrinParm::GetValueNormalized(int32_t)
{
    return 0.0f;
}
float KorrinParm::GetValueNormalized(float)
{
    return 0.0f;
}

void KorrinParm::GetFSSpec(FSSpec* out)
{
    if (out) *out = FSSpec{};
}

void KorrinParm::SetFSSpec(const FSSpec*) {}
void KorrinParm::GetCString(char* out)
{
    WriteEmpty(out);
}
void KorrinParm::SetCString(const char*) {}

char* KorrinParm::GetParmName(char* out) const
{
    // Copies the whole fName array, so out must hold sizeof(fName) bytes. GetParmNameBounded
    // serves smaller buffers.
    if (out) std::memcpy(out, fName, sizeof(fName));
    return out;
}

void KorrinParm::GetParmNameBounded(char* out, size_t cap) const
{
    CopyCStringBounded(out, fName, cap);
}

void KorrinParm::SetParmName(const char* name)
{
    // A null name becomes empty, and a longer name is cut to fit fName.
    CopyCStringBounded(fName, name ? name : "", sizeof(fName));
}

void KorrinParm::GetValueStringBounded(char* out, size_t cap)
{
    // The buffer is zero-filled, formatted at full size, and its last byte forced to 0 before the
    // bounded copy. An override that fills the whole buffer still yields a terminated string.
    char text[kKorrinTextSize] = {};
    GetValueString(text);
    text[kKorrinTextSize - 1] = 0;
    CopyCStringBounded(out, text, cap);
}

void KorrinParm::GetValueStringBounded(char* out, size_t cap, int32_t v)
{
    char text[kKorrinTextSize] = {};
    GetValueString(text, v);
    text[kKorrinTextSize - 1] = 0;
    CopyCStringBounded(out, text, cap);
}

void KorrinParm::GetValueStringBounded(char* out, size_t cap, float v)
{
    char text[kKorrinTextSize] = {};
    GetValueString(text, v);
    text[kKorrinTextSize - 1] = 0;
    CopyCStringBounded(out, text, cap);
}

void KorrinParm::GetValueStringNormalizedBounded(char* out, size_t cap, float n)
{
    char text[kKorrinTextSize] = {};
    GetValueStringNormalized(text, n);
    text[kKorrinTextSize - 1] = 0;
    CopyCStringBounded(out, text, cap);
}

void KorrinParm::GetCStringBounded(char* out, size_t cap)
{
    char text[kKorrinTextSize] = {};
    GetCString(text);
    text[kKorrinTextSize - 1] = 0;
    CopyCStringBounded(out, text, cap);
}

// k = ln 0.5 / ln((centre - min) / range): logs in double of float operands, k rounded to float.
// The centre maps to 0.5; with the centre in the middle k is 1 (linear).
float KorrinParm::SkewNormalize(float v)
{
    const float min = GetMinFloatValue();
    const float range = GetMaxFloatValue() - min;
    const float centre = GetCenterValue();
    // A zero range, or one that is NaN or infinite, returns 0 instead of dividing.
    if (!(range != 0.0f) || !std::isfinite(range)) return 0.0f;
    const float base = (v - min) / range;
    const float c = (centre - min) / range;
    // Example: min 0, max 100 and centre 25 give c = 0.25 and k = ln 0.5 / ln 0.25 = 0.5. Then v =
    // 25 maps to 0.25^0.5 = 0.5, and v = 100 maps to 1.
    if (!(c > 0.0f && c < 1.0f)) return base; // centre not strictly inside the range: linear
    const float k = float(std::log(0.5) / std::log(double(c)));
    return float(std::pow(double(base), double(k)));
}

float KorrinParm::SkewDenormalize(float n)
{
    const float min = GetMinFloatValue();
    const float range = GetMaxFloatValue() - min;
    const float centre = GetCenterValue();
    // This is the same guard as in SkewNormalize, but an unusable range answers min.
    if (!(range != 0.0f) || !std::isfinite(range)) return min;
    const float c = (centre - min) / range;
    if (!(c > 0.0f && c < 1.0f)) return min + n * range;
    const float k = float(std::log(0.5) / std::log(double(c)));
    // The exponent 1/k inverts the normalize curve. With centre 25 on 0..100, k is 0.5, so n = 0.5
    // gives 0 + 0.5^2 * 100 = 25.
    const float invK = 1.0f / k;
    return min + float(std::pow(double(n), double(invK))) * range;
}

// ---- FloatParm

FloatParm::FloatParm(uint32_t id, float init, float min, float max) : KorrinParm(id), fMin(min), fMax(max)
{
    fType = kParmTypeFloat;
    // An initial value outside the range is clamped (NaN becomes the minimum), so the value is
    // always defined.
    if (std::isnan(init) || init < min)
        init = min;
    else if (init > max)
        init = max;
    fInit = init;
    // fMin and fMax are set in the initializer list before this call, so SetFloatValue accepts the
    // clamped initial value.
    SetFloatValue(init);
    SetChanged(1);
    // The centre defaults to the midpoint, so c is 0.5, k is 1 and the curve stays linear until
    // SetCenterValue moves it.
    fCenter.store((min + max) * 0.5f, std::memory_order_relaxed);
}

FloatParm& FloatParm::operator=(float v)
{
    // Assignment ignores NaN but stores values outside min..max, unlike SetFloatValue. The changed
    // flag is raised either way.
    if (!std::isnan(v)) fValue.store(v, std::memory_order_relaxed);
    SetChanged(1);
    return *this;
}

void FloatParm::GetValueString(char* out)
{
    GetValueString(out, GetFloatValue());
}
void FloatParm::GetValueString(char* out, int32_t v)
{
    GetValueString(out, float(v));
}

void FloatParm::GetValueString(char* out, float v)
{
    // %f prints six decimals, so 0.5 gives "0.500000".
    if (out) std::snprintf(out, kKorrinTextSize, "%f", double(v));
}

void FloatParm::GetValueStringNormalized(char* out, float n)
{
    GetValueString(out, SkewDenormalize(n));
}

void FloatParm::SetFloatValue(float v)
{
    // NaN or out-of-range input leaves the value unchanged, yet the changed flag is still raised.
    if (!std::isnan(v) && v >= fMin && v <= fMax) fValue.store(v, std::memory_order_relaxed);
    SetChanged(1);
}

void FloatParm::SetValueNormalized(float n)
{
    SetFloatValue(SkewDenormalize(n));
}
float FloatParm::GetValueNormalized()
{
    return SkewNormalize(GetFloatValue());
}
float FloatParm::GetValueNormalized(int32_t v)
{
    return SkewNormalize(float(v));
}
float FloatParm::GetValueNormalized(float v)
{
    return SkewNormalize(v);
}

// ---- LongParm

LongParm::LongParm(uint32_t id, int32_t init, int32_t min, int32_t max)
    : KorrinParm(id), fMin(min), fMax(max), fInit(init)
{
    fType = kParmTypeLong;
    // The initial value is stored as given, without clamping to min..max.
    fValue.store(init, std::memory_order_relaxed);
    SetChanged(1);
    // The sum is taken in double, so min + max cannot overflow int32.
    fCenter.store(float((double(min) + double(max)) * 0.5), std::memory_order_relaxed);
    // Steps count the integers in min..max inclusive, so 0..10 gives 11. The difference is taken
    // in 64 bits.
    fNumberOfSteps = int32_t(int64_t(max) - int64_t(min) + 1);
}

LongParm& LongParm::operator=(int32_t v)
{
    fValue.store(v, std::memory_order_relaxed);
    SetChanged(1);
    return *this;
}

int32_t LongParm::SaturateToLong(double v, int32_t fallback)
{
    if (std::isnan(v)) return fallback;
    // Values at or beyond the int32 limits clamp to them, and the rest truncate toward zero: 2.9
    // gives 2 and -2.9 gives -2.
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

void LongParm::GetValueString(char* out)
{
    GetValueString(out, GetLongValue());
}

void LongParm::GetValueString(char* out, int32_t v)
{
    if (out) std::snprintf(out, kKorrinTextSize, "%d", int(v));
}

void LongParm::GetValueString(char* out, float v)
{
    if (!out) return;
    unsigned char text[256];
    // Formats through a Pascal-string buffer, then converts the result into out as a C string.
    FloatToPString(v, text, 2);
    PToCString(text, out);
}

void LongParm::GetValueStringNormalized(char* out, float n)
{
    if (fDataNature == kNatureLinearInt) {
        // Rounded like SetValueNormalized, so the text names the value a host's n selects.
        const float v = float(fMin) + n * float(int64_t(fMax) - int64_t(fMin));
        GetValueString(out, RoundToLong(v, GetLongValue()));
    } else {
        // Other natures go through the skew curve and are truncated by SaturateToLong, not
        // rounded.
        GetValueString(out, SaturateToLong(double(SkewDenormalize(n)), GetLongValue()));
    }
}

void LongParm::SetLongValue(int32_t v)
{
    fValue.store(v, std::memory_order_relaxed);
    SetChanged(1);
}

void LongParm::SetFloatValue(float v)
{
    // NaN is ignored; any other float is saturated and truncated, so 3.7 stores 3.
    if (std::isnan(v)) return;
    SetLongValue(SaturateToLong(double(v), GetLongValue()));
}

void LongParm::SetValueNormalized(float n)
{
    if (std::isnan(n)) return;
    // Linear integers round to the nearest step. Example: n = 0.5 on 0..3 gives 1.5, which rounds
    // to 2.
    if (fDataNature == kNatureLinearInt) {
        const float v = float(fMin) + n * float(int64_t(fMax) - int64_t(fMin));
        SetLongValue(RoundToLong(v, GetLongValue()));
    } else {
        SetFloatValue(SkewDenormalize(n));
    }
}

float LongParm::GetValueNormalized()
{
    return GetValueNormalized(GetLongValue());
}

float LongParm::GetValueNormalized(int32_t v)
{
    if (fDataNature == kNatureLinearInt) {
        const int64_t range = int64_t(fMax) - int64_t(fMin);
        // A single-value range, where min equals max, normalizes to 0.
        if (range == 0) return 0.0f;
        // Example: on 0..4, v = 3 gives 0.75.
        return float(int64_t(v) - int64_t(fMin)) / float(range);
    }
    return SkewNormalize(float(v));
}

float LongParm::GetValueNormalized(float v)
{
    // The float is first saturated to int32, with NaN falling back to fMin, and then mapped
    // linearly.
    if (fDataNature == kNatureLinearInt) return GetValueNormalized(SaturateToLong(double(v), fMin));
    return SkewNormalize(v);
}

// ---- SwitchParm, BypassParm

SwitchParm::SwitchParm(uint32_t id, int32_t init) : LongParm(id, init, 0, 1)
{
    fNumberOfSteps = 2;
    // As a choice, the switch takes the skew branches. Its centre of 0.5 keeps them linear, so
    // SetValueNormalized(0.7) denormalizes to 0.7, which truncates to 0.
    fDataNature = kNatureChoice;
}

void SwitchParm::GetValueString(char* out, int32_t v)
{
    if (out) std::snprintf(out, kKorrinTextSize, "%s", v != 0 ? "On" : "Off");
}

BypassParm::BypassParm() : SwitchParm(kBypassParmID, 0)
{
    fValue.store(0, std::memory_order_relaxed);
    SetParmName("Bypass");
    // The last SetChanged raises the flag after the value is reset and the name set.
    SetChanged(1);
    fAutomatable = 1;
}

void BypassParm::SetLongValue(int32_t v)
{
    // The unsigned cast turns negatives into large numbers, so only 0 and 1 pass. Anything else is
    // ignored and raises no flag.
    if (uint32_t(v) <= 1u) LongParm::SetLongValue(v);
}

// ---- PtrParm

PtrParm::PtrParm(uint32_t id, void* ptr) : LongParm(id, 0, 0, 0x7FFFFFFF)
{
    fType = kParmTypePtr;
    SetPtrValue(ptr);
    fConsolable = 0;
}

PtrParm& PtrParm::operator=(void* ptr)
{
    SetPtrValue(ptr);
    return *this;
}

int32_t PtrParm::GetLongValue()
{
    // The pointer's integer is narrowed to int32 here.
    return int32_t(fPtr.load(std::memory_order_relaxed));
}

void PtrParm::SetLongValue(int32_t v)
{
    // The long is stored as the pointer's integer, which GetLongValue and GetPtrValue read back.
    fPtr.store(intptr_t(v), std::memory_order_relaxed);
    SetChanged(1);
}

void* PtrParm::GetPtrValue()
{
    // Acquire: what the writer made before publishing the address is visible to the reader.
    return reinterpret_cast<void*>(fPtr.load(std::memory_order_acquire));
}

void PtrParm::SetPtrValue(void* ptr)
{
    // This release store pairs with the acquire load in GetPtrValue.
    fPtr.store(reinterpret_cast<intptr_t>(ptr), std::memory_order_release);
    SetChanged(1);
}

// ---- CStringParm

CStringParm::CStringParm(uint32_t id, const char* text) : KorrinParm(id)
{
    SetCString(text);
    fType = kParmTypeCString;
    fConsolable = 0;
}

void CStringParm::GetCString(char* out)
{
    if (out) std::memcpy(out, fText, sizeof(fText));
}

void CStringParm::SetCString(const char* text)
{
    if (!text) text = "";
    // Text is cut to kKorrinTextSize - 1 bytes. Unchanged text returns before SetChanged, so
    // setting the same string raises no flag.
    const size_t n = strnlen(text, kKorrinTextSize - 1);
    if (std::strlen(fText) == n && std::memcmp(fText, text, n) == 0) return;
    std::memcpy(fText, text, n);
    // The tail is zero-filled, so GetCString's full-array memcpy copies no leftover bytes.
    std::memset(fText + n, 0, sizeof(fText) - n);
    SetChanged(1);
}

// ---- FileSpecParm

FileSpecParm::FileSpecParm(uint32_t id, const FSSpec* spec) : KorrinParm(id)
{
    // A null spec leaves fSpec as constructed, and the flag is raised anyway.
    if (spec) std::memcpy(&fSpec, spec, sizeof(FSSpec));
    SetChanged(1);
    fType = kParmTypeFSSpec;
    fConsolable = 0;
}

void FileSpecParm::GetFSSpec(FSSpec* out)
{
    if (out) std::memcpy(out, &fSpec, sizeof(FSSpec));
}

void FileSpecParm::SetFSSpec(const FSSpec* spec)
{
    // A null spec keeps the old spec but still raises the changed flag.
    if (spec) std::memcpy(&fSpec, spec, sizeof(FSSpec));
    SetChanged(1);
}

// ---- CustomDataParm

CustomDataParm::CustomDataParm(uint32_t id) : KorrinParm(id)
{
    fType = kParmTypeCustomData;
    fConsolable = 0;
}

uint32_t CustomDataParm::GetCustomData(void*, uint32_t&)
{
    // Like the base, this kind reports no data and ignores what it is given.
    return 0;
}
void CustomDataParm::SetCustomData(const void*, uint32_t) {}
