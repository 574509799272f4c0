// One panel demo program: its name and bundle come from the build (see CMakeLists.txt).
#include "tools/panel-demo/PanelDemo.h"

int main(int argc, char** argv)
{
    const PanelDemoSpec spec{SOLVANE_PANEL_DEMO_NAME, SOLVANE_PANEL_DEMO_BUNDLE,
                             SOLVANE_PANEL_DEMO_IDENTIFIER};
    return PanelDemoMain(spec, argc, argv);
}
