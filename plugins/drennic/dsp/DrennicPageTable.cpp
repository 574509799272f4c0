/*
 * Fills each control-surface layout's page table with parameter IDs. The base constructor
 * allocates the pages, and Fill and FillRange write values into consecutive slots of one page.
 * Each layout constructor spreads parameters 0..15 over its pages and puts the bypass ID in a
 * fixed slot. DrennicPageTableList adds ten layouts in a fixed order; DrennicControl24Table fills
 * its table but is not added.
 */
#include "plugins/drennic/dsp/DrennicPageTable.h"

#include "framework/core/KorrinParm.h"

namespace
{
// Cast once so the bypass ID can sit in an initializer_list<int32_t> next to plain parameter
// numbers.
constexpr int32_t kByps = int32_t(kBypassParmID);
}

DrennicPageTable::DrennicPageTable(uint32_t type, uint32_t controlsPerPage, uint32_t pages)
    : KorrinPageTable(type, controlsPerPage)
{
    // Pages are allocated before any derived constructor body calls Fill or FillRange.
    AllocatePages(pages);
}

void DrennicPageTable::Fill(uint32_t page, uint32_t firstSlot, std::initializer_list<int32_t> values)
{
    uint32_t slot = firstSlot;
    for (int32_t v : values)
        SetControl(page, slot++, v);
}

void DrennicPageTable::FillRange(uint32_t page, uint32_t firstSlot, int32_t first, int32_t last)
{
    uint32_t slot = firstSlot;
    // Writes last - first + 1 slots, for example FillRange(1, 0, 8, 15) puts 8..15 into slots
    // 0..7; if first is greater than last, nothing is written.
    for (int32_t p = first; p <= last; ++p)
        SetControl(page, slot++, p);
}

DrennicCommand8Table::DrennicCommand8Table() : DrennicPageTable(FourCC("HgTL"), 8, 3)
{
    FillRange(0, 0, 0, 7);
    FillRange(1, 0, 8, 15);
    Fill(2, 0, {kByps});
}

DrennicProControlTable::DrennicProControlTable() : DrennicPageTable(FourCC("PcTL"), 16, 2)
{
    FillRange(0, 0, 0, 7);
    FillRange(1, 0, 8, 15);
}

DrennicControl24Table::DrennicControl24Table() : DrennicPageTable(FourCC("FrTL"), 24, 1)
{
    FillRange(0, 0, 0, 15);
    // Bypass goes right after the sixteen parameters on the single page.
    Fill(0, 16, {kByps});
}

DrennicD_ControlTable::DrennicD_ControlTable() : DrennicPageTable(FourCC("BkCS"), 12, 3)
{
    FillRange(0, 0, 0, 5);
    FillRange(1, 0, 6, 11);
    FillRange(2, 0, 12, 15);
    // The last page holds parameters 12..15 in slots 0..3 and bypass in slot 4.
    Fill(2, 4, {kByps});
}

DrennicD_CustomFaderTable::DrennicD_CustomFaderTable() : DrennicPageTable(FourCC("BkSF"), 16, 3)
{
    FillRange(0, 0, 0, 7);
    FillRange(1, 0, 8, 15);
    Fill(2, 0, {kByps});
}

DrennicHUITable::DrennicHUITable() : DrennicPageTable(FourCC("MkTL"), 8, 5)
{
    // Each of the first four pages uses only slots 4..7: page 2 gets parameters 8..11 there, and
    // slots 0..3 are never written.
    for (uint32_t page = 0; page < 4; ++page)
        FillRange(page, 4, int32_t(page * 4), int32_t(page * 4 + 3));
    Fill(4, 0, {kByps});
}

Drennic1KnobTable::Drennic1KnobTable() : DrennicPageTable(FourCC("PgTL"), 1, 17)
{
    // One parameter per page (page k holds parameter k), then bypass alone on page 16.
    for (uint32_t page = 0; page < 16; ++page)
        Fill(page, 0, {int32_t(page)});
    Fill(16, 0, {kByps});
}

Drennic5KnobTable::Drennic5KnobTable() : DrennicPageTable(FourCC("PgTL"), 5, 4)
{
    FillRange(0, 0, 0, 4);
    FillRange(1, 0, 5, 9);
    FillRange(2, 0, 10, 14);
    // The fourth page pairs parameter 15 with bypass.
    Fill(3, 0, {15, kByps});
}

Drennic6KnobTable::Drennic6KnobTable() : DrennicPageTable(FourCC("PgTL"), 6, 3)
{
    FillRange(0, 0, 0, 5);
    FillRange(1, 0, 6, 11);
    FillRange(2, 0, 12, 15);
    Fill(2, 4, {kByps});
}

Drennic8KnobTable::Drennic8KnobTable() : DrennicPageTable(FourCC("PgTL"), 8, 3)
{
    FillRange(0, 0, 0, 7);
    FillRange(1, 0, 8, 15);
    Fill(2, 0, {kByps});
}

Drennic16KnobTable::Drennic16KnobTable() : DrennicPageTable(FourCC("PgTL"), 16, 2)
{
    FillRange(0, 0, 0, 15);
    Fill(1, 0, {kByps});
}

DrennicPageTableList::DrennicPageTableList()
{
    AddPageTable(new DrennicCommand8Table);
    AddPageTable(new DrennicProControlTable);
    AddPageTable(new DrennicD_ControlTable);
    AddPageTable(new DrennicD_CustomFaderTable);
    AddPageTable(new DrennicHUITable);
    AddPageTable(new Drennic1KnobTable);
    AddPageTable(new Drennic5KnobTable);
    AddPageTable(new Drennic6KnobTable);
    AddPageTable(new Drennic8KnobTable);
    AddPageTable(new Drennic16KnobTable);
}
