#include "DrennicPanelRig.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"

#include <sys/stat.h>

#include <algorithm>

namespace dnctest
{

PanelRig::PanelRig(int32_t variant, double sampleRate) : variant(variant)
{
    SolvaneClock::UseSimulated(0);
    SolvaneEvents::Reset();
    KorrinControl::ResetClickHistory();
    fSavedRes = CurResFile();
    const std::string res = std::string(SOLVANE_BINARY_DIR) + "/bundles/drennic-rtas/Resources";
    fRef = OpenResFileAtPath((res + "/drennic-rtas.rsrc").c_str(), fsRdPerm);
    if (fRef > 0) UseResFile(fRef);
    host = new TestHost(sampleRate, 512, variant);
    settings = host->Install(CreatePlugInDescription());
    process = dynamic_cast<DrennicProcess*>(host->MakeProcess());
    panel = new KorrinControl;
    panel->IKorrinControl(host, 128, 2090);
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
    SolvaneClock::UseRealTime();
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
    return QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(window)), h, v) & 0xFFFFFF;
}

Rect PanelRig::FrameOf(int32_t controlID) const
{
    Rect r{0, 0, 0, 0};
    if (PellanControl* c = Find(controlID)) c->GetFrame(&r);
    return r;
}

void PanelRig::Drag(Point from, const std::vector<Point>& to, UInt32 modifiers, UInt32 holdTicks)
{
    auto global = [](Point p) { return Point{int16_t(p.v + kTop), int16_t(p.h + kLeft)}; };
    SolvaneEvents::SetModifiers(modifiers);
    SolvaneEvents::PostMouse(kEventMouseDown, global(from), modifiers);
    UInt32 tick = 1;
    for (Point p : to)
        SolvaneEvents::PostMouse(kEventMouseDragged, global(p), modifiers, tick++);
    SolvaneEvents::PostMouse(kEventMouseUp, global(to.empty() ? from : to.back()), modifiers,
                             tick - 1 + holdTicks);
    EventRef down = nullptr;
    if (ReceiveNextEvent(0, nullptr, 0, true, &down) == noErr) ReleaseEvent(down);
    StPort port(GetWindowPort(window));
    Point where = from;
    panel->DoClick(&where, int32_t(modifiers));
    // Whatever the control left in the queue (a release it did not wait for) goes, due or not.
    FlushEventQueue(GetMainEventQueue());
    SolvaneEvents::SetButton(false);
    SolvaneEvents::SetModifiers(0);
}

std::string PanelRig::Snapshot(const std::string& name)
{
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name + ".png";
    return WritePortPNG(GetWindowPort(window), path.c_str()) == noErr ? path : "";
}

} // namespace dnctest
