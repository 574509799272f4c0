/*
 * Keeps the group's table of process types, owned and deleted with the group, and finds them by
 * type ID or by position. It also counts the FIC objects created, and the CEffectGroup part stores
 * the manufacturer and plug-in texts in fixed 64-byte buffers.
 */
#include "platform/digidesign/CProcessGroup.h"

#include <cstring>

#include "platform/digidesign/CEffectType.h"
#include "platform/toolbox/Resources.h"

CProcessGroupInterface::~CProcessGroupInterface()
{
    for (CProcessType* type : fTypes)
        delete type;
}

ComponentResult CProcessGroupInterface::InstantiateProcess(OSType typeID, CEffectProcess** result)
{
    // Only clears the result and checks that the type exists, so it reports no error without
    // making a process; the entry routine Instantiate turns that case into kFicUnknownTypeErr.
    if (result) *result = nullptr;
    return GetProcessTypeFromOSType(typeID) ? kFicNoErr : kFicUnknownTypeErr;
}

CProcessType* CProcessGroupInterface::GetProcessTypeFromOSType(OSType typeID)
{
    // Linear search in the order added: of two types sharing an ID, the first one wins.
    for (CProcessType* type : fTypes)
        if (type->GetTypeID() == typeID) return type;
    return nullptr;
}

CProcessGroup::CProcessGroup() = default;
CProcessGroup::~CProcessGroup() = default;

ComponentResult CProcessGroup::Gestalt(OSType, OSType, int32_t* result)
{
    if (result) *result = 0;
    return kFicUnknownSelectorErr;
}

void CProcessGroup::CreateFicObjects()
{
    ++fFicObjects;
}

// The connection goes with the objects: the next instantiation connects again.
void CProcessGroup::FreeFicObjects()
{
    if (fFicObjects > 0) --fFicObjects;
    // The count never goes below zero; the server pointer is dropped only when the last object is
    // freed.
    if (fFicObjects == 0) gOurFicServer = nullptr;
}

void CProcessGroup::RestoreResourceFile(int16_t file)
{
    UseResFile(file);
}

CProcessType* CProcessGroup::GetType(int32_t index) const
{
    return index >= 0 && index < int32_t(fTypes.size()) ? fTypes[size_t(index)] : nullptr;
}

namespace
{
void CopyText(char* out, size_t capacity, const char* text)
{
    if (!text) text = "";
    // A null text becomes empty. At most capacity - 1 bytes are copied and the last byte is always
    // NUL, so a 70-character text keeps its first 63.
    std::strncpy(out, text, capacity - 1);
    out[capacity - 1] = 0;
}
} // namespace

void CEffectGroup::DefineManufacturerNamesAndID(const char* names, OSType manufacturerID)
{
    CopyText(fManufacturerNames, sizeof fManufacturerNames, names);
    fManufacturerID = manufacturerID;
}

void CEffectGroup::DefinePlugInNamesAndVersion(const char* names, int32_t version)
{
    CopyText(fPlugInNames, sizeof fPlugInNames, names);
    fVersion = version;
}

void CEffectGroup::AddEffectType(CProcessType* type)
{
    if (!type) return;
    // The back-pointer lets the type reach the group's pending rate and stream counts when it
    // instantiates a process.
    type->SetGroup(this);
    fTypes.push_back(type);
}

// The library answers what it knows of the group itself; everything else is unknown.
ComponentResult CEffectGroup::Gestalt(OSType, OSType, int32_t* result)
{
    if (result) *result = 0;
    return kFicUnknownSelectorErr;
}
