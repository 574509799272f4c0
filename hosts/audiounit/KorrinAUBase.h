// The Audio Unit effect component of the -au deliverables: binds one plug-in (its description,
// settings and process, held by the AUKorrinHost it owns) to the Audio Unit SDK. It publishes the
// plug-in's variants as channel configurations and its long and float parameters as global
// parameters, answers the properties below, renders through the process with the host's tempo and
// transport, forwards MIDI and saves its state as a class-info dictionary (KorrinAUState.cpp).
//
// Files: KorrinAUBase.cpp (entry, construction, lifecycle), KorrinAUParameters.cpp, KorrinAUProperties.cpp,
// KorrinAURender.cpp, KorrinAUState.cpp. Each section says which thread calls it.
//
// Properties answered here (global scope): 21 bypass (the settings' bypass; setting it clears the
// process's tails), 33 parameter value string, 12 latency (a set announces a change), 64000 the host
// object (in-process, for the view), 18 the view component, 20 tail time, 19 channel layouts.
#pragma once

#include "platform/audiounit/AUEffectBase.h"

class AUKorrinHost;
class KorrinParm;

// The private property through which the view finds the effect's host object.
constexpr AudioUnitPropertyID kKorrinAUHostObjectProperty = 64000;
// The unit's version, reported by Version and stored in its state.
constexpr OSStatus kKorrinAUVersion = 0x00020604;

// The view component's subtype of a plug-in ('DNUI', 'QTUI', 'VMUI'; the plug-in ID otherwise).
OSType KorrinAUViewSubtype(OSType plugInID);

class KorrinAUBase : public AUMIDIEffectBase
{
public:
    explicit KorrinAUBase(ComponentInstance instance); // throws when the plug-in has no description
    ~KorrinAUBase() override;

    OSStatus Version() override { return kKorrinAUVersion; }
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          Float32& outValue) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          Float32 value, UInt32 bufferOffset) override;
    OSStatus ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& outInfo) override;
    OSStatus SaveState(CFPropertyListRef* outData) override;
    OSStatus RestoreState(CFPropertyListRef data) override;
    OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                      CFArrayRef* outStrings) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* descs) override;
    Float64 GetLatency() override;
    Float64 GetTailTime() override { return 200000.0; }
    bool SupportsTail() override { return true; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                const AudioStreamBasicDescription& oldFormat,
                                const AudioStreamBasicDescription& newFormat) override;
    void SetMaxFramesPerSlice(UInt32 frames) override;
    UInt32 GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayout* layout,
                                 Boolean& outWritable) override;
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offset) override;

    AUKorrinHost* GetHost() const { return fHost; }

    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, KorrinAUBase* unit);
    static int32_t fReferenceCount; // live instances of this deliverable

private:
    // Registers variant-0 style long and float parameters of the settings in the global element.
    void PublishParameters(int32_t variant);
    KorrinParm* KnownParameter(AudioUnitParameterID id);

    AUKorrinHost* fHost = nullptr;
    AUChannelInfo* fChannelInfo = nullptr; // one per variant; rebuilt by SupportedNumChannels
    AUPreset fPreset{0, nullptr};
    static constexpr int kMaxBuffers = 8;
    float* fIn[kMaxBuffers] = {};
    float* fOut[kMaxBuffers] = {};
};

// The exported entry; storage is the KorrinAUBase of the instance (null for the open selector).
extern "C" ComponentResult KorrinAUBaseEntry(ComponentParameters* params, void* storage);
