/*
 * Tests how KorrinSettings builds its parameter store from a plug-in description and how it
 * routes, clamps and tracks values. TwelveInfo supplies floats with ids 0..5 and longs with ids
 * 6..11, with related ids 1000+i except 7 and 9, which share 1060. It also supplies two private
 * slots, one of them null. SettingsTest installs it into a fresh TestHost for each test. The tests
 * cover counts with the bypass appended, lookups, the host calls a set triggers under the
 * automatable and consolable flags and host echo, the value revision, clamping on read, and
 * registration on destruction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "tools/support/TestHost.h"

namespace
{

// Raised by each CountedParm constructor and lowered by each destructor; a nonzero count after
// teardown shows a leak, a negative one a double delete.
int gLiveParms = 0;

// Counts live instances so leaks and double deletes show.
struct CountedParm : FloatParm {
    CountedParm(uint32_t id) : FloatParm(id, 0.5f, 0, 1) { ++gLiveParms; }
    ~CountedParm() override { --gLiveParms; }
};

// Twelve public parameters: floats 0..5, longs 6..11; private 0x100 pointer, 0x101 null (skipped).
struct TwelveInfo : KorrinPlugInInfo {
    bool duplicate = false;
    int32_t GetNumParameters(int32_t) override { return 12; }
    int32_t GetNumPrivateParms(int32_t) override { return 2; }
    KorrinParm* GetParameter(int32_t i) override
    {
        if (i < 0 || i >= 12) return nullptr;
        // With duplicate set, index 5 reuses id 4, so the store must replace the first id-4
        // object, and ReplacedDuplicateIsDeleted checks that it is deleted.
        const uint32_t id = (duplicate && i == 5) ? 4u : uint32_t(i);
        KorrinParm* p;
        if (i < 6)
            p = new CountedParm(id);
        else
            p = new LongParm(id, 5, 0, 10);
        // Indices 7 and 9 share related id 1060, giving the lookup test two matches.
        p->SetRelatedPellan(i == 7 || i == 9 ? 1060 : 1000 + i);
        return p;
    }
    KorrinParm* GetPrivateParameter(int32_t i) override
    {
        // Index 1 returns null, so the store must skip it, leaving one private entry.
        return i == 0 ? new PtrParm(0x100, nullptr) : nullptr;
    }
};

struct SettingsTest : ::testing::Test {
    TestHost host;
    TwelveInfo* info = new TwelveInfo;
    KorrinSettings* settings = nullptr;
    void SetUp() override { settings = host.Install(info); }
};

} // namespace

TEST_F(SettingsTest, CountsIncludeTheBypassLast)
{
    // 13 = the 12 public parameters plus the bypass at index 12.
    EXPECT_EQ(settings->GetNumParameters(), 13);
    EXPECT_EQ(settings->GetParameterFromIndex(12), settings->GetBypassParm());
    EXPECT_EQ(settings->GetParameterFromIndex(12)->GetParmID(), kBypassParmID);
    EXPECT_EQ(settings->GetParameterFromIndex(13), nullptr);
    EXPECT_EQ(settings->GetParameterFromIndex(-1), nullptr);
    EXPECT_EQ(settings->GetParameter(kBypassParmID), settings->GetBypassParm());
    // Public changed flags were cleared; the bypass keeps its own.
    EXPECT_EQ(settings->IsInvalidParam(3), 0);
    // Public invalid flags were cleared after building, but the bypass's flag stays set.
    EXPECT_EQ(settings->IsInvalidParam(kBypassParmID), 1);
    EXPECT_EQ(settings->GetParameter(0)->GetSettings(), settings);
}

TEST_F(SettingsTest, PrivateFactoryNullIsSkipped)
{
    EXPECT_EQ(settings->GetPrivateMap().size(), 1u);
    EXPECT_NE(settings->GetParameter(0x100), nullptr);
}

TEST_F(SettingsTest, ControlIdLookup)
{
    // Two parameters share 1060; the lookup returns the lower id, 7.
    EXPECT_EQ(settings->FindParamIDFromPellanID(1060), 7u); // first of two in ID order
    EXPECT_EQ(settings->FindParamIDFromPellanID(1003), 3u);
    EXPECT_EQ(settings->FindParamIDFromPellanID(4242), kNoParmID);
}

TEST_F(SettingsTest, RoutingTable)
{
    // One routing case: whether the parameter is automatable or consolable and whether it is a
    // float, plus whether the host is told and whether the value changes at once.
    struct Row {
        bool automatable, consolable, isFloat;
        bool hostTold, changesAtOnce;
    } rows[] = {
        {false, false, true, false, true},  {false, true, true, true, true},
        {true, false, true, true, false},   {true, true, true, true, false},
        {false, false, false, false, true}, {false, true, false, true, true},
        {true, false, false, true, false},  {true, true, false, true, false},
    };
    for (const Row& r : rows) {
        for (bool echo : {false, true}) {
            const uint32_t id = r.isFloat ? 2 : 8;
            KorrinParm* p = settings->GetParameter(id);
            p->SetAutomatable(r.automatable);
            p->SetConsolable(r.consolable);
            if (r.isFloat)
                p->SetFloatValue(0.5f);
            else
                p->SetLongValue(5);
            host.echo = echo;
            host.ClearCalls();
            if (r.isFloat)
                settings->SetParamFloat(id, 0.25f);
            else
                settings->SetParamLong(id, 7);
            const std::string what = std::string(r.automatable ? "auto " : "") +
                                     (r.consolable ? "console " : "") + (r.isFloat ? "float" : "long") +
                                     (echo ? " echo" : "");
            // The host hears of the set whenever the parameter is automatable or consolable, e.g.
            // consolable-only float: one PutFloat.
            ASSERT_EQ(host.calls.size(), r.hostTold ? 1u : 0u) << what;
            if (r.hostTold) {
                EXPECT_EQ(host.calls[0].kind,
                          r.isFloat ? TestHost::CallKind::PutFloat : TestHost::CallKind::PutLong);
                EXPECT_EQ(host.calls[0].id, id);
            }
            const bool changed =
                r.isFloat ? settings->GetParamFloat(id) == 0.25f : settings->GetParamLong(id) == 7;
            // Non-automatable values change at once. Automatable ones stay at the old value unless
            // the host echoes the put back, e.g. automatable float with echo off still reads 0.5.
            EXPECT_EQ(changed, r.changesAtOnce || (echo && r.hostTold)) << what;
        }
    }
}

TEST_F(SettingsTest, EqualLongSendsNothing)
{
    settings->GetParameter(8)->SetAutomatable(1);
    // The value already equals 5, so nothing is sent to the host.
    settings->SetParamLong(8, 5);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsTest, WithForceWrapsThePutInATouch)
{
    settings->GetParameter(1)->SetAutomatable(1);
    host.echo = false;
    settings->SetParamFloatWithForce(1, 0.125f);
    // The put is wrapped in a touch on and a touch off: three calls.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].kind, TestHost::CallKind::Override);
    EXPECT_TRUE(host.calls[0].on);
    EXPECT_EQ(host.calls[1].kind, TestHost::CallKind::PutFloat);
    EXPECT_FALSE(host.calls[2].on);
    EXPECT_EQ(settings->GetParamFloat(1), 0.125f); // set directly in every case
    host.ClearCalls();
    settings->SetParamLongWithForce(6, 5); // not automatable: no host calls, no equality test
    EXPECT_TRUE(host.calls.empty());
    // Not automatable, so the host hears nothing, yet the parameter is still marked invalid though
    // 5 equals its current value.
    EXPECT_EQ(settings->IsInvalidParam(6), 1);
}

TEST_F(SettingsTest, ValueRevisionCountsEveryStoredValueAndNothingElse)
{
    // A process skips its checks while the revision stands still: every way a value is stored must
    // move it, and reading or validating must not.
    struct Row {
        const char* name;
        void (*act)(KorrinSettings*);
        bool moves;
    };
    const Row rows[] = {
        {"float setter", [](KorrinSettings* s) { s->GetParameter(1)->SetFloatValue(0.25f); }, true},
        {"float assignment", [](KorrinSettings* s) { *static_cast<FloatParm*>(s->GetParameter(2)) = 0.75f; },
         true},
        {"normalised setter", [](KorrinSettings* s) { s->GetParameter(3)->SetValueNormalized(0.1f); }, true},
        {"long setter", [](KorrinSettings* s) { s->GetParameter(7)->SetLongValue(9); }, true},
        {"long assignment", [](KorrinSettings* s) { *static_cast<LongParm*>(s->GetParameter(8)) = 2; }, true},
        {"editor's routing", [](KorrinSettings* s) { s->SetParamLongWithForce(9, 3); }, true},
        {"pointer", [](KorrinSettings* s) { static_cast<PtrParm*>(s->GetParameter(0x100))->SetPtrValue(s); },
         true},
        {"bypass", [](KorrinSettings* s) { s->SetBypass(1); }, true},
        {"invalidate", [](KorrinSettings* s) { s->InvalidateParam(4); }, true},
        {"reads", [](KorrinSettings* s) { (void)(s->GetParamFloat(1) + float(s->GetParamLong(7))); }, false},
        {"validate", [](KorrinSettings* s) { s->ValidateParam(1); }, false},
    };
    // Rows run in turn on the same store; each compares the revision only before and after its own
    // action.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t before = settings->GetValueRevision();
        row.act(settings);
        EXPECT_EQ(settings->GetValueRevision() != before, row.moves);
    }
}

TEST_F(SettingsTest, ReadsClampAndPointersDoNot)
{
    auto* f = static_cast<FloatParm*>(settings->GetParameter(0));
    *f = std::numeric_limits<float>::quiet_NaN(); // the assignment stores without a check; NaN ignored
    // A stored NaN reads as the default, 0.5.
    EXPECT_EQ(settings->GetParamFloat(0), 0.5f);
    *f = 7.0f;
    // Out-of-range floats read at the nearer end: 7 reads as 1 and -7 as 0.
    EXPECT_EQ(settings->GetParamFloat(0), 1.0f);
    *f = -7.0f;
    EXPECT_EQ(settings->GetParamFloat(0), 0.0f);
    settings->GetParameter(6)->SetLongValue(50);
    // Long parameter 6 spans 0..10, so a stored 50 reads as 10 and -50 as 0.
    EXPECT_EQ(settings->GetParamLong(6), 10);
    settings->GetParameter(6)->SetLongValue(-50);
    EXPECT_EQ(settings->GetParamLong(6), 0);
    int object = 0;
    static_cast<PtrParm*>(settings->GetParameter(0x100))->SetPtrValue(&object);
    EXPECT_EQ(settings->GetParamPtr(0x100), &object);
    EXPECT_EQ(settings->GetParamPtr(6), nullptr);
    EXPECT_EQ(settings->GetParamType(0x100), kParmTypePtr);
    EXPECT_EQ(settings->GetParamLongCenter(6), 5);
    EXPECT_EQ(settings->GetParamFloatDefault(0), 0.5f);
}

// What a host is handed for a value from outside is what the readers will see once it is set: a float
// parameter refuses a value outside its range (or NaN) and keeps its current one, a long parameter
// stores it and reads it at the nearer end.
TEST_F(SettingsTest, AFloatForAHostIsWhatTheReadersWillSee)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        uint32_t id; // 0: float 0..1, holding 0.25; 6: long 0..10, holding 3
        float v, expected;
    } rows[] = {
        {0, 0.75f, 0.75f}, {0, 1.0f, 1.0f},  {0, 0.0f, 0.0f},   {0, 1e9f, 0.25f}, {0, -1e9f, 0.25f},
        {0, kNaN, 0.25f},  {0, kInf, 0.25f}, {0, -kInf, 0.25f}, {6, 7.0f, 7.0f},  {6, 1e9f, 10.0f},
        {6, -3e9f, 0.0f},  {6, kInf, 10.0f}, {6, kNaN, 3.0f},
    };
    // For example, float 0 holding 0.25 and given 1e9 keeps 0.25, while long 6 holding 3 and given
    // 1e9 reads 10, and given NaN keeps 3.
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.id << " " << r.v);
        // Both values are reset on every row, so each case starts from 0.25 and 3.
        settings->GetParameter(0)->SetFloatValue(0.25f);
        settings->GetParameter(6)->SetLongValue(3);
        KorrinParm* p = settings->GetParameter(r.id);
        // ClampFloat must predict exactly what the reader returns once the value is set.
        EXPECT_EQ(KorrinSettings::ClampFloat(p, r.v), r.expected);
        p->SetFloatValue(r.v);
        EXPECT_EQ(settings->GetParamFloat(r.id), r.expected); // as the process then reads it
    }
    // A pointer is never clamped; without a parameter nothing is known.
    EXPECT_EQ(KorrinSettings::ClampFloat(settings->GetParameter(0x100), -5.0f), -5.0f);
    // With no parameter, ClampFloat returns its input unchanged, even NaN.
    EXPECT_TRUE(std::isnan(KorrinSettings::ClampFloat(nullptr, kNaN)));
}

TEST_F(SettingsTest, UnknownIdsReadNeutralAndOverrideStillReachesHost)
{
    // An unknown id reads as 0 for float, long and type, and a set for it sends nothing to the
    // host.
    EXPECT_EQ(settings->GetParamFloat(999), 0.0f);
    EXPECT_EQ(settings->GetParamLong(999), 0);
    EXPECT_EQ(settings->GetParamType(999), 0);
    settings->SetParamFloat(999, 1.0f);
    EXPECT_TRUE(host.calls.empty());
    // Override is forwarded to the host even for an unknown id.
    settings->Override(999, true);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].kind, TestHost::CallKind::Override);
    settings->Override(3, true);
    EXPECT_EQ(settings->Overridden(3), 1);
    settings->Override(3, false);
    EXPECT_EQ(settings->Overridden(3), 0);
}

TEST_F(SettingsTest, BypassAcceptsOnlyZeroAndOne)
{
    settings->SetBypass(1);
    EXPECT_EQ(settings->GetBypass(), 1);
    // 2 is neither 0 nor 1, so it is ignored and the bypass stays 1.
    settings->SetBypass(2);
    EXPECT_EQ(settings->GetBypass(), 1);
}

TEST(KorrinSettings, ReplacedDuplicateIsDeleted)
{
    gLiveParms = 0;
    {
        TestHost host;
        auto* info = new TwelveInfo;
        info->duplicate = true;
        KorrinSettings* s = host.Install(info);
        // Indices 0..4 make five counted objects; index 5 also has id 4, and the total stays at 5.
        EXPECT_EQ(gLiveParms, 5); // ids 0..4; the first id-4 object was replaced and deleted
        // 12 = 11 distinct public ids plus the bypass.
        EXPECT_EQ(s->GetNumParameters(), 12);
    }
    // Destroying the host frees every counted parameter exactly once.
    EXPECT_EQ(gLiveParms, 0);
}

TEST(KorrinSettings, StoreWithoutDescriptionIsEmpty)
{
    TestHost host;
    KorrinSettings* s = host.GetSettings();
    // Initialising with no description leaves no parameters and no bypass; the bypass reads 0 and
    // WriteChunk writes nothing.
    s->IKorrinSettings(0);
    EXPECT_EQ(s->GetNumParameters(), 0);
    EXPECT_EQ(s->GetBypassParm(), nullptr);
    EXPECT_EQ(s->GetBypass(), 0);
    void* buffer = nullptr;
    EXPECT_EQ(s->WriteChunk(&buffer, 0), 0);
}

TEST(KorrinSettings, DestructorClearsOnlyItsOwnRegistration)
{
    TestHost host;
    auto* older = new KorrinSettings(&host);
    auto* newer = new KorrinSettings(&host);
    // Each new settings object registers itself with the host, replacing the previous
    // registration.
    EXPECT_EQ(host.GetSettings(), newer);
    delete older;
    // Deleting the older object leaves the newer registration in place.
    EXPECT_EQ(host.GetSettings(), newer);
    // newer is owned by the host now.
}
