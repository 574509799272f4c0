#include "hosts/rtas/DigiKorrinHost.h"

#include <algorithm>
#include <cmath>

#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinWindow.h"
#include "hosts/rtas/DigiKorrinProcess.h"
#include "platform/digidesign/FicTypes.h"
#include "platform/toolbox/ui/Events.h"

DigiKorrinHost::DigiKorrinHost(DigiKorrinProcess* process, int32_t variant)
    : fDigiProcess(process), fVariant(variant)
{
}

// ---- any thread ----

double DigiKorrinHost::GetSampleRate()
{
    return fDigiProcess ? double(fDigiProcess->GetSampleRate()) : 0.0;
}

uint32_t DigiKorrinHost::GetBufferSize()
{
    if (!fDigiProcess || !fDigiProcess->IsInitialised()) {
        _Log("host::GetBuffersize process !initied default:512\n");
        return 512;
    }
    const int32_t size = fDigiProcess->GetBufferSize();
    return uint32_t(size > 0 ? size : 512);
}

// MIDI reaches the framework process on the audio thread (the process drains its queue there).
void DigiKorrinHost::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2,
                                 int32_t offset)
{
    if (KorrinProcess* process = GetProcess()) process->ReceiveMidi(status, data1, data2, offset);
}

// ---- host main thread ----

int32_t DigiKorrinHost::ControlValueFromNormalized(double n)
{
    n = std::clamp(n, 0.0, 1.0);
    return int32_t(std::trunc(n * 4294967295.0 - 2147483648.0));
}

void DigiKorrinHost::PutFloat(uint32_t id, float v)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    if (!p) return;
    Put(id, p->GetValueNormalized(v), v, false, 0);
}

void DigiKorrinHost::PutLong(uint32_t id, int32_t v)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    if (!p) return;
    Put(id, p->GetValueNormalized(v), float(v), true, v);
}

// The library records the control value and echoes it (UpdateControlValue); a touched parameter is
// also set at once, an untouched one only by that echo. The control refuses the echo while touched,
// so it is given the touched parameter's new value here.
// A change the process makes during a render (Verrimond moves a cut-off when the bands would collide)
// is set on the parameter at once, so that the next block designs with it, and posted to the mailbox;
// the library hears of it, with the value the process reads then, from the next main-thread call
// (DigiKorrinProcess::SendDeferredControlValues): a render must not call into the host, which
// records, echoes and redraws the view.
void DigiKorrinHost::Put(uint32_t id, float normalised, float plain, bool isLong, int32_t longValue)
{
    KorrinParm* p = PeekSettings()->GetParameter(id);
    if (GetMailbox().OnRenderThread()) {
        if (isLong)
            p->SetLongValue(longValue);
        else
            p->SetFloatValue(plain);
        PostToMailbox(id, KorrinMailbox::kTellEdit);
        return;
    }
    if (std::isnan(normalised)) normalised = p->GetValueNormalized();
    const bool live = fDigiProcess && fDigiProcess->IsInitialised();
    if (live) {
        const int32_t index = fDigiProcess->ControlIndexFromParmID(id);
        if (index > 0) fDigiProcess->SetControlValue(index, ControlValueFromNormalized(normalised));
    }
    if (p->Overridden()) {
        if (isLong)
            p->SetLongValue(longValue);
        else
            p->SetFloatValue(plain);
        if (live) fDigiProcess->ShowParameter(id);
    }
}

// A touch or release from inside a render is not passed on: the library hears of the process's own
// change without a gesture, from the main thread (Put).
void DigiKorrinHost::Override(uint32_t id, bool on)
{
    if (!fDigiProcess || !fDigiProcess->IsInitialised() || GetMailbox().OnRenderThread()) return;
    fTouched.store(on ? int64_t(id) : -1, std::memory_order_relaxed);
    const int32_t index = fDigiProcess->ControlIndexFromParmID(id);
    if (index <= 0) return;
    if (on)
        fDigiProcess->TouchControl(index);
    else
        fDigiProcess->ReleaseControl(index);
}

int32_t DigiKorrinHost::Overridden(uint32_t id)
{
    return fDigiProcess && fDigiProcess->IsInitialised() &&
                   fTouched.load(std::memory_order_relaxed) == int64_t(id)
               ? 1
               : 0;
}

// What the renders posted goes to the library before the panels idle, so that they redraw with it.
void DigiKorrinHost::Idle()
{
    if (fDigiProcess) fDigiProcess->SendDeferredControlValues();
    KorrinHost::Idle();
    if (fDigiProcess) fDigiProcess->DoTokenIdle();
    if (gXCMDProcPtr) gXCMDProcPtr(16, 0, nullptr);
    RunCurrentEventLoop(0.001);
}

KorrinWindow* DigiKorrinHost::GetExtraWindow(Rect* frame, unsigned char* title)
{
    if (!fExtraWindow) fExtraWindow = new KorrinWindow(this, frame, title);
    return fExtraWindow;
}

void DigiKorrinHost::GetBox(Rect* out)
{
    if (out) *out = Rect{0, 0, 0, 0};
}

KorrinPageTableList* DigiKorrinHost::GetPageTableList()
{
    KorrinPlugInInfo* info = GetInfo();
    return info ? info->GetPageTableList() : nullptr;
}

KorrinControl* DigiKorrinHost::GetControl() const
{
    return fPanels.empty() ? nullptr : fPanels.front();
}
