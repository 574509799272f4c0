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
// The buffers-ready flag follows the block size: it is true only while the plug-in's buffers are
// made for the current rate and block size. The base makes them (InitBuffers) as soon as a usable
// block size (1 frame or more) is known: at InitKorrinProcess, or at the first SetBufferSize that
// gives one when the host announced 0 frames at first; SetBufferSize and SetSampleRate re-make them
// when the value changes. An adapter that needs to re-make the buffers for another reason calls
// RemakeBuffers, never DisposeBuffers then InitBuffers itself (that would leave the flag and the
// prepared block size behind the buffers). Its destructor must call its own DisposeBuffers (the base
// destructor cannot reach the subclass's).
//
// Threads: InitKorrinProcess, SetBufferSize, SetSampleRate and RemakeBuffers run on a host thread
// outside processing (the adapter serialises them with Process); Process runs on the audio thread.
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
    // description, calls InitBuffers when the block size is usable and, unless that fails, registers
    // with the host (SetProcess(this)). With a block size of 0 the process registers without buffers
    // (silent, not ready) and returns 0: the host's first SetBufferSize with a usable size makes them.
    // Returns 0 or the error of InitBuffers (-108 when memory runs out, -50 for a missing host or
    // description or more than kMaxChannels channels).
    virtual OSStatus InitKorrinProcess(KorrinHost* host, uint32_t variant);
    // Makes the plug-in's buffers (and its KorrinContext) for the current rate and block size. Called
    // by the base only (see the top of this file); adapters call RemakeBuffers.
    virtual OSStatus InitBuffers();
    virtual void DisposeBuffers();
    virtual KorrinContext* GetContext();
    // Stores the block size. Once the process is initialised, a size that differs from the prepared
    // one (or any usable size while the buffers are not ready) re-makes the buffers; 0 withdraws
    // them. Returns the error of InitBuffers, or 0.
    virtual OSStatus SetBufferSize(uint32_t frames);
    virtual uint32_t GetBufferSize();
    // Stores the rate, passes it to the context, disposes and re-makes the buffers; returns the error
    // of InitBuffers (the process then outputs silence until buffers are made again).
    virtual OSStatus SetSampleRate(double rate);
    // The one way to re-make the buffers: withdraws the ready flag, DisposeBuffers, then InitBuffers
    // for the current rate and block size and, when that succeeds, ready again. With a block size of
    // 0 the buffers stay disposed (not ready) and the result is 0. Returns InitBuffers' error.
    OSStatus RemakeBuffers();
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
    bool fInitialised = false; // InitKorrinProcess got past its checks: buffer changes re-make buffers
    float* fInShift[kMaxChannels] = {}; // sub-block channel pointers
    float* fOutShift[kMaxChannels] = {};
};
