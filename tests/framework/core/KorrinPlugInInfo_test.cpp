/*
 * Checks the neutral answers of the KorrinPlugInInfo base, the lookup of a parameter ID through a
 * temporary parameter, and bounded name copies. It then checks KorrinPageTable lookups by page and
 * slot, which return −1 for any slot outside the table or never set. Finally it checks that
 * KorrinPageTableList skips null tables and returns the last added table matching both type and
 * controls per page.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/KorrinPageTable.h"
#include "framework/core/KorrinPlugInInfo.h"

TEST(KorrinPlugInInfo, BaseAnswersNeutrally)
{
    KorrinPlugInInfo info;
    EXPECT_EQ(info.GetNumVariants(), 0);
    EXPECT_EQ(info.GetNumParameters(0), 0);
    EXPECT_EQ(info.GetParameter(0), nullptr);
    EXPECT_EQ(info.GetParameterIDFromIndex(3), kNoParmID);
    EXPECT_EQ(info.MakeProcess(0), nullptr);
    EXPECT_EQ(info.GetVersion(), 0x10000);
    EXPECT_EQ(info.GetAboutID(), -1);
    EXPECT_EQ(info.GetVariantID(0), kNoParmID);
    EXPECT_EQ(info.inputStemFormat(0), 9);
    EXPECT_EQ(info.outputStemFormat(1), 9);
    EXPECT_EQ(info.GetNiceVariant(1, 2, 3), -1);
    int32_t a = 5, b = 6;
    info.MemEstimate(&a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    char name[8] = "xxxxxxx";
    info.GetName(name);
    EXPECT_STREQ(name, "");
    // No page tables in this program: null each time.
    EXPECT_EQ(info.GetPageTableList(), nullptr);
    EXPECT_EQ(info.GetPageTableList(), nullptr);
}

TEST(KorrinPlugInInfo, ParameterIdFromIndexDeletesTheTemporary)
{
    struct Info : KorrinPlugInInfo {
        // GetParameter hands back a new object, so GetParameterIDFromIndex must read its ID and
        // delete it; a null result gives kNoParmID.
        KorrinParm* GetParameter(int32_t i) override { return i == 2 ? new LongParm(42, 0, 0, 1) : nullptr; }
        void GetName(char* out) override { std::strcpy(out, "A rather long plug-in name"); }
    } info;
    EXPECT_EQ(info.GetParameterIDFromIndex(2), 42u);
    EXPECT_EQ(info.GetParameterIDFromIndex(1), kNoParmID);
    char small[7];
    // A 7-byte buffer keeps six characters and the terminator.
    info.GetNameBounded(small, sizeof(small));
    EXPECT_STREQ(small, "A rath");
}

namespace
{

struct TwoPageTable : KorrinPageTable {
    TwoPageTable(uint32_t type, int32_t marker) : KorrinPageTable(type, 4)
    {
        // Two pages of four slots each: SetControl takes a page, a slot and a value, and a page
        // index of 2 is out of range.
        AllocatePages(2);
        SetControl(0, 0, marker);
        SetControl(1, 3, int32_t(kBypassParmID));
        SetControl(2, 0, 99); // outside: ignored
    }
};

} // namespace

TEST(KorrinPageTable, SlotsAndBounds)
{
    TwoPageTable t(FourCC("PgTL"), 7);
    EXPECT_EQ(t.GetNumPages(), 2u);
    EXPECT_EQ(t.GetNumControlsPerPage(), 4u);
    EXPECT_EQ(t.GetPageTableType(), FourCC("PgTL"));
    struct Row {
        uint32_t page, slot;
        int32_t expected;
    } rows[] = {
        {0, 0, 7},          {1, 3, int32_t(kBypassParmID)}, {0, 1, -1},
        {1, 0, -1},         {2, 0, -1} /* page == pages */, {0, 4, -1} /* slot == controls per page */,
        {0xFFFFFFFF, 0, -1}};
    for (auto& r : rows)
        EXPECT_EQ(t.GetControlForPage(r.page, r.slot), r.expected) << r.page << "," << r.slot;
    // A table with no pages allocated answers −1 for every lookup.
    KorrinPageTable empty(FourCC("HgTL"), 8);
    EXPECT_EQ(empty.GetControlForPage(0, 0), -1);
}

TEST(KorrinPageTable, ListReturnsTheLastMatchAndOwnsItsTables)
{
    KorrinPageTableList list;
    auto* first = new TwoPageTable(FourCC("PgTL"), 1);
    auto* second = new TwoPageTable(FourCC("PgTL"), 2);
    auto* other = new TwoPageTable(FourCC("HgTL"), 3);
    list.AddPageTable(first);
    list.AddPageTable(other);
    list.AddPageTable(second);
    // A null table is not stored, so the count stays at 3.
    list.AddPageTable(nullptr);
    EXPECT_EQ(list.GetNumTables(), 3);
    // Two PgTL tables with four controls each are listed; the one added later is returned.
    EXPECT_EQ(list.GetPageTable(FourCC("PgTL"), 4), second);
    EXPECT_EQ(list.GetPageTable(FourCC("HgTL"), 4), other);
    // The controls-per-page count must also match, so asking for 8 finds nothing.
    EXPECT_EQ(list.GetPageTable(FourCC("PgTL"), 8), nullptr);
    EXPECT_EQ(list.GetPageTable(FourCC("XXXX"), 4), nullptr);
}
