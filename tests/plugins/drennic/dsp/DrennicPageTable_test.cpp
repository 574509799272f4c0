// Control-surface tables: every table's ends, empty slots and the missing 'FrTL'.
#include "plugins/drennic/dsp/DrennicPageTable.h"

#include "framework/core/KorrinParm.h"

#include <gtest/gtest.h>

// MkTL leaves slots 0–3 of every page empty and fills slots 4–7. That puts parameter 15 at page 3
// slot 7 and bypass at page 4 slot 0.
TEST(DrennicPageTable, Layouts)
{
    // B is the bypass parameter as it appears in a slot, and -1 marks an empty slot.
    const int32_t B = int32_t(kBypassParmID);
    // Each row holds a table type, controls per page, a page, a slot and the expected parameter
    // index.
    struct Row {
        const char* type;
        uint32_t perPage, page, slot;
        int32_t value;
    } rows[] = {
        {"HgTL", 8, 0, 0, 0},   {"HgTL", 8, 0, 7, 7},   {"HgTL", 8, 1, 7, 15},   {"HgTL", 8, 2, 0, B},
        {"HgTL", 8, 2, 1, -1},  {"HgTL", 8, 3, 0, -1},  {"PcTL", 16, 0, 7, 7},   {"PcTL", 16, 0, 8, -1},
        {"PcTL", 16, 1, 0, 8},  {"PcTL", 16, 1, 7, 15}, {"PcTL", 16, 1, 15, -1}, {"PcTL", 16, 2, 0, -1},
        {"BkCS", 12, 0, 5, 5},  {"BkCS", 12, 0, 6, -1}, {"BkCS", 12, 1, 0, 6},   {"BkCS", 12, 2, 3, 15},
        {"BkCS", 12, 2, 4, B},  {"BkCS", 12, 2, 5, -1}, {"BkSF", 16, 0, 7, 7},   {"BkSF", 16, 0, 8, -1},
        {"BkSF", 16, 1, 7, 15}, {"BkSF", 16, 2, 0, B},  {"MkTL", 8, 0, 0, -1},   {"MkTL", 8, 0, 3, -1},
        {"MkTL", 8, 0, 4, 0},   {"MkTL", 8, 0, 7, 3},   {"MkTL", 8, 3, 4, 12},   {"MkTL", 8, 3, 7, 15},
        {"MkTL", 8, 4, 0, B},   {"MkTL", 8, 4, 4, -1},  {"PgTL", 1, 0, 0, 0},    {"PgTL", 1, 15, 0, 15},
        {"PgTL", 1, 16, 0, B},  {"PgTL", 1, 17, 0, -1}, {"PgTL", 5, 0, 4, 4},    {"PgTL", 5, 2, 4, 14},
        {"PgTL", 5, 3, 0, 15},  {"PgTL", 5, 3, 1, B},   {"PgTL", 5, 3, 2, -1},   {"PgTL", 6, 1, 5, 11},
        {"PgTL", 6, 2, 3, 15},  {"PgTL", 6, 2, 4, B},   {"PgTL", 6, 2, 5, -1},   {"PgTL", 8, 1, 7, 15},
        {"PgTL", 8, 2, 0, B},   {"PgTL", 8, 2, 1, -1},  {"PgTL", 16, 0, 15, 15}, {"PgTL", 16, 1, 0, B},
        {"PgTL", 16, 1, 1, -1},
    };
    DrennicPageTableList list;
    // Every row finds its table in this list by type and page size.
    EXPECT_EQ(list.GetNumTables(), 10);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << " " << r.perPage << " p" << r.page << " s" << r.slot);
        KorrinPageTable* t =
            list.GetPageTable(FourCC(*reinterpret_cast<const char(*)[5]>(r.type)), r.perPage);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetControlForPage(r.page, r.slot), r.value);
    }
    // No table holds parameters 16 and 17; Control24 is defined but not listed.
    EXPECT_EQ(list.GetPageTable(FourCC("FrTL"), 24), nullptr);
    // On its single page, slots 0–15 hold the parameters in order, slot 16 holds bypass and slot
    // 17 is empty.
    DrennicControl24Table c24;
    EXPECT_EQ(c24.GetControlForPage(0, 15), 15);
    EXPECT_EQ(c24.GetControlForPage(0, 16), B);
    EXPECT_EQ(c24.GetControlForPage(0, 17), -1);
    // PgTL is listed for page sizes 1, 5, 6, 8 and 16 but not 7, so size 7 gives null.
    EXPECT_EQ(list.GetPageTable(FourCC("PgTL"), 7), nullptr);
}
