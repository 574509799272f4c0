// The base of every plug-in's signal processing object.
//
// The host-facing block call is Process(in, out, frames), made by the adapters on the audio thread.
// It is not virtual: it guards the plug-in's render and then calls the protected Render, which the
// plug-in implements:
//  - Render is only ever called with 1..GetPreparedBlockSize() frames: a longer host call is cut into
//    sub-blocks (the channel pointers advanced for each), so buffers sized by the block size at the
//    time InitBuffers succeeded are never overrun, whatever SetBufferSize later says;
//  - while the buffers are not ready (before a successful InitBuffers, after DisposeBuffers, after a
//    failed InitBuffers or SetSampleRate) Process writes silence to the outputs and never calls Render;
//  - with a null channel array or channel pointer Process writes silence to the outputs it can.
// Process allocates nothing and takes no lock.
//
// The buffers-ready flag is managed by the base: InitKorrinProcess and SetSampleRate set it after
// InitBuffers succeeds and clear it before DisposeBuffers. A plug-in that re-makes its buffers on
// its own calls SetBuffersReady. Its destructor must call its own DisposeBuffers (the base
// destructor cannot reach the subclass's).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/core/Transceiver.h"

class KorrinHost;
class KorrinSettings;
class KorrinContext;
class CpuMeter;

class KorrinProcess : public Transceiver
{
public:
    KorrinProcess();
    // Deletes the context and its own CPU meter; then clears the host's process if it is this one.
    ~KorrinProcess() override;

    // Takes sample rate, block size and settings from the host and the channel counts from the
    // description, calls InitBuffers and, only when it succeeds, registers with the host
    // (SetProcess(this)). Returns 0 or the error of InitBuffers (-108 when memory runs out, -50 for a
    // missing host or description or more than kMaxChannels channels).
    virtual OSStatus InitKorrinProcess(KorrinHost* host, uint32_t variant);
    // Makes the plug-in's buffers (and its KorrinContext) for the current rate and block size.
    virtual OSStatus InitBuffers();
    virtual void DisposeBuffers();
    virtual KorrinContext* GetContext();
    virtual void SetBufferSize(uint32_t frames); // stored only; buffers are not re-made
    virtual uint32_t GetBufferSize();
    // Stores the rate, passes it to the context, disposes and re-makes the buffers; returns the error
    // of InitBuffers (the process then outputs silence until buffers are made again).
    virtual OSStatus SetSampleRate(double rate);
    virtual double GetSampleRate();
    virtual int32_t IsBypassed(); // the settings' bypass
    virtual int32_t GetLatency();
    virtual void ClearTails();
    virtual void Mute();
    virtual void Unmute();
    virtual int32_t IsMuted();
    virtual CpuMeter* GetCPUMeter(); // its own, else the host's
    virtual void SetCPUMeter(CpuMeter* meter);
    virtual void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset);

    // The host's block call (audio thread). See the top of this file.
    void Process(float** inputs, float** outputs, uint32_t frames);

    bool BuffersReady() const { return fBuffersReady.load(std::memory_order_acquire); }
    uint32_t GetPreparedBlockSize() const { return fPreparedBlockSize; }
    uint32_t GetVariant() const { return fVariant; }
    int32_t GetNumInputs() const { return fNumInputs; }
    int32_t GetNumOutputs() const { return fNumOutputs; }
    KorrinSettings* GetSettings() const { return fSettings; }
    KorrinHost* GetHost() const { return fHost; }

    static constexpr int32_t kMaxChannels = 32;

protected:
    // The plug-in's render: 1..GetPreparedBlockSize() frames, buffers ready, every channel pointer
    // valid. Audio thread: no allocation, no locks, no I/O.
    virtual void Render(float** inputs, float** outputs, uint32_t frames) = 0;

    // Publishes (release) or withdraws the buffers; `blockSize` is the largest Render call they take.
    void SetBuffersReady(bool ready, uint32_t blockSize);
    // Runs DisposeBuffers then InitBuffers with the ready flag handled; returns InitBuffers' error.
    OSStatus RemakeBuffers();

    uint32_t fVariant = 0;
    double fSampleRate = 0.0;
    int32_t fNumInputs = 0;
    int32_t fNumOutputs = 0;
    KorrinSettings* fSettings = nullptr;
    uint32_t fBlockSize = 0;
    KorrinContext* fContext = nullptr; // created by the plug-in in InitBuffers; deleted by the base
    KorrinHost* fHost = nullptr;
    CpuMeter* fCPUMeter = nullptr;

private:
    void OutputSilence(float** outputs, uint32_t frames);

    // Writer: InitKorrinProcess/SetSampleRate (host thread, outside processing); reader: Process.
    std::atomic<bool> fBuffersReady{false};
    uint32_t fPreparedBlockSize = 0;
    float* fInShift[kMaxChannels] = {}; // sub-block channel pointers
    float* fOutShift[kMaxChannels] = {};
};
