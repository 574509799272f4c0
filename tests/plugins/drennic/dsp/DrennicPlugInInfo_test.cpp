// The description contract: identity, variants, the 25 parameter factories, picture lifetime.
#include "plugins/drennic/dsp/DrennicPlugInInfo.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinProcess.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "tests/support/CountingEditorLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>

// A counting stand-in for the editor library's link: the picture loader.
namespace
{
// The counter is installed during static initialisation, before any test runs, so every
// description made here loads and disposes knob pictures through it.
solvane_test::CountingEditorLink gLink;
// The comma expression calls SetKorrinEditorLink for its effect and stores true.
const bool gLinked = (SetKorrinEditorLink(&gLink), true);
} // namespace

TEST(DrennicPlugInInfo, Identity)
{
    DrennicPlugInInfo info;
    EXPECT_EQ(info.GetManufacturerID(), FourCC("Kstv"));
    EXPECT_EQ(info.GetPlugInID(), FourCC("DrnR"));
    EXPECT_EQ(info.GetAboutID(), 5000);
    EXPECT_EQ(info.PlugWantsMidi(), 1);
    EXPECT_EQ(info.PlugWantsSync(), 1);
    EXPECT_EQ(info.PlugIsSynth(), 0);
    EXPECT_EQ(info.GetCategory(), 0);
    char name[kKorrinTextSize];
    info.GetName(name);
    EXPECT_STREQ(name, "Drennic");
}

TEST(DrennicPlugInInfo, VariantTable)
{
    DrennicPlugInInfo info;
    // There are six variants: one or two inputs, with 2, 4 or 5 outputs. Row 6 is the first index
    // past the table, where both counts are 0.
    const int32_t io[7][2] = {{1, 2}, {2, 2}, {1, 4}, {2, 4}, {1, 5}, {2, 5}, {0, 0}};
    EXPECT_EQ(info.GetNumVariants(), 6);
    for (int32_t v = 0; v < 7; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(info.GetNumInputs(v), io[v][0]);
        EXPECT_EQ(info.GetNumOutputs(v), io[v][1]);
        // MakeProcess gives an owned process, or null past the variants, and unique_ptr deletes
        // it.
        std::unique_ptr<KorrinProcess> p(info.MakeProcess(v));
        EXPECT_EQ(p != nullptr, v < 6);
        if (v == 6) continue;
        char name[kKorrinTextSize];
        info.GetVariantName(v, name);
        EXPECT_STREQ(name, "Drennic");
        // Each variant's ID equals its index.
        EXPECT_EQ(info.GetVariantID(v), OSType(v));
        EXPECT_EQ(info.GetLatency(v), 0);
        EXPECT_EQ(info.WantsToSaveChunks(v), 1);
        EXPECT_EQ(info.GetMainDLOG_ID(v), 128);
        EXPECT_EQ(info.GetBackgroundPictID(v), 2090);
        // These are the 18 public and 7 private parameters whose 25 factories are checked below.
        EXPECT_EQ(info.GetNumParameters(v), 18);
        EXPECT_EQ(info.GetNumPrivateParms(v), 7);
    }
    // -1 is out of range below, just as 6 is above.
    std::unique_ptr<KorrinProcess> p(info.MakeProcess(-1));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(info.GetNumOutputs(-1), 0);
}

namespace
{
// One expected factory per row: its index across public then private parameters, name, type,
// initial value, range, centre, flags, data nature, related control (-1 for none), steps and exact
// dynamic type.
struct ParmRow {
    int32_t index;
    const char* name;
    int32_t type;
    float init, min, max, centre;
    bool automatable, consolable;
    int32_t nature, control, steps;
    const std::type_info& kind;
};
} // namespace

