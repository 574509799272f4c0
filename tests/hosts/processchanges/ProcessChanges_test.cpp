// A parameter the process changes during a render reaches every host from the main thread. Each row
// makes a deliverable's process change a parameter its host knows inside a render, in one of two ways:
//   - through the settings (SetParamFloat), as an edit the host may record: Verrimond's filter design
//     pushes "High Cut" up when "Low Cut" comes too close (RTAS, AU, MAS), and the VST fixture moves
//     its level on controller 7;
//   - directly on the parameter, as the phaser's MIDI controllers do: controller 1 sets "Feedback".
// Then, in every format: the render allocates nothing and takes no lock beyond what every render
// takes, and the host hears nothing during it; the process reads the new value at once; after the
// adapter's next main-thread call the host reads the value through its own read path and has heard of
// it (as an edit for the first way, not as one for the second); a second main-thread call tells
// nothing more.
#include "platform/audiounit/sim/AuHost.h"
#include "platform/digidesign/sim/RtasHost.h"
#include "platform/mas/CoreMIDI.h"
#include "platform/mas/MotuPublicObjects.h"
#include "platform/mas/sim/MasHost.h"
#include "platform/vst/sim/VstHost.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kFrames = 256;

// ---- the values the processes must arrive at, worked out from their definitions ----

// "Feedback" (-0.95..0.95, centred: linear) from controller 1, value 96: 96/128 of the range.
constexpr uint32_t kFeedback = 1;
constexpr double kFeedbackMin = -0.95, kFeedbackMax = 0.95;
constexpr uint8_t kFeedbackValue = 96;
double FeedbackFromMidi()
{
    return kFeedbackMin + (kFeedbackMax - kFeedbackMin) * kFeedbackValue / 128.0;
}

// Verrimond's cut-offs: step s is h r^(s - 418) Hz, h = rate / 2, r = (h / 18)^(1/418). With "Low Cut"
// at step 298 (about 2863 Hz, above 352 Hz) the lowest band must stay one FFT bin wide, so the high
// cut-off must reach hiMin = lo e^(30 bw / lo), bw = rate / 4096: about step 304.63.
constexpr uint32_t kLowCut = 2, kHighCut = 3;
constexpr double kLowCutMin = 5, kLowCutMax = 408, kHighCutMin = 175, kHighCutMax = 412;
constexpr double kLowStep = 298;
double PushedHighStep()
{
    const double h = kRate / 2, lnR = std::log(h / 18.0) / 418.0;
    const double lo = h * std::exp((kLowStep - 418.0) * lnR);
    const double hiMin = lo * std::exp(30.0 * (kRate / 4096.0) / lo);
    return std::log(hiMin / h) / lnR + 418.0;
}

// The VST fixture's level (0..2) from controller 7, value 32: 32 / 64.
constexpr uint32_t kLevel = 0;
constexpr double kLevelMax = 2.0;
constexpr uint8_t kLevelValue = 32;

enum class Way { ThroughTheSettings, Directly };

struct Expect {
    uint32_t id;
    double value, min, max;
    double tolerance; // in the parameter's units: the host's precision
};

// ---- one leg per format ----

class Leg
{
public:
    virtual ~Leg() = default;
    // Loads and starts the deliverable (with its editor open where the format tells the host through it).
    virtual void Open() = 0;
    // Main thread: makes the next render change the parameter.
    virtual void Provoke() = 0;
    virtual void Render() = 0;
    // Locks every render of this format takes (MAS: the ramp iterator's, once per slice).
    virtual long RenderLocks() const { return 0; }
    // What the host heard of any parameter since the last call, one entry per notification: "edit" or
    // "display" with the parameter ID.
    virtual std::vector<std::string> TakeHeard() = 0;
    virtual void MainThreadCall() = 0;
    // The parameter through the host's own read path, in the parameter's units.
    virtual double HostReads(const Expect& e) = 0;

protected:
    // The render's buffers, made before any render is counted.
    std::vector<float> fIn = std::vector<float>(kFrames, 0.0f);
    std::vector<float> fLeft = std::vector<float>(kFrames), fRight = std::vector<float>(kFrames);
};

std::string Note(const char* what, uint32_t id)
{
    return std::string(what) + " " + std::to_string(id);
}

