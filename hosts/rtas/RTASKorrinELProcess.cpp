/*
 * Specialises the Digidesign process for real-time rendering. On the main thread it derives the
 * variant and buffer size, applies control updates and reports latency. On the audio thread, each
 * quantum drains queued MIDI, syncs, then runs the framework process inside a mailbox render
 * scope.
 */
#include "hosts/rtas/RTASKorrinELProcess.h"

#include <new>
#include <optional>

#include "framework/core/KorrinPlugInInfo.h"
#include "hosts/rtas/DigiKorrinHost.h"
#include "platform/digidesign/CPluginControl.h"
#include "platform/digidesign/CEffectType.h"

CEffectProcess* NewRTASKorrinELProcess()
{
    return new (std::nothrow) RTASKorrinELProcess;
}

// ---- host main thread ----

ComponentResult RTASKorrinELProcess::EffectInit()
{
    KorrinPlugInInfo* info = CreatePlugInDescription();
    if (!info) return memFullErr;
    const OSType base = info->GetPlugInID() & 0xFFFFFF00u;
    delete info;
    const OSType type = GetProcessType() ? GetProcessType()->GetTypeID() : 0;
    // The variant is the type ID's offset past the base ID, less 0x30: with type = base + 0x32 it
    // is 2.
    fVariant = int32_t(type) - int32_t(base) - 0x30;
    return DigiKorrinProcess::EffectInit();
}

int32_t RTASKorrinELProcess::GetBufferSize()
{
    const int32_t maximum = FicGetMaximumRTASQuantum();
    return FicGestalt(FourCC("vqta")) != 0 && maximum > 0 ? maximum : 32;
}

ComponentResult RTASKorrinELProcess::UpdateControlValue(int32_t index, int32_t value)
{
    CPluginControl* control = GetControl(index);
    CProcess::UpdateControlValue(index, value);
    if (control) control->SetValue(value);
    IncreaseNumChanges();
    return noErr;
}

ComponentResult RTASKorrinELProcess::GetDelaySamplesLong(int32_t* result)
{
    if (!result) return paramErr;
    *result = GetDigiHost() ? int32_t(GetDigiHost()->GetLatency()) : 0;
    return noErr;
}

// ---- audio thread: no allocation, no lock ----

void RTASKorrinELProcess::RenderAudio(float** inputs, float** outputs, int32_t frames)
{
    // When there is a mailbox, the scope lasts to the end of the call, covering MIDI, sync and
    // render alike.
    std::optional<KorrinMailbox::RenderScope> render; // what the process changes goes to the mailbox
    if (KorrinMailbox* mailbox = GetMailbox()) render.emplace(*mailbox);
    DrainMidi();
    DoSync(frames);
    RenderProcess(inputs, outputs, frames);
}