// Every factory, transcribed from the parameter tables.
TEST(DrennicPlugInInfo, TheTwentyFiveFactories)
{
    // This is the Fine-tune minimum; the next test shows which float this literal rounds to.
    const float ft = 0.666666f;
    const ParmRow rows[] = {
        {0, "Pitch", 2, 500, 0, 1000, 500, true, false, 0, 1017, 100, typeid(DrennicPitchParm)},
        {1, "Grain speed", 2, 125, 1, 286, 143, true, false, 0, 1011, 100, typeid(FloatParm)},
        {2, "Record", 1, 0, 0, 1, 0.5f, true, false, 1, 1103, 2, typeid(DrennicRecordParm)},
        {3, "Grain length", 2, 100, 1, 286, 143.5f, true, false, 0, 1013, 100, typeid(FloatParm)},
        {4, "Pitch Random", 2, 0, 0, 100, 50, true, false, 0, 1020, 100, typeid(FloatParm)},
        {5, "Grain speed random", 2, 50, 0, 286, 143, true, false, 0, 1012, 100, typeid(FloatParm)},
        {6, "Walk", 2, 0.5f, -5, 5, 0, true, false, 0, 1014, 100, typeid(FloatParm)},
        {7, "Envelope", 1, 2, 1, 4, 2.5f, true, false, 2, 1028, 4, typeid(DrennicEnvelopeParm)},
        {8, "Pitch grid", 1, 1, 1, 23, 12, true, false, 2, 1016, 23, typeid(DrennicPitchGridParm)},
        {9, "Rhythmic or Flowing", 1, 0, 0, 1, 0.5f, true, false, 1, 1085, 2, typeid(DrennicSyncGrainsParm)},
        {10, "Mono-stereo", 2, 93, 0, 93, 46.5f, true, true, 0, 1097, 100, typeid(FloatParm)},
        {11, "Grain Glass Position", 2, 150, 0, 472, 236, true, true, 2, -1, 100,
         typeid(DrennicGrainGlassParm)},
        {12, "GrainWindowRight", 1, 170, 0, 5000, 2500, false, false, 0, -1, 5001, typeid(LongParm)},
        {13, "Left (red) Needle", 2, 20, 0, 472, 236, true, true, 0, -1, 100, typeid(DrennicLeftNeedleParm)},
        {14, "Right (yellow) Needle", 2, 270, 0, 472, 236, true, true, 0, -1, 100,
         typeid(DrennicRightNeedleParm)},
        {15, "Fine-tune Param", 2, 1, ft, 1.5f, (ft + 1.5f) * 0.5f, true, true, 0, 1104, 100,
         typeid(FloatParm)},
        {16, "DrennicFileParam", 5, 0, 0, 0, 0, false, false, 3, 1090, 100, typeid(DrennicSnippetParm)},
        {17, "Snippet data", 127, 0, 0, 0, 0, false, false, 3, -1, 100, typeid(DrennicSnippetData)},
        {18, "Drennic overview snap", 6, 0, 0, 0, 0, false, false, 4, -1, 0, typeid(PtrParm)},
        {19, "Drennic cyclic snap", 6, 0, 0, 0, 0, false, false, 4, -1, 0, typeid(PtrParm)},
        {20, "DN Redraw flag", 1, 1, 0, 1, 0.5f, false, false, 4, -1, 2, typeid(LongParm)},
        {21, "DN Load performed flag", 1, 1, 0, 1, 0.5f, false, false, 4, -1, 2, typeid(LongParm)},
        {22, "DN Drawing flag", 1, 0, 0, 1, 0.5f, false, false, 4, -1, 2, typeid(LongParm)},
        {23, "DN Update window left flag", 1, 1, 0, 1, 0.5f, false, false, 4, -1, 2, typeid(LongParm)},
        {24, "DN Stilldown flag", 1, 0, 0, 1, 0.5f, false, false, 4, -1, 2, typeid(LongParm)},
    };
    DrennicPlugInInfo info;
    for (const ParmRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Indexes 0–17 are public parameters and 18–24 are private parameters 0–6.
        std::unique_ptr<KorrinParm> p(r.index < 18 ? info.GetParameter(r.index)
                                                   : info.GetPrivateParameter(r.index - 18));
        ASSERT_NE(p, nullptr);
        const KorrinParm& parm = *p;
        // typeid on a reference to the polymorphic parameter yields its dynamic type, so the exact
        // subclass is checked.
        EXPECT_EQ(typeid(parm), r.kind);
        EXPECT_EQ(p->GetParmID(), uint32_t(r.index));
        EXPECT_STREQ(p->ParmName(), r.name);
        EXPECT_EQ(p->GetParmType(), r.type);
        EXPECT_EQ(p->GetAutomatable() != 0, r.automatable);
        EXPECT_EQ(p->GetConsolable() != 0, r.consolable);
        EXPECT_EQ(p->GetDataNature(), r.nature);
        EXPECT_EQ(p->GetRelatedPellan(), r.control);
        // Only types 1 and 2 carry numeric ranges. Types 5, 6 and 127 are checked only for the
        // fields above.
        if (r.type == 1 || r.type == 2) {
            EXPECT_EQ(p->GetInitFloatValue(), r.init);
            EXPECT_EQ(p->GetFloatValue(), r.init);
            EXPECT_EQ(p->GetMinFloatValue(), r.min);
            EXPECT_EQ(p->GetMaxFloatValue(), r.max);
            EXPECT_FLOAT_EQ(p->GetCenterValue(), r.centre);
            EXPECT_EQ(p->GetNumberOfSteps(), r.steps);
        }
    }
    // One past the end and -1 give null for both lists.
    EXPECT_EQ(std::unique_ptr<KorrinParm>(info.GetParameter(18)), nullptr);
    EXPECT_EQ(std::unique_ptr<KorrinParm>(info.GetParameter(-1)), nullptr);
    EXPECT_EQ(std::unique_ptr<KorrinParm>(info.GetPrivateParameter(7)), nullptr);
    EXPECT_EQ(std::unique_ptr<KorrinParm>(info.GetPrivateParameter(-1)), nullptr);
}

