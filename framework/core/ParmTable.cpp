/*
 * Keeps owned parameters in two parallel vectors, IDs and pointers, sized once at construction;
 * AddParm fills the lowest free slot, lookups scan linearly, and the destructor deletes every
 * pointer.
 */
#include "framework/core/ParmTable.h"

#include "framework/core/KorrinParm.h"

// A zero or negative count gives an empty table, in which every AddParm fails.
ParmTable::ParmTable(int32_t entries)
    : fIDs(size_t(entries > 0 ? entries : 0), kNoParmID), fParms(size_t(entries > 0 ? entries : 0), nullptr)
{
}

ParmTable::~ParmTable()
{
    for (KorrinParm* parm : fParms)
        delete parm;
}

bool ParmTable::AddParm(KorrinParm* parm)
{
    if (!parm) return false;
    for (size_t i = 0; i < fParms.size(); ++i) {
        if (fParms[i]) continue;
        fParms[i] = parm;
        fIDs[i] = parm->GetParmID();
        return true;
    }
    return false;
}

KorrinParm* ParmTable::GetParmFromType(uint32_t id) const
{
    for (size_t i = 0; i < fIDs.size(); ++i)
        if (fParms[i] && fIDs[i] == id) return fParms[i];
    return nullptr;
}

KorrinParm* ParmTable::GetParmFromIndex(int32_t index) const
{
    if (index < 0 || size_t(index) >= fParms.size()) return nullptr;
    return fParms[size_t(index)];
}
