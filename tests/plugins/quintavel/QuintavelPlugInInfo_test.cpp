// The description contract of Quintavel: identity, variants, every parameter record, the shared knob
// pictures' reference count, the pointer-carrying arrays and the page tables.
#include "QuintavelRig.h"

#include "framework/core/KorrinDeliverable.h"
#include "framework/core/KorrinParm.h"
#include "plugins/quintavel/dsp/FloatArrayParm.h"
#include "plugins/quintavel/dsp/QuintavelPageTables.h"
#include "tests/support/CountingEditorLink.h"

#include <cstring>
#include <set>
#include <string>

// The editor library's link, counted here in its place: the picture loader.
namespace
{
// Stands in for the editor library's picture loader and counts how many loads and disposals each
// description makes, which the knob-picture test reads back.
solvane_test::CountingEditorLink gLink;
// The comma expression installs the counting link while namespace-scope objects are initialised,
// so it is in place before any test constructs a description.
const bool gLinked = (SetKorrinEditorLink(&gLink), true);
} // namespace

namespace
{

// Builds a parameter record from one combined id space, and the returned unique_ptr frees it when
// it goes out of scope.
std::unique_ptr<KorrinParm> Make(QuintavelPlugInInfo& info, int32_t id)
{
    // Ids 0 to 11 are public parameters; 12 and above map to private indices, so id 14 ("LeftA")
    // becomes GetPrivateParameter(2).
    return std::unique_ptr<KorrinParm>(id < 12 ? info.GetParameter(id) : info.GetPrivateParameter(id - 12));
}

} // namespace

// Checks the plug-in's fixed identity, then the per-variant values for the 12 valid variants and
// the empty answers for out-of-range ones.
TEST(QuintavelPlugInInfo, IdentityAndVariants)
{
    std::unique_ptr<KorrinPlugInInfo> info(CreatePlugInDescription());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetManufacturerID(), FourCC("Kstv"));
    EXPECT_EQ(info->GetPlugInID(), FourCC("PsCz"));
    EXPECT_EQ(info->GetAboutID(), 5001);
    EXPECT_EQ(info->PlugWantsMidi(), 1);
    EXPECT_EQ(info->PlugWantsSync(), 1);
    EXPECT_EQ(info->PlugIsSynth(), 0);
    EXPECT_EQ(info->GetCategory(), 7);
    char name[256];
    info->GetName(name);
    EXPECT_STREQ(name, "Quintavel");
    EXPECT_EQ(info->GetNumVariants(), 12);

    // Entry v is variant v's channel count; variant 7, for example, takes 2 inputs and gives 5
    // outputs.
    const int32_t inputs[] = {1, 1, 2, 1, 2, 4, 1, 2, 5, 1, 2, 6};
    const int32_t outputs[] = {1, 2, 2, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    for (int32_t v = 0; v < 12; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(info->GetNumInputs(v), inputs[v]);
        EXPECT_EQ(info->GetNumOutputs(v), outputs[v]);
        // Each variant's ID is simply its index.
        EXPECT_EQ(info->GetVariantID(v), OSType(v));
        EXPECT_EQ(info->GetLatency(v), 0);
        EXPECT_EQ(info->GetMainDLOG_ID(v), 128);
        EXPECT_EQ(info->GetBackgroundPictID(v), 5000);
        EXPECT_EQ(info->WantsToSaveChunks(v), 1);
        EXPECT_EQ(info->GetNumParameters(v), 12);
        EXPECT_EQ(info->GetNumPrivateParms(v), 11);
        info->GetVariantName(v, name);
        EXPECT_STREQ(name, "Quintavel");
        std::unique_ptr<KorrinProcess> p(info->MakeProcess(v));
        EXPECT_TRUE(p);
    }
    // Indices past the end, negative or very large all report zero channels and give no process.
    for (int32_t v : {12, 13, -1, 1 << 30}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(info->GetNumInputs(v), 0);
        EXPECT_EQ(info->GetNumOutputs(v), 0);
        EXPECT_EQ(info->MakeProcess(v), nullptr);
    }
}

