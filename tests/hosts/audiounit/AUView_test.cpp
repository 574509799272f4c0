// The Audio Unit view through the simulated AU host, on the fixture bundle: the test panel's editor
// built inside the view's custom control, driven by the host's window, clock and clicks.
#include "AuFixturePlugin.h"
#include "TestPanel.h"
#include "UserAndProcess.h"
#include "platform/audiounit/sim/AuHost.h"
#include "platform/toolbox/Resources.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string kFixture = std::string(AU_BUNDLES) + "/au-fixture";

template <class Fn> Fn Export(const char* name)
{
    std::string error;
    const AuBundle* b = AuLoadBundle(kFixture, &error);
    if (!b) return nullptr;
    void* module = dlopen(b->module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    Fn fn = module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
    if (module) dlclose(module);
    return fn;
}

std::vector<std::string> Log()
{
    std::vector<std::string> lines;
    auto log = Export<AuFixtureLogFn>("AuFixtureLog");
    if (!log) return lines;
    std::string all(size_t(log(nullptr, 0)) + 1, '\0');
    log(all.data(), int32_t(all.size()));
    size_t at = 0;
    for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(all.substr(at, nl - at));
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}

void ClearLog()
{
    if (auto clear = Export<AuFixtureClearLogFn>("AuFixtureClearLog")) clear();
}

// The fixture's layout and pictures, written once into its bundle as its resource map.
class FixtureResources : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string resources = kFixture + "/Resources";
        const int16_t ref = testpanel::MakeBundle(resources);
        ASSERT_GE(ref, 0);
        CloseResFile(ref);
        ASSERT_EQ(
            std::rename((resources + "/TestPanel.rsrc").c_str(), (resources + "/au-fixture.rsrc").c_str()),
            0);
    }
};
const auto* const gResources = ::testing::AddGlobalTestEnvironment(new FixtureResources);

struct AUView : ::testing::Test {
    AuHost host;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Open(kFixture, &error)) << error;
        ASSERT_EQ(host.SetFormat(2, 2, 44100), noErr);
        ASSERT_EQ(host.Initialize(), noErr);
        ASSERT_EQ(host.OpenView(), noErr);
        ClearLog();
    }
    void TearDown() override { host.CloseView(); }
};

constexpr UInt32 kOrange = 0xFF7500; // the slider's bar (65535, 30000, 0)
constexpr UInt32 kTrack = 0x4E4E5D;  // the slider's track (20000, 20000, 24000)
} // namespace

TEST_F(AUView, ThePanelFillsTheViewAndIsDrawn)
{
    const Rect b = host.ViewBounds();
    EXPECT_EQ(b.right - b.left, 300);
    EXPECT_EQ(b.bottom - b.top, 200);
    // "Gain" is 0.5: the slider at (20,20)-(40,220) is orange over its left half.
    EXPECT_EQ(host.ViewPixel(40, 30), kOrange);
    EXPECT_EQ(host.ViewPixel(200, 30), kTrack);
    std::filesystem::create_directories(std::string(SOLVANE_BINARY_DIR) + "/snapshots");
    EXPECT_EQ(host.WriteViewPNG(std::string(SOLVANE_BINARY_DIR) + "/snapshots/au-fixture-view.png"), noErr);
}

TEST_F(AUView, IdleTimeComesAfterAFifthOfASecondThenThirtyTimesASecond)
{
    host.AdvanceClock(0.19);
    EXPECT_EQ(Count(Log(), "idle 10"), 0);
    host.AdvanceClock(0.02);
    EXPECT_EQ(Count(Log(), "idle 10"), 1);
    host.AdvanceClock(1.0);
    const int n = Count(Log(), "idle 10");
    EXPECT_GE(n, 30);
    EXPECT_LE(n, 31);
}

