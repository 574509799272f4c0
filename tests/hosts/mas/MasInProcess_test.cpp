// The MAS adapter with the fixture plug-in linked into the test itself, so the host's scripted mouse
// and the plug-in's controls share one toolbox: host object routing, ramps applied per slice, and a
// drag on the panel as the host sees it.
#include "MasFixtureBundle.h"
#include "MasFixturePlugin.h"

#include "hosts/mas/MasKorrinClass.h"
#include "hosts/mas/MasKorrinEffect.h"
#include "hosts/mas/MasKorrinHost.h"
#include "hosts/mas/MasKorrinProcess.h"
#include "hosts/mas/MasKorrinSettings.h"

#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "platform/mas/sim/MasHost.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

extern "C" IMotuUnknown* MasKorrinPluginFactory(const MasBundle*, const MotuUUID*, int32_t);
extern "C" void MasKorrinUnloadFunction();

namespace
{
class MasInProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = (std::filesystem::temp_directory_path() / "mas-inprocess").string();
        ASSERT_TRUE(PrepareFixtureBundle(folder));
        MasEngine::SetSampleRate(44100.0);
        WithShLibRes::UseBundleIdentifier("mas-inprocess"); // this program is not a deliverable
        std::string error;
        ASSERT_TRUE(host.Attach(MasKorrinPluginFactory, MasKorrinUnloadFunction, folder, &error)) << error;
        inst = std::make_unique<MasInstance>(host, 0, 256);
        ASSERT_TRUE(inst->Make(&error)) << error;
        ASSERT_TRUE(inst->MakeProc(&error)) << error;
        effect = static_cast<MasKorrinEffect*>(inst->effect);
        korrin = effect->GetHost();
        settings = korrin->PeekSettings();
    }
    void TearDown() override { inst.reset(); }

    void Slice()
    {
        std::vector<float> in(256, 0.0f), out(256);
        const float* ins[] = {in.data()};
        float* outs[] = {out.data()};
        ASSERT_TRUE(inst->RunSlice(ins, outs));
    }

    std::string folder;
    MasHost host;
    std::unique_ptr<MasInstance> inst;
    MasKorrinEffect* effect = nullptr;
    MasKorrinHost* korrin = nullptr;
    KorrinSettings* settings = nullptr;
};

TEST_F(MasInProcess, TheResourceScopeIsTheDevKitsMapScope)
{
    const int16_t host = CurResFile();
    EXPECT_EQ(WithShLibRes::GetShLibResRef(), -1);
    {
        WithShLibRes outer;
        const int16_t map = CurResFile();
        EXPECT_NE(map, host);
        EXPECT_NE(Get1Resource(FourCC("DLOG"), 128), nullptr) << "the bundle's layout is current";
        {
            WithShLibRes inner;
            EXPECT_EQ(CurResFile(), map);
        }
        EXPECT_EQ(CurResFile(), map);
    }
    EXPECT_EQ(CurResFile(), host);
}

TEST_F(MasInProcess, BufferSizeChangeReachesTheRunningProcess)
{
    inst->SetSamplesPerBuffer(128);
    EXPECT_EQ(korrin->GetProcess()->GetBufferSize(), 128u);
    EXPECT_EQ(korrin->GetBufferSize(), 128u);
}

TEST_F(MasInProcess, SampleRateChangeReachesTheProcessBetweenSlices)
{
    host.SetSampleRate(96000.0);
    EXPECT_EQ(korrin->GetProcess()->GetSampleRate(), 96000.0);
    Slice();
    MasEngine::SetSampleRate(44100.0);
}

TEST_F(MasInProcess, EditorChangeLandsOnlyWhileTouchedOtherwiseThroughTheRamp)
{
    MasEffectRampSet* set = inst->settings->GetRampSet();
    settings->SetParamFloat(0, 0.5f); // not touched: only the ramp's override value
    EXPECT_EQ(settings->GetParamFloat(0), 1.0f);
    Slice();
    EXPECT_EQ(settings->GetParamFloat(0), 0.5f);

    MasEngine::TakeLog(set);
    settings->SetParamFloatWithForce(0, 0.25f); // touched: at once
    EXPECT_EQ(settings->GetParamFloat(0), 0.25f);
    EXPECT_EQ(MasEngine::TakeLog(set),
              (std::vector<std::string>{"override 0 on", "value 0 0.25", "override 0 off"}));
}