// One row per record, as the parameter tables give them.
TEST(QuintavelPlugInInfo, EveryParameterRecord)
{
    struct Row {
        int32_t id;
        const char* name;
        int32_t type; // 1 long, 2 float, 6 pointer
        float init, min, max, centre;
        // A step count is only compared when the row supplies one.
        int32_t steps; // -1: not checked (the kind's default)
        bool automatable, consolable;
        int32_t nature, control;
    };
    // Rows 0 to 11 are the public records and 12 to 22 are the 11 private ones. "LFO Direction"
    // appears at both 9 and 18, which is allowed because only public names must be unique.
    const Row rows[] = {
        {0, "Notch count", 1, 3, 1, 24, 12.5f, 24, true, true, 2, 1010},
        {1, "Feedback", 2, 0.8f, -0.95f, 0.95f, 0, -1, true, true, 0, 1011},
        {2, "Low", 2, 100, 0.01f, 2000, 200, -1, true, true, 0, 1012},
        {3, "High", 2, 4000, 200, 20000, 2000, -1, true, true, 0, 1013},
        {4, "Spread", 2, 35, 0, 100, 50, -1, true, true, 0, 1020},
        {5, "WetDry", 2, 1, 0, 1, 0.5f, -1, true, true, 0, 1030},
        {6, "LFO Choice", 1, 1, 1, 5, 3, 5, true, true, 2, 1040},
        {7, "LFO Speed", 1, 21, 0, 70, 35, 71, true, true, 0, 1060},
        {8, "One shot end", 2, 0.5f, 0, 1, 0.5f, -1, false, true, 0, 1201},
        {9, "LFO Direction", 1, -1, -1, 1, 0, 3, false, false, 4, -1},
        {10, "Sync to beats", 1, 0, 0, 1, 0.5f, 2, true, true, 1, 1060},
        {11, "Stereo offset", 1, 0, -180, 180, 0, 361, true, true, 0, 1025},
        {12, "LFO Position", 2, 0, 0, 1000, 500, -1, false, false, 4, -1},
        {13, "UIF Position", 2, 0, 0, 1000, 500, -1, false, false, 4, -1},
        {14, "LeftA", 6, 0, 0, 0, 0, -1, false, false, 4, -1},
        {15, "LeftB", 6, 0, 0, 0, 0, -1, false, false, 4, -1},
        {16, "rightB", 6, 0, 0, 0, 0, -1, false, false, 4, -1},
        {17, "RightA", 6, 0, 0, 0, 0, -1, false, false, 4, -1},
        {18, "LFO Direction", 1, 1, -1, 1, 0, 3, false, false, 4, -1},
        {19, "UIF Direction", 1, 1, -1, 1, 0, 3, false, false, 4, -1},
        {20, "User update", 1, 0, 0, 1, 0.5f, 2, false, false, 4, -1},
        {21, "At end", 1, 0, 0, 1, 0.5f, 2, false, false, 4, -1},
        {22, "Hold", 1, 0, 0, 1, 0.5f, 2, false, false, 4, -1},
    };
    QuintavelPlugInInfo info;
    std::set<std::string> publicNames;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto p = Make(info, row.id);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetParmID(), uint32_t(row.id));
        EXPECT_STREQ(p->ParmName(), row.name);
        // Record names must fit in 31 characters.
        EXPECT_LE(std::strlen(row.name), 31u);
        EXPECT_EQ(p->GetParmType(), row.type);
        EXPECT_EQ(p->GetAutomatable() != 0, row.automatable);
        EXPECT_EQ(p->GetConsolable() != 0, row.consolable);
        EXPECT_EQ(p->GetDataNature(), row.nature);
        EXPECT_EQ(p->GetRelatedPellan(), row.control);
        if (row.id < 12) {
            // set::insert returns false in .second for a name it already holds, which flags a
            // duplicate public name.
            EXPECT_TRUE(publicNames.insert(row.name).second) << "duplicate public name";
        }
        // Pointer records must be FloatArrayParm objects holding a zeroed three-float array. They
        // skip the value and range checks that follow.
        if (row.type == 6) {
            auto* a = dynamic_cast<FloatArrayParm*>(p.get());
            ASSERT_TRUE(a);
            ASSERT_TRUE(a->GetFloats());
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(a->GetFloats()[i], 0.0f);
            continue;
        }
        if (row.type == 2) {
            EXPECT_EQ(p->GetFloatValue(), row.init);
        } else {
            // Long records compare against the truncated initial value, so the row's -1 must read
            // back as -1.
            EXPECT_EQ(p->GetLongValue(), int32_t(row.init));
        }
        EXPECT_EQ(p->GetMinFloatValue(), row.min);
        EXPECT_EQ(p->GetMaxFloatValue(), row.max);
        EXPECT_EQ(p->GetCenterValue(), row.centre);
        if (row.steps >= 0) {
            EXPECT_EQ(p->GetNumberOfSteps(), row.steps);
        }
    }
    // These are the edges of each index space: public indices run 0 to 11 and private ones 0 to
    // 10. Index 12 has no parameter ID.
    EXPECT_EQ(info.GetParameter(12), nullptr);
    EXPECT_EQ(info.GetParameter(-1), nullptr);
    EXPECT_EQ(info.GetPrivateParameter(11), nullptr);
    EXPECT_EQ(info.GetPrivateParameter(-1), nullptr);
    EXPECT_EQ(info.GetParameterIDFromIndex(11), 11u);
    EXPECT_EQ(info.GetParameterIDFromIndex(12), kNoParmID);
}

