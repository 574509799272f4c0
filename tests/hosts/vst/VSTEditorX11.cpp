// Quintavel's VST editor on a real X display (a private Xvfb): opened by our VST host in a parent
// window as a Linux host does, read back with XGetImage, played with XTest.
#include <gtest/gtest.h>

#include "platform/vst/sim/VstEditorWindow.h"
#include "platform/vst/sim/VstHost.h"
#include "tests/support/XvfbDisplay.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"
#include "tools/support/TestHost.h"

// Last: Xlib's macros (None, Bool, Status) would change the meaning of names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
XvfbDisplay* gServer = nullptr;
std::string gNoServer;
int gHostErrors = 0; // X errors that reached the host's own handler

int CountError(Display*, XErrorEvent*)
{
    ++gHostErrors;
    return 0;
}

class Server : public ::testing::Environment
{
public:
    void SetUp() override
    {
        gServer = new XvfbDisplay;
        if (!gServer->Start(&gNoServer)) {
            delete gServer;
            gServer = nullptr;
            return;
        }
        XSetErrorHandler(CountError); // the host's handler: nothing of the plug-in may reach it
    }
    void TearDown() override
    {
        delete gServer;
        gServer = nullptr;
    }
};
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new Server);

#define NEED_DISPLAY()                                                                                       \
    if (!gServer) GTEST_SKIP() << "no X server for the x11 tests: " << gNoServer

// The knob of "Low" (ID 2) in the panel's layout: 60 x 60 at 30, 234.
constexpr int kLowKnobH = 60, kLowKnobV = 264;

class VSTEditorX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NEED_DISPLAY();
        std::string error;
        ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
        gHostErrors = 0;
    }

    // Idle until `done` or about two seconds: events from the server arrive when they arrive.
    template <class Done> bool IdleUntil(VstEditorWindow& window, Done done)
    {
        for (int i = 0; i < 200; ++i) {
            window.Idle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    VstHost host;
};

// Quintavel's panel in its default state, drawn offscreen by this process itself from the bundle's
// resources, as the panel demo draws it.
std::vector<uint32_t> ReferencePanel(int* width, int* height)
{
    SolvaneClock::UseSimulated(0);
    SolvaneRegisterBundle("quintavel-vst", QUINTAVEL_BUNDLE_DIR);
    WithShLibRes::UseBundleIdentifier("quintavel-vst");
    std::vector<uint32_t> pixels;
    {
        TestHost testHost(44100.0, 512, 0);
        KorrinPlugInInfo* info = CreatePlugInDescription();
        testHost.Install(info);
        auto* panel = new KorrinControl;
        panel->IKorrinControl(&testHost, int16_t(info->GetMainDLOG_ID(0)),
                              int16_t(info->GetBackgroundPictID(0)));
        Rect frame{};
        panel->GetFrame(&frame);
        WindowRef window = nullptr;
        if (CreateNewWindow(kPlainWindowClass, 0, &frame, &window) == noErr) {
            panel->SetWindow(GetWindowPort(window));
            {
                StPort port(GetWindowPort(window));
                panel->Draw(nullptr);
                for (int i = 0; i < 3; ++i)
                    testHost.Idle();
            }
            *width = frame.right - frame.left;
            *height = frame.bottom - frame.top;
            const BitMap* bits = QDBits(GetPortPixMap(GetWindowPort(window)));
            for (int v = 0; v < *height; ++v)
                for (int h = 0; h < *width; ++h)
                    pixels.push_back(QDGetPixel32(bits, h, v));
        }
        delete panel;
        if (window) DisposeWindow(window);
    }
    WithShLibRes::ForgetMap();
    return pixels;
}

TEST_F(VSTEditorX11, OpensInAChildOfTheParentShowingThePanelAsDrawnOffscreen)
{
    NEED_DISPLAY();
    ERect* rect = nullptr;
    host.Dispatch(effEditGetRect, 0, 0, &rect); // before any window exists
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 660);
    EXPECT_EQ(rect->bottom - rect->top, 354);

    VstEditorWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(host, "Quintavel", &error)) << error;
    const std::vector<unsigned long> children = window.Children();
    ASSERT_EQ(children.size(), 1u);
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(window.Geometry(children[0], &x, &y, &w, &h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 660);
    EXPECT_EQ(h, 354);

    window.Idle();
    window.Sync();
    int refW = 0, refH = 0;
    const std::vector<uint32_t> reference = ReferencePanel(&refW, &refH);
    ASSERT_EQ(refW, 660);
    ASSERT_EQ(refH, 354);
    const std::vector<uint32_t> shown = window.ReadPixels();
    ASSERT_EQ(shown.size(), reference.size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != reference[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first at " << first % 660 << "," << first / 660 << ": shown " << std::hex
                             << shown[first] << ", drawn " << reference[first];
    window.Close();
    EXPECT_EQ(gHostErrors, 0);
}

TEST_F(VSTEditorX11, AHostThatNeverGivesIdleStillSeesTheEditorAfterAnExposure)
{
    NEED_DISPLAY();
    VstEditorWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(host, "Quintavel", &error, /*idle=*/false)) << error;
    Display* d = window.Display();
    // Cover and uncover: the server repaints from what the plug-in left with it.
    XUnmapWindow(d, window.Parent());
    XMapWindow(d, window.Parent());
    window.Sync();
    const std::vector<uint32_t> shown = window.ReadPixels();
    ASSERT_FALSE(shown.empty());
    // The panel's frame is light and its title plate dark: not the parent's black everywhere.
    size_t black = 0;
    for (uint32_t p : shown)
        black += p == 0;
    EXPECT_LT(black, shown.size() / 4);
    if (black >= shown.size() / 4) window.WritePNG("/tmp/vst-editor-never.png", nullptr);
    window.Close();
}

TEST_F(VSTEditorX11, AKnobDragIsAGestureTheHostSeesAndOptionClickRestoresTheDefault)
{
    NEED_DISPLAY();
    VstEditorWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(host, "Quintavel", &error)) << error;
    if (!window.HasXTest()) GTEST_SKIP() << "the X server has no XTest extension";
    const float before = host.GetParameter(kQtvLow);
    host.ClearCalls();

    // Press on the knob, drag 40 pixels right and 20 up, release: every event is queued at the
    // server before the plug-in gets idle, as when a user drags faster than the host idles.
    window.MoveTo(kLowKnobH, kLowKnobV);
    window.Press();
    for (int step = 1; step <= 6; ++step)
        window.MoveTo(kLowKnobH + step * 7, kLowKnobV - step * 3);
    window.Release();
    window.Sync();
    ASSERT_TRUE(IdleUntil(window, [&] { return !host.CallsWith(audioMasterEndEdit).empty(); }));

    const std::vector<VstHost::HostCall>& calls = host.Calls();
    std::vector<VstInt32> gesture;
    for (const VstHost::HostCall& c : calls)
        if (c.opcode == audioMasterBeginEdit || c.opcode == audioMasterAutomate ||
            c.opcode == audioMasterEndEdit) {
            EXPECT_EQ(c.index, VstInt32(kQtvLow));
            gesture.push_back(c.opcode);
        }
    ASSERT_GE(gesture.size(), 3u);
    EXPECT_EQ(gesture.front(), audioMasterBeginEdit);
    EXPECT_EQ(gesture.back(), audioMasterEndEdit);
    EXPECT_EQ(std::count(gesture.begin(), gesture.end(), audioMasterBeginEdit), 1);
    EXPECT_GE(std::count(gesture.begin(), gesture.end(), audioMasterAutomate), 2);
    const float dragged = host.GetParameter(kQtvLow);
    EXPECT_GT(dragged, before);
    // The host was told the value it now reads.
    EXPECT_FLOAT_EQ(host.CallsWith(audioMasterAutomate).back().opt, dragged);

    // Alt (the Option key) and click: back to the default.
    host.ClearCalls();
    window.MoveTo(kLowKnobH, kLowKnobV);
    window.Press(true);
    window.Release(true);
    window.Sync();
    ASSERT_TRUE(IdleUntil(window, [&] { return host.GetParameter(kQtvLow) != dragged; }));
    EXPECT_FLOAT_EQ(host.GetParameter(kQtvLow), before);
    window.Close();
    EXPECT_EQ(gHostErrors, 0);
}

