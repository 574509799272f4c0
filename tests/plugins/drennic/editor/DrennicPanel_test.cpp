// Drennic's editor built from its compiled layout and painted pictures (the drennic-rtas bundle's
// Resources/) behind the test host, and its control factory.
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanSimpleSlider.h"
#include "framework/editor/PellanSliderPlus.h"
#include "framework/editor/PellanSliderText.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "platform/toolbox/ui/Menus.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/ui/Windows.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicScales.h"
#include "plugins/drennic/editor/DrennicControls.h"
#include "plugins/drennic/editor/DrennicEnvelopChoice.h"
#include "plugins/drennic/editor/DrennicEnvelopeMenu.h"
#include "plugins/drennic/editor/DrennicPitchGrid.h"
#include "plugins/drennic/editor/DrennicSliderGrainSpeed.h"
#include "plugins/drennic/editor/DrennicLoadSave.h"
#include "plugins/drennic/editor/DrennicRecordButton.h"
#include "plugins/drennic/editor/DrennicFineTune.h"
#include "plugins/drennic/editor/DrennicMonoStereo.h"
#include "plugins/drennic/editor/DrennicSyncChoice.h"
#include "plugins/drennic/editor/DrennicWaveform.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

// The parameter ID the panel reports for a control tied to no parameter; the table below expects
// it for 1100, 1101 and 1300.
constexpr uint32_t kUnbound = 0x5F5F5F5F;

// The panel of variant 1 behind the test host, with the bundle's resource map current.
struct DrennicPanel {
    DrennicPanel()
    {
        // The current resource file, made current again by the destructor.
        saved = CurResFile();
        const std::string res = std::string(SOLVANE_BINARY_DIR) + "/bundles/drennic-rtas/Resources";
        ref = OpenResFileAtPath((res + "/drennic-rtas.rsrc").c_str(), fsRdPerm);
        // Switched to only if it opened; Ok() is false otherwise.
        if (ref > 0) UseResFile(ref);
        host = new TestHost(48000.0, 512, 1);
        settings = host->Install(CreatePlugInDescription());
        host->MakeProcess();
        panel = new KorrinControl;
        panel->IKorrinControl(host, 128, 2090);
    }
    ~DrennicPanel()
    {
        delete host; // and with it the panel
        if (window) DisposeWindow(window);
        // Closed before the saved resource file is made current again.
        if (ref > 0) CloseResFile(ref);
        UseResFile(saved);
    }
    bool Ok() const { return ref > 0 && panel && panel->IsReady(); }

    int16_t saved = 0, ref = -1;
    TestHost* host = nullptr;
    KorrinSettings* settings = nullptr;
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;
};

} // namespace

TEST(DrennicFactory, EachKeywordMakesItsOwnControlAndNothingElseMakesOne)
{
    struct Row {
        const char* keyword;
        const std::type_info* type; // null: no control
    };
    // Each row is a keyword and the exact class it must make, or null for none; the null rows show
    // the match is exact in case, length and blanks.
    const Row rows[] = {
        {"KCPellan", &typeid(PellanControl)},
        {"KCWaveDisplay", &typeid(DrennicWaveform)},
        {"KCSliderPlus", &typeid(PellanSliderPlus)},
        {"KCRecordButton", &typeid(DrennicRecordButton)},
        {"KCSliderText", &typeid(PellanSliderText)},
        {"KCEnvelopChoice", &typeid(DrennicEnvelopChoice)},
        {"KCPitchGrid", &typeid(DrennicPitchGrid)},
        {"KCLoadSave", &typeid(DrennicLoadSave)},
        {"KCDNSyncChoice", &typeid(DrennicSyncChoice)},
        {"KCGrainSpeed", &typeid(DrennicSliderGrainSpeed)},
        {"KCMonoStereo", &typeid(DrennicMonoStereo)},
        {"KCSolvaneCheckBox", &typeid(SolvaneCheckBox)},
        {"KCSolvaneHelp", &typeid(SolvaneHelpButton)},
        {"KCSolvaneKnobFloat", &typeid(SolvaneKnobFloat)},
        {"KCSimpleSlider", &typeid(PellanSimpleSlider)},
        {"KCFineTune", &typeid(DrennicFineTune)},
        {"KCSolvane", &typeid(SolvaneAboutLogo)}, // the logo, not a knob
        {"", nullptr},
        {"KCSolvane ", nullptr}, // a trailing blank
        {" KCLoadSave", nullptr},
        {"kcsolvane", nullptr},      // letter case
        {"KCFinetune", nullptr},     // one letter in another case
        {"KCWaveDisplay2", nullptr}, // too long
        {"KCEnvelope", nullptr},     // cut short
        {"KCPitchGrid ", nullptr},
        {"KCLFOChoice", nullptr}, // another plug-in's keyword
        {"KCPirelControl", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyword);
        // The unique_ptr frees each control made.
        std::unique_ptr<PellanControl> c(DrennicCreatePellan(row.keyword));
        if (!row.type) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        // typeid of a reference to a polymorphic object gives its own class, so a subclass or base
        // class would fail the row.
        const PellanControl& control = *c;
        EXPECT_EQ(typeid(control), *row.type);
    }
    // A null keyword makes nothing.
    EXPECT_EQ(DrennicCreatePellan(nullptr), nullptr);
}

