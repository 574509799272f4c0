/*
 * Shows a plug-in's editor panel in a window and saves a PNG of the desktop, for the plug-in
 * described by the spec. PanelDemoMain parses the options and starts the simulated clock. It then
 * registers the bundle and opens its resources, which must happen before the host loads the
 * description. Next it applies --set values through the settings and optionally renders a sound
 * file, so the panel reflects both. Finally it opens and draws the panel and idles the host, then
 * writes the desktop picture, or with --menu or --about captures it through a hook once the pop-up
 * or about window is up.
 */
#include "tools/panel-demo/PanelDemo.h"

#include <sndfile.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/PellanPopUp.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/ui/Dialogs.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Menus.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"
#include "tools/support/TestHost.h"

namespace
{

constexpr int kWindowLeft = 40, kWindowTop = 40; // the panel window's place on the desktop
// Used both as the TestHost block size and as the chunk size Render reads from the sound file.
constexpr uint32_t kBlock = 512;

struct Options {
    std::string out, render;
    std::vector<std::string> sets;
    int32_t variant = 0;
    bool menu = false, about = false;
};

int Usage(const char* name)
{
    std::fprintf(stderr,
                 "usage: solvane-panel-demo %s --out FILE.png [--set PARAM=VALUE]... [--render IN.wav] "
                 "[--variant N] [--menu] [--about]\n",
                 name);
    return 2;
}

// Fails on any unknown argument or on a flag missing its value, and requires --out. A repeated
// --out or --variant keeps the last one, and --set can repeat. --variant goes through atoi, so
// non-numeric text becomes 0.
bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Guards against reading past argv. A trailing "--out" falls through to the final else and
        // fails.
        const bool more = i + 1 < argc;
        if (a == "--out" && more)
            o.out = argv[++i];
        else if (a == "--set" && more)
            o.sets.push_back(argv[++i]);
        else if (a == "--render" && more)
            o.render = argv[++i];
        else if (a == "--variant" && more)
            o.variant = std::atoi(argv[++i]);
        else if (a == "--menu")
            o.menu = true;
        else if (a == "--about")
            o.about = true;
        else
            return false;
    }
    return !o.out.empty();
}

// A range end as a person would type it: a float in the fewest digits that read back as the same float.
std::string Plain(double v, bool isFloat)
{
    char text[32];
    // Whole-number ranges get a single pass at 10 digits. For floats, 0.1 stored as float reads
    // back as 0.100000001…, but "%.6g" already gives "0.1", which rounds to the same float, so the
    // loop stops at 6 digits. If no width matches, the 10-digit text is kept.
    for (int digits = isFloat ? 6 : 10; digits <= 10; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (!isFloat || float(std::strtod(text, nullptr)) == float(v)) break;
    }
    return text;
}

// "Name=value": the parameter's plain value, through the settings as an editor control would. A value
// outside the parameter's range is refused here: a float parameter would keep its old value without a
// word, and a whole-number one would take it unchecked. Pointers, texts and data take no value here.
bool SetParameter(KorrinSettings* settings, const std::string& set)
{
    // Splits at the first '=', so a name cannot contain '='. A '=' inside the value makes the
    // number parse fail below.
    const size_t eq = set.find('=');
    if (eq == std::string::npos) {
        std::fprintf(stderr, "solvane-panel-demo: --set takes NAME=VALUE, not \"%s\"\n", set.c_str());
        return false;
    }
    const std::string name = set.substr(0, eq);
    KorrinParm* p = settings->GetParameterByName(name.c_str());
    if (!p) {
        std::fprintf(stderr, "solvane-panel-demo: no parameter named \"%s\"\n", name.c_str());
        return false;
    }
    const int32_t type = p->GetParmType();
    if (type != kParmTypeFloat && type != kParmTypeLong) {
        std::fprintf(stderr, "solvane-panel-demo: \"%s\" takes no number\n", name.c_str());
        return false;
    }
    const char* text = set.c_str() + eq + 1;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole value must parse: "0.5x" and an empty value are refused. "nan" and "inf" do parse
    // here and are left to the range check.
    if (end == text || *end) {
        std::fprintf(stderr, "solvane-panel-demo: %s: \"%s\" is no number\n", name.c_str(), text);
        return false;
    }
    // Compared as the parameter compares: a float parameter in single precision.
    const bool isFloat = type == kParmTypeFloat;
    const double lo = isFloat ? double(p->GetMinFloatValue()) : double(p->GetMinLongValue());
    const double hi = isFloat ? double(p->GetMaxFloatValue()) : double(p->GetMaxLongValue());
    // Rounding to float first matches what the parameter would store. With a 0..2 float range,
    // 2.0000001 rounds to 2.0f and is accepted. Values beyond FLT_MAX stay in double, so they fall
    // outside the range instead of becoming an infinite float.
    const double compared = isFloat && std::fabs(v) <= double(FLT_MAX) ? double(float(v)) : v;
    // Written as a negated conjunction so that NaN, which fails every comparison, counts as
    // outside.
    if (!(compared >= lo && compared <= hi)) {
        std::fprintf(stderr, "solvane-panel-demo: %s: %s is outside its range %s..%s\n", name.c_str(), text,
                     Plain(lo, isFloat).c_str(), Plain(hi, isFloat).c_str());
        return false;
    }
    if (isFloat)
        settings->SetParamFloat(p->GetParmID(), float(v));
    else
        settings->SetParamLong(p->GetParmID(), int32_t(v));
    return true;
}

