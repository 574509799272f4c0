// Quintavel's editor panel as a host shows it: the description, settings and process behind the test
// host (which echoes every value the panel sends, as the VST and Audio Unit hosts do), the panel built
// from the compiled layout and pictures of the quintavel-vst bundle, in a window of the headless
// window server at (kTop, kLeft) of the virtual desktop (the shared rig of tests/support, which also
// restores the clock). Mouse scripts go through the event queue. UI-thread work and Render run on the
// calling thread.
#pragma once

#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Windows.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"
#include "plugins/quintavel/dsp/QuintavelProcess.h"
#include "tests/support/PanelRig.h"
#include "tools/support/TestHost.h"

#include <functional>
#include <string>
#include <vector>

namespace qtvtest
{

// The bundle folder the rig loads from: <build>/bundles/quintavel-vst/Resources.
std::string BundleResources();

// The test host with a hook on the host's idle call, which the panel's controls give the host on
// every step of a drag (MasSystemTask).
class RigHost : public TestHost
{
public:
    using TestHost::TestHost;
    void Idle() override
    {
        ++idles;
        if (onIdle) onIdle();
        TestHost::Idle();
    }
    std::function<void()> onIdle;
    int idles = 0;
};

class PanelRig : public solvanetest::PanelRig
{
public:
    static constexpr int16_t kTop = 120, kLeft = 80;

    explicit PanelRig(int32_t variant = 1, double sampleRate = 48000.0);

    bool Ok() const { return panel != nullptr && panel->IsReady(); }

    // Renders frames of a steady pink-ish noise (every input alike) in blocks of `block`.
    void Render(uint32_t frames, uint32_t block = 512);

    // The window's pixel at panel coordinates, as the port holds it.
    uint32_t Pixel(int h, int v) const { return PortPixel(h, v); }

    // A press at (h, v) of the panel held through the given drag points, released at the last one;
    // modifiers (EventRecord bits) stay held throughout. Runs the panel's DoClick on the press.
    void Drag(Point from, const std::vector<Point>& to, UInt32 modifiers = 0);
    void Click(int h, int v, UInt32 modifiers = 0) { Drag(Point{int16_t(v), int16_t(h)}, {}, modifiers); }

    OSErr WritePNG(const std::string& path);

    // The host with its idle hook (the rig's host is always one).
    RigHost* Host() const { return static_cast<RigHost*>(host); }

    QuintavelProcess* process = nullptr;
    int32_t variant;

private:
    uint32_t fNoise = 1;
};

} // namespace qtvtest
