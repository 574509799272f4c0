/*
 * Builds Drennic's panel behind a TestHost and drives it: the constructor makes the bundle's
 * resources current, installs the plug-in description for the chosen variant and makes the
 * process, and only then builds the panel and opens its window. Render feeds a mono signal through
 * the host block by block and returns the output energy; Drag scripts a whole mouse gesture on the
 * event queue and runs the panel's click handling on it.
 */
#include "DrennicPanelRig.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/editor/PellanControl.h"

#include <algorithm>

namespace dnctest
{

PanelRig::PanelRig(int32_t variant, double sampleRate) : solvanetest::PanelRig(kTop, kLeft), variant(variant)
{
    UseResources(std::string(SOLVANE_BINARY_DIR) + "/bundles/drennic-rtas/Resources/drennic-rtas.rsrc");
    host = new TestHost(sampleRate, 512, variant);
    settings = host->Install(CreatePlugInDescription());
    process = dynamic_cast<DrennicProcess*>(host->MakeProcess());
    NewPanel(128, 2090);
    OpenWindow();
}

double PanelRig::Render(const std::vector<float>& signal, uint32_t block)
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
    double energy = 0.0;
    // Whole blocks only: 48000 frames at 512 give 93 blocks and drop 336 frames; a signal shorter
    // than a block renders nothing and returns 0.
    for (size_t done = 0; done + block <= signal.size(); done += block) {
        for (auto& b : in)
            std::copy(signal.begin() + long(done), signal.begin() + long(done + block), b.begin());
        host->Render(ip.data(), op.data(), block);
        for (const auto& b : out)
            for (float x : b)
                energy += double(x) * x;
    }
    return energy;
}

void PanelRig::Drag(Point from, const std::vector<Point>& to, UInt32 modifiers, UInt32 holdTicks)
{
    SolvaneEvents::SetModifiers(modifiers);
    SolvaneEvents::PostMouse(kEventMouseDown, Global(from), modifiers);
    UInt32 tick = 1;
    for (Point p : to)
        SolvaneEvents::PostMouse(kEventMouseDragged, Global(p), modifiers, tick++);
    // With two drag points on ticks 1 and 2, tick is 3 and the release comes at 2 + holdTicks;
    // with none, at holdTicks.
    SolvaneEvents::PostMouse(kEventMouseUp, Global(to.empty() ? from : to.back()), modifiers,
                             tick - 1 + holdTicks);
    TakeEvent();
    DoClick(from, modifiers);
    // Whatever the control left in the queue (a release it did not wait for) goes, due or not.
    FlushEventQueue(GetMainEventQueue());
    // Button up and no modifiers, so the next gesture starts clean.
    SolvaneEvents::SetButton(false);
    SolvaneEvents::SetModifiers(0);
}

} // namespace dnctest