// Runs the sound file through the process, as the host's audio thread would, in blocks of 512.
bool Render(TestHost& host, KorrinPlugInInfo* info, int32_t variant, const std::string& path)
{
    SF_INFO sfInfo{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sfInfo);
    if (!file) {
        std::fprintf(stderr, "solvane-panel-demo: cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // The file's rate is set before the process is made, so the process is built for it. The file
    // is closed on every return path.
    host.SetHostSampleRate(sfInfo.samplerate);
    if (!host.MakeProcess()) {
        sf_close(file);
        std::fprintf(stderr, "solvane-panel-demo: the process cannot be made (%d)\n", int(host.lastError));
        return false;
    }
    // At least one input and one output buffer, even for a variant that reports zero.
    const int ins = std::max(1, int(info->GetNumInputs(variant))),
              outs = std::max(1, int(info->GetNumOutputs(variant)));
    const int channels = std::max(1, sfInfo.channels);
    std::vector<float> interleaved(size_t(kBlock) * size_t(channels));
    std::vector<std::vector<float>> in(static_cast<size_t>(ins), std::vector<float>(kBlock));
    std::vector<std::vector<float>> out(static_cast<size_t>(outs), std::vector<float>(kBlock));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& c : in)
        inPtrs.push_back(c.data());
    for (auto& c : out)
        outPtrs.push_back(c.data());
    for (;;) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), kBlock);
        // The last read may be shorter than kBlock, and only the frames read are rendered. Outputs
        // are overwritten on each call and never kept.
        if (got <= 0) break;
        for (int c = 0; c < ins; ++c)
            for (sf_count_t i = 0; i < got; ++i)
                in[size_t(c)][size_t(i)] = interleaved[size_t(i) * size_t(channels) + size_t(c % channels)];
        host.Render(inPtrs.data(), outPtrs.data(), uint32_t(got));
    }
    sf_close(file);
    return true;
}

// The bounds of every visible window, with a margin.
Rect DesktopArea()
{
    Rect area{0, 0, 0, 0};
    bool any = false;
    // Walks the window list from the front, skipping hidden windows and any whose bounds cannot be
    // read.
    for (WindowRef w = FrontWindow(); w; w = GetNextWindow(w)) {
        if (!IsWindowVisible(w)) continue;
        Rect r;
        if (GetWindowBounds(w, kWindowStructureRgn, &r) != noErr) continue;
        // The first window seeds the area so the union does not stretch to the origin.
        if (!any) area = r;
        UnionRect(&area, &r, &area);
        any = true;
    }
    // With no visible window, the area grows from zero to -16..16 and is then clamped to 0..16 on
    // each axis.
    InsetRect(&area, -16, -16);
    if (area.top < 0) area.top = 0;
    if (area.left < 0) area.left = 0;
    return area;
}

OSStatus WriteDesktop(const std::string& path)
{
    const Rect area = DesktopArea();
    // The same size as area, but starting at the origin. Rect fields run top, left, bottom, right.
    Rect local{0, 0, int16_t(area.bottom - area.top), int16_t(area.right - area.left)};
    GWorldPtr world = nullptr;
    OSStatus status = NewGWorld(&world, 32, &local, nullptr, nullptr, 0);
    if (status != noErr) return status;
    {
        StPort port(world);
        const RGBColor desk{0x3030, 0x3434, 0x3A3A};
        RGBForeColor(&desk);
        // The background is painted inside this block, before SolvaneComposeDesktop draws the
        // windows over it.
        PaintRect(&local);
    }
    SolvaneComposeDesktop(world, &area);
    status = WritePortPNG(world, path.c_str());
    // The world is disposed whether or not the PNG was written, and the write status is returned.
    DisposeGWorld(world);
    return status;
}

// The --menu and --about pictures are taken by the hooks the menu tracker and the about window call
// once they are up, over every window then on the desktop; with the simulated clock and no scripted
// events the menu is then dismissed and the about dialog closes by itself.
struct Snapshot {
    std::string path;
    // fnfErr stands until Take runs, so a snapshot that never fired reads as a failure.
    OSStatus status = fnfErr;
    bool taken = false;
    void Take()
    {
        // A hook may fire more than once, and only the first call writes the picture.
        if (taken) return;
        taken = true;
        SolvaneUpdateWindows(); // the windows just opened draw their content first
        status = WriteDesktop(path);
    }
};

