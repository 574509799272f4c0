/*
 * Stores each page table as an array of row pointers into one malloc block, and every lookup is
 * bounds-checked and answers -1 outside the table. The list owns its tables and finds one by type
 * and controls per page.
 */
#include "framework/core/KorrinPageTable.h"

#include <cstdlib>

KorrinPageTable::KorrinPageTable(uint32_t type, uint32_t controlsPerPage)
    : fPageTableType(type), fControlsPerPage(controlsPerPage)
{
}

KorrinPageTable::~KorrinPageTable()
{
    // fTable[0] is the start of the slot block, so the block is freed before the row array that
    // points into it.
    if (fTable) std::free(fTable[0]);
    std::free(fTable);
}

bool KorrinPageTable::AllocatePages(uint32_t pages)
{
    if (fTable) std::free(fTable[0]);
    std::free(fTable);
    fTable = nullptr;
    fNumPages = 0;
    // Zero pages or zero controls per page leave an empty table and still count as success.
    if (pages == 0 || fControlsPerPage == 0) return true;
    const size_t slots = size_t(pages) * fControlsPerPage;
    // Example: 3 pages of 8 controls take 3 row pointers and one block of 24 slots, and row p
    // starts at block + p*8.
    auto** table = static_cast<int32_t**>(std::malloc(pages * sizeof(int32_t*)));
    auto* block = static_cast<int32_t*>(std::malloc(slots * sizeof(int32_t)));
    // If either allocation fails, both are released, leaving the table empty as cleared above.
    if (!table || !block) {
        std::free(table);
        std::free(block);
        return false;
    }
    for (size_t i = 0; i < slots; ++i)
        block[i] = -1;
    for (uint32_t p = 0; p < pages; ++p)
        table[p] = block + size_t(p) * fControlsPerPage;
    fTable = table;
    fNumPages = pages;
    return true;
}

void KorrinPageTable::SetControl(uint32_t page, uint32_t slot, int32_t value)
{
    if (fTable && page < fNumPages && slot < fControlsPerPage) fTable[page][slot] = value;
}

int32_t KorrinPageTable::GetControlForPage(uint32_t page, uint32_t slot) const
{
    if (!fTable || page >= fNumPages || slot >= fControlsPerPage) return -1;
    return fTable[page][slot];
}

KorrinPageTableList::~KorrinPageTableList()
{
    for (KorrinPageTable* t : fTables)
        delete t;
}

void KorrinPageTableList::AddPageTable(KorrinPageTable* table)
{
    if (table) fTables.push_back(table);
}

KorrinPageTable* KorrinPageTableList::GetPageTable(uint32_t type, uint32_t controlsPerPage) const
{
    KorrinPageTable* found = nullptr;
    // The scan does not stop at the first match, so when several tables match, the one appended
    // last wins.
    for (KorrinPageTable* t : fTables)
        if (t->GetPageTableType() == type && t->GetNumControlsPerPage() == controlsPerPage) found = t;
    return found;
}
