// The SDK's effect bases: AUEffectBase (one input and one output element, channel-count check at
// initialisation, bypass and in-place properties, pull-then-process render), AUMIDIBase (MIDI events
// split into status and channel) and AUMIDIEffectBase (both).
#pragma once

#include "platform/audiounit/AUBase.h"

class AUEffectBase : public AUBase
{
public:
    explicit AUEffectBase(ComponentInstance instance, bool inProcessesInPlace = true);

    // Checks the input and output channel counts against SupportedNumChannels (a table entry of -1
    // takes any count); kAudioUnitErr_FormatNotSupported when none matches.
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    // Bypass (21) and in-place processing (29).
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;
    // Render thread: pulls the input, then ProcessBufferLists (the SDK's own bypass copies instead).
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;
    // Render thread. The base copies the input to the output.
    virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                        const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                        UInt32 inFramesToProcess);

    bool ProcessesInPlace() const { return mProcessesInPlace; }
    void SetProcessesInPlace(bool inPlace) { mProcessesInPlace = inPlace; }
    bool IsBypassEffect() const { return mBypassEffect; }

private:
    bool mProcessesInPlace;
    bool mBypassEffect = false;
};

class AUMIDIBase
{
public:
    virtual ~AUMIDIBase() = default;
    // Status with the channel split off (status & 0xF0, channel & 0x0F). Render thread.
    virtual OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offset);
    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset);
};

class AUMIDIEffectBase : public AUEffectBase, public AUMIDIBase
{
public:
    explicit AUMIDIEffectBase(ComponentInstance instance, bool inProcessesInPlace = false);
    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, AUMIDIEffectBase* unit);
};
