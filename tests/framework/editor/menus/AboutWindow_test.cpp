// The about logo and the about window: the logo composed over the background it captured (at its
// first draw, or at an idle before any draw), the about window opened by a click on the logo and
// closed by a scripted press on its OK button, and the two failures (no overlay, no dialog).
#include "MenusFixture.h"

#include "framework/editor/PanelShots.h"
#include "framework/editor/SolvaneAboutLogo.h"

using namespace menuspanel;

namespace
{

// The about dialog lands at 'RECT' 128's top-left (30, 30) from the overlay's, which covers the panel.
constexpr int kDialogTop = kTop + 30, kDialogLeft = kLeft + 30;
const Point kOK{kDialogTop + 92, kDialogLeft + 185};       // inside item 1 (80,150)-(104,220)
const Point kElsewhere{kDialogTop + 30, kDialogLeft + 40}; // on the text
constexpr uint32_t kPressedOK = 0x2775EA;                  // picture 130
constexpr uint32_t kOrange = 0xFF8C00;                     // the logo

struct Watch {
    int opened = 0;
    bool dialog = false;
    Rect dialogBounds{};
    float overlayAlpha = 0, dialogAlpha = 0;
    bool grouped = false;
    uint32_t veil = 0;
    static void Open(DialogRef dialog, WindowRef overlay, void* data)
    {
        auto* w = static_cast<Watch*>(data);
        ++w->opened;
        w->dialog = dialog != nullptr;
        GetWindowAlpha(overlay, &w->overlayAlpha);
        if (dialog) {
            GetWindowBounds(GetDialogWindow(dialog), kWindowContentRgn, &w->dialogBounds);
            GetWindowAlpha(GetDialogWindow(dialog), &w->dialogAlpha);
            w->grouped =
                GetWindowGroup(overlay) && GetWindowGroup(overlay) == GetWindowGroup(GetDialogWindow(dialog));
        }
        SolvaneUpdateWindows();
        GWorldPtr desk = MenusFixture::Desktop(Rect{kTop - 10, kLeft - 10, kTop + 210, kLeft + 310});
        MenusFixture::Save(desk, dialog ? "about_window.png" : "about_window_no_dialog.png");
        w->veil = MenusFixture::At(desk, kTop + 155, kLeft + 150); // inside the shape, below the dialog
        DisposeGWorld(desk);
    }
};

struct Flushes {
    static int count;
    static uint32_t lastOK;
    static void Handler(CGrafPtr port)
    {
        ++count;
        lastOK = QDGetPixel32(GetPortBitMapForCopyBits(port), 185, 92);
    }
};
int Flushes::count = 0;
uint32_t Flushes::lastOK = 0;

class AboutTest : public MenusFixture
{
protected:
    void TearDown() override
    {
        SolvaneAboutLogo::SetOpenHook(nullptr, nullptr);
        SetQDFlushHandler(nullptr);
        MenusFixture::TearDown();
    }
    SolvaneAboutLogo* Logo()
    {
        for (int32_t i = 0; i < panel->CountPellans(); ++i)
            if (auto* logo = dynamic_cast<SolvaneAboutLogo*>(panel->GetPellan(i))) return logo;
        return nullptr;
    }
};

TEST_F(AboutTest, TheLogoIsComposedOverTheBackgroundCapturedAtItsFirstDraw)
{
    panel->Draw(nullptr);
    ASSERT_NE(Logo(), nullptr);
    EXPECT_EQ(Logo()->GetFirstDrawCount(), 1);
    EXPECT_EQ(Pixel(160, 240), kOrange);
    // The corner, outside the mask, shows the panel background (drawn there before the logo).
    panel->DrawBackPict();
    const uint32_t background = Pixel(142, 202);
    panel->Draw(nullptr);
    EXPECT_EQ(Pixel(142, 202), background);
}

TEST_F(AboutTest, AnIdleBeforeAnyDrawCapturesTheScreenThenDraws)
{
    panel->DrawBackPict(); // the host's view shows the background; the controls are not drawn yet
    const uint32_t corner = Pixel(142, 202), centre = Pixel(160, 240);
    SolvaneAboutLogo* logo = Logo();
    ASSERT_NE(logo, nullptr);
    SetPortWindowPort(window);
    logo->Idle();
    EXPECT_EQ(logo->GetFirstDrawCount(), 1);
    EXPECT_EQ(QDGetPixel32(QDBits(logo->GetBackground()), 40, 20), centre); // captured from the screen
    EXPECT_EQ(Pixel(160, 240), kOrange);
    EXPECT_EQ(Pixel(142, 202), corner);
    logo->Idle(); // captures once only
    EXPECT_EQ(logo->GetFirstDrawCount(), 1);
}

TEST_F(AboutTest, TheAboutWindowOpensOnAClickAndClosesOnAPressOnOK)
{
    panel->Draw(nullptr);
    Watch watch;
    SolvaneAboutLogo::SetOpenHook(Watch::Open, &watch);
    Flushes::count = 0;
    SetQDFlushHandler(Flushes::Handler);
    SolvaneEvents::PostClick(kElsewhere, 0, 2);
    SolvaneEvents::PostMouse(kEventMouseDown, kOK, 0, 6);
    SolvaneEvents::PostMouse(kEventMouseUp, kOK, 0, 8);
    const int before = SolvaneCountWindows();
    Click(160, 240);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_TRUE(watch.dialog);
    EXPECT_EQ(watch.dialogBounds.top, kDialogTop);
    EXPECT_EQ(watch.dialogBounds.left, kDialogLeft);
    EXPECT_FLOAT_EQ(watch.overlayAlpha, 0.5f);
    EXPECT_FLOAT_EQ(watch.dialogAlpha, 0.9f);
    EXPECT_TRUE(watch.grouped);
    // The veil: black at half opacity over the panel, in the about picture's shape.
    EXPECT_NEAR(double(watch.veil & 0xFF), (Pixel(155, 150) & 0xFF) / 2.0, 2.0);
    // The press elsewhere went to the filter and changed nothing; the press on OK showed picture 130
    // and closed the dialog at once, leaving its release in the queue.
    EXPECT_EQ(Flushes::count, 3);
    EXPECT_EQ(Flushes::lastOK, kPressedOK);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 1u);
    EXPECT_EQ(SolvaneCountWindows(), before);
    EXPECT_EQ(okButDownPix, nullptr);
    EXPECT_EQ(GetWindowGroup(window), nullptr); // the group was released
}