// A drag runs inside the click; every step of it idles the panel once through the host object and
// publishes the value once (the host hears it twice: the parameter set, then the value event). The
// view's own idle timer, due thirty times in the held second, must not idle the panel in the middle of
// the click as well.
TEST_F(AUView, TheIdleTimerIsSkippedWhileAClickIsTracked)
{
    host.AdvanceClock(0.25); // the timer is running
    ClearLog();
    host.events.clear();
    ASSERT_EQ(host.ClickView(Point{30, 100}, 0, 60), noErr); // on the slider, held for a second
    const std::vector<std::string> lines = Log();
    const auto click = std::find(lines.begin(), lines.end(), "click 10");
    ASSERT_NE(click, lines.end());
    const int idles = int(std::count(click, lines.end(), "idle 10"));
    const auto isValue = [](const AuHost::LoggedEvent& e) {
        return e.type == kAudioUnitEvent_ParameterValueChange;
    };
    const int steps = int(std::count_if(host.events.begin(), host.events.end(), isValue)) / 2;
    EXPECT_GE(steps, 50); // about one step per tick of the held second
    EXPECT_EQ(idles, steps);

    ClearLog(); // once the click is over the timer idles the panel again
    host.AdvanceClock(0.1);
    EXPECT_GE(Count(Log(), "idle 10"), 2);
}

TEST_F(AUView, ADragSendsBeginValuesAndEndToTheHost)
{
    host.events.clear();
    ASSERT_EQ(host.ClickView(Point{30, 170}, 0, 3), noErr); // on the slider, at 3/4 of its width
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_EQ(host.events.front(),
              (AuHost::LoggedEvent{kAudioUnitEvent_BeginParameterChangeGesture, 0, 0.0f}));
    EXPECT_EQ(host.events.back().type, UInt32(kAudioUnitEvent_EndParameterChangeGesture));
    EXPECT_EQ(host.events.back().id, 0u);
    for (size_t i = 1; i + 1 < host.events.size(); ++i) {
        EXPECT_EQ(host.events[i].type, UInt32(kAudioUnitEvent_ParameterValueChange));
        EXPECT_NEAR(host.events[i].value, 0.75f, 0.01f);
    }
    EXPECT_NEAR(host.Get(testpanel::kGain), 0.75f, 0.01f);
    ASSERT_EQ(host.viewEvents.size(), 2u);
    EXPECT_EQ(host.viewEvents[0].event, kAudioUnitCarbonViewEvent_MouseDownInControl);
    EXPECT_EQ(host.viewEvents[1].event, kAudioUnitCarbonViewEvent_MouseUpInControl);
}

// An editor may put a value outside the range, or NaN: the host hears the value as the process reads
// it ("Switch" a long 0..1 at the nearer end, "Gain" 0..1 holding 0.5 its current value for a refused
// float), in the parameter set and in the value event alike.
TEST_F(AUView, EditorValuesReachTheHostWithinTheRange)
{
    auto putLong = Export<AuFixturePutLongFn>("AuFixturePutLong");
    auto putFloat = Export<AuFixturePutFloatFn>("AuFixturePutFloat");
    ASSERT_NE(putLong, nullptr);
    ASSERT_NE(putFloat, nullptr);
    const struct {
        AudioUnitParameterID id;
        bool isLong;
        float v, heard;
    } rows[] = {
        {testpanel::kSwitch, true, 7.0f, 1.0f},     {testpanel::kSwitch, true, -3.0f, 0.0f},
        {testpanel::kGain, false, NAN, 0.5f},       {testpanel::kGain, false, 1e9f, 0.5f},
        {testpanel::kGain, false, -INFINITY, 0.5f}, {testpanel::kGain, false, 0.25f, 0.25f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.id << " " << r.v);
        ASSERT_EQ(host.Set(testpanel::kGain, 0.5f), noErr);
        ASSERT_EQ(host.Set(testpanel::kSwitch, 0.0f), noErr);
        host.events.clear();
        if (r.isLong)
            putLong(r.id, int32_t(r.v));
        else
            putFloat(r.id, r.v);
        int heard = 0;
        for (const AuHost::LoggedEvent& e : host.events)
            if (e.type == kAudioUnitEvent_ParameterValueChange && e.id == r.id) {
                ++heard;
                EXPECT_EQ(e.value, r.heard);
            }
        EXPECT_EQ(heard, 2); // the parameter set, then the value event
        EXPECT_EQ(host.Get(r.id), r.heard);
    }
}

TEST_F(AUView, AClickOnAControlThatIsNotAutomatableTellsTheHostNothing)
{
    host.events.clear();
    ASSERT_EQ(host.ClickView(Point{130, 30}), noErr);  // RecA's recorder... (automatable: touched)
    ASSERT_EQ(host.ClickView(Point{150, 150}), noErr); // RecB: long, not automatable
    EXPECT_EQ(Count(Log(), "click 31"), 1);
    for (const AuHost::LoggedEvent& e : host.events)
        EXPECT_NE(e.id, UInt32(testpanel::kRecB));
}

