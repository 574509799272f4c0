// The toolkit panel in a window at (100, 100) of the headless desktop (the shared panel rig of
// tests/support), built from a copy of its bundle whose knob strips are coloured by frame index (frame i is
// IndexColour(i) inside a 40 x 40 mask), so that a knob's pixels tell which frame it drew. The host echoes
// every Put and records it with the touches and releases, in order. Included by exactly one file of each test
// program: it also defines the program's control factory (the toolkit's, plus "KCTestFail", whose IPellan
// fails).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/SolvaneKnobPictures.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"
#include "tests/support/PanelRig.h"
#include "tools/support/TestHost.h"
#include "tools/panel-demo/toolkit/ToolkitPanel.h"

namespace controls
{

namespace fs = std::filesystem;

constexpr int kLeft = 100, kTop = 100;
constexpr const char* kBundleID = "toolkit-controls-test";

inline uint32_t IndexColour(int i)
{
    return (uint32_t(0x10 + 7 * i) << 16) | 0x40C0;
}
inline int IndexOf(uint32_t pixel)
{
    return (int((pixel >> 16) & 0xFF) - 0x10) / 7;
}

inline int gFailMade = 0, gFailGone = 0;

class FailingControl : public PellanControl
{
public:
    FailingControl() { ++gFailMade; }
    ~FailingControl() override { ++gFailGone; }
    int16_t ParseExtraParams(char*) override { return -108; }
};

// ---- The bundle ------------------------------------------------------------------------------------

inline fs::path BundleFolder()
{
    return fs::temp_directory_path() / ("toolkit-controls-" + std::to_string(::getpid()));
}

inline void Put16(std::vector<uint8_t>& d, int16_t v)
{
    const size_t at = d.size();
    d.resize(at + 2);
    std::memcpy(&d[at], &v, 2);
}

struct Item {
    Rect box;
    uint8_t type;
    std::string text;
};

// A 'DITL' in the form the Resource Manager delivers (native 16-bit fields); count is the stored
// count (items - 1 unless given).
inline std::vector<uint8_t> Ditl(const std::vector<Item>& items, int count = -2)
{
    std::vector<uint8_t> d;
    Put16(d, int16_t(count == -2 ? int(items.size()) - 1 : count));
    for (const Item& it : items) {
        d.resize(d.size() + 4);
        for (int16_t v : {it.box.top, it.box.left, it.box.bottom, it.box.right})
            Put16(d, v);
        d.push_back(it.type);
        d.push_back(uint8_t(it.text.size()));
        d.insert(d.end(), it.text.begin(), it.text.end());
        if (d.size() & 1) d.push_back(0);
    }
    return d;
}

inline void AddResourceBytes(ResType type, ResID id, const std::vector<uint8_t>& data)
{
    Handle h = nullptr;
    PtrToHand(data.data(), &h, Size(data.size()));
    AddResource(h, type, id, nullptr);
}

// Adds 'DLOG' id (200 x 300) and 'DITL' id to the bundle's resource file.
inline void AddLayout(int16_t id, const std::vector<uint8_t>& ditl)
{
    std::vector<uint8_t> dlog;
    for (int16_t v : {int16_t(0), int16_t(0), int16_t(200), int16_t(300), int16_t(0)})
        Put16(dlog, v);
    dlog.insert(dlog.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    Put16(dlog, id);
    dlog.insert(dlog.end(), {0, 0});
    AddResourceBytes(FourCC("DLOG"), id, dlog);
    AddResourceBytes(FourCC("DITL"), id, ditl);
}

inline void PaintStrips(const fs::path& folder)
{
    Rect bounds{0, 0, 2178, 70};
    GWorldPtr strip = nullptr, mask = nullptr;
    ASSERT_EQ(NewGWorld(&strip, 32, &bounds, nullptr, nullptr, 0), noErr);
    ASSERT_EQ(NewGWorld(&mask, 32, &bounds, nullptr, nullptr, 0), noErr);
    for (int i = 0; i < 33; ++i) {
        const int top = 2 + 66 * i;
        for (int v = top; v < top + 60; ++v)
            for (int h = 5; h < 65; ++h) {
                QDSetPixel32(GetPortBitMapForCopyBits(strip), h, v, IndexColour(i));
                const bool inside = v >= top + 10 && v < top + 50 && h >= 15 && h < 55;
                QDSetPixel32(GetPortBitMapForCopyBits(mask), h, v, inside ? 0x000000 : 0xFFFFFF);
            }
    }
    ASSERT_EQ(WritePortPNG(strip, (folder / "2002.png").c_str()), noErr);
    ASSERT_EQ(WritePortPNG(mask, (folder / "2003.png").c_str()), noErr);
    DisposeGWorld(strip);
    DisposeGWorld(mask);
}

// The layouts the layout tests build panels from, added once to the bundle.
enum : int16_t {
    kEmptyList = 300,  // count 0xFFFF
    kCountZero = 301,  // count 0, two items stored
    kSkipped = 302,    // items that make no control, and the text forms that do
    kDuplicates = 303, // two controls with control ID 6
    kFailing = 304,    // a control whose IPellan fails between two good ones
    kLongLength = 305, // an item whose length byte is 0x85
    kTwoItems = 306,   // two check boxes, for the tests that spoil the resource in memory
};

inline std::string Padded(const std::string& text, size_t n)
{
    return text + std::string(n - text.size(), 'x');
}

inline void AddTestLayouts()
{
    AddLayout(kEmptyList, Ditl({}, -1));
    AddLayout(kCountZero, Ditl({{{10, 10, 26, 26}, 8, "KCSolvaneCheckBox,6"},
                                {{10, 40, 70, 100}, 8, "KCSolvaneKnobFloat,1"}},
                               0));
    AddLayout(kSkipped, Ditl({{{0, 0, 10, 10}, 8, ""},
                              {{0, 0, 10, 10}, 8, "KCSolvaneCheckBox ,6"},
                              {{0, 0, 10, 10}, 4, "KCSolvaneCheckBox,6"},
                              {{0, 0, 10, 10}, 64, "KCPellan"},
                              {{0, 0, 10, 10}, 8, "KCNotAControl,1"},
                              {{20, 0, 30, 10}, 8, "KCPellan"},
                              {{40, 0, 50, 10}, 8, "KCPellan,12,6001,3,4"},
                              {{60, 0, 70, 10}, 8 | 128, "KCPellan,13"},
                              {{80, 0, 90, 10}, 8, "KCPellan,14"}}));
    AddLayout(kDuplicates, Ditl({{{10, 10, 26, 26}, 8, "KCSolvaneCheckBox,6"},
                                 {{40, 10, 56, 26}, 8, "KCSolvaneCheckBox,6"}}));
    AddLayout(kFailing, Ditl({{{10, 10, 26, 26}, 8, "KCSolvaneCheckBox,6"},
                              {{40, 10, 56, 26}, 8, "KCTestFail,1"},
                              {{70, 10, 86, 26}, 8, "KCSolvaneCheckBox,6"}}));
    AddLayout(kLongLength, Ditl({{{10, 10, 26, 26}, 8, "KCSolvaneCheckBox,6"},
                                 {{40, 10, 56, 26}, 8, Padded("KCPellan,9,", 133)},
                                 {{70, 10, 86, 26}, 8, "KCSolvaneCheckBox,6"}}));
    AddLayout(kTwoItems, Ditl({{{10, 10, 26, 26}, 8, "KCSolvaneCheckBox,6"},
                               {{40, 10, 56, 26}, 8, "KCSolvaneCheckBox,6"}}));
}

class ControlsTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        const fs::path folder = BundleFolder();
        fs::remove_all(folder);
        fs::create_directories(folder / "Resources");
        const fs::path source = fs::path(SOLVANE_BINARY_DIR) / "panel-demo" / "toolkit" / "Resources";
        for (const auto& entry : fs::directory_iterator(source))
            fs::copy_file(entry.path(), folder / "Resources" / entry.path().filename());
        const fs::path rsrc = folder / "Resources" / (std::string(kBundleID) + ".rsrc");
        fs::rename(folder / "Resources" / "toolkit.rsrc", rsrc);
        PaintStrips(folder / "Resources");
        const int16_t saved = CurResFile();
        const int16_t ref = OpenResFileAtPath(rsrc.c_str(), fsRdWrPerm);
        ASSERT_GT(ref, 0);
        AddTestLayouts();
        UpdateResFile(ref);
        CloseResFile(ref);
        UseResFile(saved);
        SolvaneRegisterBundle(kBundleID, folder.c_str());
    }
    static void TearDownTestSuite()
    {
        WithShLibRes::ForgetMap();
        WithShLibRes::UseBundleIdentifier(nullptr);
        fs::remove_all(BundleFolder());
    }

protected:
    void SetUp() override
    {
        rig = std::make_unique<solvanetest::PanelRig>(int16_t(kTop), int16_t(kLeft), 10000000);
        WithShLibRes::ForgetMap();
        WithShLibRes::UseBundleIdentifier(kBundleID);
        windows = SolvaneCountWindows();
        host = rig->host = new TestHost(44100.0, 512, 0);
        host->Install(new toolkit::ToolkitInfo);
        ASSERT_EQ(rig->OpenWindow(Rect{0, 0, 280, 460}), noErr);
        window = rig->window;
        panel = Open(toolkit::kDialogID);
    }
    void TearDown() override
    {
        rig->Close(); // the host with its panels, the window, the real clock
        EXPECT_EQ(SolvaneCountWindows(), windows);
    }