TEST_F(AboutTest, WithoutADialogTheOverlayGoesAtOnceAndNoModalLoopRuns)
{
    gAboutID = 4000; // no dialog 4000 (and no picture: the overlay has no shape)
    Watch watch;
    SolvaneAboutLogo::SetOpenHook(Watch::Open, &watch);
    SolvaneEvents::PostClick(kOK, 0, 2);
    const int before = SolvaneCountWindows();
    ASSERT_TRUE(OpenAboutWindow(panel));
    EXPECT_EQ(watch.opened, 1);
    EXPECT_FALSE(watch.dialog);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 2u); // the script is untouched
    EXPECT_EQ(SolvaneCountWindows(), before);
    EXPECT_EQ(okButDownPix, nullptr);
}

class AboutWithoutOverlay : public AboutTest
{
protected:
    void SetUp() override { Open(130, true); } // a panel of no size
};

TEST_F(AboutWithoutOverlay, ReturnsAtOnceAndFreesThePictures)
{
    Watch watch;
    SolvaneAboutLogo::SetOpenHook(Watch::Open, &watch);
    SolvaneEvents::PostClick(kOK, 0, 2);
    const int before = SolvaneCountWindows();
    ASSERT_TRUE(OpenAboutWindow(panel));
    EXPECT_EQ(watch.opened, 0);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 2u);
    EXPECT_EQ(SolvaneCountWindows(), before);
    EXPECT_EQ(okButDownPix, nullptr);
}

} // namespace

namespace
{

TEST_F(AboutTest, ToolsCanPictureThePanelWithItsMenuOrAboutWindowOpen)
{
    panel->Draw(nullptr);
    const Rect area{kTop - 20, kLeft - 20, kTop + 220, kLeft + 320};
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots/";
    std::filesystem::create_directories(dir);
    for (const char* name : {"panel_menu_open.png", "panel_about_open.png"})
        std::filesystem::remove(dir + name);
    EXPECT_EQ(WriteDesktopWithFirstMenuOpen(panel, &area, (dir + "panel_menu_open.png").c_str()), noErr);
    EXPECT_EQ(WriteDesktopWithAboutWindowOpen(panel, &area, (dir + "panel_about_open.png").c_str()), noErr);
    EXPECT_TRUE(std::filesystem::exists(dir + "panel_menu_open.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "panel_about_open.png"));
}

} // namespace
