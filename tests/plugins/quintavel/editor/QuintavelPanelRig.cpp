/*
 * Builds the Quintavel editor panel inside a headless window and drives it from tests. The
 * constructor installs the plug-in into a RigHost with 512-frame blocks, keeps the process it
 * makes, and builds panel 128 over picture 5000 before opening the window. Render sends noise to
 * the host block by block. Drag queues a whole mouse gesture, then runs the panel's DoClick on the
 * press.
 */
#include "QuintavelPanelRig.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "platform/toolbox/ui/PortPNG.h"

#include <algorithm>

namespace qtvtest
{

std::string BundleResources()
{
    return std::string(SOLVANE_BINARY_DIR) + "/bundles/quintavel-vst/Resources";
}

PanelRig::PanelRig(int32_t variant, double sampleRate) : solvanetest::PanelRig(kTop, kLeft), variant(variant)
{
    UseResources(BundleResources() + "/quintavel-vst.rsrc");
    host = new RigHost(sampleRate, 512, variant);
    settings = host->Install(CreatePlugInDescription());
    process = static_cast<QuintavelProcess*>(host->MakeProcess());
    NewPanel(128, 5000);
    OpenWindow();
}

void PanelRig::Render(uint32_t frames, uint32_t block)
{
    KorrinPlugInInfo* info = host->GetInfo();
    const int nIn = info->GetNumInputs(variant), nOut = info->GetNumOutputs(variant);
    std::vector<std::vector<float>> in(static_cast<size_t>(nIn), std::vector<float>(block));
    std::vector<std::vector<float>> out(static_cast<size_t>(nOut), std::vector<float>(block));
    std::vector<float*> ip, op;
    for (auto& b : in)
        ip.push_back(b.data());
    for (auto& b : out)
        op.push_back(b.data());
    // Whole blocks only: frames 1000 with block 512 renders 1024.
    for (uint32_t done = 0; done < frames; done += block) {
        for (uint32_t i = 0; i < block; ++i) {
            // 32-bit unsigned wraparound makes this a linear congruential step.
            fNoise = fNoise * 1664525u + 1013904223u;
            // Top 24 bits over 2^24 give [0, 1), so s spans [-0.25, 0.25).
            const float s = (float(fNoise >> 8) / 16777216.0f - 0.5f) * 0.5f;
            for (auto& b : in)
                b[i] = s;
        }
        host->Render(ip.data(), op.data(), block);
    }
}

void PanelRig::Drag(Point from, const std::vector<Point>& to, UInt32 modifiers)
{
    SolvaneEvents::PostMouse(kEventMouseDown, Global(from), modifiers);
    UInt32 tick = 1;
    for (Point p : to)
        SolvaneEvents::PostMouse(kEventMouseDragged, Global(p), modifiers, tick++);
    // With no drag points, as in Click, the release lands at the press point.
    SolvaneEvents::PostMouse(kEventMouseUp, Global(to.empty() ? from : to.back()), modifiers, tick);
    TakeEvent();
    DoClick(from, modifiers);
    // Whatever the control left in the queue (a click it did not track) is dropped.
    DropDueEvents();
    // Cleared so held modifiers do not carry into later calls.
    SolvaneEvents::SetModifiers(0);
}

OSErr PanelRig::WritePNG(const std::string& path)
{
    return WritePortPNG(GetWindowPort(window), path.c_str());
}

} // namespace qtvtest
