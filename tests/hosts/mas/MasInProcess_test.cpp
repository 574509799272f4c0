// The MAS adapter with the fixture plug-in linked into the test itself, so the host's scripted mouse
// and the plug-in's controls share one toolbox: host object routing, ramps applied per slice, a drag
// on the panel as the host sees it, and what the process changes during a slice on its way to the
// ramps.
#include "MasFixtureBundle.h"
#include "MasFixturePlugin.h"
#include "UserAndProcess.h"

#include "hosts/mas/MasKorrinClass.h"
#include "hosts/mas/MasKorrinEffect.h"
#include "hosts/mas/MasKorrinHost.h"
#include "hosts/mas/MasKorrinProcess.h"
#include "hosts/mas/MasKorrinSettings.h"

#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "platform/mas/CoreMIDI.h"
#include "platform/mas/MotuPublicObjects.h"
#include "platform/mas/sim/MasHost.h"
#include "tests/support/CountingAllocator.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" IMotuUnknown* MasKorrinPluginFactory(const MasBundle*, const MotuUUID*, int32_t);
extern "C" void MasKorrinUnloadFunction();

namespace
{
// Controller `cc` with `value` for the next slice of the effect in slot `slot`.
void Controller(MasInstance& target, const char* slot, uint8_t cc, uint8_t value)
{
    const MIDIEndpointRef midi = SolvaneMIDI::FindDestination(slot);
    ASSERT_NE(midi, 0u);
    ASSERT_EQ(SolvaneMIDI::Send(midi, {0xB0, cc, value}, MIDITimeStamp(target.engineTime + 5)), 0);
}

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

    // A slice with the counting scope around it; true when it ran, allocated and freed nothing and
    // locked only the ramp iterator (once).
    bool CleanSlice(std::string* counts)
    {
        const float* ins[] = {sliceIn.data()};
        float* outs[] = {sliceOut.data()};
        solvane_test::CountingScope scope;
        const bool ran = inst->RunSlice(ins, outs);
        scope.Stop();
        *counts = scope.Describe();
        const solvane_test::AllocationCounts n = scope.Counts();
        return ran && n.allocations == 0 && n.frees == 0 && n.locks == 1;
    }

    std::string folder;
    MasHost host;
    std::unique_ptr<MasInstance> inst;
    MasKorrinEffect* effect = nullptr;
    MasKorrinHost* korrin = nullptr;
    KorrinSettings* settings = nullptr;
    std::vector<float> sliceIn = std::vector<float>(256, 0.0f), sliceOut = std::vector<float>(256);
};

// An idle chore that runs what it is given.
class TestChore : public MasUnknown<IMotuIdleChore, kIMotuIdleChoreUUID>
{
public:
    bool IsOneShot() override { return false; }
    int32_t GetFrequency() override { return 1; }
    void Idle() override
    {
        if (idle) idle();
    }
    std::function<void()> idle;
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

// ---- What the process changes during a slice ------------------------------------------------------

// Whatever way the process changes a parameter during a slice, the slice calls nothing of the host,
// the process reads the value from the next block on, and the next idle (the effect's own chore: no
// pane is open) hands it to the ramp once, as the process reads it. The slices after that apply
// nothing again.
TEST_F(MasInProcess, AChangeTheProcessMakesInASliceIsToldOnceAtTheNextIdle)
{
    struct Case {
        const char* what;
        uint8_t cc, value;
        uint32_t id;
        float reads;
        const char* told;
    };
    const Case cases[] = {
        {"an edit", 20, 32, kTestGain, 0.5f, "value 0 0.5"},
        {"an edit of a long beyond its range", 21, 100, kTestSteps, 24.0f, "value 1 24"},
        {"an edit with a touch and release", 22, 16, kTestGain, 0.25f, "value 0 0.25"},
        {"a value set on the parameter", 23, 48, kTestGain, 0.75f, "value 0 0.75"},
    };
    MasEffectRampSet* set = inst->settings->GetRampSet();
    Slice(); // the first slice applies every ramp (nothing is recorded as applied before it)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KorrinParm* p = settings->GetParameter(c.id);
        const float before = MasEffectRampSet_GetOverrideValue(set, c.id);
        Controller(*inst, "Insert 1", c.cc, c.value);
        MasEngine::TakeLog(set);
        std::string counts;
        EXPECT_TRUE(CleanSlice(&counts)) << counts;
        EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{}) << "the slice called the ramp set";
        EXPECT_EQ(KorrinSettings::ReadingOf(p), c.reads);
        EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, c.id), before);

        MotuPublicObjects::RunIdleChores();
        EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{c.told});
        EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, c.id), c.reads);
        MotuPublicObjects::RunIdleChores();
        EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{}) << "told twice";
        const uint32_t revision = settings->GetValueRevision();
        for (int s = 0; s < 3; ++s)
            Slice();
        EXPECT_EQ(settings->GetValueRevision(), revision) << "a slice applied the value again";
        EXPECT_EQ(KorrinSettings::ReadingOf(p), c.reads);
    }
}

