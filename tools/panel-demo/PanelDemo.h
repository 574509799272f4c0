// The panel demo: opens one plug-in's editor panel headless, behind the plug-in-level test host, from
// the plug-in's compiled resources (its bundle folder), and writes the desktop as a PNG.
//
//   solvane-panel-demo-<name> --out FILE.png [--set PARAM=VALUE]... [--render IN.wav] [--variant N]
//                             [--menu] [--about]
//
// --set takes a parameter by its name and its plain value; --render runs the sound file through the
// plug-in's process first (in blocks of 512 frames) so that displays show live state; --menu opens the
// panel's first pop-up menu and --about its about window, and the picture is taken while they are open.
// Each name is one executable (a deliverable's control factory is one per program); the launcher
// solvane-panel-demo NAME runs the one of that name.
#pragma once

struct PanelDemoSpec {
    const char* name;       // the demo's name ("toolkit")
    const char* bundle;     // the bundle folder: <bundle>/Resources/<identifier>.rsrc and the pictures
    const char* identifier; // the bundle's identifier
};

// Runs the demo; returns the process's exit status (0 done, 1 failed, 2 bad arguments).
int PanelDemoMain(const PanelDemoSpec& spec, int argc, char** argv);