TEST_F(AUView, AutomationFromTheHostRedrawsTheControlOnTheNextIdle)
{
    host.AdvanceClock(0.25);
    EXPECT_EQ(host.ViewPixel(180, 30), kTrack);
    ASSERT_EQ(host.Automate(testpanel::kGain, 0.9f), noErr);
    EXPECT_EQ(host.ViewPixel(180, 30), kTrack); // not before the idle
    host.AdvanceClock(1.0 / 30.0 + 0.001);
    EXPECT_EQ(host.ViewPixel(180, 30), kOrange);
}

// A control-click comes as a contextual-menu click, which carries no modifiers of its own: the panel
// sees it as a click with the control key alone, whatever else was held.
// A second view of the same unit, opened the way the host opens its own, in a window of its own, with
// a Carbon-view event listener of its own.
struct SecondView {
    AudioUnitCarbonView view = nullptr;
    const SolvaneCarbonBridge* bridge = nullptr;
    WindowRef window = nullptr;
    std::vector<AudioUnitCarbonViewEventID> viewEvents;

    explicit SecondView(const AuHost& host)
    {
        EXPECT_EQ(OpenAComponent(host.Bundle()->view, &view), noErr);
        EXPECT_EQ(SolvaneGetCarbonBridge(view, &bridge), noErr);
        if (!bridge) return;
        AudioUnitCarbonViewSetEventListener(view, Listen, this);
        ControlRef root = nullptr, pane = nullptr;
        EXPECT_EQ(bridge->newWindow(400, 300, &window, &root), noErr);
        const Float32Point location{0, 0}, size{400, 300};
        EXPECT_EQ(AudioUnitCarbonViewCreate(view, host.Unit(), window, root, &location, &size, &pane), noErr);
    }
    ~SecondView()
    {
        CloseComponent(view);
        if (bridge && window) bridge->disposeWindow(window);
    }
    OSStatus Click(Point where, UInt32 holdTicks = 3)
    {
        return bridge ? bridge->click(window, where, 0, holdTicks) : OSStatus(paramErr);
    }
    static void Listen(void* self, AudioUnitCarbonView, const AudioUnitParameter*,
                       AudioUnitCarbonViewEventID event, const void*)
    {
        static_cast<SecondView*>(self)->viewEvents.push_back(event);
    }
};

// Touches, releases and values from either view's panel reach the host through the view that was
// opened first; once it closes, the other one takes over.
TEST_F(AUView, WithTwoViewsTheFirstCarriesTheChangesOfBoth)
{
    SecondView second(host);
    host.events.clear();
    host.viewEvents.clear();
    ASSERT_EQ(second.Click(Point{30, 170}), noErr); // a drag on the second view's slider
    EXPECT_NEAR(host.Get(testpanel::kGain), 0.75f, 0.01f);
    ASSERT_EQ(host.viewEvents.size(), 2u);
    EXPECT_EQ(host.viewEvents[0].event, kAudioUnitCarbonViewEvent_MouseDownInControl);
    EXPECT_EQ(host.viewEvents[1].event, kAudioUnitCarbonViewEvent_MouseUpInControl);
    EXPECT_TRUE(second.viewEvents.empty());
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_EQ(host.events.front().type, UInt32(kAudioUnitEvent_BeginParameterChangeGesture));
    EXPECT_EQ(host.events.back().type, UInt32(kAudioUnitEvent_EndParameterChangeGesture));

    host.CloseView();
    host.events.clear();
    host.viewEvents.clear();
    ASSERT_EQ(second.Click(Point{30, 70}), noErr); // at a quarter
    EXPECT_NEAR(host.Get(testpanel::kGain), 0.25f, 0.01f);
    EXPECT_TRUE(host.viewEvents.empty());
    EXPECT_EQ(second.viewEvents,
              (std::vector<AudioUnitCarbonViewEventID>{kAudioUnitCarbonViewEvent_MouseDownInControl,
                                                       kAudioUnitCarbonViewEvent_MouseUpInControl}));
    ASSERT_GE(host.events.size(), 3u); // the host's parameter listener still hears it all
    EXPECT_EQ(host.events.front().type, UInt32(kAudioUnitEvent_BeginParameterChangeGesture));
}

