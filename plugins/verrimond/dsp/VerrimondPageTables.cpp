/*
 * Builds the control-surface page tables for the equaliser's 38 parameters (0 to 37) plus the
 * bypass. Each table is created with a surface type code, a number of controls per page and a page
 * count. Its pages are allocated first, then Fill writes a parameter index, or the bypass ID, into
 * individual slots, and untouched slots stay empty. VerrimondPageTableList adds one of each of the
 * ten tables. Three of them share the code "PgTL" and differ only in controls per page.
 */
#include "plugins/verrimond/dsp/VerrimondPageTables.h"

#include "framework/core/KorrinParm.h"
#include "platform/toolbox/MacTypes.h"

namespace
{
// The bypass parameter's ID, stored in slots alongside the plain parameter indices.
constexpr int32_t kByps = int32_t(kBypassParmID);
}

VerrimondPageTable::VerrimondPageTable(uint32_t type, uint32_t controlsPerPage, uint32_t pages)
    : KorrinPageTable(type, controlsPerPage)
{
    // Pages are allocated in the constructor, before any Fill writes to them.
    AllocatePages(pages);
}

void VerrimondPageTable::FillPage(uint32_t page, uint32_t firstSlot, std::initializer_list<int32_t> values)
{
    // Values go into consecutive slots from firstSlot on the one page; nothing here checks the
    // slot count.
    uint32_t slot = firstSlot;
    for (int32_t v : values)
        SetControl(page, slot++, v);
}

void VerrimondPageTable::FillRun(uint32_t page, uint32_t firstSlot, int32_t firstParm, int32_t count)
{
    // Example: FillRun(1, 0, 6, 8) puts parameters 6 to 13 in slots 0 to 7 of page 1.
    for (int32_t i = 0; i < count; ++i)
        SetControl(page, firstSlot + uint32_t(i), firstParm + i);
}

// Command8, ProControl, D-Control custom fader and 8-knob: the six controls and the bypass, then
// eight faders per page; slots 8 and above stay empty.
void VerrimondPageTable::FillEightFaderPages()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5, kByps});
    // Pages 1 to 4 start at 6, 14, 22 and 30, so page 4 ends on parameter 37.
    for (uint32_t page = 1; page <= 4; ++page)
        FillRun(page, 0, 6 + 8 * int32_t(page - 1), 8);
}

// Defines the constructor and Fill for the four tables that share the eight-fader layout on 5
// pages; only the per-page count differs.
#define EIGHT_FADER_TABLE(Name, code, perPage)                                                               \
    Name::Name() : VerrimondPageTable(FourCC(code), perPage, 5)                                              \
    {                                                                                                        \
        Fill();                                                                                              \
    }                                                                                                        \
    void Name::Fill()                                                                                        \
    {                                                                                                        \
        FillEightFaderPages();                                                                               \
    }

EIGHT_FADER_TABLE(VerrimondCommand8Table, "HgTL", 8)
EIGHT_FADER_TABLE(VerrimondProControlTable, "PcTL", 16)
EIGHT_FADER_TABLE(VerrimondD_CustomFaderTable, "BkSF", 16)
EIGHT_FADER_TABLE(Verrimond8KnobTable, "PgTL", 8)

#undef EIGHT_FADER_TABLE

VerrimondControl24Table::VerrimondControl24Table() : VerrimondPageTable(FourCC("FrTL"), 24, 2)
{
    Fill();
}
void VerrimondControl24Table::Fill()
{
    // Slot 7 of page 0 stays empty. Slots 8 to 23 hold parameters 6 to 21 on page 0 and 22 to 37
    // on page 1, so slots 0 to 7 of page 1 stay empty.
    FillPage(0, 0, {0, 1, 2, 3, 4, 5, kByps});
    FillRun(0, 8, 6, 16);
    FillRun(1, 8, 22, 16);
}

VerrimondHUITable::VerrimondHUITable() : VerrimondPageTable(FourCC("MkTL"), 8, 10)
{
    Fill();
}
void VerrimondHUITable::Fill()
{
    // Only slots 4 to 7 are used, except page 1, which has the bypass in slot 0. Pages 2 to 9
    // start at 6, 10, ..., 34, so page 9 ends on parameter 37.
    FillPage(0, 4, {0, 1, 2, 3});
    FillPage(1, 0, {kByps});
    FillPage(1, 4, {4, 5});
    for (uint32_t page = 2; page <= 9; ++page)
        FillRun(page, 4, 6 + 4 * int32_t(page - 2), 4);
}