TEST_F(MasInProcess, RampSetsAChangedValueOnceAndNothingWhileOverridden)
{
    MasEffectRampSet* set = inst->settings->GetRampSet();
    KorrinParm* gain = settings->GetParameter(0);
    MasEngine::SetCurve(set, 0, {{0, 0.3f}});
    Slice();
    EXPECT_EQ(gain->GetFloatValue(), 0.3f);
    MasEngine::SetCurve(set, 0, {{0, 0.7f}});
    Slice();
    EXPECT_EQ(gain->GetFloatValue(), 0.7f);
    gain->SetFloatValue(0.9f); // the same ramp value again sets nothing
    Slice();
    EXPECT_EQ(gain->GetFloatValue(), 0.9f);

    gain->Override(true);
    MasEngine::SetCurve(set, 0, {{0, 0.4f}});
    Slice();
    EXPECT_EQ(gain->GetFloatValue(), 0.9f);
    gain->Override(false);
    Slice();
    EXPECT_EQ(gain->GetFloatValue(), 0.9f);
}

// A float the settings stream carries outside the range, or NaN, goes into the ramp as the value the
// parameter holds: the next slice applies it once and the slices after it change nothing (a NaN in the
// ramp would count as a change at every slice, and the control bound to it would redraw at every idle).
TEST_F(MasInProcess, AHostileFloatFromTheStreamSettlesAtTheFirstSlice)
{
    MasEffectRampSet* set = inst->settings->GetRampSet();
    for (const float v : {1e9f, -1e9f, NAN, INFINITY, -INFINITY}) {
        SCOPED_TRACE(v);
        settings->SetParamFloat(0, 0.75f); // through the ramp, as the host's automation sets it
        Slice();
        ASSERT_EQ(settings->GetParamFloat(0), 0.75f);
        MasStream stream;
        stream.Put(0, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&v),
                                           reinterpret_cast<const uint8_t*>(&v) + 4));
        std::string error;
        ASSERT_TRUE(inst->ReadSetting(stream, 0, &error)) << error;
        EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, 0), 0.75f);
        Slice();
        const uint32_t revision = settings->GetValueRevision();
        for (int s = 0; s < 3; ++s)
            Slice();
        EXPECT_EQ(settings->GetValueRevision(), revision);
        EXPECT_EQ(settings->GetParameter(0)->GetFloatValue(), 0.75f);
    }
}

TEST_F(MasInProcess, ResetStateRestartsTheLookAhead)
{
    std::vector<float> in(256, 0.5f), out(256);
    const float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_GT(out[0], 0.4f);
    inst->proc->ResetState();
    ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[299 - 256], 0.0f);
    ASSERT_TRUE(inst->RunSlice(ins, outs));
    EXPECT_GT(out[300 - 256], 0.4f);
}

TEST_F(MasInProcess, ScriptedDragTouchesSendsTheValueAndReleases)
{
    SolvaneClock::UseSimulated(0);
    SolvaneEvents::Reset();
    std::string error;
    ASSERT_TRUE(inst->OpenPane(&error)) << error;
    MasEffectRampSet* set = inst->settings->GetRampSet();
    MasEngine::TakeLog(set);
    // The slider spans (20,20)-(40,220) in the panel; the pane's port sits at 0,0 of the desktop.
    SolvaneEvents::PostMouse(kEventMouseDragged, Point{30, 120}, 0, 1);
    SolvaneEvents::PostMouse(kEventMouseUp, Point{30, 170}, 0, 2);
    SolvaneEvents::SetButton(true);
    inst->pane->DoClick(Point{30, 60}, 0);
    const std::vector<std::string> log = MasEngine::TakeLog(set);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "override 0 on");
    EXPECT_EQ(log.back(), "override 0 off");
    EXPECT_EQ(log[1].rfind("value 0 ", 0), 0u);
    const float dragged = settings->GetParamFloat(0);
    EXPECT_NE(dragged, 1.0f) << "set directly while touched";
    EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, 0), dragged);
    Slice(); // the ramp now holds the dragged value: nothing changes
    EXPECT_EQ(settings->GetParamFloat(0), dragged);
}
} // namespace
