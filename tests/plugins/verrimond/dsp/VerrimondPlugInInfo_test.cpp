// Verrimond's description: identity, layouts, every parameter record, the kinds' texts and the
// display FFT size.
#include "plugins/verrimond/dsp/VerrimondPlugInInfo.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondParms.h"

#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "tests/support/CountingEditorLink.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

// The editor library's link, counted here in its place: the picture loader.
namespace
{
// One counting link is shared by every test in this file, so the picture test resets its counters
// before it counts.
solvane_test::CountingEditorLink gLink;
// The comma expression installs the link during static initialisation, before any test makes a
// description. The bool exists only so the call can sit at namespace scope.
const bool gLinked = (SetKorrinEditorLink(&gLink), true);
} // namespace

namespace
{

// Takes ownership of the raw pointer, so each test frees its description. The picture test relies
// on this to watch the holder count fall back to zero.
std::unique_ptr<KorrinPlugInInfo> NewInfo()
{
    return std::unique_ptr<KorrinPlugInInfo>(CreatePlugInDescription());
}

// Separate int32_t and float overloads, because parameters format the two kinds of value apart.
// The zeroed buffer makes a call that writes nothing come back as an empty string.
std::string ValueString(KorrinParm* p, int32_t v)
{
    char text[kKorrinTextSize] = {};
    p->GetValueString(text, v);
    return text;
}

std::string ValueString(KorrinParm* p, float v)
{
    char text[kKorrinTextSize] = {};
    p->GetValueString(text, v);
    return text;
}

} // namespace

TEST(VerrimondPlugInInfoTest, IdentityLayoutsAndFixedAnswers)
{
    auto info = NewInfo();
    ASSERT_NE(info, nullptr); // no PowerPC feature query on this platform: the description is made
    EXPECT_EQ(info->GetManufacturerID(), FourCC("Kstv"));
    EXPECT_EQ(info->GetPlugInID(), FourCC("Prel"));
    EXPECT_EQ(info->GetAboutID(), 5000);
    EXPECT_EQ(info->PlugWantsMidi(), 1);
    EXPECT_EQ(info->PlugWantsSync(), 0);
    EXPECT_EQ(info->PlugIsSynth(), 0);
    EXPECT_EQ(info->GetCategory(), 3);
    char name[kKorrinTextSize] = {};
    info->GetName(name);
    EXPECT_STREQ(name, "Verrimond");
    ASSERT_EQ(info->GetNumVariants(), 5);
    const int32_t channels[] = {1, 2, 4, 5, 6};
    // Variant IDs are the indices 0..4. The variants differ only in channel count, and share
    // latency, dialog, picture, parameter counts and name.
    for (int32_t v = 0; v < 5; ++v) {
        EXPECT_EQ(info->GetNumInputs(v), channels[v]);
        EXPECT_EQ(info->GetNumOutputs(v), channels[v]);
        EXPECT_EQ(info->GetLatency(v), 3072);
        EXPECT_EQ(info->GetVariantID(v), OSType(v));
        EXPECT_EQ(info->GetMainDLOG_ID(v), 129);
        EXPECT_EQ(info->GetBackgroundPictID(v), 2000);
        EXPECT_EQ(info->WantsToSaveChunks(v), 1);
        EXPECT_EQ(info->GetNumParameters(v), 38);
        EXPECT_EQ(info->GetNumPrivateParms(v), 12);
        std::unique_ptr<KorrinProcess> p(info->MakeProcess(v));
        EXPECT_NE(p, nullptr);
        info->GetVariantName(v, name);
        EXPECT_STREQ(name, "Verrimond");
    }
    // Negative and past-the-end variant indices are both out of range.
    for (int32_t v : {-1, 5, 1000}) {
        EXPECT_EQ(info->GetNumInputs(v), 0);
        EXPECT_EQ(info->GetNumOutputs(v), 0);
        EXPECT_EQ(info->MakeProcess(v), nullptr); // a process without channels would crash in Process
    }
}

