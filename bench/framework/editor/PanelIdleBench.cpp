// One panel Idle() that redraws 20 controls, all of whose parameters are flagged changed (as after a
// preset change or automation of everything), as a ratio to one CopyBits of the whole panel in the
// same run, and the allocations one such idle makes once the panel has settled (goal: none).
//
//   case                 size        what
//   FullPanelCopyBits    600 x 400   one srcCopy of a 32-bit world onto the panel's window
//   PanelIdle20Changed   600 x 400   8 knobs, 4 check boxes, 4 simple sliders, 2 slider plus and
//                                    2 text sliders on the toolkit panel's parameters
//
// The ratio is printed for real and for CPU time (on a loaded machine the CPU ratio is the steadier).
// Before timing, the panel is checked: 20 controls, ready, and an idle redraw leaves exactly the pixels
// a full draw leaves. Allocations (malloc, calloc, realloc) are counted by this program's own
// interposed allocator around ten idles after two to settle.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"
#include "tools/support/TestHost.h"
#include "tools/panel-demo/toolkit/ToolkitPanel.h"

// ---- Counting allocator ---------------------------------------------------------------------------

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace
{
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
} // namespace

extern "C" void* malloc(size_t n)
{
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
extern "C" void free(void* p)
{
    __libc_free(p);
}

namespace
{

namespace fs = std::filesystem;

constexpr int kWidth = 600, kHeight = 400;
constexpr int16_t kLayout = 400;
constexpr const char* kBundle = "toolkit-bench";

void Fail(const char* what)
{
    std::fprintf(stderr, "reference check failed: %s\n", what);
    std::abort();
}

void Put16(std::vector<uint8_t>& d, int v)
{
    const int16_t x = int16_t(v);
    const size_t at = d.size();
    d.resize(at + 2);
    std::memcpy(&d[at], &x, 2);
}

void AddItem(std::vector<uint8_t>& d, int top, int left, int bottom, int right, const std::string& text)
{
    d.resize(d.size() + 4);
    for (int v : {top, left, bottom, right})
        Put16(d, v);
    d.push_back(8);
    d.push_back(uint8_t(text.size()));
    d.insert(d.end(), text.begin(), text.end());
    if (d.size() & 1) d.push_back(0);
}

void Add(ResType type, ResID id, const std::vector<uint8_t>& data)
{
    Handle h = nullptr;
    PtrToHand(data.data(), &h, Size(data.size()));
    AddResource(h, type, id, nullptr);
}

// A copy of the toolkit bundle with a 600 x 400 layout of 20 controls.
fs::path MakeBundle()
{
    const fs::path folder = fs::temp_directory_path() / ("toolkit-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Resources");
    for (const auto& e :
         fs::directory_iterator(fs::path(SOLVANE_BINARY_DIR) / "panel-demo/toolkit/Resources"))
        fs::copy_file(e.path(), folder / "Resources" / e.path().filename());
    const fs::path rsrc = folder / "Resources" / (std::string(kBundle) + ".rsrc");
    fs::rename(folder / "Resources/toolkit.rsrc", rsrc);
    const int16_t saved = CurResFile();
    const int16_t ref = OpenResFileAtPath(rsrc.c_str(), fsRdWrPerm);
    if (ref < 0) Fail("bundle copy");
    std::vector<uint8_t> dlog;
    for (int v : {0, 0, kHeight, kWidth, 0})
        Put16(dlog, v);
    dlog.insert(dlog.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    Put16(dlog, kLayout);
    dlog.insert(dlog.end(), {0, 0});
    Add(FourCC("DLOG"), kLayout, dlog);
    std::vector<uint8_t> ditl;
    Put16(ditl, 19);
    for (int i = 0; i < 8; ++i) // knobs on Drive and Mix
        AddItem(ditl, 20, 20 + 70 * i, 80, 80 + 70 * i,
                i % 2 ? "KCSolvaneKnobFloat,2" : "KCSolvaneKnobFloat,1");
    for (int i = 0; i < 4; ++i)
        AddItem(ditl, 100, 20 + 40 * i, 116, 36 + 40 * i, "KCSolvaneCheckBox,6");
    for (int i = 0; i < 4; ++i)
        AddItem(ditl, 140 + 30 * i, 20, 158 + 30 * i, 138, "KCSimpleSlider,3");
    for (int i = 0; i < 2; ++i)
        AddItem(ditl, 270 + 30 * i, 20, 288 + 30 * i, 321, "KCSliderPlus,4");
    for (int i = 0; i < 2; ++i)
        AddItem(ditl, 340 + 30 * i, 20, 358 + 30 * i, 428, "KCSliderText,5");
    Add(FourCC("DITL"), kLayout, ditl);
    UpdateResFile(ref);
    CloseResFile(ref);
    UseResFile(saved);
    SolvaneRegisterBundle(kBundle, folder.c_str());
    WithShLibRes::UseBundleIdentifier(kBundle);
    return folder;
}

struct Panel {
    fs::path folder = MakeBundle();
    TestHost host{44100.0, 512, 0};
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;

    Panel()
    {
        SolvaneClock::UseSimulated(0);
        host.Install(new toolkit::ToolkitInfo);
        panel = new KorrinControl;
        panel->IKorrinControl(&host, kLayout, toolkit::kBackgroundPict);
        if (!panel->IsReady() || panel->CountPellans() != 20) Fail("a ready panel of 20 controls");
        Rect frame{40, 40, 40 + kHeight, 40 + kWidth};
        if (CreateNewWindow(kPlainWindowClass, 0, &frame, &window) != noErr) Fail("window");
        ShowWindow(window);
        SetPortWindowPort(window);
        panel->SetWindow(GetWindowPort(window));
        panel->Draw(nullptr);
        FlagEverything();
    }
    ~Panel()
    {
        delete panel;
        DisposeWindow(window);
        fs::remove_all(folder);
    }
    void FlagEverything()
    {
        for (uint32_t id = 0; id < toolkit::kNumParameters; ++id)
            host.GetSettings()->InvalidateParam(id);
    }
    const BitMap* Bits() const { return GetPortBitMapForCopyBits(GetWindowPort(window)); }
};

Panel& ThePanel()
{
    static Panel p;
    return p;
}

// The idle redraw leaves the pixels a full draw leaves.
void CheckIdleAgainstDraw(Panel& p)
{
    p.panel->Draw(nullptr);
    std::vector<uint32_t> drawn;
    for (int v = 0; v < kHeight; ++v)
        for (int h = 0; h < kWidth; ++h)
            drawn.push_back(QDGetPixel32(p.Bits(), h, v));
    p.panel->Idle();
    size_t i = 0;
    for (int v = 0; v < kHeight; ++v)
        for (int h = 0; h < kWidth; ++h)
            if (QDGetPixel32(p.Bits(), h, v) != drawn[i++]) Fail("an idle redraw equals a full draw");
}

void FullPanelCopyBits(benchmark::State& state)
{
    Panel& p = ThePanel();
    GWorldPtr source = nullptr;
    Rect r{0, 0, kHeight, kWidth};
    if (NewGWorld(&source, 32, &r, nullptr, nullptr, 0) != noErr) Fail("source world");
    SetPortWindowPort(p.window);
    CopyBits(GetPortBitMapForCopyBits(source), p.Bits(), &r, &r, srcCopy, nullptr);
    if (QDGetPixel32(p.Bits(), 300, 200) != 0xFFFFFFu) Fail("the copy lands in the window");
    for (auto _ : state)
        CopyBits(GetPortBitMapForCopyBits(source), p.Bits(), &r, &r, srcCopy, nullptr);
    DisposeGWorld(source);
    p.panel->Draw(nullptr);
}

void PanelIdle20Changed(benchmark::State& state)
{
    Panel& p = ThePanel();
    CheckIdleAgainstDraw(p);
    p.panel->Idle();
    p.panel->Idle();
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 10; ++i)
        p.panel->Idle();
    gCounting = false;
    const double perIdle = double(gAllocations.load()) / 10.0;
    for (auto _ : state)
        p.panel->Idle();
    state.counters["allocs_per_idle"] = perIdle;
}

// Collects each case's real time per iteration to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    double copy = 0, idle = 0, copyCpu = 0, idleCpu = 0;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            if (run.run_type != Run::RT_Iteration) continue;
            if (name.find("FullPanelCopyBits") != std::string::npos) {
                copy = run.GetAdjustedRealTime();
                copyCpu = run.GetAdjustedCPUTime();
            }
            if (name.find("PanelIdle20Changed") != std::string::npos) {
                idle = run.GetAdjustedRealTime();
                idleCpu = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(FullPanelCopyBits);
BENCHMARK(PanelIdle20Changed);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.copy > 0 && reporter.idle > 0 && reporter.copyCpu > 0)
        std::printf("panel idle with 20 changed controls = %.1f x one full-panel CopyBits (real time), "
                    "%.1f x (CPU time)\n",
                    reporter.idle / reporter.copy, reporter.idleCpu / reporter.copyCpu);
    benchmark::Shutdown();
    return 0;
}
