/*
 * Gives controls their library defaults. The process control answers placeholder results (empty
 * texts, 0 for keys and typed values) and takes its steps, default, flag, index, automatable flag
 * and units from a PlugInControl record, which GetUnitsString later copies out.
 */
#include "platform/digidesign/CPluginControl.h"

#include <algorithm>
#include <cstring>

void CPluginControl::GetUnitsString(char* out, int32_t max)
{
    if (!out || max < 0) return;
    // At most max characters are copied and a NUL is then written at out[n], so out must hold max
    // + 1 bytes; with max 3 and units "msec" the caller gets "mse".
    const size_t n = std::min(std::strlen(fUnits), size_t(max));
    std::memcpy(out, fUnits, n);
    out[n] = 0;
}

OSType CProcessControl::GetID()
{
    return FourCC("____");
}

int32_t CProcessControl::GetNumSteps()
{
    return fSteps;
}

int32_t CProcessControl::ConvertStringToValue(const char*)
{
    return 0;
}

int32_t CProcessControl::IsKeyValid(char)
{
    return 0;
}

void CProcessControl::GetNameOfLength(char* name, int32_t length, OSType)
{
    if (name && length >= 0) name[0] = 0;
}

void CProcessControl::GetValueString(char* text, int32_t maximum, int32_t)
{
    if (text && maximum >= 0) text[0] = 0;
}

int32_t CProcessControl::IsAutomatable()
{
    return fAutomatable;
}

void CProcessControl::InitMinimalControlSet(const PlugInControl* record)
{
    if (!record) return;
    fFlag = record->flag;
    fSteps = record->steps;
    fAutomatable = record->automatable;
    fDefault = record->defaultValue;
    fIndex = record->index;
    const char* units = record->units[0] ? record->units[0] : "";
    // Copies at most 15 bytes, so the last byte of fUnits keeps its zero from initialization; a
    // null first units entry counts as empty.
    std::strncpy(fUnits, units, sizeof fUnits - 1);
}