// The ramp follows the user while a control is touched: a value the process merely set on the
// parameter is not handed to it then, but an edit the process makes through the settings is.
TEST_F(MasInProcess, WhileTheUserTouchesAParameterOnlyTheProcessesEditsReachTheRamp)
{
    MasEffectRampSet* set = inst->settings->GetRampSet();
    KorrinParm* gain = settings->GetParameter(kTestGain);
    Slice();
    settings->Override(kTestGain, true); // the editor's touch
    MasEngine::TakeLog(set);
    Controller(*inst, "Insert 1", 23, 48);
    Slice();
    EXPECT_EQ(gain->GetFloatValue(), 0.75f);
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{});
    MotuPublicObjects::RunIdleChores();
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{});
    EXPECT_EQ(MasEffectRampSet_GetOverrideValue(set, kTestGain), 1.0f);

    Controller(*inst, "Insert 1", 20, 32);
    Slice();
    EXPECT_EQ(gain->GetFloatValue(), 0.5f);
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{}) << "the slice called the ramp set";
    MotuPublicObjects::RunIdleChores();
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{"value 0 0.5"});
    settings->Override(kTestGain, false);
}

// A control's drag runs inside the pane's DoClick, where the host's idle loop waits; the panel turns
// the host object's Idle instead, which drains too.
TEST_F(MasInProcess, TheHostObjectsIdleDrainsDuringADrag)
{
    MasEffectRampSet* set = inst->settings->GetRampSet();
    Slice();
    Controller(*inst, "Insert 1", 20, 32);
    Slice();
    MasEngine::TakeLog(set);
    korrin->Idle();
    EXPECT_EQ(MasEngine::TakeLog(set), std::vector<std::string>{"value 0 0.5"});
}

// A slice that runs while the main thread hands the process's value to the ramp (after the override
// value changed, before the record of the value last applied follows it) must not put the handed value
// over a newer one the process set meanwhile.
TEST_F(MasInProcess, ASliceDuringTheHandoverKeepsTheProcessesNewerValue)
{
    class Racing : public MasKorrinSettings
    {
    public:
        using MasKorrinSettings::MasKorrinSettings;
        void SetFloat(uint32_t id, float value) override
        {
            MasKorrinSettings::SetFloat(id, value);
            if (afterSet) afterSet();
        }
        std::function<void()> afterSet;
    };
    MasKorrinSettings* own = korrin->GetMasSettings();
    auto* racing = new Racing(korrin, 0, 44100.0); // ramps of its own, for this test's slices
    KorrinParm* gain = settings->GetParameter(kTestGain);
    racing->UpdateFromRampAtInterrupt();
    gain->SetFloatValue(0.5f); // a slice's process set 0.5, which the mailbox carries
    racing->afterSet = [&] {
        gain->SetFloatValue(0.6f);           // the next slice's MIDI sets a newer value
        racing->UpdateFromRampAtInterrupt(); // and its ramps run now
    };
    EXPECT_EQ(racing->TellProcessValue(kTestGain), MasKorrinSettings::Telling::kTold);
    racing->afterSet = nullptr;
    EXPECT_EQ(gain->GetFloatValue(), 0.6f);
    racing->UpdateFromRampAtInterrupt();
    EXPECT_EQ(gain->GetFloatValue(), 0.6f);
    EXPECT_EQ(racing->TellProcessValue(kTestLabel), MasKorrinSettings::Telling::kNoRamp)
        << "a setting without a ramp";
    racing->Detach();
    racing->Release();
    korrin->SetMasSettings(own);
}

// The effect drains for as long as it lives: its chore is cancelled when it goes, also from inside
// another chore's Idle in the middle of a tick, and then is not called in that tick.
TEST_F(MasInProcess, TheEffectsChoreStopsWithTheEffectEvenInTheMiddleOfATick)
{
    auto* releaser = new TestChore;
    MPO_RegisterIdleChore(releaser);
    auto second = std::make_unique<MasInstance>(host, 0, 256);
    std::string error;
    ASSERT_TRUE(second->Make(&error, "Insert 2")) << error;
    ASSERT_TRUE(second->MakeProc(&error)) << error;
    Controller(*second, "Insert 2", 20, 32);
    const float* ins[] = {sliceIn.data()};
    float* outs[] = {sliceOut.data()};
    ASSERT_TRUE(second->RunSlice(ins, outs)); // a change waits in the second effect's mailbox
    releaser->idle = [&] {
        second->ReleaseProc();
        second->ReleaseEffect();
    };
    const int chores = MotuPublicObjects::CountIdleChores();
    EXPECT_EQ(MotuPublicObjects::RunIdleChores(), chores - 1) << "the released effect's chore was called";
    EXPECT_EQ(MotuPublicObjects::CountIdleChores(), chores - 1);
    MPO_CancelIdleChore(releaser);
    releaser->Release();
}
} // namespace

