// The framework's host object for the Audio Unit format: one per effect instance, made and deleted by
// KorrinAUBase. It answers rate, block size, latency and variant from what the effect pushes into it,
// and routes the editor's parameter changes, touches and releases to the AU host through the first
// open view (KorrinControlRefClass), which adds and removes itself.
//
// A render never reaches the AU host or a view (the host's listeners lock, allocate and record).
// What the process changes inside one of the effect's render entries (ProcessBufferLists, MIDI) is set
// at once and posted to this object's mailbox; the first view's idle tells the host (TellRenderChanges).
//
// Threads: the host's main thread (editor, idle, view list, values from the view); PutFloat, PutLong,
// Override, ReceiveMidi, GetSampleRate and GetBufferSize also from the render thread. Nothing locks.
#pragma once

#include "framework/core/KorrinHost.h"

#include <atomic>
#include <vector>

class KorrinAUBase;
class KorrinControlRefClass;
class KorrinParm;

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
    // On the main thread: the value is set, then the first view tells the AU host (nothing without a
    // view). Inside a render: the value is set, and while a view is open the edit is posted.
    void PutFloat(uint32_t id, float v) override;
    void PutLong(uint32_t id, int32_t v) override;
    int32_t GetKeyFocus(bool) override { return 0; }
    int32_t GetVariant() override { return fVariant; }
    // On the main thread: the first view's touch or release. Inside a render: posted while a view is open.
    void Override(uint32_t id, bool on) override;
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;

    virtual void SetBufferSize(uint32_t frames);
    virtual void SetVariant(int32_t variant) { fVariant = variant; }

    // SetSampleRate with the process's answer: its buffers are re-made at the new rate (0 or its error).
    OSStatus ApplySampleRate(double rate);
    // The first view to register and the last to leave empty the mailbox: posts made while no view was
    // open are never told.
    void AddAUControl(KorrinControlRefClass* view);    // null and already listed views are ignored
    void RemoveAUControl(KorrinControlRefClass* view); // its entry, if listed
    // Main thread, from a view's idle: when `view` is the first registered one, tells the AU host through
    // it what renders changed since the last call, each parameter once with the value the process reads
    // now. An edit is the view's PutFloat (with a touch and release around it when the process made
    // them and the user is not holding the parameter); a value the process set directly is one
    // value-change event, which waits while the user holds the parameter and is told at the first idle
    // after the release. Parameters that are not the unit's are skipped.
    void TellRenderChanges(KorrinControlRefClass* view);
    const std::vector<KorrinControlRefClass*>& GetViews() const { return fViews; }
    // Whether the object is a live host object of this deliverable (a view checks what property 64000
    // gave it before using it).
    static bool IsLive(const AUKorrinHost* host);
    KorrinAUBase* GetEffect() const { return fEffect; }

private:
    // Inside a render, after the parameter took its new value: posts `what` for it.
    void PostFromRender(KorrinParm* parameter, uint8_t what);
    void SetViewOpen(bool open);

    double fSampleRate = 44100.0;
    uint32_t fBlockSize = 1024;
    int32_t fVariant = 0;
    KorrinAUBase* fEffect;
    std::vector<KorrinControlRefClass*> fViews; // not owned; the host's main thread only
    std::atomic<bool> fViewOpen{false};         // writer: the main thread (view list); reader: renders
};
