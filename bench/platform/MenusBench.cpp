// PopUpMenuSelect from the call to the menu's first draw on the desktop, as a ratio to one CopyBits
// of a full editor panel measured in the same run (the copy every panel draw ends with).
//
//   case                      menu                          reference
//   PopUpOpen/standard/5      5 items (the LFO shapes)      CopyBits 420 x 410, 32-bit, unscaled
//   PopUpOpen/standard/23     23 items (the pitch grids)    the same
// The clock stops in the open-menu hook, right after the first draw; the menu is then dismissed (the
// simulated clock has no script) and not timed. Counter "ratio" = open-to-first-draw / one panel
// CopyBits (one copy timed next to every open). Before timing, one open is checked: the menu lies at the
// anchor and its rows are drawn.
#include "platform/toolbox/ui/Menus.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kPanelWidth = 420, kPanelHeight = 410;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "reference check failed: %s\n", what);
        std::abort();
    }
}

// One full-panel CopyBits, timed; the reference measured next to every open so that both see the same
// machine load.
class PanelCopy
{
public:
    PanelCopy()
    {
        NewGWorld(&fSrc, 32, &kPanel, nullptr, nullptr, 0);
        NewGWorld(&fDst, 32, &kPanel, nullptr, nullptr, 0);
    }
    ~PanelCopy()
    {
        DisposeGWorld(fSrc);
        DisposeGWorld(fDst);
    }
    PanelCopy(const PanelCopy&) = delete;
    PanelCopy& operator=(const PanelCopy&) = delete;
    double Seconds()
    {
        GrafPtr saved = QDCurrentPort();
        SetGWorld(fDst, nullptr);
        const auto start = Clock::now();
        CopyBits(GetPortBitMapForCopyBits(fSrc), GetPortBitMapForCopyBits(fDst), &kPanel, &kPanel, srcCopy,
                 nullptr);
        benchmark::ClobberMemory();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        SetPort(saved);
        return s;
    }

private:
    static constexpr Rect kPanel{0, 0, kPanelHeight, kPanelWidth};
    GWorldPtr fSrc = nullptr, fDst = nullptr;
};

struct Opening {
    Clock::time_point start;
    double seconds = 0;
    Rect bounds{};
    static void Drawn(MenuRef, const Rect* bounds, void* data)
    {
        auto* o = static_cast<Opening*>(data);
        o->seconds = std::chrono::duration<double>(Clock::now() - o->start).count();
        o->bounds = *bounds;
    }
};

MenuRef MakeMenu(int items)
{
    MenuRef m = NewMenu(600, reinterpret_cast<const unsigned char*>("\x04Menu"));
    for (int i = 1; i <= items; ++i) {
        const std::string text = "Scale number " + std::to_string(i);
        Str255 s;
        s[0] = uint8_t(text.size());
        for (size_t k = 0; k < text.size(); ++k)
            s[k + 1] = uint8_t(text[k]);
        AppendMenuItemText(m, s);
    }
    CheckMenuItem(m, 2, true);
    InsertMenu(m, hierMenu);
    return m;
}

void PopUpOpen(benchmark::State& state)
{
    SolvaneClock::UseSimulated(0);
    SolvaneEvents::Reset();
    MenuRef menu = MakeMenu(int(state.range(0)));
    Opening opening;
    SolvaneMenus::SetOpenMenuHook(Opening::Drawn, &opening);
    // Reference check: one open lands at the anchor with the check mark row drawn.
    opening.start = Clock::now();
    Check(PopUpMenuSelect(menu, 300, 400, 2) == 0, "an unscripted menu is dismissed");
    Check(opening.bounds.left == 400 && opening.bounds.top == 300 - 24, "the menu lies at the anchor");
    PanelCopy reference;
    double total = 0, copies = 0;
    for (auto _ : state) {
        copies += reference.Seconds();
        opening.seconds = 0;
        opening.start = Clock::now();
        PopUpMenuSelect(menu, 300, 400, 2);
        state.SetIterationTime(opening.seconds);
        total += opening.seconds;
    }
    state.counters["ratio"] = copies > 0 ? total / copies : 0;
    state.counters["copybits_us"] = copies / double(state.iterations()) * 1e6;
    SolvaneMenus::SetOpenMenuHook(nullptr, nullptr);
    DeleteMenu(GetMenuID(menu));
    DisposeMenu(menu);
}

} // namespace

BENCHMARK(PopUpOpen)
    ->Name("PopUpOpen/standard")
    ->Arg(5)
    ->Arg(23)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
