/*
 * Answers the MAS host's questions about the plug-in from the owned description, and makes
 * effects. Each setting query builds a fresh parameter object through MakeParameter, reads it and
 * lets a unique_ptr delete it, so no setting data is cached between calls. MakeParameter refuses
 * 'byps', so the queries that cover bypass answer it by hand. Effects join fEffects only when
 * MakeEffect finishes them and leave through EffectDying. The destructor clears each remaining
 * effect's class pointer before deleting the description.
 */
#include "hosts/mas/MasKorrinClass.h"

#include "hosts/mas/MasKorrinEffect.h"

#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "platform/mas/BundleResources.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// The one setting with no parameter behind it: MakeParameter returns null for it, and
// GetIsBypassAutomatable hands it out.
constexpr MasSettingID kBypassID = FourCC("byps");

// MAS setting types by the parameter's type code.
int32_t MasTypeOf(int32_t parmType)
{
    // Each listed type code maps to one host code; any unlisted type falls to the default.
    switch (parmType) {
    case kParmTypeFloat:
        return 12;
    case kParmTypeLong:
        return 0;
    case kParmTypeCString:
        return 8;
    case 4:
        return 9;
    default:
        return 10;
    }
}

// MAS setting flags by the parameter's data nature.
uint32_t MasFlagsOf(int32_t nature)
{
    // Unset and continuous share a value, and unlisted natures fall to the default;
    // GetPublicSettingInfo adds kMasAutomatableFlag to the result.
    switch (nature) {
    case kNatureUnset:
    case kNatureContinuous:
        return 0;
    case kNatureChoice:
        return 1;
    case kNatureLinearInt:
        return 5;
    default:
        return 2;
    }
}

// Added rather than ORed, which gives the same bits only while the nature flags stay below it.
constexpr uint32_t kMasAutomatableFlag = 0x8000;
} // namespace

MasKorrinClass::MasKorrinClass(KorrinPlugInInfo* info) : fInfo(info) {}