TEST_F(VSTEditorX11, OpensAndClosesAHundredTimesLeavingNothingInTheParent)
{
    NEED_DISPLAY();
    VstEditorWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(host, "Quintavel", &error)) << error;
    for (int i = 0; i < 100; ++i) {
        host.Dispatch(effEditClose);
        window.Sync();
        ASSERT_TRUE(window.Children().empty()) << "after close " << i;
        host.Dispatch(effEditIdle); // an idle after close reaches nothing
        host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(window.Parent())));
        window.Idle();
        ASSERT_EQ(window.Children().size(), 1u) << "after open " << i;
    }
    window.Close();
    EXPECT_EQ(gHostErrors, 0);
}

TEST_F(VSTEditorX11, ClosingAfterTheParentIsGoneIsQuiet)
{
    NEED_DISPLAY();
    for (bool idleBetween : {false, true}) {
        VstEditorWindow window;
        std::string error;
        ASSERT_TRUE(window.Open(host, "Quintavel", &error)) << error;
        window.DestroyParent();
        if (idleBetween) host.Dispatch(effEditIdle);
        host.Dispatch(effEditClose);
        window.Close();
        EXPECT_EQ(gHostErrors, 0) << (idleBetween ? "with" : "without") << " an idle between";
    }
    // The next editor opens as usual.
    VstEditorWindow window;
    std::string error;
    EXPECT_TRUE(window.Open(host, "Quintavel", &error)) << error;
    EXPECT_EQ(window.Children().size(), 1u);
}

