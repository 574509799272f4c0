// The Audio Unit SDK's base classes as a unit sees them: ComponentBase (the component object behind an
// instance), AUElement (one element of a scope: parameters, stream format, I/O buffers) and AUBase
// (the unit: elements, initialisation, properties, parameters, render, host callbacks, listeners).
//
// A unit derives from AUBase (usually through AUEffectBase) and overrides the virtual operations it
// supports; the dispatcher (ComponentEntryDispatch) answers the standard properties itself and sends
// every other property to the unit's GetPropertyInfo/GetProperty/SetProperty.
//
// Lifecycle rules the unit can rely on: stream formats and the maximum frames per slice change only
// while the unit is uninitialised (a change while initialised is refused with
// kAudioUnitErr_Initialized), so buffers are never re-made under a render. I/O buffers are made at
// initialisation for the maximum frames per slice; render never allocates.
//
// Errors inside the SDK's own calls are thrown as OSStatus and become the call's result at the
// dispatcher; no exception leaves a component.
#pragma once

#include "platform/audiounit/Components.h"

#include <map>
#include <memory>
#include <vector>

class ComponentBase
{
public:
    explicit ComponentBase(ComponentInstance instance) : mComponentInstance(instance) {}
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    virtual void PostConstructor() {}
    virtual void PreDestructor() {}
    virtual OSStatus Version() { return 0x00010000; }
    ComponentInstance GetComponentInstance() const { return mComponentInstance; }

    // Version and can-do; everything else is badComponentSelector.
    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, ComponentBase* object);

protected:
    ComponentInstance mComponentInstance;
};

class AUElement
{
public:
    AUElement(Float64 rate, UInt32 channels) : mFormat(SolvaneCanonicalFormat(rate, channels)) {}

    // Parameters, kept in ascending ID order. SetParameter adds an ID it does not hold.
    bool HasParameterID(AudioUnitParameterID id) const { return mParameters.count(id) != 0; }
    Float32 GetParameter(AudioUnitParameterID id) const;
    void SetParameter(AudioUnitParameterID id, Float32 value) { mParameters[id] = value; }
    const std::map<AudioUnitParameterID, Float32>& Parameters() const { return mParameters; }

    const AudioStreamBasicDescription& GetStreamFormat() const { return mFormat; }
    void SetStreamFormat(const AudioStreamBasicDescription& format) { mFormat = format; }
    UInt32 NumberChannels() const { return mFormat.mChannelsPerFrame; }

    // I/O buffers: one channel per buffer, made for maxFrames (host thread, uninitialised).
    void AllocateBuffers(UInt32 maxFrames);
    void DeallocateBuffers();
    // The element's own list, each buffer pointing at its storage and sized for `frames` (render).
    AudioBufferList& PrepareBuffer(UInt32 frames);
    // The list the element's data is in: its own, or one given with UseBufferList for this render.
    AudioBufferList& GetBufferList() { return mExternal ? *mExternal : *List(); }
    void UseBufferList(AudioBufferList* list) { mExternal = list; }

    // Input elements: where the input comes from (the render callback).
    void SetRenderCallback(const AURenderCallbackStruct& callback) { mCallback = callback; }
    bool IsActive() const { return mCallback.inputProc != nullptr; }
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                       UInt32 frames);

private:
    AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(mListBytes.data()); }

    std::map<AudioUnitParameterID, Float32> mParameters;
    AudioStreamBasicDescription mFormat;
    std::vector<float> mStorage;
    std::vector<AudioBuffer> mListAlign; // keeps mListBytes suitably aligned
    std::vector<uint8_t> mListBytes;
    UInt32 mMaxFrames = 0;
    AudioBufferList* mExternal = nullptr;
    AURenderCallbackStruct mCallback{nullptr, nullptr};
};

class AUBase : public ComponentBase
{
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;

    AUBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements);
    ~AUBase() override;

    // Makes the global, input and output elements (once).
    virtual void CreateElements();

    // ---- The unit's virtual operations (host main thread unless said otherwise) ----
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  Float32& outValue);
    // Any thread (hosts automate from the render thread too).
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  Float32 value, UInt32 bufferOffset);
    virtual OSStatus ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents);
    // Render thread.
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                            UInt32 inNumberFrames);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& outInfo);
    // The class-info state. SaveState hands the caller a new reference.
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    virtual OSStatus RestoreState(CFPropertyListRef data);
    // outStrings null: only tells whether strings exist (0) or not (an error).
    virtual OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                              CFArrayRef* outStrings);
    virtual int GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(ComponentDescription*) {}
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }
    // The number of configurations; with outInfo, the table (owned by the unit).
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const AudioStreamBasicDescription& oldFormat,
                                        const AudioStreamBasicDescription& newFormat);
    virtual void SetMaxFramesPerSlice(UInt32 frames);
    // The layout's size (0: none); fills layout when given. Throws the element-lookup errors.
    virtual UInt32 GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                         AudioChannelLayout* layout, Boolean& outWritable);

    // ---- What the unit uses ----
    bool IsInitialized() const { return mInitialized; }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    AUElement* Globals() { return mGlobal.get(); }
    AUElement* Input(UInt32 element);  // throws kAudioUnitErr_InvalidElement
    AUElement* Output(UInt32 element); // throws kAudioUnitErr_InvalidElement
    // The element of a scope; throws kAudioUnitErr_InvalidScope or kAudioUnitErr_InvalidElement.
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
    UInt32 NumberOfElements(AudioUnitScope scope) const;
    bool HasInput(UInt32 element);
    const AudioStreamBasicDescription& GetStreamFormat(AudioUnitScope scope, AudioUnitElement element);
    // Announces a change to the property's listeners, synchronously.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // Retains the name.
    void SetAFactoryPresetAsCurrent(const AUPreset& preset);
    const AUPreset& GetCurrentPreset() const { return mCurrentPreset; }

    // Host callbacks (render thread). Each reports kAudioUnitErr_CannotDoInCurrentContext when the host
    // did not offer it; the Has... tests say so beforehand.
    bool HasHostBeatAndTempo() const { return mHostCallbackInfo.beatAndTempoProc != nullptr; }
    bool HasHostMusicalTimeLocation() const { return mHostCallbackInfo.musicalTimeLocationProc != nullptr; }
    bool HasHostTransportState() const { return mHostCallbackInfo.transportStateProc != nullptr; }
    OSStatus CallHostBeatAndTempo(Float64* beat, Float64* tempo);
    OSStatus CallHostMusicalTimeLocation(UInt32* deltaToNextBeat, Float32* numerator, UInt32* denominator,
                                         Float64* measureDownBeat);
    OSStatus CallHostTransportState(Boolean* playing, Boolean* changed, Float64* sampleInTimeLine,
                                    Boolean* cycling, Float64* cycleStart, Float64* cycleEnd);

    // ---- The dispatcher's side ----
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                      UInt32 frames, AudioBufferList* ioData);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc);

    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, AUBase* unit);

protected:
    HostCallbackInfo mHostCallbackInfo{};

private:
    struct PropertyListener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };

    UInt32 mNumInputElements;
    UInt32 mNumOutputElements;
    std::unique_ptr<AUElement> mGlobal;
    std::vector<std::unique_ptr<AUElement>> mInputs;
    std::vector<std::unique_ptr<AUElement>> mOutputs;
    bool mInitialized = false;
    UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;
    AUPreset mCurrentPreset{-1, nullptr};
    std::vector<PropertyListener> mPropertyListeners;
};
