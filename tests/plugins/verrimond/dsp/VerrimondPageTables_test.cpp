// Control-surface tables: each layout's ends, the bypass, empty slots and the missing HUI layout.
#include "plugins/verrimond/dsp/VerrimondPageTables.h"

#include "framework/core/KorrinParm.h"
#include "platform/toolbox/MacTypes.h"

#include <gtest/gtest.h>

TEST(VerrimondPageTables, Layouts)
{
    // Cast to signed so it compares directly with table values, where -1 marks an empty slot.
    const int32_t B = int32_t(kBypassParmID);
    // Each row names a layout by its four-letter type and its faders per page, then gives the
    // control expected at one page and slot. The rows pick each layout's first and last filled
    // slots and the first slot past its end.
    struct Row {
        const char* type;
        uint32_t perPage, page, slot;
        int32_t value;
    } rows[] = {
        {"HgTL", 8, 0, 0, 0},    {"HgTL", 8, 0, 5, 5},    {"HgTL", 8, 0, 6, B},    {"HgTL", 8, 0, 7, -1},
        {"HgTL", 8, 1, 0, 6},    {"HgTL", 8, 4, 7, 37},   {"HgTL", 8, 5, 0, -1},   {"PcTL", 16, 0, 6, B},
        {"PcTL", 16, 1, 7, 13},  {"PcTL", 16, 1, 8, -1},  {"PcTL", 16, 4, 15, -1}, {"FrTL", 24, 0, 6, B},
        {"FrTL", 24, 0, 7, -1},  {"FrTL", 24, 0, 8, 6},   {"FrTL", 24, 0, 23, 21}, {"FrTL", 24, 1, 0, -1},
        {"FrTL", 24, 1, 8, 22},  {"FrTL", 24, 1, 23, 37}, {"BkCS", 6, 0, 5, 5},    {"BkCS", 6, 1, 0, 12},
        {"BkCS", 6, 2, 0, 18},   {"BkCS", 6, 4, 5, 35},   {"BkCS", 6, 5, 0, 36},   {"BkCS", 6, 5, 1, 37},
        {"BkCS", 6, 5, 2, B},    {"BkCS", 6, 5, 3, -1},   {"BkSF", 16, 0, 6, B},   {"BkSF", 16, 2, 0, 14},
        {"PgTL", 1, 0, 0, 0},    {"PgTL", 1, 5, 0, 5},    {"PgTL", 1, 6, 0, B},    {"PgTL", 1, 7, 0, 6},
        {"PgTL", 1, 38, 0, 37},  {"PgTL", 1, 39, 0, -1},  {"PgTL", 5, 0, 4, 4},    {"PgTL", 5, 1, 0, 5},
        {"PgTL", 5, 1, 1, B},    {"PgTL", 5, 1, 4, 8},    {"PgTL", 5, 2, 0, 9},    {"PgTL", 5, 6, 4, 33},
        {"PgTL", 5, 7, 3, 37},   {"PgTL", 5, 7, 4, -1},   {"PgTL", 6, 1, 0, B},    {"PgTL", 6, 1, 5, 10},
        {"PgTL", 6, 5, 5, 34},   {"PgTL", 6, 6, 2, 37},   {"PgTL", 6, 6, 3, -1},   {"PgTL", 8, 0, 6, B},
        {"PgTL", 8, 4, 0, 30},   {"PgTL", 16, 0, 6, B},   {"PgTL", 16, 0, 7, -1},  {"PgTL", 16, 1, 0, 6},
        {"PgTL", 16, 2, 15, 37},
    };
    VerrimondPageTableList list;
    // The list holds ten tables: the ten type and size pairs counted in the next test.
    EXPECT_EQ(list.GetNumTables(), 10);
    for (const Row& r : rows) {
        // The type string is reinterpreted as a five-character array (four letters and terminator)
        // so FourCC gets the same argument type a string literal gives it. Every type here has
        // exactly four letters.
        const uint32_t type = FourCC(*reinterpret_cast<const char(*)[5]>(r.type));
        KorrinPageTable* table = list.GetPageTable(type, r.perPage);
        // ASSERT ends this test on a missing table, so the next line never dereferences null.
        ASSERT_NE(table, nullptr) << r.type << " " << r.perPage;
        EXPECT_EQ(table->GetControlForPage(r.page, r.slot), r.value)
            << r.type << " " << r.perPage << " page " << r.page << " slot " << r.slot;
    }
}

TEST(VerrimondPageTables, PageCountsAndTheMissingHUILayout)
{
    VerrimondPageTableList list;
    // A type the list does not hold gives null, not some other table.
    EXPECT_EQ(list.GetPageTable(FourCC("MkTL"), 8), nullptr);
    struct {
        const char* type;
        uint32_t perPage, pages;
    } counts[] = {{"HgTL", 8, 5},  {"PcTL", 16, 5}, {"FrTL", 24, 2}, {"BkCS", 6, 6}, {"BkSF", 16, 5},
                  {"PgTL", 1, 39}, {"PgTL", 5, 8},  {"PgTL", 6, 7},  {"PgTL", 8, 5}, {"PgTL", 16, 3}};
    for (const auto& c : counts) {
        KorrinPageTable* table =
            list.GetPageTable(FourCC(*reinterpret_cast<const char(*)[5]>(c.type)), c.perPage);
        ASSERT_NE(table, nullptr);
        // HgTL at 8 per page works out as follows. Page 0 holds controls 0..5, the bypass and one
        // empty slot. Pages 1..4 hold controls 6..37 (4 × 8 = 32). That makes 5 pages.
        EXPECT_EQ(table->GetNumPages(), c.pages) << c.type << " " << c.perPage;
    }
    // The HUI layout exists as a table of its own, ten pages of four faders from slot 4.
    VerrimondHUITable hui;
    EXPECT_EQ(hui.GetNumPages(), 10u);
    EXPECT_EQ(hui.GetControlForPage(0, 4), 0);
    EXPECT_EQ(hui.GetControlForPage(1, 0), int32_t(kBypassParmID));
    EXPECT_EQ(hui.GetControlForPage(1, 5), 5);
    // Slot 7 of page 9 holds control 37, the last of the 38 public parameters.
    EXPECT_EQ(hui.GetControlForPage(9, 7), 37);
}