TEST_F(VSTEditorX11, APlugInWithoutPanelPicturesOpensNothing)
{
    NEED_DISPLAY();
    VstHost fixture;
    std::string error;
    ASSERT_TRUE(fixture.Load(FIXTURE_BUNDLE, &error)) << error;
    ERect* rect = nullptr;
    fixture.Dispatch(effEditGetRect, 0, 0, &rect);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 0);
    EXPECT_EQ(rect->bottom - rect->top, 0);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    fixture.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent)));
    fixture.Dispatch(effEditIdle);
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(d, parent, &root, &up, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(count, 0u);
    fixture.Dispatch(effEditClose);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}

TEST_F(VSTEditorX11, WithoutADisplayNothingOpens)
{
    NEED_DISPLAY();
    const std::string saved = std::getenv("DISPLAY");
    setenv("DISPLAY", ":65000", 1); // no server there
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(1)));
    host.Dispatch(effEditIdle);
    host.Dispatch(effEditClose);
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(gHostErrors, 0);
}
} // namespace

namespace
{
// The top-level window of that name on the display, or 0.
Window FindTopLevel(Display* d, const char* name)
{
    Window root = 0, up = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &up, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(d, children[i], &title) && title) {
            if (std::strcmp(title, name) == 0) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}
} // namespace

TEST(SolvaneHostEdit, ShowsTheEditorInAWindowAndQuitsOnRequest)
{
    NEED_DISPLAY();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        execl(SOLVANE_HOST, "solvane-host", "edit", QUINTAVEL_BUNDLE_DIR, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // The window is named before it is mapped: wait for both (a loaded machine can see it in between).
    Window shown = 0;
    XWindowAttributes a{};
    for (int i = 0; i < 200; ++i) { // up to ten seconds
        shown = FindTopLevel(d, "quintavel-vst");
        if (shown && XGetWindowAttributes(d, shown, &a) && a.map_state == IsViewable) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(shown, 0u) << "no window named quintavel-vst appeared";
    if (shown) {
        EXPECT_EQ(a.width, 660);
        EXPECT_EQ(a.height, 354);
        EXPECT_EQ(a.map_state, IsViewable);
    }
    kill(pid, SIGTERM);
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) { // up to ten seconds
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "solvane-host edit did not quit when asked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    XSync(d, False);
    EXPECT_EQ(FindTopLevel(d, "quintavel-vst"), 0u);
    XCloseDisplay(d);
}

// The shape pop-up: a press opens the menu, which shows on the display as a window of its own while
// it is up (a second connection watches for it and reads it back), and the release two items further
// down picks that shape. The release is sent only once the menu was seen (or five seconds passed).
TEST_F(VSTEditorX11, APopUpMenuOpensOnTheDisplayAndPicksTheShape)
{
    NEED_DISPLAY();
    VstEditorWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(host, "Quintavel", &error)) << error;
    if (!window.HasXTest()) GTEST_SKIP() << "the X server has no XTest extension";
    const float before = host.GetParameter(kQtvLFOChoice);
    window.MoveTo(464, 166);
    window.Press();
    window.MoveTo(464, 166 + 20);
    window.MoveTo(464, 166 + 40);
    window.Sync();

    int menuWidth = 0, menuHeight = 0, menuShades = 0;
    std::thread watcher([&] {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        for (int i = 0; i < 250 && !menuWidth; ++i) { // up to five seconds
            Window root = 0, up = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree(d, DefaultRootWindow(d), &root, &up, &children, &count);
            for (unsigned int c = 0; c < count && !menuWidth; ++c) {
                XWindowAttributes a{};
                if (!XGetWindowAttributes(d, children[c], &a) || !a.override_redirect ||
                    a.map_state != IsViewable)
                    continue;
                menuWidth = a.width;
                menuHeight = a.height;
                if (XImage* image = XGetImage(d, children[c], 0, 0, unsigned(a.width), unsigned(a.height),
                                              AllPlanes, ZPixmap)) {
                    std::vector<unsigned long> seen;
                    for (int y = 0; y < a.height; y += 2)
                        for (int x = 0; x < a.width; x += 2) {
                            const unsigned long p = XGetPixel(image, x, y);
                            if (std::find(seen.begin(), seen.end(), p) == seen.end() && seen.size() < 64)
                                seen.push_back(p);
                        }
                    menuShades = int(seen.size());
                    XDestroyImage(image);
                }
            }
            if (children) XFree(children);
            if (!menuWidth) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
    });
    const bool picked = IdleUntil(window, [&] { return host.GetParameter(kQtvLFOChoice) != before; });
    watcher.join();
    EXPECT_TRUE(picked);
    EXPECT_GT(menuWidth, 40) << "no menu window appeared on the display";
    EXPECT_GT(menuHeight, 40);
    EXPECT_GT(menuShades, 4) << "the menu window shows no drawing (antialiased text has many shades)";
    EXPECT_FLOAT_EQ(host.GetParameter(kQtvLFOChoice), 0.5f); // shape 3 of 1..5
    window.Close();
    EXPECT_EQ(gHostErrors, 0);
}
