/*
 * Supplies default answers for a plug-in description: most queries return fixed empty values (no
 * variants, parameters, names or process), while identity, the about ID and the MIDI, sync and
 * synth flags come from fields a subclass fills in. The page-table list is built from the factory
 * pointer on the first request, kept, and deleted by the destructor. The bounded name getters run
 * the fixed-size virtual text outputs through a local kKorrinTextSize buffer and then copy the
 * result to the caller's capacity.
 */
#include "framework/core/KorrinPlugInInfo.h"

#include "framework/core/KorrinPageTable.h"
#include "framework/core/StringUtils.h"

KorrinPlugInInfo::KorrinPlugInInfo() = default;

KorrinPlugInInfo::~KorrinPlugInInfo()
{
    // Deleting null is a no-op, so this also covers a list that was never requested or a factory
    // that returned null.
    delete fPageTableList;
}

OSType KorrinPlugInInfo::GetPlugInID()
{
    return fPlugInID;
}
OSType KorrinPlugInInfo::GetManufacturerID()
{
    return fManufacturerID;
}

void KorrinPlugInInfo::GetName(char* out)
{
    if (out) out[0] = 0;
}

int32_t KorrinPlugInInfo::GetNumVariants()
{
    return 0;
}
int32_t KorrinPlugInInfo::inputStemFormat(int32_t)
{
    return 9;
}
int32_t KorrinPlugInInfo::outputStemFormat(int32_t)
{
    return 9;
}
int32_t KorrinPlugInInfo::GetNumInputs(int32_t)
{
    return 0;
}
int32_t KorrinPlugInInfo::GetNumOutputs(int32_t)
{
    return 0;
}
int32_t KorrinPlugInInfo::GetLatency(int32_t)
{
    return 0;
}

void KorrinPlugInInfo::GetVariantName(int32_t, char* out)
{
    if (out) out[0] = 0;
}

OSType KorrinPlugInInfo::GetVariantID(int32_t)
{
    return kNoParmID;
}
int32_t KorrinPlugInInfo::GetNumParameters(int32_t)
{
    return 0;
}
int32_t KorrinPlugInInfo::GetNumPrivateParms(int32_t)
{
    return 0;
}
KorrinParm* KorrinPlugInInfo::GetParameter(int32_t)
{
    return nullptr;
}

uint32_t KorrinPlugInInfo::GetParameterIDFromIndex(int32_t index)
{
    // The factory returns a new parameter owned by the caller, so it is built only to read its ID
    // and is deleted straight away. With an overriding factory, each lookup costs one allocation.
    KorrinParm* p = GetParameter(index);
    if (!p) return kNoParmID;
    const uint32_t id = p->GetParmID();
    delete p;
    return id;
}

KorrinParm* KorrinPlugInInfo::GetPrivateParameter(int32_t)
{
    return nullptr;
}
int32_t KorrinPlugInInfo::GetAboutID()
{
    return fAboutID;
}
int32_t KorrinPlugInInfo::GetMainDLOG_ID(int32_t)
{
    return 0;
}
int32_t KorrinPlugInInfo::GetBackgroundPictID(int32_t)
{
    return 0;
}
KorrinProcess* KorrinPlugInInfo::MakeProcess(int32_t)
{
    return nullptr;
}
int32_t KorrinPlugInInfo::PlugWantsMidi()
{
    return fWantsMidi;
}
int32_t KorrinPlugInInfo::PlugWantsSync()
{
    return fWantsSync;
}
int32_t KorrinPlugInInfo::PlugIsSynth()
{
    return fIsSynth;
}
int32_t KorrinPlugInInfo::WantsToSaveChunks(int32_t)
{
    return 0;
}
int32_t KorrinPlugInInfo::GetNiceVariant(int32_t, int32_t, int32_t)
{
    return -1;
}

void KorrinPlugInInfo::MemEstimate(int32_t* a, int32_t* b)
{
    if (a) *a = 0;
    if (b) *b = 0;
}

int32_t KorrinPlugInInfo::GetVersion()
{
    return 0x10000;
}
int32_t KorrinPlugInInfo::GetCategory()
{
    return 0;
}

KorrinPageTableList* KorrinPlugInInfo::GetPageTableList()
{
    // A separate made flag, rather than a null check, keeps a factory that returns null from being
    // called again on later requests.
    if (!fPageTableListMade) {
        fPageTableList = fPageTableFactory ? fPageTableFactory() : nullptr;
        fPageTableListMade = true;
    }
    return fPageTableList;
}

void KorrinPlugInInfo::GetNameBounded(char* out, size_t cap)
{
    // The buffer starts zeroed, so an override that writes nothing gives an empty name.
    char text[kKorrinTextSize] = {};
    GetName(text);
    // Forcing the last byte to NUL bounds the copy even if an override leaves its text
    // unterminated.
    text[kKorrinTextSize - 1] = 0;
    CopyCStringBounded(out, text, cap);
}

void KorrinPlugInInfo::GetVariantNameBounded(int32_t variant, char* out, size_t cap)
{
    char text[kKorrinTextSize] = {};
    GetVariantName(variant, text);
    text[kKorrinTextSize - 1] = 0;
    CopyCStringBounded(out, text, cap);
}