TEST_F(AUView, AContextualClickReachesThePanelWithTheControlKey)
{
    auto modifiers = Export<AuFixtureCountFn>("AuFixtureLastClickModifiers");
    ASSERT_NE(modifiers, nullptr);
    ASSERT_EQ(host.ClickView(Point{110, 40}, shiftKey), noErr); // on recorder 30
    EXPECT_EQ(modifiers(), shiftKey);
    ASSERT_EQ(host.ClickView(Point{110, 40}, controlKey | shiftKey), noErr);
    EXPECT_EQ(Count(Log(), "click 30"), 2);
    EXPECT_EQ(modifiers(), 4096);
}

TEST_F(AUView, TheControlClassLivesAsLongAsOneOfItsControls)
{
    auto classes = Export<AuFixtureCountFn>("AuFixtureToolboxClasses");
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes(), 1);
    AuHost second;
    std::string error;
    ASSERT_TRUE(second.Open(kFixture, &error));
    ASSERT_EQ(second.OpenView(), noErr);
    EXPECT_EQ(classes(), 1);
    host.CloseView();
    EXPECT_EQ(classes(), 1); // the second view's control still uses it
    second.CloseView();
    EXPECT_EQ(classes(), 0);
    ASSERT_EQ(host.OpenView(), noErr); // registered again for the next view
    EXPECT_EQ(classes(), 1);
}

TEST_F(AUView, ActivationReachesThePanelAndTheHost)
{
    host.ActivateView(false);
    host.ActivateView(true);
    EXPECT_EQ(host.ViewPixel(40, 30), kOrange); // still drawn, still alive
}

TEST_F(AUView, TheViewOutlivesItsEffect)
{
    ASSERT_EQ(host.CloseUnit(), noErr);
    host.AdvanceClock(2.0);
    ASSERT_EQ(host.ClickView(Point{30, 100}), noErr);
    host.DrawView();
    host.AdvanceClock(0.5);
    auto controls = Export<AuFixtureCountFn>("AuFixtureControls");
    ASSERT_NE(controls, nullptr);
    host.CloseView();
    EXPECT_EQ(controls(), 0); // the window, the pane and the custom control are gone
    EXPECT_EQ(Export<AuFixtureCountFn>("AuFixtureToolboxClasses")(), 0);
}

TEST(AUViewWithoutEffect, AViewWhoseEffectIsGoneBuildsNothing)
{
    AuHost host;
    std::string error;
    ASSERT_TRUE(host.Open(kFixture, &error)) << error;
    AudioUnit unit = host.Unit();
    AuHost other;
    ASSERT_TRUE(other.Open(kFixture, &error));
    ASSERT_EQ(other.CloseUnit(), noErr);
    (void)unit;
    // The view asks a closed unit for its host object.
    AudioUnitCarbonView view = nullptr;
    ASSERT_EQ(OpenAComponent(host.Bundle()->view, &view), noErr);
    const SolvaneCarbonBridge* bridge = nullptr;
    ASSERT_EQ(SolvaneGetCarbonBridge(view, &bridge), noErr);
    WindowRef window = nullptr;
    ControlRef root = nullptr;
    ASSERT_EQ(bridge->newWindow(400, 300, &window, &root), noErr);
    const Float32Point location{0, 0}, size{400, 300};
    ControlRef pane = nullptr;
    AudioUnit stale = other.Unit();
    ::testing::internal::CaptureStderr();
    // A null unit (the effect is not there at all) and an unknown handle both fail the same way.
    EXPECT_EQ(AudioUnitCarbonViewCreate(view, stale, window, root, &location, &size, &pane), memFullErr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("KorrinAUBase seems to be gone"), std::string::npos);
    EXPECT_EQ(pane, nullptr);
    EXPECT_EQ(CloseComponent(view), noErr);
    bridge->disposeWindow(window);
}

// ---------------------------------------------------------------------------------------------------
// What the process changes during a render (here: on a MIDI controller, delivered as a host delivers
// it on its render thread) reaches the AU host only from the view's next idle.
// ---------------------------------------------------------------------------------------------------

