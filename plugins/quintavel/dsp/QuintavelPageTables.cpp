/*
 * Builds the control-surface tables. Each table class allocates its pages through the shared base
 * constructor, then its own Fill places parameter IDs through FillPage, and the list constructor
 * creates one of each. Slots that no Fill call names keep the empty value the base allocation
 * gives them, so each layout can be read from its (page, first slot, values) triples alone.
 */
#include "plugins/quintavel/dsp/QuintavelPageTables.h"

#include "framework/core/KorrinParm.h"
#include "platform/toolbox/MacTypes.h"

namespace
{
// The bypass parameter's ID as a signed slot value, so it can sit in the same initializer lists as
// the plain factory indices.
constexpr int32_t kByps = int32_t(kBypassParmID);
}

QuintavelPageTable::QuintavelPageTable(uint32_t type, uint32_t controlsPerPage, uint32_t pages)
    : KorrinPageTable(type, controlsPerPage)
{
    AllocatePages(pages);
}

void QuintavelPageTable::FillPage(uint32_t page, uint32_t firstSlot, std::initializer_list<int32_t> values)
{
    // Values go to consecutive slots and nothing else is touched: FillPage(1, 7, {10}) writes only
    // slot 7 of page 1, so slots 4 to 6 keep whatever they held before.
    uint32_t slot = firstSlot;
    for (int32_t v : values)
        SetControl(page, slot++, v);
}

QuintavelD_ControlTable::QuintavelD_ControlTable() : QuintavelPageTable(FourCC("BkCS"), 12, 2)
{
    Fill();
}
void QuintavelD_ControlTable::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5, kByps});
    FillPage(1, 0, {6, 7, 8, 11});
    FillPage(1, 7, {10});
}

QuintavelD_Control_CustomFader_Table::QuintavelD_Control_CustomFader_Table()
    : QuintavelPageTable(FourCC("BkSF"), 16, 2)
{
    Fill();
}
void QuintavelD_Control_CustomFader_Table::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5});
    // Bypass goes at slot 8, so slots 6 and 7 of page 0 stay empty; the Pro table below repeats
    // this layout slot for slot.
    FillPage(0, 8, {kByps});
    FillPage(1, 0, {6, 7, 8, 11});
    FillPage(1, 9, {10});
}

QuintavelProControlTable::QuintavelProControlTable() : QuintavelPageTable(FourCC("PcTL"), 16, 2)
{
    Fill();
}
void QuintavelProControlTable::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5});
    FillPage(0, 8, {kByps});
    FillPage(1, 0, {6, 7, 8, 11});
    FillPage(1, 9, {10});
}

QuintavelHUITable::QuintavelHUITable() : QuintavelPageTable(FourCC("MkTL"), 8, 3)
{
    Fill();
}
void QuintavelHUITable::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5});
    // The second page carries sync to beats and then bypass after the stereo offset, filling six
    // of its eight slots.
    FillPage(1, 0, {6, 7, 8, 11, 10, kByps});
}

QuintavelControl24Table::QuintavelControl24Table() : QuintavelPageTable(FourCC("FrTL"), 24, 1)
{
    Fill();
}
void QuintavelControl24Table::Fill()
{
    // All twelve surface controls fit on one page of 24, so slots 12 to 23 stay empty.
    FillPage(0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 10, kByps});
}

QuintavelCommand8Table::QuintavelCommand8Table() : QuintavelPageTable(FourCC("HgTL"), 8, 2)
{
    Fill();
}
void QuintavelCommand8Table::Fill()
{
    // Sync to beats moves onto page 0 here, after the six main controls, and bypass sits at slot 5
    // of page 1, after an empty slot 4.
    FillPage(0, 0, {0, 1, 2, 3, 4, 5, 10});
    FillPage(1, 0, {6, 7, 8, 11});
    FillPage(1, 5, {kByps});
}

Quintavel1KnobTable::Quintavel1KnobTable() : QuintavelPageTable(FourCC("PgTL"), 1, 12)
{
    Fill();
}
void Quintavel1KnobTable::Fill()
{
    // One control per page: page n shows order[n], so page 6 reaches sync to beats and page 11
    // reaches bypass.
    const int32_t order[12] = {0, 1, 2, 3, 4, 5, 10, 6, 7, 8, 11, kByps};
    for (uint32_t page = 0; page < 12; ++page)
        FillPage(page, 0, {order[page]});
}

Quintavel5KnobTable::Quintavel5KnobTable() : QuintavelPageTable(FourCC("PgTL"), 5, 3)
{
    Fill();
}
void Quintavel5KnobTable::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4});
    FillPage(1, 0, {5, 10, 6, 7, 8});
    // At five per page the last page holds only the stereo offset and bypass, in slots 0 and 1.
    FillPage(2, 0, {11, kByps});
}

Quintavel6KnobTable::Quintavel6KnobTable() : QuintavelPageTable(FourCC("PgTL"), 6, 2)
{
    Fill();
}
void Quintavel6KnobTable::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5});
    FillPage(1, 0, {6, 7, 8, 11, 10, kByps});
}

Quintavel8KnobTable::Quintavel8KnobTable() : QuintavelPageTable(FourCC("PgTL"), 8, 2)
{
    Fill();
}
void Quintavel8KnobTable::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5});
    // This is the same placement as the six-knob table, so slots 6 and 7 of both pages stay empty.
    FillPage(1, 0, {6, 7, 8, 11, 10, kByps});
}

Quintavel16KnobTable::Quintavel16KnobTable() : QuintavelPageTable(FourCC("PgTL"), 16, 1)
{
    Fill();
}
void Quintavel16KnobTable::Fill()
{
    FillPage(0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 10, kByps});
}

QuintavelPageTableList::QuintavelPageTableList()
{
    AddPageTable(new QuintavelD_ControlTable());
    AddPageTable(new QuintavelD_Control_CustomFader_Table());
    AddPageTable(new QuintavelProControlTable());
    AddPageTable(new QuintavelHUITable());
    AddPageTable(new QuintavelControl24Table());
    AddPageTable(new QuintavelCommand8Table());
    AddPageTable(new Quintavel1KnobTable());
    AddPageTable(new Quintavel5KnobTable());
    AddPageTable(new Quintavel6KnobTable());
    AddPageTable(new Quintavel8KnobTable());
    AddPageTable(new Quintavel16KnobTable());
}
