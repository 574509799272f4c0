// Control-surface page tables of Quintavel: which public parameter sits on which slot of which page for
// each surface layout of the Digidesign hosts. "LFO Direction" (9) is on no surface.
#pragma once

#include "framework/core/KorrinPageTable.h"

#include <initializer_list>

class QuintavelPageTable : public KorrinPageTable
{
public:
    // Allocates `pages` pages with every slot empty (-1).
    QuintavelPageTable(uint32_t type, uint32_t controlsPerPage, uint32_t pages);

protected:
    // Writes consecutive slots of one page, starting at `firstSlot`.
    void FillPage(uint32_t page, uint32_t firstSlot, std::initializer_list<int32_t> values);
};

#define QUINTAVEL_PAGE_TABLE(Name)                                                                           \
    class Name : public QuintavelPageTable                                                                   \
    {                                                                                                        \
    public:                                                                                                  \
        Name();                                                                                              \
                                                                                                             \
    private:                                                                                                 \
        void Fill();                                                                                         \
    };

QUINTAVEL_PAGE_TABLE(QuintavelD_ControlTable)
QUINTAVEL_PAGE_TABLE(QuintavelD_Control_CustomFader_Table)
QUINTAVEL_PAGE_TABLE(QuintavelProControlTable)
QUINTAVEL_PAGE_TABLE(QuintavelHUITable)
QUINTAVEL_PAGE_TABLE(QuintavelControl24Table)
QUINTAVEL_PAGE_TABLE(QuintavelCommand8Table)
QUINTAVEL_PAGE_TABLE(Quintavel1KnobTable)
QUINTAVEL_PAGE_TABLE(Quintavel5KnobTable)
QUINTAVEL_PAGE_TABLE(Quintavel6KnobTable)
QUINTAVEL_PAGE_TABLE(Quintavel8KnobTable)
QUINTAVEL_PAGE_TABLE(Quintavel16KnobTable)

#undef QUINTAVEL_PAGE_TABLE

// The eleven tables in the order the host searches them.
class QuintavelPageTableList : public KorrinPageTableList
{
public:
    QuintavelPageTableList();
};