namespace
{
using Heard = std::vector<AuHost::LoggedEvent>;
constexpr AudioUnitEventType kValue = kAudioUnitEvent_ParameterValueChange;
constexpr AudioUnitEventType kBegin = kAudioUnitEvent_BeginParameterChangeGesture;
constexpr AudioUnitEventType kEnd = kAudioUnitEvent_EndParameterChangeGesture;

// The controller and a render after it, both off the host: nothing allocated, freed or locked on this
// thread, no listener of the host called.
void ControllerAndRender(AuHost& host, unsigned char controller, unsigned char value)
{
    float in[64] = {}, out[64] = {};
    float* ins[] = {in, in};
    float* outs[] = {out, out};
    host.events.clear();
    host.viewEvents.clear();
    // The host's own logs have room: what is counted is the unit's doing and the Audio Toolbox's.
    host.events.reserve(64);
    host.viewEvents.reserve(64);
    solvane_test::CountingScope scope;
    const OSStatus midi = host.SendMidi(0xB0, controller, value);
    const OSStatus render = host.Render(ins, outs, 64);
    scope.Stop();
    EXPECT_EQ(midi, noErr);
    EXPECT_EQ(render, noErr);
    EXPECT_TRUE(scope.Clean()) << scope.Describe();
    EXPECT_TRUE(host.events.empty()) << "a listener ran inside the render";
    EXPECT_TRUE(host.viewEvents.empty()) << "a listener ran inside the render";
}

void IdleOnce(AuHost& host)
{
    host.AdvanceClock(1.0 / 30.0 + 0.002);
}
} // namespace

// A value the process sets directly is a display update: one value event, nothing set through the
// host. A value it sends through the settings is an edit, heard as the editor's are (the parameter
// set, then the value event), with the value the process reads; with a touch and release around it
// when the process made them. Each is told once.
TEST_F(AUView, WhatTheProcessChangesInARenderIsToldAtTheNextIdle)
{
    host.AdvanceClock(0.25); // the timer is running
    const struct {
        const char* what;
        unsigned char controller, value;
        AudioUnitParameterID id;
        Float32 reads;
        Heard heard;
        std::vector<AudioUnitCarbonViewEventID> viewEvents;
    } rows[] = {
        {"set directly",
         kFixtureSetLevel,
         40,
         testpanel::kLevel,
         40.0f,
         {{kValue, testpanel::kLevel, 40.0f}},
         {}},
        {"through the settings",
         kFixturePutLevel,
         60,
         testpanel::kLevel,
         60.0f,
         {{kValue, testpanel::kLevel, 60.0f}, {kValue, testpanel::kLevel, 60.0f}},
         {}},
        {"touched and released",
         kFixtureForceLevel,
         70,
         testpanel::kLevel,
         70.0f,
         {{kBegin, testpanel::kLevel, 0.0f},
          {kValue, testpanel::kLevel, 70.0f},
          {kValue, testpanel::kLevel, 70.0f},
          {kEnd, testpanel::kLevel, 0.0f}},
         {kAudioUnitCarbonViewEvent_MouseDownInControl, kAudioUnitCarbonViewEvent_MouseUpInControl}},
        // A long beyond its range: the host hears it as the process reads it.
        {"a long through the settings",
         kFixturePutSwitch,
         5,
         testpanel::kSwitch,
         1.0f,
         {{kValue, testpanel::kSwitch, 1.0f}, {kValue, testpanel::kSwitch, 1.0f}},
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ControllerAndRender(host, r.controller, r.value);
        EXPECT_EQ(host.Get(r.id), r.reads); // the process reads it at once
        IdleOnce(host);
        EXPECT_EQ(host.events, r.heard);
        EXPECT_EQ(host.viewEvents.size(), r.viewEvents.size());
        for (size_t i = 0; i < host.viewEvents.size() && i < r.viewEvents.size(); ++i) {
            EXPECT_EQ(host.viewEvents[i].id, r.id);
            EXPECT_EQ(host.viewEvents[i].event, r.viewEvents[i]);
        }
        EXPECT_EQ(host.Get(r.id), r.reads);
        host.events.clear();
        host.viewEvents.clear();
        IdleOnce(host);
        EXPECT_TRUE(host.events.empty());
        EXPECT_TRUE(host.viewEvents.empty());
    }
}

// While the user holds a parameter's control, the process's direct changes to it are not shown to
// the host (the user's hand wins); an edit the process makes is still told, without a touch and
// release of its own (the host would take the release as the user's).
TEST_F(AUView, AParameterTheUserHoldsIsNotToldOfTheProcessesDisplayUpdates)
{
    auto touch = Export<AuFixtureTouchFn>("AuFixtureTouch");
    ASSERT_NE(touch, nullptr);
    host.AdvanceClock(0.25);
    touch(testpanel::kLevel, 1);
    ControllerAndRender(host, kFixtureSetLevel, 40);
    IdleOnce(host);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.Get(testpanel::kLevel), 40.0f);

    ControllerAndRender(host, kFixturePutLevel, 50);
    IdleOnce(host);
    EXPECT_EQ(host.events, (Heard{{kValue, testpanel::kLevel, 50.0f}, {kValue, testpanel::kLevel, 50.0f}}));
    EXPECT_TRUE(host.viewEvents.empty());

    host.events.clear();
    touch(testpanel::kLevel, 0);
    IdleOnce(host);
    EXPECT_EQ(host.events, (Heard{{kEnd, testpanel::kLevel, 0.0f}})); // the user's release only

    // The process's own touch and release, told after the user took hold of the control: the edit is
    // told, the release would end the user's touch and is not.
    ControllerAndRender(host, kFixtureForceLevel, 70);
    touch(testpanel::kLevel, 1);
    IdleOnce(host);
    EXPECT_EQ(host.events, (Heard{{kBegin, testpanel::kLevel, 0.0f},
                                  {kValue, testpanel::kLevel, 70.0f},
                                  {kValue, testpanel::kLevel, 70.0f}}));
    host.events.clear();
    touch(testpanel::kLevel, 0);
    EXPECT_EQ(host.events, (Heard{{kEnd, testpanel::kLevel, 0.0f}}));
}

