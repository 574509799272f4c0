// Key state through GetKeys and the modal message dialog.
#include "framework/editor/ToolboxUtils.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"
#include "tests/support/ResourceBuilders.h"
#include "platform/toolbox/Time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using solvane_test::Add;
using solvane_test::Ditl;
using solvane_test::Dlog;

TEST(Keys, ModifierKeysFromTheKeyMap)
{
    struct Row {
        UInt32 modifiers;
        bool command, shift, option, control;
    };
    for (const Row& row :
         {Row{0, false, false, false, false}, Row{cmdKey, true, false, false, false},
          Row{shiftKey | optionKey, false, true, true, false}, Row{controlKey, false, false, false, true},
          Row{cmdKey | shiftKey | optionKey | controlKey, true, true, true, true}}) {
        // Modifier flags set through the simulated events come back through the key map.
        SolvaneEvents::SetModifiers(row.modifiers);
        EXPECT_EQ(CommandKeyDown(), row.command) << row.modifiers;
        EXPECT_EQ(ShiftKeyDown(), row.shift) << row.modifiers;
        EXPECT_EQ(OptionKeyDown(), row.option) << row.modifiers;
        EXPECT_EQ(ControlKeyDown(), row.control) << row.modifiers;
        // Key code 55 follows the command flag.
        EXPECT_EQ(IsKeyDown(55), row.command);
    }
    // Codes outside 0 to 127 are never down.
    EXPECT_FALSE(IsKeyDown(-1));
    EXPECT_FALSE(IsKeyDown(128));
    // Reset so the modifiers do not leak into other tests.
    SolvaneEvents::SetModifiers(0);
}

// Dialog 300: an OK button (item 1) and two static texts (items 2 and 3).
class ModalDialogTest : public ::testing::Test
{
protected:
    // Each test builds a fresh resource file holding dialog 300 and makes a small GWorld the
    // current port. That lets the tests check that the port is restored after each dialog.
    void SetUp() override
    {
        SolvaneClock::UseSimulated(0);
        SolvaneEvents::Reset();
        saved = CurResFile();
        path = std::string(SOLVANE_BINARY_DIR) + "/modal_dialog_test.rsrc";
        std::remove(path.c_str());
        ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
        ref = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
        ASSERT_GT(ref, 0);
        Add(FourCC("DLOG"), 300, Dlog(Rect{100, 100, 200, 400}, 300, false, "Note"));
        Add(FourCC("DITL"), 300,
            Ditl({{Rect{70, 220, 90, 290}, 4, "OK"},
                  {Rect{10, 10, 30, 290}, 8, "first"},
                  {Rect{40, 10, 60, 290}, 8, "second"}}));
        // Writes the added resources to the file so that GetNewDialog can load them.
        UpdateResFile(ref);
        GWorldPtr gw = nullptr;
        Rect r{0, 0, 10, 10};
        ASSERT_EQ(NewGWorld(&gw, 32, &r, nullptr, nullptr, 0), noErr);
        world = gw;
        SetGWorld(world, nullptr);
    }
    void TearDown() override
    {
        SetGWorld(nullptr, nullptr);
        DisposeGWorld(world);
        CloseResFile(ref);
        UseResFile(saved);
        SolvaneEvents::Reset();
        std::remove(path.c_str());
    }
    std::string path;
    int16_t ref = 0, saved = 0;
    GWorldPtr world = nullptr;
};

TEST_F(ModalDialogTest, ItemTextAndRect)
{
    DialogRef d = GetNewDialog(300, nullptr, kFirstWindowOfClass());
    ASSERT_NE(d, nullptr);
    const unsigned char text[] = {3, 'a', 'b', 'c'};
    SetDialogItemPText(d, 2, text);
    DialogItemType type;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, 2, &type, &h, &box);
    Str255 got;
    GetDialogItemText(h, got);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(std::memcmp(got + 1, "abc", 3), 0);
    Rect r;
    GetDialogItemRect(d, 3, &r);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 290);
    GetDialogItemRect(d, 9, &r);
    // Item 9 does not exist, so the rect is left with a right of 0.
    EXPECT_EQ(r.right, 0);
    DisposeDialog(d);
}

TEST_F(ModalDialogTest, ReturnsAtOnceWhenTheDialogIsMissingAndAfterItemOneOtherwise)
{
    ShowModalDialog(301); // no such dialog
    EXPECT_EQ(QDCurrentPort(), world);
    // With no event to read the dialog answers item 1, so these return; the port comes back.
    ShowModalDialog(300);
    ShowModalDialog(300, 2, "a message");
    const unsigned char two[] = {3, 't', 'w', 'o'};
    // Pascal strings work as well as C strings.
    ShowModalDialog(300, 2, two, 3, two);
    std::string longText(400, 'x');
    // A 400-character text does not stop the dialog from closing.
    ShowModalDialog(300, 2, longText.c_str(), 3, "short");
    EXPECT_EQ(QDCurrentPort(), world);
    EXPECT_EQ(FrontWindow(), nullptr); // every dialog was disposed
}

} // namespace