// ---- the user and the process on one parameter between two idles ---------------------------------

namespace
{
// "Gain" (0..2) of a fresh effect in "Insert 1". The user acts through the settings as the panel's
// control does (the touch overrides the ramp, the value goes to its override value); the process
// moves Gain on controller 23 (directly) or 20 (through the settings), value / 64. The host knows the
// ramp's value: what it reads, records and plays back.
class MasUserAndProcess : public userandprocess::Leg
{
public:
    explicit MasUserAndProcess(MasHost& host) : fInstance(host, 0, 256)
    {
        std::string error;
        EXPECT_TRUE(fInstance.Make(&error)) << error;
        EXPECT_TRUE(fInstance.MakeProc(&error)) << error;
        fSettings = static_cast<MasKorrinEffect*>(fInstance.effect)->GetHost()->PeekSettings();
    }
    double ValueOf(uint8_t step) const override { return step / 64.0; }
    double Tolerance() const override { return 1e-6; }
    void Touch(bool on) override { fSettings->Override(kTestGain, on); }
    void UserSets(uint8_t step) override { fSettings->SetParamFloat(kTestGain, float(ValueOf(step))); }
    void ProcessSets(uint8_t step) override { ControllerAndSlice(23, step); }
    void ProcessPushes(uint8_t step) override { ControllerAndSlice(20, step); }
    void HostPlays(uint8_t step) override
    {
        MasEffectRampSet_SetOverrideValue(fInstance.settings->GetRampSet(), kTestGain, float(ValueOf(step)));
    }
    void Render() override
    {
        const float* ins[] = {fIn.data()};
        float* outs[] = {fOut.data()};
        MasEffectRampSet* ramps = fInstance.settings->GetRampSet();
        MasEngine::TakeLog(ramps);
        EXPECT_TRUE(fInstance.RunSlice(ins, outs));
        EXPECT_EQ(MasEngine::TakeLog(ramps), std::vector<std::string>{}) << "the slice called the ramp set";
    }
    void Idle() override { MotuPublicObjects::RunIdleChores(); }
    void SaveState() override
    {
        fState = std::make_unique<MasStream>();
        std::string error;
        EXPECT_TRUE(fInstance.WriteSettings(fState.get(), &error)) << error;
    }
    void RestoreState() override
    {
        std::string error;
        EXPECT_TRUE(fInstance.ReadSettings(*fState, &error)) << error;
    }
    double PluginHolds() override { return fSettings->GetParamFloat(kTestGain); }
    double HostKnows() override
    {
        return MasEffectRampSet_GetCurrentRampValue(fInstance.settings->GetRampSet(), kTestGain);
    }

private:
    void ControllerAndSlice(uint8_t cc, uint8_t step)
    {
        Controller(fInstance, "Insert 1", cc, step);
        Render();
    }

    MasInstance fInstance;
    KorrinSettings* fSettings = nullptr;
    std::unique_ptr<MasStream> fState;
    std::vector<float> fIn = std::vector<float>(256, 0.0f), fOut = std::vector<float>(256);
};
} // namespace

TEST_F(MasInProcess, WhatTheHostWasLastToldIsWhatThePlugInHolds)
{
    inst.reset(); // each sequence makes its own effect in the same slot
    userandprocess::RunEverySequence([&] { return std::make_unique<MasUserAndProcess>(host); });
}

// The slices' record of the value last applied starts from the ramps' own values: MIDI is delivered
// before the ramps, and a change in the effect's very first slice must not be taken back by them. The
// next idle hands it to the ramp.
TEST_F(MasInProcess, AMidiChangeInTheFirstSliceIsKeptAndReachesTheRamp)
{
    MasEffectRampSet* set = inst->settings->GetRampSet();
    Controller(*inst, "Insert 1", 23, 32); // Gain = 0.5 on the parameter itself
    Slice();
    EXPECT_EQ(settings->GetParamFloat(kTestGain), 0.5f);
    MotuPublicObjects::RunIdleChores();
    EXPECT_EQ(MasEffectRampSet_GetCurrentRampValue(set, kTestGain), 0.5f);
    Slice();
    EXPECT_EQ(settings->GetParamFloat(kTestGain), 0.5f);
}
