// The framework's view of the host application for one plug-in instance. Each host adapter derives
// one class and overrides what its format supports; the base answers neutrally.
//
// Ownership: the host deletes, in this order, the process, every registered editor panel, the
// settings, the description, the CPU meter and the extra window.
//
// Editor types: the core does not include the editor. KorrinControl (the editor panel) and
// KorrinWindow (the extra window) are only declared here; the host reaches them through the editor
// link (KorrinEditorLink.h), which the editor library installs.
//
// Threads: GetSampleRate, GetBufferSize, GetSettings (once the settings exist), GetProcess and
// ReceiveMidi are also called on the audio thread; everything else belongs to the UI thread. The
// mailbox carries what a render tells the host to the UI thread (KorrinMailbox.h).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/KorrinMailbox.h"
#include "framework/core/Transceiver.h"
#include "platform/toolbox/MacTypes.h"

class KorrinControl;
class KorrinWindow;
class KorrinSettings;
class KorrinPlugInInfo;
class KorrinProcess;
class CpuMeter;
struct KorrinSurvivalKit;

class KorrinHost : public Transceiver
{
public:
    KorrinHost();
    ~KorrinHost() override;

    virtual uint32_t GetNumExtraOutputs();
    virtual void GetExtraOutputName(uint32_t index, char* out, unsigned char maxLength);
    virtual KorrinWindow* GetExtraWindow(Rect* frame, unsigned char* title);
    virtual void CloseExtraWindow(KorrinWindow* window); // only the host's own window
    virtual void Idle();                                 // Idle of every registered panel, in order
    virtual double GetSampleRate();
    virtual void SetSampleRate(double rate);
    virtual uint32_t GetBufferSize();
    virtual uint32_t GetSystemLatency();
    virtual void SetSystemLatency(uint32_t samples);
    virtual uint32_t GetLatency(); // system latency + the process's latency
    virtual void SetPlugInLatency(uint32_t samples);
    virtual void PutFloat(uint32_t id, float v);
    virtual float GetFloat(uint32_t id);
    virtual void PutLong(uint32_t id, int32_t v);
    virtual int32_t GetLong(uint32_t id);
    virtual void PutCString(uint32_t id, const char* text);
    virtual void GetCString(uint32_t id, char* out);
    virtual void PutPString(uint32_t id, const unsigned char* text);
    virtual void GetPString(uint32_t id, unsigned char* out);
    virtual void PutFSSpec(uint32_t id, const FSSpec* spec);
    virtual void GetFSSpec(uint32_t id, FSSpec* out);
    virtual void PutCustomData(uint32_t id, const char* data, int32_t size);
    virtual void GetCustomData(uint32_t id, char* out, int32_t* size);
    virtual void GetBox(Rect* out); // first panel's frame at 0,0; 0,0,0,0 without panels
    virtual void SetBox(Rect* a, Rect* b);
    virtual int32_t GetKeyFocus(bool take);
    virtual int32_t GetVariant();
    virtual void Override(uint32_t id, bool on); // touch and release of automation
    virtual int32_t Overridden(uint32_t id);
    virtual KorrinSettings* GetSettings();                     // creates an empty store on first use
    KorrinSettings* PeekSettings() const { return fSettings; } // never creates
    virtual KorrinPlugInInfo* GetInfo();
    virtual KorrinProcess* GetProcess();
    virtual void SetSettings(KorrinSettings* settings); // stores; the old one is not deleted
    virtual void AddControl(KorrinControl* panel);      // null and already registered panels ignored
    virtual void RemoveControl(KorrinControl* panel);   // first occurrence
    virtual void SetInfo(KorrinPlugInInfo* info);       // stores; the old one is not deleted
    virtual void SetProcess(KorrinProcess* process);    // stores; the old one is not deleted
    virtual CpuMeter* GetCPUMeter();
    virtual void SetCPUMeter(CpuMeter* meter);
    virtual void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset);

    void GetPlugInFolder(FSSpec* out);
    void SetSurvivalKit(KorrinSurvivalKit* kit) { fSurvivalKit = kit; }
    KorrinSurvivalKit* GetSurvivalKit() const { return fSurvivalKit; }
    const std::vector<KorrinControl*>& GetControls() const { return fPanels; }
    // What the process changed during a render, for the adapter's next main-thread call to tell the
    // host; the settings make its slots with their public parameters.
    KorrinMailbox& GetMailbox() { return fMailbox; }
    // Render thread, after the parameter `id` holds its new value: posts `what` to its public slot
    // (nothing for an ID without one). Lock-free, allocates nothing.
    void PostToMailbox(uint32_t id, uint8_t what);

protected:
    std::vector<KorrinControl*> fPanels;
    KorrinSettings* fSettings = nullptr;
    KorrinPlugInInfo* fInfo = nullptr;
    KorrinProcess* fProcess = nullptr;
    KorrinWindow* fExtraWindow = nullptr;
    KorrinSurvivalKit* fSurvivalKit = nullptr;
    CpuMeter* fCPUMeter = nullptr;
    KorrinMailbox fMailbox;
};