// RTAS: a control per parameter (index ID + 1) whose 32-bit value stands for 0..1. An edit is a value
// the library records ("set" at the host, a point on a lane in Write); the host reads everything else
// through the control's value.
class RtasLeg : public Leg
{
public:
    RtasLeg(const char* bundle, Way way) : fBundle(bundle), fWay(way) {}
    ~RtasLeg() override
    {
        if (fInstance) fHost.Delete(fInstance);
    }
    void Open() override
    {
        std::string error;
        ASSERT_TRUE(fHost.Load(fBundle, &error)) << error;
        for (const DgTypeInfo& t : fHost.Types())
            if (!t.isAS && t.inputStem == 1 && t.outputStem == 1) fType = t.typeID; // stereo
        fInstance = fHost.Instantiate(fType, int32_t(kRate));
        ASSERT_NE(fInstance, nullptr);
        ASSERT_TRUE(fInstance->OpenView());
        Render();
        fInstance->Idle();
        for (int32_t index = 1; index <= fInstance->NumControls(); ++index)
            fInstance->SetLaneMode(index, RtasHost::LaneMode::Write);
        fHost.log.clear();
        fShown = fInstance->Value(int32_t(kFeedback) + 1);
    }
    void Provoke() override
    {
        if (fWay == Way::Directly) {
            fInstance->SendMidi(0xB0, 1, kFeedbackValue);
        } else {
            const double n = (kLowStep - kLowCutMin) / (kLowCutMax - kLowCutMin);
            fInstance->Automate(int32_t(kLowCut) + 1, int32_t(std::trunc(n * 4294967295.0 - 2147483648.0)));
            fHost.log.clear();
        }
    }
    void Render() override
    {
        float* inputs[2] = {fIn.data(), fIn.data()};
        float* outputs[2] = {fLeft.data(), fRight.data()};
        fInstance->Render(inputs, outputs, kFrames);
    }
    std::vector<std::string> TakeHeard() override
    {
        std::vector<std::string> heard;
        for (const std::string& line : fHost.log)
            if (line.rfind("set ", 0) == 0)
                heard.push_back(Note("edit", uint32_t(std::stoi(line.substr(4))) - 1));
        fHost.log.clear();
        // A display update shows only in the control's value.
        if (fWay == Way::Directly && fInstance->Value(int32_t(kFeedback) + 1) != fShown) {
            fShown = fInstance->Value(int32_t(kFeedback) + 1);
            heard.push_back(Note("display", kFeedback));
        }
        return heard;
    }
    void MainThreadCall() override { fInstance->Idle(); }
    double HostReads(const Expect& e) override
    {
        const double n = (double(fInstance->Value(int32_t(e.id) + 1)) + 2147483648.0) / 4294967295.0;
        return e.min + n * (e.max - e.min);
    }

private:
    RtasHost fHost;
    const char* fBundle;
    Way fWay;
    uint32_t fType = 0;
    RtasHost::Instance* fInstance = nullptr;
    int32_t fShown = 0;
};

// Audio Unit, with the view open (a closed view tells the host nothing): the listeners' value changes.
// An edit sets the parameter through the listener mechanism, which the listeners hear as a value
// change carrying the value, followed by the view's own value-change event; a display update is the
// event alone.
class AuLeg : public Leg
{
public:
    AuLeg(const char* bundle, Way way) : fBundle(bundle), fWay(way) {}
    void Open() override
    {
        std::string error;
        ASSERT_TRUE(fHost.Open(fBundle, &error)) << error;
        ASSERT_EQ(fHost.SetFormat(2, 2, kRate), noErr);
        ASSERT_EQ(fHost.SetMaxFrames(kFrames), noErr);
        ASSERT_EQ(fHost.Initialize(), noErr);
        ASSERT_EQ(fHost.OpenView(), noErr);
        Render();
        MainThreadCall();
        fHost.events.clear();
    }
    void Provoke() override
    {
        if (fWay == Way::Directly) {
            ASSERT_EQ(fHost.SendMidi(0xB0, 1, kFeedbackValue), noErr);
        } else {
            ASSERT_EQ(fHost.Set(kLowCut, float(kLowStep)), noErr);
            fHost.events.clear();
        }
    }
    void Render() override
    {
        const float* inputs[2] = {fIn.data(), fIn.data()};
        float* outputs[2] = {fLeft.data(), fRight.data()};
        ASSERT_EQ(fHost.Render(const_cast<float* const*>(inputs), outputs, kFrames), noErr);
    }
    std::vector<std::string> TakeHeard() override
    {
        std::vector<std::string> heard;
        for (const AuHost::LoggedEvent& e : fHost.events)
            if (e.type == kAudioUnitEvent_ParameterValueChange) heard.push_back(Note("value", e.id));
        fHost.events.clear();
        // An edit is the set and the view's event: two value changes of one parameter in a row.
        std::vector<std::string> told;
        for (size_t k = 0; k < heard.size(); ++k) {
            if (k + 1 < heard.size() && heard[k] == heard[k + 1]) {
                told.push_back("edit" + heard[k].substr(5));
                ++k;
            } else {
                told.push_back("display" + heard[k].substr(5));
            }
        }
        return told;
    }
    void MainThreadCall() override { fHost.AdvanceClock(0.25); } // the view's idle timer
    double HostReads(const Expect& e) override { return fHost.Get(e.id); }

private:
    AuHost fHost;
    const char* fBundle;
    Way fWay;
};

