// Control-surface page tables of Verrimond: which public parameter sits on which slot of which page for
// each surface layout of the Digidesign hosts. Parameters by index: 0 "Curve Latency", 1 "Gooeyness",
// 2 "loCutOff", 3 "hiCutOff", 4 "Fader Edit Mode", 5 "Brightness", 6 to 37 "Fader 01" to "Fader 32".
#pragma once

#include "framework/core/KorrinPageTable.h"

#include <initializer_list>

class VerrimondPageTable : public KorrinPageTable
{
public:
    // Allocates `pages` pages with every slot empty (-1).
    VerrimondPageTable(uint32_t type, uint32_t controlsPerPage, uint32_t pages);

protected:
    // Writes consecutive slots of one page, starting at `firstSlot`.
    void FillPage(uint32_t page, uint32_t firstSlot, std::initializer_list<int32_t> values);
    // Writes `count` consecutive parameters from `firstParm` into one page from `firstSlot`.
    void FillRun(uint32_t page, uint32_t firstSlot, int32_t firstParm, int32_t count);
    void FillEightFaderPages();
};

#define VERRIMOND_PAGE_TABLE(Name)                                                                           \
    class Name : public VerrimondPageTable                                                                   \
    {                                                                                                        \
    public:                                                                                                  \
        Name();                                                                                              \
                                                                                                             \
    private:                                                                                                 \
        void Fill();                                                                                         \
    };

VERRIMOND_PAGE_TABLE(VerrimondCommand8Table)
VERRIMOND_PAGE_TABLE(VerrimondProControlTable)
VERRIMOND_PAGE_TABLE(VerrimondControl24Table)
VERRIMOND_PAGE_TABLE(VerrimondHUITable)
VERRIMOND_PAGE_TABLE(VerrimondD_ControlTable)
VERRIMOND_PAGE_TABLE(VerrimondD_CustomFaderTable)
VERRIMOND_PAGE_TABLE(Verrimond1KnobTable)
VERRIMOND_PAGE_TABLE(Verrimond5KnobTable)
VERRIMOND_PAGE_TABLE(Verrimond6KnobTable)
VERRIMOND_PAGE_TABLE(Verrimond8KnobTable)
VERRIMOND_PAGE_TABLE(Verrimond16KnobTable)

#undef VERRIMOND_PAGE_TABLE

// Ten tables in the order the host searches them; the HUI table is not among them, so a HUI surface
// finds no layout for this plug-in.
class VerrimondPageTableList : public KorrinPageTableList
{
public:
    VerrimondPageTableList();
};