TEST(VerrimondPlugInInfoTest, PublicParameterTable)
{
    // For the two cut-offs, centre is the midpoint of the range: (5 + 408) / 2 = 206.5 and (175 +
    // 412) / 2 = 293.5. Gooeyness and Brightness have centres that are not midpoints.
    struct Row {
        uint32_t id;
        const char* name;
        int32_t type;
        float init, min, max, centre;
        bool automatable;
        int32_t nature, control;
    };
    const Row rows[] = {
        {0, "Curve Latency", kParmTypeFloat, 0.9f, 0.0f, 0.999f, 0.9f, false, -1, 6002},
        {1, "Gooeyness", kParmTypeFloat, 3, 1, 32, 6, false, -1, 6003},
        {2, "loCutOff", kParmTypeFloat, 40, 5, 408, 206.5f, true, -1, 6000},
        {3, "hiCutOff", kParmTypeFloat, 300, 175, 412, 293.5f, true, -1, 6000},
        {4, "Fader Edit Mode", kParmTypeLong, 1, 0, 4, 2, false, -1, 6004},
        {5, "Brightness", kParmTypeFloat, 1, 0, 1, 0.7f, false, -1, 6010},
    };
    auto info = NewInfo();
    std::set<std::string> names;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<KorrinParm> p(info->GetParameter(int32_t(row.id)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetParmID(), row.id);
        EXPECT_STREQ(p->ParmName(), row.name);
        EXPECT_EQ(p->GetParmType(), row.type);
        EXPECT_FLOAT_EQ(p->GetInitFloatValue(), row.init);
        // A fresh parameter's current value equals its initial value.
        EXPECT_FLOAT_EQ(p->GetFloatValue(), row.init);
        EXPECT_FLOAT_EQ(p->GetMinFloatValue(), row.min);
        EXPECT_FLOAT_EQ(p->GetMaxFloatValue(), row.max);
        EXPECT_FLOAT_EQ(p->GetCenterValue(), row.centre);
        EXPECT_EQ(p->GetAutomatable(), row.automatable ? 1 : 0);
        // In every row, consolable goes together with automatable.
        EXPECT_EQ(p->GetConsolable(), row.automatable ? 1 : 0);
        EXPECT_EQ(p->GetDataNature(), row.nature);
        // The two cut-offs and all faders share related control 6000.
        EXPECT_EQ(p->GetRelatedPellan(), row.control);
        names.insert(p->ParmName());
    }
    // IDs 6..37 are the 32 faders. The name number is i - 5, so id 6 is "Fader 01" and id 37 is
    // "Fader 32".
    for (int32_t i = 6; i < 38; ++i) {
        std::unique_ptr<KorrinParm> p(info->GetParameter(i));
        ASSERT_NE(p, nullptr);
        char expected[32];
        std::snprintf(expected, sizeof expected, "Fader %02d", i - 5);
        EXPECT_STREQ(p->ParmName(), expected);
        EXPECT_EQ(p->GetParmID(), uint32_t(i));
        EXPECT_EQ(p->GetParmType(), kParmTypeLong);
        // 135 is the 0 dB position (see the fader string test). 266 steps cover 0..265 inclusive.
        EXPECT_EQ(p->GetLongValue(), 135);
        EXPECT_EQ(p->GetMinLongValue(), 0);
        EXPECT_EQ(p->GetMaxLongValue(), 265);
        EXPECT_EQ(p->GetNumberOfSteps(), 266);
        EXPECT_EQ(p->GetAutomatable(), 1);
        EXPECT_EQ(p->GetConsolable(), 1);
        EXPECT_EQ(p->GetDataNature(), 0);
        EXPECT_EQ(p->GetRelatedPellan(), 6000);
        names.insert(p->ParmName());
    }
    // The set reaches 38 only if no name repeats across the 6 rows and 32 faders.
    EXPECT_EQ(names.size(), 38u); // unique public names
    for (const auto& n : names)
        EXPECT_LE(n.size(), 31u);
    EXPECT_EQ(info->GetParameter(38), nullptr);
    EXPECT_EQ(info->GetParameter(-1), nullptr);
    EXPECT_EQ(info->GetParameterIDFromIndex(37), 37u);
    // Past the last index, the ID lookup gives kNoParmID rather than an ID.
    EXPECT_EQ(info->GetParameterIDFromIndex(38), kNoParmID);
}

