// The layout walk: which items of a 'DITL' become controls and how they are bound, and what a bad
// list does: a failing control stops the walk with one alert and a panel that never draws; a list
// that runs past its resource or holds an item longer than 127 bytes stops the walk, logged.
#include "ControlsFixture.h"

#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinLog.h"
#include "platform/toolbox/ui/Dialogs.h"

using namespace controls;

namespace
{

class LinesLog : public ConsoleLog
{
public:
    std::vector<std::string> lines;

protected:
    void WriteLine(const char* line) override { lines.push_back(line); }
};

class LayoutTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        gKorrinLogger.store(&log);
    }
    void TearDown() override
    {
        gKorrinLogger.store(nullptr);
        ControlsTest::TearDown();
    }
    bool Logged(const std::string& part)
    {
        return std::any_of(log.lines.begin(), log.lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    LinesLog log;
};

// Counts the alerts that come up while a panel is built: a timer looks at the front window every
// tick, and a scripted click on the alert's button (item 1) closes each one.
struct AlertWatch {
    std::vector<DialogRef> seen;
    std::string message;
    EventLoopTimerRef timer = nullptr;

    static void Look(EventLoopTimerRef, void* data)
    {
        auto* w = static_cast<AlertWatch*>(data);
        DialogRef d = FrontWindow() ? GetDialogFromWindow(FrontWindow()) : nullptr;
        if (!d || std::find(w->seen.begin(), w->seen.end(), d) != w->seen.end()) return;
        w->seen.push_back(d);
        DialogItemType type;
        Handle item = nullptr;
        Rect box;
        GetDialogItem(d, 2, &type, &item, &box);
        Str255 text;
        GetDialogItemText(item, text);
        w->message.assign(reinterpret_cast<char*>(text + 1), text[0]);
        GetDialogItem(d, 1, &type, &item, &box);
        Point centre{int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2)};
        {
            StPort port(GetDialogPort(d));
            LocalToGlobal(&centre);
        }
        SolvaneEvents::PostClick(centre, 0, 2);
    }
    AlertWatch()
    {
        InstallEventLoopTimer(GetMainEventLoop(), 1.0 / 60, 1.0 / 60, Look, this, &timer);
        // Something later in the script, so that a dialog waits for it instead of closing at once.
        SolvaneEvents::PostMouse(kEventMouseMoved, Point{5, 5}, 0, 30);
    }
    ~AlertWatch() { RemoveEventLoopTimer(timer); }
};

TEST_F(LayoutTest, TheToolkitLayoutBindsEveryControlToItsParameter)
{
    ASSERT_TRUE(panel->IsReady());
    EXPECT_EQ(panel->CountPellans(), 9);
    struct Row {
        int32_t pellan;
        uint32_t parm;
    };
    for (Row row : {Row{1, toolkit::kDrive}, Row{2, toolkit::kMix}, Row{3, toolkit::kSteps},
                    Row{4, toolkit::kPosition}, Row{5, toolkit::kOffset}, Row{6, toolkit::kEnable},
                    Row{7, toolkit::kShape}, Row{8, kNoParmID}, Row{9, kNoParmID}}) {
        ASSERT_NE(Control(row.pellan), nullptr) << row.pellan;
        EXPECT_EQ(Control(row.pellan)->GetPublicParamID(), row.parm) << row.pellan;
    }
}

// The snapshot shows the test strips: each knob is a square in the colour of its frame index.
TEST_F(LayoutTest, TheToolkitPanelIsKeptAsASnapshot)
{
    const fs::path dir = fs::path(SOLVANE_BINARY_DIR) / "snapshots";
    fs::create_directories(dir);
    panel->Idle();
    ASSERT_EQ(WritePortPNG(GetWindowPort(window), (dir / "toolkit_panel_index_strips.png").c_str()), noErr);
    // The logo drew over the background it captured (its mask keeps the panel around it).
    const Rect logo = FrameOf(8);
    EXPECT_NE(Pixel(logo.top + 16, logo.left + 16), Pixel(logo.top + 1, logo.left + 1));
}

