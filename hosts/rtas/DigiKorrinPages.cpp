// Control-surface queries: which library control sits in each slot of each page of a surface layout.
// One current table, replaced when a query names another (type, controls per page). Host main thread.
#include "framework/core/KorrinPageTable.h"
#include "framework/core/KorrinParm.h"
#include "hosts/rtas/DigiKorrinHost.h"
#include "hosts/rtas/DigiKorrinProcess.h"

bool DigiKorrinProcess::DoWeHaveAValidPageTable(OSType table, int16_t perPage)
{
    return fCurrentPageTable && fCurrentPageTable->GetPageTableType() == table && perPage > 0 &&
           fCurrentPageTable->GetNumControlsPerPage() == uint32_t(perPage);
}

bool DigiKorrinProcess::CreatePageTable(OSType table, int16_t perPage)
{
    if (!DoWeHaveAValidPageTable(table, perPage)) {
        KorrinPageTableList* list = fHost ? fHost->GetPageTableList() : nullptr;
        if (list) fCurrentPageTable = perPage > 0 ? list->GetPageTable(table, uint32_t(perPage)) : nullptr;
    }
    return fCurrentPageTable != nullptr && DoWeHaveAValidPageTable(table, perPage);
}

bool DigiKorrinProcess::HasCustomizedPageTable(OSType table, int16_t perPage)
{
    return CreatePageTable(table, perPage);
}

int32_t DigiKorrinProcess::GetNumControlPages(OSType table, int16_t perPage)
{
    if (!CreatePageTable(table, perPage)) return 0;
    return int32_t(fCurrentPageTable->GetNumPages());
}

// A slot the host names outside the row (or a negative page or slot) answers no control.
int32_t DigiKorrinProcess::GetControlForPage(OSType table, int16_t perPage, int32_t page, int32_t slot)
{
    if (!CreatePageTable(table, perPage) || page < 0 || slot < 0 || slot >= perPage) return 0;
    const int32_t entry = fCurrentPageTable->GetControlForPage(uint32_t(page), uint32_t(slot));
    if (entry == int32_t(kBypassParmID)) return ControlIndexFromParmID(kBypassParmID);
    return entry < 0 ? 0 : ControlIndexFromParmID(uint32_t(entry));
}
