/*
 * Gives the host object neutral default answers and owns what an instance hands it: the process,
 * settings, description, CPU meter, registered editor panels and the extra window. Panels and the
 * window are reached only through the editor link, which four local helpers wrap. Without a link,
 * idling is skipped and a frame reads as empty. Settings are created on first use by GetSettings
 * and register themselves back through SetSettings. PostToMailbox turns a parameter ID into the
 * settings' public slot, so it posts nothing until settings exist. The destructor tears everything
 * down in a fixed order, starting with the process.
 */
#include "framework/core/KorrinHost.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "framework/core/CpuMeter.h"
#include "framework/core/KorrinEditorLink.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"

namespace
{
// The host's road to the editor's panels and window (KorrinEditorLink.h). A panel or window can only
// exist once the editor library has installed its link; deleting one without a link is a fault.
void IdlePanel(KorrinControl* panel)
{
    // Without an installed link the idle is skipped silently.
    if (KorrinEditorLink* link = GetKorrinEditorLink()) link->IdlePanel(panel);
}

// The frame is zeroed first, so a caller reads 0,0,0,0 when no link exists, and GetBox then
// reports an empty box.
void GetPanelFrame(KorrinControl* panel, Rect* frame)
{
    *frame = Rect{0, 0, 0, 0};
    if (KorrinEditorLink* link = GetKorrinEditorLink()) link->GetPanelFrame(panel, frame);
}

void DeletePanel(KorrinControl* panel)
{
    // Unlike idling, deleting needs the link. A debug build stops at the assert, and a release
    // build skips the delete.
    KorrinEditorLink* link = GetKorrinEditorLink();
    assert(link && "a panel without the editor library's link");
    if (link) link->DeletePanel(panel);
}

void DeleteWindow(KorrinWindow* window)
{
    // A null window is ignored, so the destructor and CloseExtraWindow can pass their pointer
    // without checking it.
    if (!window) return;
    KorrinEditorLink* link = GetKorrinEditorLink();
    assert(link && "a window without the editor library's link");
    if (link) link->DeleteWindow(window);
}
} // namespace

KorrinHost::KorrinHost() = default;

KorrinHost::~KorrinHost()
{
    // The process is copied to a local before the delete because its destructor writes fProcess.
    // Resetting the field afterwards keeps it null either way.
    if (KorrinProcess* p = fProcess) {
        delete p; // its destructor clears fProcess
        fProcess = nullptr;
    }
    // Each panel's destructor removes it from the list; remove it here too in case it does not.
    while (!fPanels.empty()) {
        // The loop always takes the front panel. If the panel's destructor already removed it, the
        // front has changed and the erase is skipped; otherwise it is erased here, so the loop
        // ends instead of meeting the same panel again.
        KorrinControl* panel = fPanels.front();
        DeletePanel(panel);
        if (!fPanels.empty() && fPanels.front() == panel) fPanels.erase(fPanels.begin());
    }
    if (KorrinSettings* s = fSettings) {
        delete s; // clears fSettings
        fSettings = nullptr;
    }
    // Deleting null does nothing, so a missing description or meter needs no check.
    delete fInfo;
    fInfo = nullptr;
    delete fCPUMeter;
    fCPUMeter = nullptr;
    DeleteWindow(fExtraWindow);
    fExtraWindow = nullptr;
}

// The base has no extra outputs, window, stored values or folder. Its getters return zero or empty
// results and its setters do nothing; the virtual ones are for adapters to override.
uint32_t KorrinHost::GetNumExtraOutputs()
{
    return 0;
}

void KorrinHost::GetExtraOutputName(uint32_t, char* out, unsigned char)
{
    // A null buffer is skipped; otherwise only the first byte is written, which leaves an empty C
    // string.
    if (out) out[0] = 0;
}

KorrinWindow* KorrinHost::GetExtraWindow(Rect*, unsigned char*)
{
    return nullptr;
}

void KorrinHost::CloseExtraWindow(KorrinWindow* window)
{
    // Only the window held in fExtraWindow is closed. The field is cleared before DeleteWindow
    // runs.
    if (window && window == fExtraWindow) {
        fExtraWindow = nullptr;
        DeleteWindow(window);
    }
}

void KorrinHost::Idle()
{
    // A panel may unregister during its idle: walk a snapshot and skip those gone.
    const std::vector<KorrinControl*> panels = fPanels;
    // Each panel costs one linear search of fPanels. A panel removed by an earlier panel's idle is
    // skipped, and one added during the walk waits for the next Idle.
    for (KorrinControl* panel : panels)
        if (std::find(fPanels.begin(), fPanels.end(), panel) != fPanels.end()) IdlePanel(panel);
}

double KorrinHost::GetSampleRate()
{
    return 0.0;
}
void KorrinHost::SetSampleRate(double) {}
uint32_t KorrinHost::GetBufferSize()
{
    return 0;
}
uint32_t KorrinHost::GetSystemLatency()
{
    return 0;
}
void KorrinHost::SetSystemLatency(uint32_t) {}