TEST(VerrimondPlugInInfoTest, PrivateParameterTable)
{
    // Private IDs continue the public ones: private index i has id 38 + i.
    struct Row {
        uint32_t id;
        const char* name;
        int32_t type;
        float init, min, max;
    };
    const Row rows[] = {
        {38, "Compare Thumbs", kParmTypePtr, 0, 0, 0},
        {39, "freqs", kParmTypePtr, 0, 0, 0},
        {40, "Conv Data", kParmTypePtr, 0, 0, 0},
        {41, "DrawBuf", kParmTypePtr, 0, 0, 0},
        {42, "Drawing flag", kParmTypeLong, 1, 0, 1},
        {43, "Redraw flag", kParmTypeLong, 0, 0, 1},
        {44, "Sauzig multiplier", kParmTypeFloat, 0, 0, 1},
        {45, "PPM multiplier", kParmTypeFloat, 0, 0, 1},
        {46, "Altivec flag", kParmTypeLong, 1, 0, 1},
        {47, "Old lo freq", kParmTypeFloat, -1, -1, 0},
        {48, "Old hi freq", kParmTypeFloat, -1, -1, 0},
        {49, "draw fft size", kParmTypeLong, 4096, 32, 16384},
    };
    auto info = NewInfo();
    for (int32_t i = 0; i < 12; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        std::unique_ptr<KorrinParm> p(info->GetPrivateParameter(i));
        ASSERT_NE(p, nullptr); // private factories are never null below their count
        EXPECT_EQ(p->GetParmID(), row.id);
        EXPECT_STREQ(p->ParmName(), row.name);
        EXPECT_EQ(p->GetParmType(), row.type);
        EXPECT_EQ(p->GetAutomatable(), 0);
        EXPECT_EQ(p->GetConsolable(), 0);
        EXPECT_EQ(p->GetRelatedPellan(), -1);
        // Pointer parameters carry no numeric value or range to check.
        if (row.type == kParmTypePtr) continue;
        EXPECT_FLOAT_EQ(p->GetFloatValue(), row.init);
        EXPECT_FLOAT_EQ(p->GetMinFloatValue(), row.min);
        // The two Old freq rows hold 0 as the table's max. Their real lower bound on max is
        // checked below instead.
        if (row.max > 0) {
            EXPECT_FLOAT_EQ(p->GetMaxFloatValue(), row.max);
        }
    }
    EXPECT_EQ(info->GetPrivateParameter(12), nullptr);
    EXPECT_EQ(info->GetPrivateParameter(-1), nullptr);

    // The memory of the last design holds every cut-off any rate can give (up to half of 384 kHz).
    for (int32_t i : {9, 10}) {
        // Indices 9 and 10 are "Old lo freq" and "Old hi freq".
        std::unique_ptr<KorrinParm> p(info->GetPrivateParameter(i));
        EXPECT_GE(p->GetMaxFloatValue(), 192000.0f);
    }
}

// The pointer blocks exist and hold initial contents as soon as the description is made, with no
// host or settings involved.
TEST(VerrimondPlugInInfoTest, PrivateBlocksAreAllocatedAndInitialised)
{
    auto info = NewInfo();
    std::unique_ptr<KorrinParm> thumbs(info->GetPrivateParameter(0));
    // The static_cast relies on index 0 being a pointer parameter, as the private table above
    // shows.
    auto* t = static_cast<int16_t*>(static_cast<PtrParm*>(thumbs.get())->GetPtrValue());
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(t[i], -1);
    for (int32_t index : {1, 2}) {
        std::unique_ptr<KorrinParm> p(info->GetPrivateParameter(index));
        auto* f = static_cast<float*>(static_cast<PtrParm*>(p.get())->GetPtrValue());
        ASSERT_NE(f, nullptr);
        // freqs holds 33 floats and Conv Data 16384, all zero at the start.
        const int count = index == 1 ? 33 : 16384;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(f[i], 0.0f);
    }
}

TEST(VerrimondPlugInInfoTest, DrawBufHoldsAWholePointerThroughTheSettings)
{
    TestHost host;
    KorrinSettings* settings = host.Install(CreatePlugInDescription());
    int dummy = 0;
    // dynamic_cast makes a wrong parameter kind fail the ASSERT instead of being used as a
    // pointer.
    auto* p = dynamic_cast<PtrParm*>(settings->GetParameter(kVrmDrawBuf));
    ASSERT_NE(p, nullptr);
    p->SetPtrValue(&dummy);
    // Reading through the settings gives back exactly the stored address.
    EXPECT_EQ(settings->GetParamPtr(kVrmDrawBuf), &dummy);
}