TEST(QuintavelPlugInInfo, ShapeValueStrings)
{
    QuintavelPlugInInfo info;
    // The LFO choice runs from 1 to 5. The out-of-range values 0 and 6 must still overwrite the
    // "untouched" preset with an empty string.
    auto p = Make(info, kQtvLFOChoice);
    const char* expected[] = {"", "Sine", "Triangle", "Sample & Hold", "OneShot Sine", "OneShot Triangle",
                              ""};
    for (int32_t v = 0; v <= 6; ++v) {
        char text[256];
        std::strcpy(text, "untouched");
        p->GetValueString(text, v);
        EXPECT_STREQ(text, expected[v]) << v;
    }
    char text[256];
    // Without a value argument, GetValueString formats the record's current value; here 3 gives
    // "Sample & Hold".
    p->SetLongValue(3);
    p->GetValueString(text);
    EXPECT_STREQ(text, "Sample & Hold");
}

// The knob pictures are loaded by the first live description and freed by the last, whichever goes
// first.
TEST(QuintavelPlugInInfo, KnobPicturesFollowTheLiveDescriptions)
{
    // Requires that no description from an earlier test is still alive.
    ASSERT_EQ(KnobPictureHolder::GetHolderCount(), 0);
    // Both deletion orders are tried, so the pictures' lifetime cannot depend on which description
    // is deleted first.
    for (bool firstGoesFirst : {true, false}) {
        gLink.loads = gLink.disposals = 0;
        auto* a = new QuintavelPlugInInfo();
        auto* b = new QuintavelPlugInInfo();
        // Two live holders still mean a single load.
        EXPECT_EQ(gLink.loads, 1);
        EXPECT_EQ(KnobPictureHolder::GetHolderCount(), 2);
        delete (firstGoesFirst ? a : b);
        // Deleting one of the two holders must not dispose of the pictures; only deleting the
        // second does.
        EXPECT_EQ(gLink.disposals, 0);
        delete (firstGoesFirst ? b : a);
        EXPECT_EQ(gLink.disposals, 1);
        EXPECT_EQ(KnobPictureHolder::GetHolderCount(), 0);
    }
}

// The arrays travel as whole pointers through the settings (never cut to 32 bits or clamped).
TEST(QuintavelPlugInInfo, CoefficientArraysReadBackThroughTheSettings)
{
    QuintavelRig rig(1);
    // The four coefficient arrays occupy the contiguous ids from kQtvLeftNum to kQtvRightDen.
    for (uint32_t id = kQtvLeftNum; id <= kQtvRightDen; ++id) {
        auto* a = dynamic_cast<FloatArrayParm*>(rig.settings->GetParameter(id));
        ASSERT_TRUE(a);
        // The settings must hand out the array's own address.
        EXPECT_EQ(rig.settings->GetParamPtr(id), static_cast<void*>(a->GetFloats()));
        // Writing through the record's array and reading back through GetParamPtr shows that both
        // refer to the same memory.
        a->GetFloats()[2] = 0.25f;
        EXPECT_EQ(static_cast<float*>(rig.settings->GetParamPtr(id))[2], 0.25f);
    }
}