// Without a view nobody is told; what renders changed before a view opened, or while the last one
// was closing, is never told by a view opened later.
TEST_F(AUView, AViewOpenedLaterTellsNothingOfEarlierRenders)
{
    host.CloseView();
    ControllerAndRender(host, kFixtureSetLevel, 40);
    ControllerAndRender(host, kFixturePutLevel, 45);
    ASSERT_EQ(host.OpenView(), noErr);
    host.events.clear();
    host.AdvanceClock(0.5);
    EXPECT_TRUE(host.events.empty());

    ControllerAndRender(host, kFixturePutLevel, 55); // posted while the view is open...
    host.CloseView();                                // ...which closes before its idle
    ASSERT_EQ(host.OpenView(), noErr);
    host.events.clear();
    host.AdvanceClock(0.5);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.Get(testpanel::kLevel), 55.0f);
}

// The view's timer tells the host also while a click is being tracked (the panel's own idle waits):
// a change the process made before the click reaches the host before the click's release does.
TEST_F(AUView, RenderChangesAreToldWhileAClickIsTracked)
{
    host.AdvanceClock(0.25);
    ControllerAndRender(host, kFixtureSetLevel, 40);
    ASSERT_EQ(host.ClickView(Point{30, 100}, 0, 30), noErr); // on the "Gain" slider, held half a second
    const auto told = std::find(host.events.begin(), host.events.end(),
                                AuHost::LoggedEvent{kValue, testpanel::kLevel, 40.0f});
    ASSERT_NE(told, host.events.end());
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), *told), 1);
    const auto release =
        std::find_if(host.events.begin(), host.events.end(),
                     [](const AuHost::LoggedEvent& e) { return e.type == kEnd && e.id == testpanel::kGain; });
    ASSERT_NE(release, host.events.end());
    EXPECT_LT(told, release);
}

// A host renders on a thread of its own while the user opens and closes the view: the render never
// reaches a view, whichever is open or closing, so it stays free of allocations and locks throughout;
// once it stops, the next view's idle tells the host the last value the process made.
TEST_F(AUView, ViewsOpenAndCloseWhileTheUnitRenders)
{
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    solvane_test::AllocationCounts counts;
    std::thread render([&] {
        float in[64] = {}, out[64] = {};
        float* ins[] = {in, in};
        float* outs[] = {out, out};
        solvane_test::CountingScope scope;
        for (int k = 0; !stop.load() || k < 200; ++k) {
            host.SendMidi(0xB0, kFixturePutLevel, UInt8(k % 100));
            host.Render(ins, outs, 64);
            blocks.store(k + 1);
        }
        host.SendMidi(0xB0, kFixturePutLevel, 77);
        host.Render(ins, outs, 64);
        scope.Stop();
        counts = scope.Counts();
    });
    for (int round = 0; round < 20; ++round) {
        host.CloseView();
        host.AdvanceClock(0.005);
        ASSERT_EQ(host.OpenView(), noErr);
        host.AdvanceClock(0.3); // the timer starts and ticks while blocks render
    }
    stop.store(true);
    render.join();
    EXPECT_GE(blocks.load(), 200);
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_EQ(counts.locks, 0);

    host.events.clear();
    IdleOnce(host);
    EXPECT_EQ(host.events, (Heard{{kValue, testpanel::kLevel, 77.0f}, {kValue, testpanel::kLevel, 77.0f}}));
    EXPECT_EQ(host.Get(testpanel::kLevel), 77.0f);
}