void MenuOpened(MenuRef, const Rect*, void* data)
{
    // data is the Snapshot pointer given when the hook was set.
    static_cast<Snapshot*>(data)->Take();
}

void AboutOpened(DialogRef, WindowRef, void* data)
{
    static_cast<Snapshot*>(data)->Take();
}

} // namespace

int PanelDemoMain(const PanelDemoSpec& spec, int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o)) return Usage(spec.name);
    SolvaneClock::UseSimulated(0);
    SolvaneRegisterBundle(spec.identifier, spec.bundle);
    WithShLibRes::UseBundleIdentifier(spec.identifier);
    // The bundle must be registered and its identifier chosen before the resource map is looked
    // up. A negative reference means no map was opened.
    if (WithShLibRes::GetShLibResRef() < 0) {
        std::fprintf(stderr, "solvane-panel-demo: no resources in %s\n", spec.bundle);
        return 1;
    }
    int status = 0;
    {
        // The host lives in an inner block so it is destroyed before ForgetMap closes the resource
        // map.
        TestHost host(48000.0, kBlock, o.variant);
        KorrinPlugInInfo* info = CreatePlugInDescription();
        KorrinSettings* settings = host.Install(info);
        // Install may return no settings. That only counts as an error when --set values were
        // asked for.
        if (!o.sets.empty() && !settings) {
            std::fprintf(stderr, "solvane-panel-demo: the %s plug-in has no parameters\n", spec.name);
            return 1;
        }
        for (const std::string& set : o.sets)
            if (!SetParameter(settings, set)) return 2; // it said why
        // Runs after the --set values, so they are in place when Render makes and runs the
        // process.
        if (!o.render.empty() && !Render(host, info, o.variant, o.render)) return 1;

        auto* panel = new KorrinControl;
        // The dialog and background picture IDs come from the description for the chosen variant.
        panel->IKorrinControl(&host, int16_t(info->GetMainDLOG_ID(o.variant)),
                              int16_t(info->GetBackgroundPictID(o.variant)));
        Rect frame;
        panel->GetFrame(&frame);
        OffsetRect(&frame, kWindowLeft, kWindowTop);
        WindowRef window = nullptr;
        // IsReady is checked first, so no window is created for a panel that failed to build.
        if (!panel->IsReady() || CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute,
                                                 &frame, &window) != noErr) {
            std::fprintf(stderr, "solvane-panel-demo: the %s panel cannot be opened\n", spec.name);
            delete panel;
            return 1;
        }
        Str255 title;
        char name[kKorrinTextSize] = "";
        info->GetName(name);
        // SetWTitle takes a Pascal string, so the C name is converted.
        CToPString(name, title);
        SetWTitle(window, title);
        ShowWindow(window);
        SelectWindow(window);
        // The panel needs its window's port before it can draw into it.
        panel->SetWindow(GetWindowPort(window));
        {
            StPort port(GetWindowPort(window));
            panel->Draw(nullptr);
            for (int i = 0; i < 3; ++i)
                host.Idle();
        }
        OSStatus written = noErr;
        if (o.menu || o.about) {
            Snapshot snapshot{o.out};
            StPort port(GetWindowPort(window));
            bool opened = false;
            if (o.menu) {
                // The hook is set only for the open call and cleared right after, so it never
                // outlives the snapshot on the stack.
                SolvaneMenus::SetOpenMenuHook(MenuOpened, &snapshot);
                opened = OpenFirstPopUp(panel);
                SolvaneMenus::SetOpenMenuHook(nullptr, nullptr);
            } else {
                SolvaneAboutLogo::SetOpenHook(AboutOpened, &snapshot);
                opened = OpenAboutWindow(panel);
                SolvaneAboutLogo::SetOpenHook(nullptr, nullptr);
            }
            if (!opened) {
                std::fprintf(stderr, "solvane-panel-demo: the %s panel has no %s\n", spec.name,
                             o.menu ? "pop-up menu" : "about logo");
                status = 1;
            }
            // A taken picture reports its write status. Opened with no picture reports fnfErr. Not
            // opened at all reports noErr, since that case was already reported with status 1.
            written = snapshot.taken ? snapshot.status : opened ? OSStatus(fnfErr) : OSStatus(noErr);
        } else {
            written = WriteDesktop(o.out);
        }
        if (written != noErr) {
            std::fprintf(stderr, "solvane-panel-demo: cannot write %s (%d)\n", o.out.c_str(), int(written));
            status = 1;
        }
        // The panel is deleted before its window is disposed.
        delete panel;
        DisposeWindow(window);
    }
    WithShLibRes::ForgetMap(); // closes the bundle's resource map and what was loaded from it
    // The output path is printed only when every step succeeded.
    if (status == 0) std::printf("%s\n", o.out.c_str());
    return status;
}
