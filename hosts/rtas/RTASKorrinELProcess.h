// The real-time process type: renders on the host's own buffers, one quantum per call.
#pragma once

#include "hosts/rtas/DigiKorrinProcess.h"

class RTASKorrinELProcess : public virtual CEffectProcessRTAS, public virtual DigiKorrinProcess
{
public:
    // Host main thread: the variant from the type ID, then the base's EffectInit.
    ComponentResult EffectInit() override;
    // Audio thread: queued MIDI, DoSync, then the framework process on the host's buffers.
    void RenderAudio(float** inputs, float** outputs, int32_t frames) override;
    // The host's largest quantum when it renders variable quanta, else 32.
    int32_t GetBufferSize() override;
    ComponentResult UpdateControlValue(int32_t index, int32_t value) override;
    ComponentResult GetDelaySamplesLong(int32_t* result) override;
};

CEffectProcess* NewRTASKorrinELProcess();