MasKorrinClass::~MasKorrinClass()
{
    for (MasKorrinEffect* effect : fEffects)
        effect->ClassDying();
    delete fInfo;
    // Cleared only when it still names this class, so deleting an older class leaves a newer one
    // exported; the logger goes by exchange, so the unload function's second delete finds null.
    if (gKorrinClass == this) gKorrinClass = nullptr;
    delete gKorrinLogger.exchange(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Identity and notifications (host main thread; never blocks)
// ---------------------------------------------------------------------------------------------------

void MasKorrinClass::GetID(uint32_t* manufacturer, uint32_t* plugIn)
{
    // Without a description both IDs read 0; null out-pointers are skipped.
    if (manufacturer) *manufacturer = fInfo ? fInfo->GetManufacturerID() : 0;
    if (plugIn) *plugIn = fInfo ? fInfo->GetPlugInID() : 0;
}

void MasKorrinClass::GetName(MasString* name)
{
    if (!name) return;
    // Zero-filled, so a missing description yields an empty name.
    char text[kKorrinTextSize] = {};
    if (fInfo) fInfo->GetNameBounded(text, sizeof text);
    name->Set(text);
}

void MasKorrinClass::SetDefaultCategory(const MasString* category)
{
    // A null category stores an empty string, which GetCategory then reports.
    fCategory = category ? category->Get() : "";
}

void MasKorrinClass::GetCategory(MasString* category)
{
    if (category) category->Set(fCategory.c_str());
}

void MasKorrinClass::Changed(int32_t change)
{
    // Loops over a copy, so the loop still holds if a notified effect ends up erased from fEffects
    // through EffectDying; each effect's exceptions are swallowed, so the others are still told.
    for (MasKorrinEffect* effect : std::vector<MasKorrinEffect*>(fEffects)) {
        try {
            effect->Changed(change);
        } catch (...) {
        }
    }
}

void MasKorrinClass::GetNthPresetName(MasExceptionRecord* e, int32_t n, MasString* name)
{
    BundleResources::GetNthPresetName(e, n, name);
}

void MasKorrinClass::GetNthPreset(MasExceptionRecord* e, int32_t n, IMotuStream* stream, uint32_t* size)
{
    BundleResources::GetNthPreset(e, n, stream, size);
}

int32_t MasKorrinClass::GetNumVariants()
{
    return fInfo ? fInfo->GetNumVariants() : 0;
}

int32_t MasKorrinClass::GetSurroundModelInfo(int32_t variant, int32_t* inputs, int32_t* outputs)
{
    // With no description it returns 1 and leaves both counts untouched. Example: 6 outputs set
    // *outputs = 6 and return 4, 4 outputs return 2, and 2 outputs return 1.
    if (!fInfo) return 1;
    const int32_t out = fInfo->GetNumOutputs(variant);
    if (inputs) *inputs = fInfo->GetNumInputs(variant);
    if (outputs) *outputs = out;
    return out == 4 ? 2 : out == 6 ? 4 : 1;
}

// ---------------------------------------------------------------------------------------------------
// Effects (host main thread)
// ---------------------------------------------------------------------------------------------------

IMasEffect* MasKorrinClass::MakeEffect(MasExceptionRecord* e, int32_t variant, int32_t instanceID)
{
    // A variant outside 0..count-1 is refused through the record before anything is allocated; a
    // null record just gets null back.
    if (!fInfo || variant < 0 || variant >= fInfo->GetNumVariants()) {
        if (e) e->Raise(MasException(kMasErrParam, "no such variant"));
        return nullptr;
    }
    MasKorrinEffect* effect = nullptr;
    const bool made = MasCatch(e, [&] {
        effect = new MasKorrinEffect(this, variant, instanceID);
        if (!effect->IsComplete()) throw MasException(kMasErrNoMemory, "the effect could not be built");
        // Pushed only after the completeness check, so fEffects never lists an incomplete effect.
        fEffects.push_back(effect);
    });
    if (made) return effect;
    // On failure an effect already built goes back through Release, not delete; it never reached
    // fEffects.
    if (effect) effect->Release();
    return nullptr;
}

void MasKorrinClass::EffectDying(MasKorrinEffect* effect)
{
    // Removes every copy of the pointer; an effect not in the list changes nothing.
    fEffects.erase(std::remove(fEffects.begin(), fEffects.end(), effect), fEffects.end());
}

// ---------------------------------------------------------------------------------------------------
// Public settings (host main thread; fresh parameter objects, deleted after use)
// ---------------------------------------------------------------------------------------------------

KorrinParm* MasKorrinClass::MakeParameter(MasSettingID id)
{
    // IDs above 0x7FFFFFFF would turn negative as int32_t, so they are refused along with 'byps';
    // any other ID goes to GetParameter unchanged.
    if (!fInfo || id == kBypassID || id > 0x7FFFFFFF) return nullptr;
    return fInfo->GetParameter(int32_t(id));
}

int32_t MasKorrinClass::GetNumPublicSettings()
{
    return fInfo ? fInfo->GetNumParameters(0) : 0;
}

MasSettingID MasKorrinClass::GetPublicSettingID(int32_t index)
{
    // With no description the count is 0, so this check also keeps fInfo from being used; a null
    // parameter gives kMasNoSetting too.
    if (index < 0 || index >= GetNumPublicSettings()) return kMasNoSetting;
    std::unique_ptr<KorrinParm> p(fInfo->GetParameter(index));
    return p ? p->GetParmID() : kMasNoSetting;
}

void MasKorrinClass::GetPublicSettingInfo(MasSettingID id, MasString* name, int32_t* type, uint32_t* flags)
{
    // Bypass is answered before MakeParameter, which would return null: type 0, with the
    // automatable bit added to 1.
    if (id == kBypassID) {
        if (name) name->Set("Bypass");
        if (type) *type = 0;
        if (flags) *flags = 1 + kMasAutomatableFlag;
        return;
    }
    std::unique_ptr<KorrinParm> p(MakeParameter(id));
    if (!p) return;
    if (name) name->Set(p->ParmName(), 31);
    if (type) *type = MasTypeOf(p->GetParmType());
    // Example: an automatable linear-int parameter gives 5 + 0x8000 = 0x8005.
    if (flags) *flags = MasFlagsOf(p->GetDataNature()) + (p->GetAutomatable() ? kMasAutomatableFlag : 0);
}

void MasKorrinClass::GetPublicSettingRange(MasSettingID id, double* min, double* max, double* mid,
                                           double* def)
{
    std::unique_ptr<KorrinParm> p(MakeParameter(id));
    // Unknown IDs leave every output untouched; bypass gets 0..1 with default 0, and its mid is
    // left unset.
    if (!p) {
        if (id == kBypassID) {
            if (min) *min = 0.0;
            if (max) *max = 1.0;
            if (def) *def = 0.0;
        }
        return;
    }
    // Types other than long and float report 0 for all four values; the default is the value a
    // freshly made parameter object holds.
    double lo = 0.0, hi = 0.0, centre = 0.0, initial = 0.0;
    if (p->GetParmType() == kParmTypeLong) {
        lo = p->GetMinLongValue();
        hi = p->GetMaxLongValue();
        centre = p->GetCenterValue();
        initial = p->GetLongValue();
    } else if (p->GetParmType() == kParmTypeFloat) {
        lo = p->GetMinFloatValue();
        hi = p->GetMaxFloatValue();
        centre = p->GetCenterValue();
        initial = p->GetFloatValue();
    }
    if (min) *min = lo;
    if (max) *max = hi;
    if (mid) *mid = centre;
    if (def) *def = initial;
}

bool MasKorrinClass::GetIsBypassAutomatable(MasSettingID* bypassID)
{
    // Always true; the ID is written only when an out-pointer is given.
    if (bypassID) *bypassID = kBypassID;
    return true;
}

bool MasKorrinClass::SupportsComparingSetting(MasSettingID id)
{
    std::unique_ptr<KorrinParm> p(MakeParameter(id));
    // Only numeric parameters may be compared; bypass and unknown IDs give false.
    return p && (p->GetParmType() == kParmTypeLong || p->GetParmType() == kParmTypeFloat);
}

// The report stays (a host that asks is told through the DevKit's assertion routine), but the answer
// compares the two settings' bytes instead of always saying "equal".
bool MasKorrinClass::SettingsAreEqual(MasSettingID, uint32_t size, const void* a, const void* b)
{
    MasDevKitAssert("0", "MasKorrinClass", 321);
    // Zero length is equal; one null pointer differs, two nulls are equal; otherwise the first
    // size bytes are compared.
    if (size == 0) return true;
    if (!a || !b) return a == b;
    return std::memcmp(a, b, size) == 0;
}

void MasKorrinClass::GetStringForValue(MasSettingID id, double value, MasString* text)
{
    std::unique_ptr<KorrinParm> p(MakeParameter(id));
    if (!p || !text) return;
    // Formats on a throwaway parameter, so no stored setting changes; the double narrows to float,
    // and long parameters get it through SetFloatValue as well.
    p->SetFloatValue(float(value));
    char buffer[kKorrinTextSize] = {};
    p->GetValueStringBounded(buffer, sizeof buffer);
    text->Set(buffer);
}

int32_t MasKorrinClass::Hook(int32_t selector, void*, void* out)
{
    // Selector 3 writes a 4-byte int32 through memcpy, so out need not be aligned; selector 4
    // writes one byte; any other selector returns 0 and leaves out untouched.
    if (selector == 3) {
        if (out) {
            const int32_t v = 33;
            std::memcpy(out, &v, 4);
        }
        return 1;
    }
    if (selector == 4) {
        if (out) *static_cast<uint8_t*>(out) = 1;
        return 1;
    }
    return 0;
}
