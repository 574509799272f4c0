#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinEditorLink.h"
#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"

// Stand-ins for the editor's panel and window: they count deletions and idles, and a panel removes
// itself from its host when destroyed, as the real one does.
class KorrinControl
{
public:
    KorrinHost* host = nullptr;
    Rect frame{10, 20, 110, 220};
    int idles = 0;
    static int deleted;
    ~KorrinControl()
    {
        ++deleted;
        // The host's list changes while the host is deleting its panels, because each panel
        // removes itself here; the destruction test checks that each panel is still deleted
        // exactly once.
        if (host) host->RemoveControl(this);
    }
};
int KorrinControl::deleted = 0;

class KorrinWindow
{
public:
    static int deleted;
    ~KorrinWindow() { ++deleted; }
};
int KorrinWindow::deleted = 0;

// The editor link a test installs for the stand-ins, as the editor library installs its own.
struct StandInLink final : KorrinEditorLink {
    void IdlePanel(KorrinControl* panel) override { ++panel->idles; }
    void GetPanelFrame(KorrinControl* panel, Rect* frame) override { *frame = panel->frame; }
    void DeletePanel(KorrinControl* panel) override { delete panel; }
    void DeleteWindow(KorrinWindow* window) override { delete window; }
    void LoadKnobPictures(int16_t, int16_t) override {}
    void DisposeKnobPictures() override {}
};
StandInLink gStandInLink;
// The comma expression exists only to call SetKorrinEditorLink during static initialisation,
// before any test runs; the bool itself is never read.
const bool gLinkInstalled = (SetKorrinEditorLink(&gStandInLink), true);

namespace
{

int gProcessesDeleted = 0;
int gInfosDeleted = 0;
struct MidiRecord {
    unsigned char status, d1, d2;
    int32_t offset;
};

struct LatentProcess : KorrinProcess {
    std::vector<MidiRecord> midi;
    ~LatentProcess() override { ++gProcessesDeleted; }
    // With no process attached the host reports 0, so the first test can expect exactly this
    // figure once the process is set.
    int32_t GetLatency() override { return 3072; }
    void ReceiveMidi(unsigned char s, unsigned char a, unsigned char b, int32_t o) override
    {
        midi.push_back({s, a, b, o});
    }
    void Render(float**, float**, uint32_t) override {}
};

struct CountedInfo : KorrinPlugInInfo {
    ~CountedInfo() override { ++gInfosDeleted; }
};

// Exposes the extra-window field as an adapter would fill it.
struct WindowHost : KorrinHost {
    // fExtraWindow is a protected member of KorrinHost, so a subclass is needed to set and read
    // it.
    void GiveWindow(KorrinWindow* w) { fExtraWindow = w; }
    KorrinWindow* Window() const { return fExtraWindow; }
};

} // namespace

TEST(KorrinHost, LatencyIsSystemPlusProcess)
{
    KorrinHost host;
    EXPECT_EQ(host.GetLatency(), 0u);
    auto* p = new LatentProcess;
    host.SetProcess(p);
    EXPECT_EQ(host.GetLatency(), 3072u);
}

TEST(KorrinHost, GetSettingsCreatesOneStore)
{
    KorrinHost host;
    EXPECT_EQ(host.PeekSettings(), nullptr);
    KorrinSettings* s = host.GetSettings();
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(host.GetSettings(), s);
    EXPECT_EQ(s->GetHost(), &host);
}

TEST(KorrinHost, MidiGoesToTheProcessWhenThereIsOne)
{
    KorrinHost host;
    host.ReceiveMidi(0x90, 60, 100, 5); // no process: nothing
    auto* p = new LatentProcess;
    host.SetProcess(p);
    host.ReceiveMidi(0x90, 60, 100, 5);
    ASSERT_EQ(p->midi.size(), 1u);
    EXPECT_EQ(p->midi[0].status, 0x90);
    EXPECT_EQ(p->midi[0].offset, 5);
}