TEST(VerrimondPlugInInfoTest, FaderValueStrings)
{
    // The same id, initial value and range as fader 01 in the public table.
    FaderParm fader(6, 135, 0, 265);
    const struct {
        int32_t v;
        const char* text;
    } rows[] = {{0, "-inf dB"}, {3, "-96 dB"},   {134, "-0 dB"},  {135, "0 dB"},   {136, "+0 dB"},
                {115, "-8 dB"}, {210, "+20 dB"}, {255, "+32 dB"}, {263, "+34 dB"}, {265, "+34 dB"}};
    for (auto row : rows)
        EXPECT_EQ(ValueString(&fader, row.v), row.text) << row.v;
    char text[kKorrinTextSize] = {};
    fader.GetValueString(text); // the current value, 135
    EXPECT_STREQ(text, "0 dB");
}

TEST(VerrimondPlugInInfoTest, FaderClippedNamesRespectTheLimit)
{
    auto info = NewInfo();
    std::unique_ptr<KorrinParm> first(info->GetParameter(6)), last(info->GetParameter(37));
    char out[16];
    // Filling with 'x' shows whether a call wrote past the terminator.
    std::memset(out, 'x', sizeof out);
    first->GetClippedParmName(out, 4);
    EXPECT_STREQ(out, "F 1");
    // No refill: "F32" must fully overwrite "F 1".
    last->GetClippedParmName(out, 3);
    EXPECT_STREQ(out, "F32");
    std::memset(out, 'x', sizeof out);
    first->GetClippedParmName(out, 2); // 3 characters would not fit: the number only
    EXPECT_STREQ(out, " 1");
    // out[2] is the terminator, and nothing was written after it.
    EXPECT_EQ(out[3], 'x');
    first->GetClippedParmName(out, 8);
    EXPECT_STREQ(out, "Fdr 01"); // the vowel-dropped name
}

TEST(VerrimondPlugInInfoTest, CutOffTextsFollowTheSampleRate)
{
    // At 44100 Hz these match the CutOffStepToHz table, to one decimal.
    TestHost host(44100.0);
    KorrinSettings* settings = host.Install(CreatePlugInDescription());
    KorrinParm* lo = settings->GetParameter(kVrmLoCutOff);
    KorrinParm* hi = settings->GetParameter(kVrmHiCutOff);
    EXPECT_EQ(ValueString(lo, 40.0f), "35.5 Hz");
    EXPECT_EQ(ValueString(lo, 5.0f), "19.6 Hz");
    EXPECT_EQ(ValueString(lo, 408.0f), "18600.7 Hz");
    EXPECT_EQ(ValueString(hi, 300.0f), "2962.4 Hz");
    EXPECT_EQ(ValueString(hi, 175.0f), "353.3 Hz");
    EXPECT_EQ(ValueString(hi, 412.0f), "19910.5 Hz");
    // Step 0 gives 18.0 Hz, the bottom of the scale.
    EXPECT_EQ(ValueString(hi, 0.0f), "18.0 Hz");

    TestHost host96(96000.0);
    settings = host96.Install(CreatePlugInDescription());
    // At 96 kHz, step 418 reaches Nyquist, half the rate.
    EXPECT_EQ(ValueString(settings->GetParameter(kVrmHiCutOff), 418.0f), "48000.0 Hz");

    // No settings, or a host without a rate: shown at 44100 Hz, never "nan Hz".
    LoCutOffParm alone(2, 40, 5, 408);
    EXPECT_EQ(ValueString(&alone, 40.0f), "35.5 Hz");
    TestHost host0(0.0);
    settings = host0.Install(CreatePlugInDescription());
    EXPECT_EQ(ValueString(settings->GetParameter(kVrmLoCutOff), 40.0f), "35.5 Hz");
}

TEST(VerrimondPlugInInfoTest, EditModeNames)
{
    VerrimondEditModeParm mode(4, 1, 0, 4);
    const char* names[] = {"free draw", "flat", "magnetic", "amplify", "exaggerate"};
    for (int32_t v = 0; v < 5; ++v) {
        EXPECT_EQ(ValueString(&mode, v), names[v]);
        // Fractional values pick the same name as their integer part: v + 0.7 still gives
        // names[v].
        EXPECT_EQ(ValueString(&mode, float(v) + 0.7f), names[v]);
    }
    char text[kKorrinTextSize] = "keep";
    // Value 5 is past the last mode, so the buffer keeps what it held.
    mode.GetValueString(text, int32_t(5));
    EXPECT_STREQ(text, "keep");
}

