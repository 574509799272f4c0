// Control-surface page tables: which parameter sits in which slot of which page of a hardware
// surface layout (RTAS deliverables only).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Transceiver.h"

// One table: pages x controls-per-page signed 32-bit slots. A slot holds a public parameter index,
// kBypassParmID ('byps') or -1 (empty).
class KorrinPageTable : public Transceiver
{
public:
    KorrinPageTable(uint32_t type, uint32_t controlsPerPage);
    ~KorrinPageTable() override;

    uint32_t GetNumPages() const { return fNumPages; }
    uint32_t GetPageTableType() const { return fPageTableType; }
    uint32_t GetNumControlsPerPage() const { return fControlsPerPage; }
    // The slot value; -1 without a table, for a page at or beyond the number of pages or a slot at or
    // beyond the controls per page (the host passes these through unchecked).
    int32_t GetControlForPage(uint32_t page, uint32_t slot) const;

protected:
    // For the subclass's constructor: allocates `pages` pages (any previous table is freed) with every
    // slot -1. Returns false when memory runs out (the table is then empty).
    bool AllocatePages(uint32_t pages);
    void SetControl(uint32_t page, uint32_t slot, int32_t value); // ignored outside the table

    uint32_t fNumPages = 0;
    int32_t** fTable = nullptr; // one pointer per page into one malloc block of slots
    uint32_t fPageTableType;
    uint32_t fControlsPerPage;
};

// The tables of one plug-in, in the order its constructor appends them. Owns and deletes them.
class KorrinPageTableList
{
public:
    KorrinPageTableList() = default;
    virtual ~KorrinPageTableList();
    KorrinPageTableList(const KorrinPageTableList&) = delete;
    KorrinPageTableList& operator=(const KorrinPageTableList&) = delete;

    void AddPageTable(KorrinPageTable* table); // takes ownership; null ignored
    // The last table whose type and controls per page both match; null when none.
    KorrinPageTable* GetPageTable(uint32_t type, uint32_t controlsPerPage) const;
    int32_t GetNumTables() const { return int32_t(fTables.size()); }

protected:
    std::vector<KorrinPageTable*> fTables;
};

// The plug-in's page-table list (a new object the caller owns) in Digidesign deliverables
// (GetKorrinDeliverable().digidesign), null elsewhere. Defined by each plug-in that has tables, whose
// description names it as its page-table factory; the core does not define it.
KorrinPageTableList* CreatePageTableList();