// Six pages of six slots cannot hold 38 parameters and the bypass. Page 1 carries faders 7 to 12
// (parameters 12 to 17), so "Fader 01" to "Fader 06" are on no D-Control page.
VerrimondD_ControlTable::VerrimondD_ControlTable() : VerrimondPageTable(FourCC("BkCS"), 6, 6)
{
    Fill();
}
void VerrimondD_ControlTable::Fill()
{
    FillRun(0, 0, 0, 6);
    FillRun(1, 0, 12, 6);
    FillRun(2, 0, 18, 6);
    FillRun(3, 0, 24, 6);
    FillRun(4, 0, 30, 6);
    // The last three slots of page 5 stay empty.
    FillPage(5, 0, {36, 37, kByps});
}

Verrimond1KnobTable::Verrimond1KnobTable() : VerrimondPageTable(FourCC("PgTL"), 1, 39)
{
    Fill();
}
void Verrimond1KnobTable::Fill()
{
    // One parameter per page: 0 to 5, then the bypass on page 6, then pages 7 to 38 hold page - 1,
    // which is 6 to 37.
    for (uint32_t page = 0; page <= 5; ++page)
        FillPage(page, 0, {int32_t(page)});
    FillPage(6, 0, {kByps});
    for (uint32_t page = 7; page <= 38; ++page)
        FillPage(page, 0, {int32_t(page) - 1});
}

Verrimond5KnobTable::Verrimond5KnobTable() : VerrimondPageTable(FourCC("PgTL"), 5, 8)
{
    Fill();
}
void Verrimond5KnobTable::Fill()
{
    FillRun(0, 0, 0, 5);
    // Page 1 mixes parameter 5, the bypass and 6 to 8. Pages 2 to 6 start at 9, 14, 19, 24 and 29,
    // and page 7 holds 34 to 37, leaving its slot 4 empty.
    FillPage(1, 0, {5, kByps, 6, 7, 8});
    for (uint32_t page = 2; page <= 6; ++page)
        FillRun(page, 0, 9 + 5 * int32_t(page - 2), 5);
    FillRun(7, 0, 34, 4);
}

Verrimond6KnobTable::Verrimond6KnobTable() : VerrimondPageTable(FourCC("PgTL"), 6, 7)
{
    Fill();
}
void Verrimond6KnobTable::Fill()
{
    FillRun(0, 0, 0, 6);
    // Pages 2 to 5 start at 11, 17, 23 and 29, ending on 34. Page 6 holds 35 to 37 and its last
    // three slots stay empty.
    FillPage(1, 0, {kByps, 6, 7, 8, 9, 10});
    for (uint32_t page = 2; page <= 5; ++page)
        FillRun(page, 0, 11 + 6 * int32_t(page - 2), 6);
    FillRun(6, 0, 35, 3);
}

Verrimond16KnobTable::Verrimond16KnobTable() : VerrimondPageTable(FourCC("PgTL"), 16, 3)
{
    Fill();
}
void Verrimond16KnobTable::Fill()
{
    // Page 0 uses 7 of its 16 slots. Pages 1 and 2 hold 6 to 21 and 22 to 37.
    FillPage(0, 0, {0, 1, 2, 3, 4, 5, kByps});
    FillRun(1, 0, 6, 16);
    FillRun(2, 0, 22, 16);
}

VerrimondPageTableList::VerrimondPageTableList()
{
    // Each table is made once and added in this order.
    AddPageTable(new VerrimondCommand8Table);
    AddPageTable(new VerrimondProControlTable);
    AddPageTable(new VerrimondControl24Table);
    AddPageTable(new VerrimondD_ControlTable);
    AddPageTable(new VerrimondD_CustomFaderTable);
    AddPageTable(new Verrimond1KnobTable);
    AddPageTable(new Verrimond5KnobTable);
    AddPageTable(new Verrimond6KnobTable);
    AddPageTable(new Verrimond8KnobTable);
    AddPageTable(new Verrimond16KnobTable);
}
