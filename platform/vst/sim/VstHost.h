// A small VST 2 host: loads a plug-in module, drives it through the usual host sequence and records
// what the plug-in asks of the host. Used by the tests and by tools/solvane-host.
//
// All calls come from the thread that owns the host object; the host plays both the main thread and
// the audio thread, as an offline renderer does.
#pragma once

#include "platform/vst/VstInterface.h"

#include <cstdint>
#include <string>
#include <vector>

class VstHost
{
public:
    // One call the plug-in made to the audio-master callback, in order.
    struct HostCall {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
    };

    // The transport the host reports through audioMasterGetTime. Advanced by Render when playing.
    struct Transport {
        double samplePos = 0.0;
        double ppqPos = 0.0;
        double tempo = 120.0;
        VstInt32 timeSigNumerator = 4;
        VstInt32 timeSigDenominator = 4;
        bool playing = false;
        bool transportChanged = false;
        VstInt32 validFlags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid; // which fields are valid
        bool answerTimeInfo = true;                                                // false: answer null
    };

    VstHost();
    ~VstHost();
    VstHost(const VstHost&) = delete;
    VstHost& operator=(const VstHost&) = delete;

    // Loads the module and calls its entry (VSTPluginMain, else main). Returns false and sets error when
    // the module does not load, has no entry, or the entry returns no valid effect record.
    bool Load(const std::string& modulePath, std::string* error);
    // Closes the effect (effClose) and unloads the module. Safe to call twice.
    void Unload();

    AEffect* Effect() const { return fEffect; }

    // Host-side settings answered to the plug-in.
    VstInt32 hostVersion = kVstVersion;
    double sampleRate = 44100.0; // answered to audioMasterGetSampleRate
    VstInt32 blockSize = 512;
    std::string productString = "Solvane Host";
    Transport transport;

    // The usual start: open, sample rate, block size, speaker arrangement (when inputs/outputs > 0), mains
    // on.
    void Start(int inputs, int outputs);
    // Mains off.
    void Stop();

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    // Calls processReplacing and, when the transport plays, advances it by the frames rendered.
    void Render(float** inputs, float** outputs, VstInt32 frames);
    // Sends MIDI messages (status, data1, data2, delta frame) as one effProcessEvents call.
    struct Midi {
        uint8_t status, data1, data2;
        VstInt32 deltaFrames;
    };
    VstIntPtr SendMidi(const std::vector<Midi>& messages);

    // The plug-in's state through effGetChunk / effSetChunk (program chunk, index 1... bank chunk, index 0).
    std::vector<uint8_t> GetChunk(bool program = false);
    VstIntPtr SetChunk(const std::vector<uint8_t>& chunk, bool program = false);

    void SetParameter(VstInt32 index, float value);
    float GetParameter(VstInt32 index);
    std::string ParamText(VstInt32 opcode, VstInt32 index); // effGetParamName / Display / Label

    // Everything the plug-in asked of the host since the last ClearCalls.
    const std::vector<HostCall>& Calls() const { return fCalls; }
    void ClearCalls() { fCalls.clear(); }
    std::vector<HostCall> CallsWith(VstInt32 opcode) const;

private:
    static VstIntPtr AudioMaster(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);
    VstIntPtr Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    void* fModule = nullptr;
    AEffect* fEffect = nullptr;
    VstTimeInfo fTimeInfo{};
    std::vector<HostCall> fCalls;
};