TEST(KorrinHost, DestructionDeletesEverythingItOwnsOnce)
{
    // These counters are statics shared by every test in the program, so they are reset here to
    // count only this test's deletions.
    KorrinControl::deleted = KorrinWindow::deleted = gProcessesDeleted = gInfosDeleted = 0;
    {
        auto* host = new WindowHost;
        host->SetInfo(new CountedInfo);
        host->GetSettings();
        host->SetProcess(new LatentProcess);
        auto* a = new KorrinControl;
        auto* b = new KorrinControl;
        a->host = b->host = host;
        host->AddControl(a);
        host->AddControl(b);
        host->AddControl(a); // a duplicate is ignored, so a is deleted once
        // A null panel is not stored, so the list still holds two entries.
        host->AddControl(nullptr);
        EXPECT_EQ(host->GetControls().size(), 2u);
        host->GiveWindow(new KorrinWindow);
        // This single delete must free the info, settings, process, both panels and the window;
        // the counters below check each of them.
        delete host;
    }
    EXPECT_EQ(KorrinControl::deleted, 2);
    EXPECT_EQ(KorrinWindow::deleted, 1);
    EXPECT_EQ(gProcessesDeleted, 1);
    EXPECT_EQ(gInfosDeleted, 1);
}

TEST(KorrinHost, PanelsIdleAndGiveTheBox)
{
    KorrinHost host;
    // The box is prefilled with ones, so the zeros expected below show that GetBox writes it even
    // when there are no panels.
    Rect box{1, 1, 1, 1};
    host.GetBox(&box);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(box.right, 0);
    // These panels live on the stack with a null host, so their destructors do not unregister
    // them. The removals at the end keep the host's destructor, which runs after theirs, from
    // deleting them through the link.
    KorrinControl a, b;
    host.AddControl(&a);
    host.AddControl(&b);
    host.Idle();
    EXPECT_EQ(a.idles, 1);
    EXPECT_EQ(b.idles, 1);
    host.GetBox(&box);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 100);
    EXPECT_EQ(box.right, 200);
    host.RemoveControl(&a);
    // Removing a panel that is no longer listed changes nothing.
    host.RemoveControl(&a);
    host.RemoveControl(&b);
    EXPECT_TRUE(host.GetControls().empty());
}

TEST(KorrinHost, CloseExtraWindowActsOnlyOnItsOwn)
{
    KorrinWindow::deleted = 0;
    WindowHost host;
    auto* own = new KorrinWindow;
    host.GiveWindow(own);
    KorrinWindow stranger;
    // A window the host does not hold is neither deleted nor put in place of the host's own
    // window.
    host.CloseExtraWindow(&stranger);
    EXPECT_EQ(KorrinWindow::deleted, 0);
    EXPECT_EQ(host.Window(), own);
    host.CloseExtraWindow(own);
    EXPECT_EQ(KorrinWindow::deleted, 1);
    EXPECT_EQ(host.Window(), nullptr);
}

TEST(KorrinHost, NeutralAnswers)
{
    KorrinHost host;
    EXPECT_EQ(host.GetSampleRate(), 0.0);
    EXPECT_EQ(host.GetBufferSize(), 0u);
    EXPECT_EQ(host.GetVariant(), 0);
    EXPECT_EQ(host.GetExtraWindow(nullptr, nullptr), nullptr);
    EXPECT_EQ(host.GetNumExtraOutputs(), 0u);
    // The length byte is 3, so a result of 0 shows that GetPString wrote an empty Pascal string.
    unsigned char p[4] = {3, 'a', 'b', 'c'};
    host.GetPString(0, p);
    EXPECT_EQ(p[0], 0);
    FSSpec spec;
    // A nonzero parID shows that GetPlugInFolder overwrites the field.
    spec.parID = 5;
    host.GetPlugInFolder(&spec);
    EXPECT_EQ(int32_t{spec.parID}, 0);
    EXPECT_EQ(host.GetCPUMeter(), nullptr);
}