TEST_F(LayoutTest, TheParserTable)
{
    struct Row {
        const char* what;
        int16_t id;
        int32_t controls;
        std::vector<int32_t> pellanIDs; // in list order
    };
    const Row rows[] = {
        {"count 0xFFFF: a ready panel with no controls", kEmptyList, 0, {}},
        {"count 0: exactly one item is read", kCountZero, 1, {6}},
        {"empty text, a blank before the comma, other item types and unknown keywords are skipped; "
         "no comma gives ID 0; the odd lengths are padded",
         kSkipped,
         4,
         {0, 12, 13, 14}},
        {"duplicate control IDs: both controls", kDuplicates, 2, {6, 6}},
    };
    for (const Row& row : rows) {
        KorrinControl* p = Open(row.id);
        EXPECT_TRUE(p->IsReady()) << row.what;
        ASSERT_EQ(p->CountPellans(), row.controls) << row.what;
        for (size_t i = 0; i < row.pellanIDs.size(); ++i)
            EXPECT_EQ(p->GetPellan(int32_t(i))->GetPellanID(), row.pellanIDs[i]) << row.what << " #" << i;
        EXPECT_TRUE(p->IsIdleEnabled()) << row.what << ": a ready panel draws";
    }
}

TEST_F(LayoutTest, TheItemTextGivesIDHelpPictureAndBinding)
{
    KorrinControl* p = Open(kSkipped);
    PellanControl* bare = p->GetPellan(0);
    EXPECT_EQ(bare->GetHelpPictResID(), 0) << "no comma: help picture 0";
    EXPECT_EQ(bare->GetPublicParamID(), kNoParmID) << "an ID no parameter names is unbound";
    PellanControl* full = p->FindPellanFromID(12);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetHelpPictResID(), 6001);

    KorrinControl* dup = Open(kDuplicates);
    EXPECT_EQ(dup->GetPellan(0)->GetPublicParamID(), toolkit::kEnable);
    EXPECT_EQ(dup->GetPellan(1)->GetPublicParamID(), toolkit::kEnable);
    Rect first;
    dup->FindPellanFromID(6)->GetFrame(&first);
    EXPECT_EQ(first.top, 10) << "FindPellanFromID gives the earlier control";
}

TEST_F(LayoutTest, AFailingControlIsDeletedTheAlertShowsOnceAndThePanelNeverDraws)
{
    gFailMade = gFailGone = 0;
    KorrinControl* p = nullptr;
    {
        AlertWatch watch;
        p = Open(kFailing);
        EXPECT_EQ(watch.seen.size(), 1u);
        EXPECT_EQ(watch.message, "There is not enough memory to create the Solvane Toolkit interface. Please "
                                 "increase the hosts memory partition.");
    }
    EXPECT_FALSE(p->IsReady());
    EXPECT_EQ(p->CountPellans(), 1) << "made before the failure; later items are not read";
    EXPECT_EQ(gFailMade, 1);
    EXPECT_EQ(gFailGone, 1) << "the failed control is deleted, not leaked";
    EXPECT_FALSE(p->IsIdleEnabled()) << "a panel that is not ready never draws";
    host->ClearCalls();
    p->Idle();
    Point inside{15, 15};
    p->DoClick(&inside, 0);
    EXPECT_TRUE(Published(toolkit::kEnable).empty()) << "its controls still take clicks, but draw nothing";
}

TEST_F(LayoutTest, ALengthByteOf0x80OrMoreStopsTheWalkLoggedWithoutAnAlert)
{
    AlertWatch watch;
    KorrinControl* p = Open(kLongLength);
    EXPECT_FALSE(p->IsReady());
    EXPECT_EQ(p->CountPellans(), 1);
    EXPECT_TRUE(watch.seen.empty());
    EXPECT_TRUE(Logged("DITL 305 is malformed"));
}

TEST_F(LayoutTest, AListThatRunsPastItsResourceStopsTheWalkLogged)
{
    struct Row {
        const char* what;
        int16_t count; // stored count, -2: leave
        Size cut;      // bytes taken off the end
    };
    for (Row row : {Row{"a count larger than the items", 5, 0}, Row{"the last item cut short", -2, 3},
                    Row{"the last item's header cut short", -2, 20}}) {
        log.lines.clear();
        // The panel reads the resource the Resource Manager holds; spoil that copy in memory.
        Handle ditl = nullptr;
        {
            WithShLibRes scope;
            ditl = GetResource(FourCC("DITL"), kTwoItems);
        }
        ASSERT_NE(ditl, nullptr);
        if (row.count != -2) std::memcpy(*ditl, &row.count, 2);
        SetHandleSize(ditl, GetHandleSize(ditl) - row.cut);
        AlertWatch watch;
        KorrinControl* p = Open(kTwoItems);
        EXPECT_FALSE(p->IsReady()) << row.what;
        EXPECT_EQ(p->CountPellans(), row.what[0] == 'a' ? 2 : 1) << row.what;
        EXPECT_TRUE(watch.seen.empty()) << row.what;
        EXPECT_TRUE(Logged("DITL 306 is malformed")) << row.what;
        delete p;
    }
}

} // namespace