TEST(DrennicPanel, EveryLayoutItemBecomesAControlBoundToItsParameter)
{
    DrennicPanel rig;
    ASSERT_TRUE(rig.Ok());
    // Control ID -> the parameter the panel bound it to.
    const std::pair<int32_t, uint32_t> bindings[] = {
        {1017, kDrennicPitch},
        {1011, kDrennicGrainSpeed},
        {1103, kDrennicRecord},
        {1013, kDrennicGrainLength},
        {1020, kDrennicPitchRandom},
        {1012, kDrennicGrainSpeedRandom},
        {1014, kDrennicWalk},
        {1028, kDrennicEnvelope},
        {1016, kDrennicPitchGrid},
        {1085, kDrennicRhythmic},
        {1097, kDrennicMonoStereo},
        {1104, kDrennicFineTune},
        {1090, kDrennicFile},
        {1100, kUnbound},
        {1101, kUnbound},
        {1300, kUnbound},
    };
    // The count equals the table, so the panel has no control beyond those listed.
    EXPECT_EQ(rig.panel->CountPellans(), int32_t(std::size(bindings)));
    for (const auto& [id, param] : bindings) {
        PellanControl* c = rig.panel->FindPellanFromID(id);
        ASSERT_NE(c, nullptr) << "control " << id;
        EXPECT_EQ(c->GetPublicParamID(), param) << "control " << id;
    }
    // Every public parameter but the grain window's (which the waveform drives) has its control.
    for (uint32_t p = 0; p <= kDrennicFile; ++p) {
        if (p >= kDrennicGrainGlass && p <= kDrennicRightNeedle) continue;
        bool found = false;
        for (const auto& b : bindings)
            found = found || b.second == p;
        EXPECT_TRUE(found) << "parameter " << p;
    }
}