TEST(DrennicPlugInInfo, FineTuneRangeIsTheFloatNearest0666666)
{
    DrennicPlugInInfo info;
    std::unique_ptr<KorrinParm> p(info.GetParameter(kDrennicFineTune));
    // The centre is (0.66666597 + 1.5) / 2, about 1.083333.
    EXPECT_EQ(p->GetMinFloatValue(), 0.66666597f);
    EXPECT_FLOAT_EQ(p->GetCenterValue(), 1.0833330f);
    // 0.666 is below the minimum and is not stored, so the value stays at its initial 1.0.
    p->SetFloatValue(0.666f);
    EXPECT_EQ(p->GetFloatValue(), 1.0f);
    // 0.6666660f is the same float as the minimum, so it is accepted exactly.
    p->SetFloatValue(0.6666660f);
    EXPECT_EQ(p->GetFloatValue(), 0.6666660f);
}

TEST(DrennicPlugInInfo, KnobPicturesLiveFromTheFirstDescriptionToTheLast)
{
    // No holder exists yet, so the first description made here is the one that loads the pictures.
    ASSERT_EQ(KnobPictureHolder::GetHolderCount(), 0);
    gLink.loads = gLink.disposals = 0;
    auto* a = new DrennicPlugInInfo;
    auto* b = new DrennicPlugInInfo;
    // Two descriptions share one load. Deleting the first leaves the pictures loaded, and only
    // deleting the last disposes them.
    EXPECT_EQ(gLink.loads, 1);
    delete a;
    EXPECT_EQ(gLink.disposals, 0);
    delete b;
    EXPECT_EQ(gLink.disposals, 1);
    // Once the last holder is gone, a new description loads the pictures again.
    auto* c = new DrennicPlugInInfo;
    EXPECT_EQ(gLink.loads, 2);
    delete c;
    EXPECT_EQ(gLink.disposals, 2);
    // The description comes back from CreatePlugInDescription owned by the caller, which deletes
    // it.
    KorrinPlugInInfo* d = CreatePlugInDescription();
    EXPECT_NE(dynamic_cast<DrennicPlugInInfo*>(d), nullptr);
    // Not a Digidesign build: no control-surface tables.
    EXPECT_EQ(d->GetPageTableList(), nullptr);
    delete d;
}

TEST(DrennicPlugInInfo, ValueTexts)
{
    DrennicPlugInInfo info;
    // Each row holds a parameter, an integer value and the expected text. Values past a list give
    // an empty string, while the sync parameter names any non-zero value "Rhythmic".
    struct Row {
        int32_t index;
        int32_t value;
        const char* text;
    } rows[] = {
        {kDrennicEnvelope, 1, "Triangle"},
        {kDrennicEnvelope, 2, "Square"},
        {kDrennicEnvelope, 3, "Sharp attack"},
        {kDrennicEnvelope, 4, "Cosine"},
        {kDrennicEnvelope, 5, ""},
        {kDrennicPitchGrid, 1, "seamless (no grid)"},
        {kDrennicPitchGrid, 5, "min 5 chord 'deluxe'"},
        {kDrennicPitchGrid, 23, "octaves"},
        {kDrennicPitchGrid, 24, ""},
        {kDrennicRecord, 0, "Record off"},
        {kDrennicRecord, 1, "Record on"},
        {kDrennicRhythmic, 0, "Flowing"},
        {kDrennicRhythmic, 1, "Rhythmic"},
        {kDrennicRhythmic, 7, "Rhythmic"},
    };
    char text[kKorrinTextSize];
    for (const Row& r : rows) {
        std::unique_ptr<KorrinParm> p(info.GetParameter(r.index));
        p->GetValueString(text, r.value);
        EXPECT_STREQ(text, r.text) << r.index << " " << r.value;
    }
    // Pitch text is in semitones: 500 reads 0, 750 reads 12 and 1000 reads 36. The second 250
    // steps cover twice the semitones of the first, so the mapping is not linear.
    std::unique_ptr<KorrinParm> pitch(info.GetParameter(kDrennicPitch));
    const struct {
        float v;
        const char* text;
    } pitches[] = {
        {500, "0.000000"}, {750, "12.000000"}, {1000, "36.000000"}, {0, "-36.000000"}, {350, "-12.000000"}};
    for (auto& r : pitches) {
        pitch->GetValueString(text, r.v);
        EXPECT_STREQ(text, r.text) << r.v;
    }
    std::unique_ptr<KorrinParm> sync(info.GetParameter(kDrennicRhythmic));
    // The sync parameter reports value strings, and the file parameter does not.
    EXPECT_TRUE(sync->HasStrings());
    std::unique_ptr<KorrinParm> file(info.GetParameter(kDrennicFile));
    EXPECT_FALSE(file->HasStrings());
}