namespace
{
struct Counter : Transceiver {
    int dfsc = 0;
    // Only "dfsc" messages are counted; the comparison adds 1 per match and 0 otherwise.
    void ReceiveMessage(Transceiver*, FourCharCode code, void*) override { dfsc += code == FourCC("dfsc"); }
};
} // namespace

TEST(VerrimondPlugInInfoTest, DrawFFTSizeFollowsTheRateAndBroadcasts)
{
    const struct {
        double rate;
        int32_t size;
    } rows[] = {{44100, 4096},   {48000, 4096},   {88200, 8192},  {96000, 8192},
                {176400, 16384}, {192000, 16384}, {384000, 4096}, {NAN, 4096}};
    for (auto row : rows) {
        SCOPED_TRACE(row.rate);
        TestHost host(row.rate);
        KorrinSettings* settings = host.Install(CreatePlugInDescription());
        EXPECT_EQ(settings->GetParamLong(kVrmDrawFFTSize), row.size);
    }
    // Set directly and through SetSettings: each store is broadcast.
    TestHost host(96000.0);
    KorrinSettings* settings = host.Install(CreatePlugInDescription());
    KorrinParm* size = settings->GetParameter(kVrmDrawFFTSize);
    Counter listener;
    listener.TuneIn(size);
    // A direct store is broadcast once, even though 2048 differs from the rate's size.
    size->SetLongValue(2048);
    EXPECT_EQ(listener.dfsc, 1);
    size->SetSettings(settings);
    EXPECT_EQ(listener.dfsc, 2);
    // SetSettings recomputes the size from the host's 96 kHz, replacing the 2048, and broadcasts
    // again.
    EXPECT_EQ(size->GetLongValue(), 8192);
}

TEST(VerrimondPlugInInfoTest, AltivecFlagIsOneOnThisPlatform)
{
    EXPECT_EQ(VerrimondAltivecFlag(), 1);
    TestHost host;
    KorrinSettings* settings = host.Install(CreatePlugInDescription());
    // The installed flag parameter holds the same answer as the function.
    EXPECT_EQ(settings->GetParamLong(kVrmAltivecFlag), 1);
}

TEST(VerrimondPlugInInfoTest, GainTableMatchesItsDecibels)
{
    const float positions[] = {3, 15, 35, 55, 75, 95, 115, 135, 150, 165, 180, 195, 210, 225, 240, 255, 263};
    const float dB[] = {-96, -48, -40, -32, -24, -16, -8, 0, 4, 8, 12, 16, 20, 24, 28, 32, 34};
    EXPECT_EQ(FaderPositionToGain(0), 0.0f);
    for (int i = 0; i < 17; ++i) {
        // Each position sits at an even index of the break-point table from index 2 onward: entry
        // i is at 2 (i + 1).
        EXPECT_EQ(gThumbBreakPoints[2 * (i + 1)], positions[i]);
        EXPECT_NEAR(20.0 * std::log10(FaderPositionToGain(int32_t(positions[i]))), dB[i], 1e-4) << i;
    }
    // Linear in the linear domain between points: halfway from 135 (1) to 150 (10^0.2).
    EXPECT_NEAR(FaderPositionToGain(142), 1.0 + (std::pow(10.0, 0.2) - 1.0) * 7.0 / 15.0, 1e-6);
    // Above 263 the gain stays at 263's value, +34 dB.
    EXPECT_FLOAT_EQ(FaderPositionToGain(265), FaderPositionToGain(263));
}

TEST(VerrimondPlugInInfoTest, FirstDescriptionLoadsTheKnobPicturesAndTheLastFreesThem)
{
    // Needs every description from earlier tests already freed; NewInfo's unique_ptr ensures that.
    ASSERT_EQ(KnobPictureHolder::GetHolderCount(), 0);
    gLink.loads = gLink.disposals = 0;
    auto a = NewInfo();
    auto b = NewInfo();
    EXPECT_EQ(KnobPictureHolder::GetHolderCount(), 2);
    // Two holders but one load: only the first description loads the pictures, and only freeing
    // the last one disposes of them.
    EXPECT_EQ(gLink.loads, 1);
    a.reset();
    EXPECT_EQ(gLink.disposals, 0);
    b.reset();
    EXPECT_EQ(gLink.disposals, 1);
    EXPECT_EQ(KnobPictureHolder::GetHolderCount(), 0);
}
