// A fixed-size table of parameters looked up by ID or by position. It owns the parameters added.
// Entries start free (ID '____'); AddParm fills the first free one.
#pragma once

#include <cstdint>
#include <vector>

class KorrinParm;

class ParmTable
{
public:
    explicit ParmTable(int32_t entries);
    // Deletes every parameter in the table.
    ~ParmTable();
    ParmTable(const ParmTable&) = delete;
    ParmTable& operator=(const ParmTable&) = delete;

    // Takes ownership and fills the first free entry. Returns false (and deletes nothing, keeps
    // nothing) when the table is full or the parameter is null.
    bool AddParm(KorrinParm* parm);
    // The first entry with this ID; null when none.
    KorrinParm* GetParmFromType(uint32_t id) const;
    // Null outside 0..entries-1 and for a free entry.
    KorrinParm* GetParmFromIndex(int32_t index) const;
    int32_t GetNumEntries() const { return int32_t(fIDs.size()); }

private:
    std::vector<uint32_t> fIDs;
    std::vector<KorrinParm*> fParms;
};
