// The framework's host object for one RTAS or AS process. The settings, the editor panel and the
// framework process talk to the host only through it: sample rate and block size of the library,
// editor changes sent to the library as control values (so the host can record them), touch and
// release around editor gestures, MIDI to the framework process, idle to the panels and the library.
//
// Threads: host main thread, except GetSampleRate, GetBufferSize and ReceiveMidi, which the audio
// thread calls too, and PutFloat, PutLong and Override, which the process may call from its render
// (the library hears of those changes through the mailbox from the next main-thread call). No locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/KorrinHost.h"

class DigiKorrinProcess;
class KorrinPageTableList;

class DigiKorrinHost : public KorrinHost
{
public:
    DigiKorrinHost(DigiKorrinProcess* process, int32_t variant);

    KorrinWindow* GetExtraWindow(Rect* frame, unsigned char* title) override;
    void Idle() override;
    double GetSampleRate() override;
    uint32_t GetBufferSize() override;
    uint32_t GetSystemLatency() override { return 0; }
    void PutFloat(uint32_t id, float v) override;
    void PutLong(uint32_t id, int32_t v) override;
    void GetBox(Rect* out) override;
    void SetBox(Rect*, Rect*) override {}
    int32_t GetKeyFocus(bool) override { return 1; }
    int32_t GetVariant() override { return fVariant; }
    void Override(uint32_t id, bool on) override;
    int32_t Overridden(uint32_t id) override;
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;
    virtual void SetVariant(int32_t variant) { fVariant = variant; }

    DigiKorrinProcess* GetDigiProcess() const { return fDigiProcess; }
    // The description's control-surface tables, made on first use.
    KorrinPageTableList* GetPageTableList();
    // The first editor panel, or null.
    KorrinControl* GetControl() const;

    // Control value of a normalised value: 0 -> -2147483648, 1 -> 2147483647, truncated toward zero.
    // Clamped to 0..1 first.
    static int32_t ControlValueFromNormalized(double n);

private:
    void Put(uint32_t id, float normalised, float plain, bool isLong, int32_t longValue);

    DigiKorrinProcess* fDigiProcess; // not owned
    int32_t fVariant;
    std::atomic<int64_t> fTouched{-1}; // the touched parameter ID, -1 for none (main thread; read anywhere)
};