// ---- the user and the process on one parameter between two idles ----

namespace
{
// "Level" (0..100) of a fresh fixture unit, with its view open. The user acts through the live
// settings as the panel's control does (touch, set through the view, release). The host knows the
// value its listener last heard for the parameter; after a restore, the one it reads back
// (GetParameter).
class AuUserAndProcess : public userandprocess::Leg
{
public:
    AuUserAndProcess()
    {
        std::string error;
        EXPECT_TRUE(fHost.Open(kFixture, &error)) << error;
        EXPECT_EQ(fHost.SetFormat(2, 2, 44100), noErr);
        EXPECT_EQ(fHost.Initialize(), noErr);
        EXPECT_EQ(fHost.OpenView(), noErr);
        fHost.AdvanceClock(0.25); // the view's idle timer is running
        fTouch = Export<AuFixtureTouchFn>("AuFixtureTouch");
        fPut = Export<AuFixturePutFloatFn>("AuFixturePutFloat");
        EXPECT_NE(fTouch, nullptr);
        EXPECT_NE(fPut, nullptr);
        fHost.events.clear();
        fKnown = fHost.Get(testpanel::kLevel);
    }
    ~AuUserAndProcess() override { fHost.CloseView(); }
    double ValueOf(uint8_t step) const override { return step; }
    double Tolerance() const override { return 1e-4; }
    void Touch(bool on) override { fTouch(testpanel::kLevel, on ? 1 : 0); }
    void UserSets(uint8_t step) override { fPut(testpanel::kLevel, float(step)); }
    void ProcessSets(uint8_t step) override { Controller(kFixtureSetLevel, step); }
    void ProcessPushes(uint8_t step) override { Controller(kFixturePutLevel, step); }
    void HostPlays(uint8_t step) override
    {
        Listen();
        EXPECT_EQ(fHost.Set(testpanel::kLevel, float(step)), noErr);
        fHost.events.clear();
        fKnown = step;
    }
    void Render() override
    {
        float in[64] = {}, out[64] = {};
        float* ins[] = {in, in};
        float* outs[] = {out, out};
        Listen();
        EXPECT_EQ(fHost.Render(ins, outs, 64), noErr);
        EXPECT_TRUE(fHost.events.empty()) << "the host heard of it during the render";
    }
    void Idle() override { IdleOnce(fHost); }
    void SaveState() override
    {
        OSStatus status = noErr;
        fState = fHost.SaveStateXML(&status);
        EXPECT_EQ(status, noErr);
    }
    void RestoreState() override
    {
        Listen();
        EXPECT_EQ(fHost.RestoreStateXML(fState), noErr);
        fHost.events.clear();
        fKnown = fHost.Get(testpanel::kLevel);
    }
    double PluginHolds() override { return fHost.Get(testpanel::kLevel); }
    double HostKnows() override
    {
        Listen();
        return fKnown;
    }

private:
    void Controller(unsigned char controller, uint8_t step)
    {
        Listen();
        ControllerAndRender(fHost, controller, step);
    }
    // Takes what the listener heard since the last call.
    void Listen()
    {
        for (const AuHost::LoggedEvent& e : fHost.events)
            if (e.type == kValue && e.id == testpanel::kLevel) fKnown = e.value;
        fHost.events.clear();
    }

    AuHost fHost;
    AuFixtureTouchFn fTouch = nullptr;
    AuFixturePutFloatFn fPut = nullptr;
    std::vector<uint8_t> fState;
    double fKnown = 0.0;
};
} // namespace

TEST_F(AUView, WhatTheHostWasLastToldIsWhatThePlugInHolds)
{
    host.CloseView(); // the fixture's exports act on the unit made last
    host.CloseUnit();
    userandprocess::RunEverySequence([] { return std::make_unique<AuUserAndProcess>(); });
}