    // A panel of dialog id in the window, drawn once.
    KorrinControl* Open(int16_t id)
    {
        KorrinControl* p = rig->NewPanel(id, toolkit::kBackgroundPict);
        p->Draw(nullptr);
        return p;
    }

    PellanControl* Control(int32_t pellanID) { return panel->FindPellanFromID(pellanID); }
    Rect FrameOf(int32_t pellanID)
    {
        Rect r{0, 0, 0, 0};
        if (PellanControl* c = Control(pellanID)) c->GetFrame(&r);
        return r;
    }
    uint32_t Pixel(int v, int h)
    {
        return QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(window)), h, v);
    }

    // Posts a mouse event at panel coordinates, `ticks` after now.
    void Post(UInt32 kind, Point p, UInt32 ticks, UInt32 modifiers = 0)
    {
        SolvaneEvents::PostMouse(kind, rig->Global(p), modifiers, ticks);
    }
    // A press at p as the view gets it: the mouse-down is taken from the queue, then the panel's
    // DoClick tracks the rest of the posted script.
    void Press(Point p, UInt32 modifiers = 0)
    {
        Post(kEventMouseDown, p, 0, modifiers);
        EventRef down = nullptr;
        ASSERT_EQ(ReceiveNextEvent(0, nullptr, 0, true, &down), noErr);
        ReleaseEvent(down);
        panel->DoClick(&p, int32_t(modifiers));
    }
    // Press at from, drag through the points one tick apart, release at the last.
    void Drag(Point from, const std::vector<Point>& path, UInt32 modifiers = 0)
    {
        UInt32 t = 1;
        for (Point p : path)
            Post(kEventMouseDragged, p, t++, modifiers);
        Post(kEventMouseUp, path.empty() ? from : path.back(), t, modifiers);
        Press(from, modifiers);
    }

    // The values the host received for parameter id, in order.
    std::vector<float> Published(uint32_t id) const
    {
        std::vector<float> out;
        for (const TestHost::Call& c : host->calls) {
            if (c.id != id) continue;
            if (c.kind == TestHost::CallKind::PutFloat) out.push_back(c.floatValue);
            if (c.kind == TestHost::CallKind::PutLong) out.push_back(float(c.longValue));
        }
        return out;
    }
    // The host's calls for id: "touch", "value", "release", with runs of values folded into one.
    std::vector<std::string> Order(uint32_t id) const
    {
        std::vector<std::string> out;
        for (const TestHost::Call& c : host->calls) {
            if (c.id != id) continue;
            const std::string what =
                c.kind == TestHost::CallKind::Override ? (c.on ? "touch" : "release") : "value";
            if (out.empty() || out.back() != what || what != "value") out.push_back(what);
        }
        return out;
    }

    std::unique_ptr<solvanetest::PanelRig> rig; // the simulated clock, the window and the host's end
    TestHost* host = nullptr;
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;
    int windows = 0;
};

} // namespace controls

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    if (std::strcmp(keyword, "KCTestFail") == 0) return new controls::FailingControl;
    return toolkit::CreateToolkitControl(keyword);
}