uint32_t KorrinHost::GetLatency()
{
    // Example: a system latency of 64 and a process latency of 128 give 192. A zero or negative
    // process latency adds nothing, so the result is never below the system latency.
    uint32_t latency = GetSystemLatency();
    if (fProcess) {
        const int32_t p = fProcess->GetLatency();
        if (p > 0) latency += uint32_t(p);
    }
    return latency;
}

void KorrinHost::SetPlugInLatency(uint32_t) {}
void KorrinHost::PutFloat(uint32_t, float) {}
float KorrinHost::GetFloat(uint32_t)
{
    return 0.0f;
}
void KorrinHost::PutLong(uint32_t, int32_t) {}
int32_t KorrinHost::GetLong(uint32_t)
{
    return 0;
}
void KorrinHost::PutCString(uint32_t, const char*) {}

void KorrinHost::GetCString(uint32_t, char* out)
{
    if (out) out[0] = 0;
}

void KorrinHost::PutPString(uint32_t, const unsigned char*) {}

void KorrinHost::GetPString(uint32_t, unsigned char* out)
{
    // Byte zero of a Pascal string is its length, so writing 0 there makes the string empty.
    if (out) out[0] = 0;
}

void KorrinHost::PutFSSpec(uint32_t, const FSSpec*) {}

void KorrinHost::GetFSSpec(uint32_t, FSSpec* out)
{
    if (out) *out = FSSpec{};
}

void KorrinHost::PutCustomData(uint32_t, const char*, int32_t) {}
void KorrinHost::GetCustomData(uint32_t, char*, int32_t*) {}

// Only the first registered panel counts. Example: a frame with top 20, left 10, bottom 220 and
// right 410 gives the box 0,0,200,400. The differences are taken in 32 bits and narrowed back to
// 16.
void KorrinHost::GetBox(Rect* out)
{
    if (!out) return;
    *out = Rect{0, 0, 0, 0};
    if (fPanels.empty()) return;
    Rect frame{0, 0, 0, 0};
    GetPanelFrame(fPanels.front(), &frame);
    out->top = 0;
    out->left = 0;
    out->bottom = int16_t(int32_t(frame.bottom) - int32_t(frame.top));
    out->right = int16_t(int32_t(frame.right) - int32_t(frame.left));
}

void KorrinHost::SetBox(Rect*, Rect*) {}
int32_t KorrinHost::GetKeyFocus(bool)
{
    return 0;
}
int32_t KorrinHost::GetVariant()
{
    return 0;
}
void KorrinHost::Override(uint32_t, bool) {}
int32_t KorrinHost::Overridden(uint32_t)
{
    return 0;
}

KorrinSettings* KorrinHost::GetSettings()
{
    // The returned pointer is whatever SetSettings stored during construction, so later calls
    // return that same store.
    if (!fSettings) new KorrinSettings(this); // registers itself through SetSettings
    return fSettings;
}

KorrinPlugInInfo* KorrinHost::GetInfo()
{
    return fInfo;
}
KorrinProcess* KorrinHost::GetProcess()
{
    return fProcess;
}
void KorrinHost::SetSettings(KorrinSettings* settings)
{
    fSettings = settings;
}

void KorrinHost::AddControl(KorrinControl* panel)
{
    if (panel && std::find(fPanels.begin(), fPanels.end(), panel) == fPanels.end()) fPanels.push_back(panel);
}

void KorrinHost::RemoveControl(KorrinControl* panel)
{
    auto it = std::find(fPanels.begin(), fPanels.end(), panel);
    if (it != fPanels.end()) fPanels.erase(it);
}

void KorrinHost::SetInfo(KorrinPlugInInfo* info)
{
    fInfo = info;
}
void KorrinHost::SetProcess(KorrinProcess* process)
{
    fProcess = process;
}
CpuMeter* KorrinHost::GetCPUMeter()
{
    return fCPUMeter;
}
void KorrinHost::SetCPUMeter(CpuMeter* meter)
{
    fCPUMeter = meter;
}

void KorrinHost::PostToMailbox(uint32_t id, uint8_t what)
{
    // Only fSettings is read, never GetSettings, so no store is ever created on the render thread.
    // Without settings, or for an ID the settings map to -1, nothing is posted.
    const int32_t slot = fSettings ? fSettings->PublicIndexOf(id) : -1;
    if (slot >= 0) fMailbox.Post(uint32_t(slot), what);
}

void KorrinHost::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset)
{
    // MIDI that arrives without a process is dropped.
    if (fProcess) fProcess->ReceiveMidi(status, data1, data2, offset);
}

void KorrinHost::GetPlugInFolder(FSSpec* out)
{
    if (out) *out = FSSpec{};
}
