#include "QuintavelPanelRig.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"

#include <sys/stat.h>

#include <algorithm>

namespace qtvtest
{

std::string BundleResources()
{
    return std::string(SOLVANE_BINARY_DIR) + "/bundles/quintavel-vst/Resources";
}

PanelRig::PanelRig(int32_t variant, double sampleRate) : variant(variant)
{
    SolvaneClock::UseSimulated(0);
    SolvaneEvents::Reset();
    KorrinControl::ResetClickHistory();
    fSavedRes = CurResFile();
    fRef = OpenResFileAtPath((BundleResources() + "/quintavel-vst.rsrc").c_str(), fsRdPerm);
    if (fRef > 0) UseResFile(fRef);
    host = new RigHost(sampleRate, 512, variant);
    settings = host->Install(CreatePlugInDescription());
    process = static_cast<QuintavelProcess*>(host->MakeProcess());
    panel = new KorrinControl;
    panel->IKorrinControl(host, 128, 5000);
    Rect frame;
    panel->GetFrame(&frame);
    OffsetRect(&frame, kLeft, kTop);
    if (CreateNewWindow(kPlainWindowClass, 0, &frame, &window) == noErr) {
        ShowWindow(window);
        panel->SetWindow(GetWindowPort(window));
        SetPortWindowPort(window);
    }
}

PanelRig::~PanelRig()
{
    delete host; // and with it the panel
    if (window) DisposeWindow(window);
    if (fRef > 0) CloseResFile(fRef);
    UseResFile(fSavedRes);
    SolvaneEvents::Reset();
}

void PanelRig::Set(uint32_t id, float value)
{
    if (KorrinParm* p = settings->GetParameter(id)) p->SetFloatValue(value);
}

void PanelRig::SetLong(uint32_t id, int32_t value)
{
    if (KorrinParm* p = settings->GetParameter(id)) p->SetLongValue(value);
}

float PanelRig::Get(uint32_t id)
{
    return settings->GetParamFloat(id);
}

int32_t PanelRig::GetLong(uint32_t id)
{
    return settings->GetParamLong(id);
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
    for (uint32_t done = 0; done < frames; done += block) {
        for (uint32_t i = 0; i < block; ++i) {
            fNoise = fNoise * 1664525u + 1013904223u;
            const float s = (float(fNoise >> 8) / 16777216.0f - 0.5f) * 0.5f;
            for (auto& b : in)
                b[i] = s;
        }
        host->Render(ip.data(), op.data(), block);
    }
}

void PanelRig::Draw()
{
    StPort port(GetWindowPort(window));
    panel->Draw(nullptr);
}

void PanelRig::Idle()
{
    StPort port(GetWindowPort(window));
    panel->Idle();
}

uint32_t PanelRig::Pixel(int h, int v) const
{
    return QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(window)), h, v);
}

void PanelRig::Drag(Point from, const std::vector<Point>& to, UInt32 modifiers)
{
    auto global = [](Point p) { return Point{int16_t(p.v + kTop), int16_t(p.h + kLeft)}; };
    SolvaneEvents::PostMouse(kEventMouseDown, global(from), modifiers);
    UInt32 tick = 1;
    for (Point p : to)
        SolvaneEvents::PostMouse(kEventMouseDragged, global(p), modifiers, tick++);
    SolvaneEvents::PostMouse(kEventMouseUp, global(to.empty() ? from : to.back()), modifiers, tick);
    EventRef down = nullptr;
    if (ReceiveNextEvent(0, nullptr, 0, true, &down) == noErr) ReleaseEvent(down);
    StPort port(GetWindowPort(window));
    Point where = from;
    panel->DoClick(&where, int32_t(modifiers));
    // Whatever the control left in the queue (a click it did not track) is dropped.
    EventRef rest = nullptr;
    while (ReceiveNextEvent(0, nullptr, 0, true, &rest) == noErr)
        ReleaseEvent(rest);
    SolvaneEvents::SetModifiers(0);
}

OSErr PanelRig::WritePNG(const std::string& path)
{
    return WritePortPNG(GetWindowPort(window), path.c_str());
}

std::string PanelRig::Snapshot(const std::string& name)
{
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name + ".png";
    return WritePNG(path) == noErr ? path : "";
}

} // namespace qtvtest
