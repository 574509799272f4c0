// Help mode of Drennic's editor: the help button switches it on, and every control but the logo then
// shows its own balloon under the pointer.
#include "DrennicPanelRig.h"

#include "tests/support/HelpBalloons.h"

#include <gtest/gtest.h>

using dnctest::PanelRig;
using solvane_test::HelpRow;

TEST(DrennicHelp, EveryControlButTheLogoShowsItsBalloon)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    rig.Draw();
    const HelpRow rows[] = {
        {"KCSolvaneHelp", 1101, 6201},      {"KCWaveDisplay", 1300, 6202},
        {"KCRecordButton", 1103, 6203},     {"KCLoadSave", 1090, 6204},
        {"KCDNSyncChoice", 1085, 6205},     {"KCEnvelopChoice", 1028, 6206},
        {"KCPitchGrid", 1016, 6207},        {"KCGrainSpeed", 1011, 6208},
        {"KCMonoStereo", 1097, 6209},       {"KCFineTune", 1104, 6210},
        {"KCSolvaneKnobFloat", 1017, 6211}, {"KCSolvaneKnobFloat", 1013, 6212},
        {"KCSolvaneKnobFloat", 1012, 6213}, {"KCSolvaneKnobFloat", 1020, 6214},
        {"KCSolvaneKnobFloat", 1014, 6215},
    };
    const Rect help = rig.FrameOf(1101);
    solvane_test::ExpectHelpBalloons(
        *rig.panel, rig.window, 128, rows,
        [&] { rig.Click((help.left + help.right) / 2, (help.top + help.bottom) / 2); }, 1300, "drennic-help");
}