TEST(QuintavelPageTables, LayoutsAsTheSurfacesSeeThem)
{
    // B marks the slot expected to hold the bypass control.
    const int32_t B = int32_t(kBypassParmID);
    struct Row {
        const char* type;
        uint32_t perPage, pages;
        // A page listed with fewer entries than perPage expects -1 in every remaining slot. An
        // empty {} expects a fully empty page.
        std::vector<std::vector<int32_t>> content; // page by page, -1 empty
    };
    const std::vector<Row> rows = {
        {"BkCS", 12, 2, {{0, 1, 2, 3, 4, 5, B}, {6, 7, 8, 11, -1, -1, -1, 10}}},
        {"BkSF", 16, 2, {{0, 1, 2, 3, 4, 5, -1, -1, B}, {6, 7, 8, 11, -1, -1, -1, -1, -1, 10}}},
        {"PcTL", 16, 2, {{0, 1, 2, 3, 4, 5, -1, -1, B}, {6, 7, 8, 11, -1, -1, -1, -1, -1, 10}}},
        {"MkTL", 8, 3, {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 11, 10, B}, {}}},
        {"FrTL", 24, 1, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 10, B}}},
        {"HgTL", 8, 2, {{0, 1, 2, 3, 4, 5, 10}, {6, 7, 8, 11, -1, B}}},
        {"PgTL", 1, 12, {{0}, {1}, {2}, {3}, {4}, {5}, {10}, {6}, {7}, {8}, {11}, {B}}},
        {"PgTL", 5, 3, {{0, 1, 2, 3, 4}, {5, 10, 6, 7, 8}, {11, B}}},
        {"PgTL", 6, 2, {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 11, 10, B}}},
        {"PgTL", 8, 2, {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 11, 10, B}}},
        {"PgTL", 16, 1, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 10, B}}},
    };
    {
        // Outside a Digidesign deliverable there are no tables, through the description or directly.
        QuintavelPlugInInfo info;
        // No deliverable has been set yet, so the description returns no table list.
        EXPECT_EQ(info.GetPageTableList(), nullptr);
    }
    // This test stands for a Digidesign deliverable, which has control-surface tables.
    const KorrinDeliverableFacts digidesign{"quintavel-rtas", "quintavel", "rtas", true};
    // The deliverable is a global setting. It stays set only while the list and the description
    // are queried and is cleared right after, so later tests see no deliverable.
    SetKorrinDeliverable(&digidesign);
    std::unique_ptr<KorrinPageTableList> list(CreatePageTableList());
    QuintavelPlugInInfo info;
    EXPECT_NE(info.GetPageTableList(), nullptr);
    // Repeated calls return the same pointer, so the list is built once per description.
    EXPECT_EQ(info.GetPageTableList(), info.GetPageTableList());
    SetKorrinDeliverable(nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetNumTables(), 11);
    for (const Row& row : rows) {
        // The row's type is copied into a null-terminated four-character buffer for FourCC.
        char code[5] = {row.type[0], row.type[1], row.type[2], row.type[3], 0};
        SCOPED_TRACE(testing::Message() << code << " x" << row.perPage);
        KorrinPageTable* t = list->GetPageTable(FourCC(code), row.perPage);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetNumPages(), row.pages);
        // The loop runs one page past the last, so each table must answer -1 for every slot of a
        // nonexistent page. For example, page 3 of MkTL's three pages must be empty.
        for (uint32_t page = 0; page <= row.pages; ++page)
            for (uint32_t slot = 0; slot < row.perPage; ++slot) {
                int32_t expected = -1;
                // Any page or slot not covered by the row's content defaults to the expected -1.
                if (page < row.content.size() && slot < row.content[page].size())
                    expected = row.content[page][slot];
                EXPECT_EQ(t->GetControlForPage(page, slot), expected) << "page " << page << " slot " << slot;
            }
    }
}
