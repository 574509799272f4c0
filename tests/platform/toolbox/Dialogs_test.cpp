// Dialogs from 'DLOG'/'DITL' resources, driven by the event queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/ui/Dialogs.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"
#include "tests/support/ResourceBuilders.h"
#include "platform/toolbox/Time.h"

namespace
{
using solvane_test::Add;
using solvane_test::Ditl;
using solvane_test::Dlog;

// A resource file in memory can not take AddResource, so the test writes one to a temporary path.
class DialogsTest : public ::testing::Test
{
protected:
    // Uses a simulated clock and an empty event queue, then builds a fresh resource file with
    // 'DLOG' 300 and a three-item 'DITL' 300. The window spans {100, 100, 200, 400} globally, and
    // the items use the same top, left, bottom, right order in window coordinates. The third
    // item's type carries the 128 flag and is the one the click test treats as disabled.
    // UpdateResFile writes the resources to disk before the tests read them.
    void SetUp() override
    {
        SolvaneClock::UseSimulated(0);
        SolvaneEvents::Reset();
        saved = CurResFile();
        path = std::string(SOLVANE_BINARY_DIR) + "/dialogs_test.rsrc";
        // Removes a file left by an earlier run, so each test starts from a new, empty file.
        std::remove(path.c_str());
        ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
        ref = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
        ASSERT_GT(ref, 0);
        Add(FourCC("DLOG"), 300, Dlog(Rect{100, 100, 200, 400}, 300, false, "Note"));
        Add(FourCC("DITL"), 300,
            Ditl({{Rect{70, 220, 90, 290}, 4, "OK"},
                  {Rect{10, 10, 60, 290}, 8, "Hello"},
                  {Rect{70, 10, 90, 80}, 4 | 128, "Off"}}));
        UpdateResFile(ref);
    }
    void TearDown() override
    {
        CloseResFile(ref);
        UseResFile(saved);
        SolvaneEvents::Reset();
    }
    std::string path;
    // ref is the temporary file, closed in TearDown; saved is the current file from before,
    // restored after closing.
    int16_t ref = 0, saved = 0;
};

TEST_F(DialogsTest, ItemsComeFromTheResources)
{
    DialogRef d = GetNewDialog(300, nullptr, kFirstWindowOfClass());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CountDITL(d), 3);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box;
    // Item numbers start at 1, so item 2 is the "Hello" text.
    GetDialogItem(d, 2, &type, &h, &box);
    EXPECT_EQ(type, kStaticTextDialogItem);
    Str255 text;
    GetDialogItemText(h, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Hello");
    // A Pascal string: the leading byte 5 is the length of "World".
    SetDialogItemText(h, reinterpret_cast<const unsigned char*>("\x05"
                                                                "World"));
    GetDialogItemText(h, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "World");
    GetDialogItem(d, 4, &type, &h, &box); // outside the list
    EXPECT_EQ(h, nullptr);
    // No 'DLOG' 301 was added, so no dialog is made.
    EXPECT_EQ(GetNewDialog(301, nullptr, nullptr), nullptr);
    DisposeDialog(d);
}

TEST_F(DialogsTest, ModalDialogReturnsTheClickedButton)
{
    DialogRef d = GetNewDialog(300, nullptr, kFirstWindowOfClass());
    ASSERT_NE(d, nullptr);
    ShowWindow(GetDialogWindow(d));
    // A click on the disabled button does nothing; one on the text neither; then OK.
    SolvaneEvents::PostClick(Point{180, 130});
    SolvaneEvents::PostClick(Point{130, 150}, 0, 2);
    SolvaneEvents::PostClick(Point{180, 340}, 0, 4);
    DialogItemIndex hit = 0;
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 1);
    // With the script finished, the dialog returns its default item.
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 1);
    DisposeDialog(d);
}

// Claims every mouse-down and reports item -1, so the dialog's own click handling never sees it;
// any other event returns false and goes on to normal handling.
Boolean Filter(DialogRef, EventRecord* event, DialogItemIndex* item)
{
    if (event->what != mouseDown) return false;
    *item = -1;
    return true;
}

TEST_F(DialogsTest, TheFilterSeesEventsFirst)
{
    DialogRef d = GetNewDialog(300, nullptr, kFirstWindowOfClass());
    ASSERT_NE(d, nullptr);
    SolvaneEvents::PostClick(Point{180, 340});
    DialogItemIndex hit = 0;
    ModalDialog(Filter, &hit);
    // The filter's -1 reaches the caller unchanged, even though the click lies on the OK button.
    EXPECT_EQ(hit, -1);
    SolvaneEvents::PostKey(13);
    // Without a filter, the key event goes to the dialog's own handling, which yields item 1.
    ModalDialog(nullptr, &hit);
    EXPECT_EQ(hit, 1);
    DisposeDialog(d);
}

} // namespace
