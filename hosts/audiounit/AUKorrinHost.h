// The framework's host object for the Audio Unit format: one per effect instance, made and deleted by
// KorrinAUBase. It answers rate, block size, latency and variant from what the effect pushes into it,
// and routes the editor's parameter changes, touches and releases to the AU host through the first
// open view (KorrinControlRefClass), which adds and removes itself.
//
// Threads: the host's main thread (editor, idle, view list, values from the view); ReceiveMidi,
// GetSampleRate and GetBufferSize also from the render thread. Nothing locks.
#pragma once

#include "framework/core/KorrinHost.h"

#include <atomic>
#include <vector>

class KorrinAUBase;
class KorrinControlRefClass;

class AUKorrinHost : public KorrinHost
{
public:
    explicit AUKorrinHost(KorrinAUBase* effect);
    // Tells every listed view that the effect is going (each then stops its timer, deletes its panel
    // while this host still exists and draws nothing more), then the base deletes what it owns.
    ~AUKorrinHost() override;

    uint32_t GetNumExtraOutputs() override { return 0; }
    void GetExtraOutputName(uint32_t index, char* out, unsigned char maxLength) override;
    KorrinWindow* GetExtraWindow(Rect* frame, unsigned char* title) override;
    void Idle() override;
    double GetSampleRate() override { return fSampleRate; }
    void SetSampleRate(double rate) override;
    uint32_t GetBufferSize() override { return fBlockSize; }
    uint32_t GetSystemLatency() override { return 0; }
    void SetSystemLatency(uint32_t) override {}
    uint32_t GetLatency() override;
    void SetPlugInLatency(uint32_t samples) override;
    void PutFloat(uint32_t id, float v) override;
    void PutLong(uint32_t id, int32_t v) override;
    int32_t GetKeyFocus(bool) override { return 0; }
    int32_t GetVariant() override { return fVariant; }
    void Override(uint32_t id, bool on) override;
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;

    virtual void SetBufferSize(uint32_t frames);
    virtual void SetVariant(int32_t variant) { fVariant = variant; }

    // SetSampleRate with the process's answer: its buffers are re-made at the new rate (0 or its error).
    OSStatus ApplySampleRate(double rate);
    void AddAUControl(KorrinControlRefClass* view);    // null and already listed views are ignored
    void RemoveAUControl(KorrinControlRefClass* view); // its entry, if listed
    const std::vector<KorrinControlRefClass*>& GetViews() const { return fViews; }
    // Whether the object is a live host object of this deliverable (a view checks what property 64000
    // gave it before using it).
    static bool IsLive(const AUKorrinHost* host);
    KorrinAUBase* GetEffect() const { return fEffect; }

private:
    // The first view tells the AU host of a change the process or the editor makes. The audio thread
    // reaches it too (a process moving its own parameter while it renders), so it reads the view
    // through an atomic, never the list, and a view leaving the list is not let go while a call is
    // still inside it (PublishFirstView waits for such calls, which are short, to end).
    template <class Call> void WithFirstView(Call&& call)
    {
        fFirstViewCalls.fetch_add(1);
        if (KorrinControlRefClass* view = fFirstView.load()) call(view);
        fFirstViewCalls.fetch_sub(1);
    }
    void PublishFirstView();

    double fSampleRate = 44100.0;
    uint32_t fBlockSize = 1024;
    int32_t fVariant = 0;
    KorrinAUBase* fEffect;
    std::vector<KorrinControlRefClass*> fViews; // not owned; the host's main thread only
    std::atomic<KorrinControlRefClass*> fFirstView{nullptr};
    std::atomic<int> fFirstViewCalls{0};
};
