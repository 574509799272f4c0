// The offline (AudioSuite) process type: renders each request of any length in blocks of 256 through
// its own channel buffers.
#pragma once

#include "hosts/rtas/DigiKorrinProcess.h"

class ASKorrinELProcess : public virtual DigiKorrinProcess, public virtual CEffectProcessAS
{
public:
    static constexpr int32_t kBlockSize = 256;
    static constexpr int32_t kMaxConnections = 16;

    // Offline thread. Returns the request's length.
    int32_t ProcessAudio(bool flag) override;
    int32_t GetBufferSize() override { return kBlockSize; }
    ComponentResult UpdateControlValue(int32_t index, int32_t value) override;
    ComponentResult GetDelaySamplesLong(int32_t* result) override;
};

CEffectProcess* NewASKorrinELProcess();