TEST(DrennicPanel, PanelWaveformAndBackgroundShareTheLayoutGeometry)
{
    DrennicPanel rig;
    ASSERT_TRUE(rig.Ok());
    Rect frame;
    rig.panel->GetFrame(&frame);
    // The panel's frame is 520 by 340, the size the background picture must match.
    EXPECT_EQ(frame.right - frame.left, 520);
    EXPECT_EQ(frame.bottom - frame.top, 340);
    {
        // The background is painted at exactly the panel's bounds.
        PixMapHandle back = PictToPixMap(2090, 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ((*back)->bounds.right - (*back)->bounds.left, 520);
        EXPECT_EQ((*back)->bounds.bottom - (*back)->bounds.top, 340);
        DisposePixMapAndBits(back);
    }
    // The waveform's frame: 485 x 97 with its left edge at panel x = 15 (the needle and window
    // positions of the 472 columns are counted from there).
    PellanControl* wave = rig.panel->FindPellanFromID(1300);
    ASSERT_NE(wave, nullptr);
    Rect w;
    wave->GetFrame(&w);
    EXPECT_EQ(w.left - frame.left, 15);
    EXPECT_EQ(w.right - w.left, 485);
    EXPECT_EQ(w.bottom - w.top, 97);
    // Picture 5000 must also load from the bundle.
    PixMapHandle about = PictToPixMap(5000, 0);
    EXPECT_NE(about, nullptr);
    if (about) DisposePixMapAndBits(about);
}

TEST(DrennicPanel, PitchGridMenuNamesTheGridsInParameterOrder)
{
    DrennicPanel rig;
    ASSERT_TRUE(rig.Ok());
    // Menu 5110 holds the pitch grids; items count from 1 and scale indices from 0, so item n
    // names scale n - 1.
    MenuRef menu = GetMenu(5110);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(CountMenuItems(menu), 23);
    for (int item = 1; item <= 23; ++item) {
        Str255 text;
        GetMenuItemText(menu, MenuItemIndex(item), text);
        // Str255 is a Pascal string: byte 0 holds the length and the text follows.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), DrennicScaleName(item - 1))
            << "item " << item;
        char shown[kKorrinTextSize] = {};
        // The parameter's text for value item is the same name, so its values count from 1 like
        // the menu items.
        rig.settings->GetParameter(kDrennicPitchGrid)->GetValueString(shown, item);
        EXPECT_STREQ(shown, DrennicScaleName(item - 1));
    }
    DisposeMenu(menu);
}

TEST(DrennicPanel, DrawsIntoAWindow)
{
    DrennicPanel rig;
    ASSERT_TRUE(rig.Ok());
    Rect frame;
    rig.panel->GetFrame(&frame);
    // The same 80, 120 offset as the rig's kLeft and kTop.
    OffsetRect(&frame, 80, 120);
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &frame, &rig.window), noErr);
    ShowWindow(rig.window);
    rig.panel->SetWindow(GetWindowPort(rig.window));
    SetPortWindowPort(rig.window);
    rig.panel->Draw(nullptr);
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
    mkdir(dir.c_str(), 0755);
    EXPECT_EQ(WritePortPNG(GetWindowPort(rig.window), (dir + "/drennic-panel.png").c_str()), noErr);
}

TEST(DrennicRecordButton, TogglesRecordOnThePressInItsFrameAndShowsTheState)
{
    DrennicPanel rig;
    ASSERT_TRUE(rig.Ok());
    auto* button = dynamic_cast<DrennicRecordButton*>(rig.panel->FindPellanFromID(1103));
    ASSERT_NE(button, nullptr);
    Rect f;
    button->GetFrame(&f);
    // Point takes the vertical first: in is five pixels inside the frame's top left, out five
    // below its bottom.
    Point in{int16_t(f.top + 5), int16_t(f.left + 5)}, out{int16_t(f.bottom + 5), int16_t(f.left + 5)};
    Rect frame;
    rig.panel->GetFrame(&frame);
    OffsetRect(&frame, 80, 120);
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &frame, &rig.window), noErr);
    rig.panel->SetWindow(GetWindowPort(rig.window));
    SetPortWindowPort(rig.window);
    rig.panel->Draw(nullptr);
    const auto pixel = [&rig](int h, int v) {
        return QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(rig.window)), h, v);
    };
    // The LED's colour before any press, 12 pixels in at the frame's vertical middle.
    const uint32_t offLed = pixel(f.left + 12, (f.top + f.bottom) / 2);

    // Each press in the frame flips the parameter; a press outside only republishes it.
    const struct {
        Point where;
        int32_t after;
    } presses[] = {{in, 1}, {out, 1}, {in, 0}, {in, 1}};
    for (const auto& p : presses) {
        Point where = p.where;
        // DoClick is called directly, without the event queue.
        button->DoClick(&where, 0);
        EXPECT_EQ(rig.settings->GetParamLong(kDrennicRecord), p.after);
        EXPECT_EQ(button->State(), p.after);
    }
    // Recording: the LED is lit (red), not the dark LED of the off picture.
    rig.panel->Draw(nullptr);
    const uint32_t onLed = pixel(f.left + 12, (f.top + f.bottom) / 2);
    EXPECT_NE(onLed, offLed);
    // Lit means a red channel above 0xA0 and green below 0x90.
    EXPECT_GT((onLed >> 16) & 0xFF, 0xA0u) << std::hex << onLed;
    EXPECT_LT((onLed >> 8) & 0xFF, 0x90u) << std::hex << onLed;

    // The host's value is what the button shows next.
    rig.settings->GetParameter(kDrennicRecord)->SetLongValue(0);
    // GetPublicValue pulls the host's new value into the button.
    button->GetPublicValue();
    EXPECT_EQ(button->State(), 0);
}