// VST 2: the host hears an edit as audioMasterAutomate and a display update as
// audioMasterUpdateDisplay, after which it reads getParameter (linear 0..1).
class VstLeg : public Leg
{
public:
    VstLeg(const char* module, Way way) : fModule(module), fWay(way) {}
    ~VstLeg() override { fHost.Unload(); }
    void Open() override
    {
        std::string error;
        ASSERT_TRUE(fHost.Load(fModule, &error)) << error;
        fHost.sampleRate = kRate;
        fHost.blockSize = kFrames;
        fHost.Start(2, 2);
        Render();
        MainThreadCall();
        fHost.ClearCalls();
    }
    void Provoke() override
    {
        if (fWay == Way::Directly)
            fHost.SendMidi({{0xB0, 1, kFeedbackValue, 0}});
        else
            fHost.SendMidi({{0xB0, 7, kLevelValue, 0}});
    }
    void Render() override
    {
        float* inputs[2] = {fIn.data(), fIn.data()};
        float* outputs[2] = {fLeft.data(), fRight.data()};
        fHost.Render(inputs, outputs, kFrames);
    }
    std::vector<std::string> TakeHeard() override
    {
        std::vector<std::string> heard;
        for (const VstHost::HostCall& c : fHost.Calls()) {
            if (c.opcode == audioMasterAutomate) heard.push_back(Note("edit", uint32_t(c.index)));
            if (c.opcode == audioMasterUpdateDisplay) heard.push_back(Note("display", fWatched));
        }
        fHost.ClearCalls();
        return heard;
    }
    void MainThreadCall() override { fHost.Dispatch(effEditIdle); }
    double HostReads(const Expect& e) override
    {
        return e.min + double(fHost.GetParameter(VstInt32(e.id))) * (e.max - e.min);
    }
    uint32_t fWatched = kFeedback; // the parameter an update of the display stands for

private:
    VstHost fHost;
    const char* fModule;
    Way fWay;
};

// MAS: the host keeps a ramp per automatable parameter; the effect tells it a value through the ramp's
// override value (the set's log shows "value <id> <v>"), from the host's idle chores. The ramp is
// what the host reads and plays back.
class MasLeg : public Leg
{
public:
    MasLeg(const char* bundle, Way way) : fBundle(bundle), fWay(way) {}
    ~MasLeg() override
    {
        fInstance.reset();
        fHost.Unload();
    }
    void Open() override
    {
        MasEngine::SetSampleRate(kRate);
        std::string error;
        ASSERT_TRUE(fHost.Load(fBundle, &error)) << error;
        for (int32_t v = 0; v < 8 && !fInstance; ++v) {
            auto instance = std::make_unique<MasInstance>(fHost, v, uint32_t(kFrames));
            ASSERT_TRUE(instance->Make(&error)) << error;
            if (instance->Inputs() == 2 && instance->Outputs() == 2) fInstance = std::move(instance);
        }
        ASSERT_NE(fInstance, nullptr);
        ASSERT_TRUE(fInstance->MakeProc(&error)) << error;
        ASSERT_TRUE(fInstance->OpenPane(&error)) << error;
        Render();
        MainThreadCall();
        MasEngine::TakeLog(Ramps());
    }
    void Provoke() override
    {
        if (fWay == Way::Directly) {
            const MIDIEndpointRef midi = SolvaneMIDI::FindDestination("Insert 1");
            ASSERT_NE(midi, 0u);
            ASSERT_EQ(
                SolvaneMIDI::Send(midi, {0xB0, 1, kFeedbackValue}, MIDITimeStamp(fInstance->engineTime)), 0);
        } else {
            // The host plays "Low Cut" to the step: the next slice applies it, then designs.
            MasEffectRampSet_SetOverrideValue(Ramps(), kLowCut, float(kLowStep));
            MasEngine::TakeLog(Ramps());
        }
    }
    void Render() override
    {
        const float* inputs[2] = {fIn.data(), fIn.data()};
        float* outputs[2] = {fLeft.data(), fRight.data()};
        ASSERT_TRUE(fInstance->RunSlice(inputs, outputs));
    }
    long RenderLocks() const override { return 1; }
    std::vector<std::string> TakeHeard() override
    {
        std::vector<std::string> heard;
        for (const std::string& line : MasEngine::TakeLog(Ramps()))
            if (line.rfind("value ", 0) == 0)
                heard.push_back(
                    Note(fWay == Way::Directly ? "display" : "edit", uint32_t(std::stoul(line.substr(6)))));
        return heard;
    }
    void MainThreadCall() override { MotuPublicObjects::RunIdleChores(); }
    double HostReads(const Expect& e) override { return MasEffectRampSet_GetCurrentRampValue(Ramps(), e.id); }

private:
    MasEffectRampSet* Ramps() { return fInstance->settings->GetRampSet(); }

