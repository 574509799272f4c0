/*
 * Implements the plug-in type records. The constructors store the type and product IDs, category
 * and AS flag, and the Define and Attach calls record the name, sample rates, stem formats and
 * creator. Gestalt answers from the selectors added with AddGestalt. InstantiateProcess makes a
 * process through the creator, attaches it with the group's pending rate and channel counts, and
 * runs its init.
 */
#include "platform/digidesign/CEffectType.h"

#include <algorithm>
#include <cstring>

#include "platform/digidesign/CProcess.h"
#include "platform/digidesign/CProcessGroup.h"

CProcessType::CProcessType(OSType typeID, OSType productID, uint32_t category, bool isAS)
    : fTypeID(typeID), fProductID(productID), fCategory(category), fIsAS(isAS)
{
}

CProcessType::~CProcessType() = default;

ComponentResult CProcessType::Gestalt(OSType selector, int32_t* result)
{
    // A selector added at least once is known (1, no error); any other gives 0 and the
    // unknown-selector error.
    const bool known = std::find(fGestalts.begin(), fGestalts.end(), selector) != fGestalts.end();
    if (result) *result = known ? 1 : 0;
    return known ? kFicNoErr : kFicUnknownSelectorErr;
}

ComponentResult CProcessType::InstantiateProcess(CEffectProcess** result)
{
    // The out-pointer is cleared first, so every failure path leaves it null.
    if (result) *result = nullptr;
    if (!fCreator) return kFicUnknownTypeErr;
    CEffectProcess* process = fCreator();
    if (!process) return memFullErr;
    // Without a group, the process is attached with a rate and channel counts of zero.
    const int32_t rate = fGroup ? fGroup->fPendingRate : 0;
    const int32_t inputs = fGroup ? fGroup->fPendingInputs : 0;
    const int32_t outputs = fGroup ? fGroup->fPendingOutputs : 0;
    process->AttachInstance(this, rate, inputs, outputs);
    const ComponentResult error = process->EffectInit();
    // A process whose init fails is deleted here and never reaches the caller.
    if (error != kFicNoErr) {
        delete process;
        return error;
    }
    if (result) *result = process;
    return kFicNoErr;
}

CEffectType::CEffectType(OSType typeID, OSType productID, uint32_t category, bool isAS)
    : CProcessType(typeID, productID, category, isAS)
{
}

void CEffectType::DefineTypeNames(const char* names)
{
    // Null becomes an empty name, and longer text is cut so the last byte always ends the string.
    std::strncpy(fName, names ? names : "", sizeof fName - 1);
    fName[sizeof fName - 1] = 0;
}

void CEffectType::DefineSampleRateSupport(int32_t rates)
{
    fRates = rates;
}

// The third stem argument is ignored.
void CEffectType::DefineStemFormats(int32_t input, int32_t output, int32_t)
{
    fInputStem = input;
    fOutputStem = output;
}

// Only the creator is kept, and a later call replaces it.
void CEffectType::AttachEffectProcessCreator(EffectProcessCreator creator, void*)
{
    fCreator = creator;
}

void CEffectType::AddGestalt(OSType selector)
{
    fGestalts.push_back(selector);
}

// RTAS types pass false for the AS flag to both constructors.
CEffectTypeRTAS::CEffectTypeRTAS(OSType typeID, OSType productID, uint32_t category)
    : CProcessType(typeID, productID, category, false), CEffectType(typeID, productID, category, false)
{
}

// AS types pass true for the AS flag.
CEffectTypeAS::CEffectTypeAS(OSType typeID, OSType productID, uint32_t category)
    : CProcessType(typeID, productID, category, true), CEffectType(typeID, productID, category, true)
{
}
