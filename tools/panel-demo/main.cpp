// solvane-panel-demo <out.png> [bundle-folder]
// Builds the test plug-in's bundle folder (layout resources and pictures), opens its editor panel in a
// window of the headless window server, draws it and writes the window as a PNG.
#include <cstdio>
#include <string>

#include "TestPanel.h"
#include "platform/toolbox/Time.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: solvane-panel-demo <out.png> [bundle-folder]\n");
        return 2;
    }
    const std::string png = argv[1];
    const std::string bundle = argc > 2 ? argv[2] : png + ".bundle";
    SolvaneClock::UseSimulated(0);
    const OSStatus status = testpanel::WriteTestPanelPNG(bundle.c_str(), png.c_str());
    if (status != noErr) {
        std::fprintf(stderr, "solvane-panel-demo: error %d\n", int(status));
        return 1;
    }
    std::printf("%s\n", png.c_str());
    return 0;
}