    MasHost fHost;
    const char* fBundle;
    Way fWay;
    std::unique_ptr<MasInstance> fInstance;
};

// ---- the table ----

struct Row {
    const char* name;
    Way way;
    std::unique_ptr<Leg> (*make)();
    Expect (*expect)();
};

Expect Feedback()
{
    return {kFeedback, FeedbackFromMidi(), kFeedbackMin, kFeedbackMax, 1e-4};
}
Expect HighCut()
{
    return {kHighCut, PushedHighStep(), kHighCutMin, kHighCutMax, 0.01};
}
Expect Level()
{
    return {kLevel, kLevelValue / 64.0, 0.0, kLevelMax, 1e-6};
}

const Row kRows[] = {
    {"rtas_design", Way::ThroughTheSettings,
     [] { return std::unique_ptr<Leg>(new RtasLeg(VERRIMOND_RTAS, Way::ThroughTheSettings)); }, HighCut},
    {"rtas_midi", Way::Directly,
     [] { return std::unique_ptr<Leg>(new RtasLeg(QUINTAVEL_RTAS, Way::Directly)); }, Feedback},
    {"au_design", Way::ThroughTheSettings,
     [] { return std::unique_ptr<Leg>(new AuLeg(VERRIMOND_AU, Way::ThroughTheSettings)); }, HighCut},
    {"au_midi", Way::Directly, [] { return std::unique_ptr<Leg>(new AuLeg(QUINTAVEL_AU, Way::Directly)); },
     Feedback},
    {"vst_fixture", Way::ThroughTheSettings,
     [] { return std::unique_ptr<Leg>(new VstLeg(VST_FIXTURE, Way::ThroughTheSettings)); }, Level},
    {"vst_midi", Way::Directly, [] { return std::unique_ptr<Leg>(new VstLeg(QUINTAVEL_VST, Way::Directly)); },
     Feedback},
    {"mas_design", Way::ThroughTheSettings,
     [] { return std::unique_ptr<Leg>(new MasLeg(VERRIMOND_MAS, Way::ThroughTheSettings)); }, HighCut},
    {"mas_midi", Way::Directly, [] { return std::unique_ptr<Leg>(new MasLeg(QUINTAVEL_MAS, Way::Directly)); },
     Feedback},
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class ProcessChanges : public ::testing::TestWithParam<Row>
{
};
} // namespace

TEST_P(ProcessChanges, ReachTheHostFromTheMainThreadOnceAndNeverFromTheRender)
{
    const Row& row = GetParam();
    const Expect e = row.expect();
    std::unique_ptr<Leg> leg = row.make();
    leg->Open();
    if (HasFatalFailure()) return;
    leg->Provoke();
    if (HasFatalFailure()) return;

    solvane_test::CountingScope scope;
    leg->Render();
    scope.Stop();
    const solvane_test::AllocationCounts counts = scope.Counts();
    EXPECT_EQ(counts.allocations, 0) << scope.Describe();
    EXPECT_EQ(counts.frees, 0) << scope.Describe();
    EXPECT_LE(counts.locks, leg->RenderLocks()) << scope.Describe();
    EXPECT_EQ(leg->TakeHeard(), std::vector<std::string>{}) << "the host heard of it during the render";

    leg->MainThreadCall();
    const std::string told = Note(row.way == Way::ThroughTheSettings ? "edit" : "display", e.id);
    EXPECT_EQ(leg->TakeHeard(), std::vector<std::string>{told});
    EXPECT_NEAR(leg->HostReads(e), e.value, e.tolerance);

    leg->MainThreadCall();
    EXPECT_EQ(leg->TakeHeard(), std::vector<std::string>{}) << "told twice";

    // Later blocks keep the value: nothing falls back or swings.
    for (int k = 0; k < 4; ++k)
        leg->Render();
    leg->MainThreadCall();
    EXPECT_EQ(leg->TakeHeard(), std::vector<std::string>{});
    EXPECT_NEAR(leg->HostReads(e), e.value, e.tolerance);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ProcessChanges, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });
