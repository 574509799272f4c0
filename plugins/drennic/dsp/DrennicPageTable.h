// Control-surface page tables of the granular plug-in: which parameter sits in which slot of which
// page of each surface layout. Parameters 16 and 17 appear on no surface.
#pragma once

#include "framework/core/KorrinPageTable.h"

#include <cstdint>
#include <initializer_list>

// A table of `pages` pages, every slot -1 until the layout writes it.
class DrennicPageTable : public KorrinPageTable
{
public:
    DrennicPageTable(uint32_t type, uint32_t controlsPerPage, uint32_t pages);

protected:
    // Writes `values` into consecutive slots of `page` from `firstSlot`.
    void Fill(uint32_t page, uint32_t firstSlot, std::initializer_list<int32_t> values);
    // Writes parameters first..last into consecutive slots of `page` from `firstSlot`.
    void FillRange(uint32_t page, uint32_t firstSlot, int32_t first, int32_t last);
};

class DrennicCommand8Table : public DrennicPageTable
{
public:
    DrennicCommand8Table();
};
class DrennicProControlTable : public DrennicPageTable
{
public:
    DrennicProControlTable();
};
// Defined but not in the list: a query for ('FrTL', 24) finds nothing.
class DrennicControl24Table : public DrennicPageTable
{
public:
    DrennicControl24Table();
};
class DrennicD_ControlTable : public DrennicPageTable
{
public:
    DrennicD_ControlTable();
};
class DrennicD_CustomFaderTable : public DrennicPageTable
{
public:
    DrennicD_CustomFaderTable();
};
class DrennicHUITable : public DrennicPageTable
{
public:
    DrennicHUITable();
};
class Drennic1KnobTable : public DrennicPageTable
{
public:
    Drennic1KnobTable();
};
class Drennic5KnobTable : public DrennicPageTable
{
public:
    Drennic5KnobTable();
};
class Drennic6KnobTable : public DrennicPageTable
{
public:
    Drennic6KnobTable();
};
class Drennic8KnobTable : public DrennicPageTable
{
public:
    Drennic8KnobTable();
};
class Drennic16KnobTable : public DrennicPageTable
{
public:
    Drennic16KnobTable();
};

// The ten tables, in order: Command8, ProControl, D-Control, D-Control custom fader, HUI, 1-, 5-,
// 6-, 8- and 16-knob.
class DrennicPageTableList : public KorrinPageTableList
{
public:
    DrennicPageTableList();
};
