// Drennic's editor panel as a host shows it: the description, settings and process behind the test
// host (which records every call and echoes every value the panel sends), the panel built from the
// compiled layout and pictures of the drennic-rtas bundle, in a window of the headless window server
// at (kTop, kLeft) of the virtual desktop (the shared rig of tests/support, which also restores the
// clock). Mouse scripts go through the event queue on the simulated clock. UI-thread work and Render
// run on the calling thread.
#pragma once

#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Windows.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicProcess.h"
#include "tests/support/PanelRig.h"
#include "tools/support/TestHost.h"

#include <string>
#include <vector>

namespace dnctest
{

class PanelRig : public solvanetest::PanelRig
{
public:
    static constexpr int16_t kTop = 120, kLeft = 80;

    explicit PanelRig(int32_t variant = 1, double sampleRate = 48000.0);

    bool Ok() const { return panel != nullptr && panel->IsReady() && window != nullptr; }

    // Renders the given mono signal (repeated into every input) in blocks of `block` frames; the
    // energy of the outputs (the sum of their squared samples).
    double Render(const std::vector<float>& signal, uint32_t block = 512);

    // The window's pixel at panel coordinates, 0xRRGGBB.
    uint32_t Pixel(int h, int v) const { return PortPixel(h, v) & 0xFFFFFF; }

    // A press at `from` (panel coordinates) held through the drag points, one tick apart, released at
    // the last one `holdTicks` after it; modifiers (EventRecord bits) stay held throughout. Runs the
    // panel's DoClick on the press.
    void Drag(Point from, const std::vector<Point>& to, UInt32 modifiers = 0, UInt32 holdTicks = 1);
    void Click(int h, int v, UInt32 modifiers = 0, UInt32 holdTicks = 1)
    {
        Drag(Point{int16_t(v), int16_t(h)}, {}, modifiers, holdTicks);
    }

    DrennicProcess* process = nullptr;
    int32_t variant;
};

inline Point Pt(int h, int v)
{
    return Point{int16_t(v), int16_t(h)};
}

} // namespace dnctest
