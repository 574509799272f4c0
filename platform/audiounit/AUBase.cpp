/*
 * Gives an Audio Unit component a base that holds its elements, answers the properties and
 * parameters every unit shares, and runs the render entry. ComponentEntryDispatch unpacks each
 * selector's argument words and calls the matching Do or Dispatch method; those handle the common
 * properties and pass the rest to overridable virtuals, whose base versions refuse or do nothing.
 * Element lookups report a bad scope or element by throwing an OSStatus, which the dispatcher
 * returns as the status, just as it turns std::bad_alloc into memFullErr. DoInitialize sizes every
 * input and output element's buffers by the maximum frames per slice, so while initialized the
 * sample rate, a changed stream format and a changed maximum frame count are refused. DoRender
 * prepares the output element's buffer, lets Render fill it, and then copies it into the caller's
 * list or lends its storage to it.
 */
#include "platform/audiounit/AUBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------------
// ComponentBase
// ---------------------------------------------------------------------------------------------------

ComponentResult ComponentBase::ComponentEntryDispatch(ComponentParameters* params, ComponentBase* object)
{
    // The fallback for selectors AUBase's dispatcher does not handle: version is answered by the
    // object, can-do answers 0 for any selector, and anything else is badComponentSelector.
    switch (params->what) {
    case kComponentVersionSelect:
        return object->Version();
    case kComponentCanDoSelect:
        return 0;
    default:
        return badComponentSelector;
    }
}

// ---------------------------------------------------------------------------------------------------
// AUElement
// ---------------------------------------------------------------------------------------------------

Float32 AUElement::GetParameter(AudioUnitParameterID id) const
{
    // Throws instead of returning a status, so a caller outside the dispatcher's try block must
    // check HasParameterID first, as AUBase::GetParameter does.
    auto it = mParameters.find(id);
    if (it == mParameters.end()) throw OSStatus(kAudioUnitErr_InvalidParameter);
    return it->second;
}

void AUElement::AllocateBuffers(UInt32 maxFrames)
{
    // At least one channel, so an element with no channels still gets a storage block and a
    // one-buffer list.
    const UInt32 channels = std::max<UInt32>(NumberChannels(), 1);
    mMaxFrames = maxFrames;
    // Channel-major storage: channel c starts at c * maxFrames, so 2 channels of 512 frames take
    // 1024 floats, with channel 1 starting at float 512.
    mStorage.assign(size_t(channels) * maxFrames, 0.0f);
    mListAlign.clear();
    // The list bytes hold the header plus one AudioBuffer per channel; PrepareBuffer reads its
    // buffer capacity back from this size.
    mListBytes.assign(AudioBufferListSize(channels), 0);
    // Leaves the list filled for the full slice and pointing into the fresh storage.
    PrepareBuffer(maxFrames);
}

void AUElement::DeallocateBuffers()
{
    mStorage = {};
    mListBytes = {};
    mMaxFrames = 0;
    // An external list set earlier would point at memory the element no longer tracks, so it is
    // forgotten with the storage.
    mExternal = nullptr;
}

AudioBufferList& AUElement::PrepareBuffer(UInt32 frames)
{
    // Each prepare points the element back at its own storage and drops any external list.
    mExternal = nullptr;
    AudioBufferList* list = List();
    // The capacity comes from the list's byte size rather than NumberChannels, so a channel count
    // larger than at allocation is cut to the buffers actually allocated.
    const UInt32 channels =
        UInt32((mListBytes.size() - offsetof(AudioBufferList, mBuffers)) / sizeof(AudioBuffer));
    list->mNumberBuffers = std::min(channels, NumberChannels());
    for (UInt32 c = 0; c < list->mNumberBuffers; ++c) {
        list->mBuffers[c].mNumberChannels = 1;
        // Clamped to the allocation: asking for 600 frames with 512 allocated gives 512 * 4 = 2048
        // bytes, 4 being one Float32 sample.
        list->mBuffers[c].mDataByteSize = std::min(frames, mMaxFrames) * 4;
        list->mBuffers[c].mData = mStorage.data() + size_t(c) * mMaxFrames;
    }
    return *list;
}

OSStatus AUElement::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                              UInt32 frames)
{
    // No render callback has been set on this element through SetRenderCallback, so there is
    // nothing to pull from.
    if (!mCallback.inputProc) return kAudioUnitErr_NoConnection;
    // The callback receives a list over the element's own storage, sized for the requested frames.
    AudioBufferList& list = PrepareBuffer(frames);
    return mCallback.inputProc(mCallback.inputProcRefCon, &flags, &timeStamp, bus, frames, &list);
}

// ---------------------------------------------------------------------------------------------------
// AUBase: elements and lifecycle (host main thread)
// ---------------------------------------------------------------------------------------------------

AUBase::AUBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements)
    : ComponentBase(instance), mNumInputElements(numInputElements), mNumOutputElements(numOutputElements)
{
}

AUBase::~AUBase()
{
    // Releases the reference SetAFactoryPresetAsCurrent took on the current preset's name.
    if (mCurrentPreset.presetName) CFRelease(mCurrentPreset.presetName);
}

void AUBase::CreateElements()
{
    // A second call leaves the existing elements untouched; until the first call, GetElement
    // refuses the global scope and Input and Output find no element.
    if (mGlobal) return;
    // The global element is made with 0 as its second argument, and each input and output element
    // with 2, all with 44100.0.
    mGlobal = std::make_unique<AUElement>(44100.0, 0);
    for (UInt32 i = 0; i < mNumInputElements; ++i)
        mInputs.push_back(std::make_unique<AUElement>(44100.0, 2));
    for (UInt32 i = 0; i < mNumOutputElements; ++i)
        mOutputs.push_back(std::make_unique<AUElement>(44100.0, 2));
}

AUElement* AUBase::Input(UInt32 element)
{
    // An out-of-range element throws; through ComponentEntryDispatch the caller sees
    // kAudioUnitErr_InvalidElement as the return code.
    if (element >= mInputs.size()) throw OSStatus(kAudioUnitErr_InvalidElement);
    return mInputs[element].get();
}

AUElement* AUBase::Output(UInt32 element)
{
    if (element >= mOutputs.size()) throw OSStatus(kAudioUnitErr_InvalidElement);
    return mOutputs[element].get();
}

AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element)
{
    switch (scope) {
    case kAudioUnitScope_Global:
        // The global scope has exactly element 0, and only once CreateElements has run.
        if (element != 0 || !mGlobal) throw OSStatus(kAudioUnitErr_InvalidElement);
        return mGlobal.get();
    case kAudioUnitScope_Input:
        return Input(element);
    case kAudioUnitScope_Output:
        return Output(element);
    default:
        // Any scope other than global, input and output is refused.
        throw OSStatus(kAudioUnitErr_InvalidScope);
    }
}

UInt32 AUBase::NumberOfElements(AudioUnitScope scope) const
{
    switch (scope) {
    case kAudioUnitScope_Global:
        return 1;
    case kAudioUnitScope_Input:
        return UInt32(mInputs.size());
    case kAudioUnitScope_Output:
        return UInt32(mOutputs.size());
    default:
        // An unknown scope reports no elements instead of throwing, unlike GetElement.
        return 0;
    }
}

bool AUBase::HasInput(UInt32 element)
{
    // An element that exists but is not active counts as no input.
    return element < mInputs.size() && mInputs[element]->IsActive();
}

const AudioStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element)
{
    return GetElement(scope, element)->GetStreamFormat();
}

OSStatus AUBase::DoInitialize()
{
    // Initializing again without cleanup succeeds without calling Initialize a second time.
    if (mInitialized) return noErr;
    const OSStatus status = Initialize();
    // The subclass's Initialize runs before any buffer exists; if it fails, the unit stays
    // uninitialized with nothing allocated.
    if (status != noErr) return status;
    for (auto& e : mInputs)
        e->AllocateBuffers(mMaxFramesPerSlice);
    for (auto& e : mOutputs)
        e->AllocateBuffers(mMaxFramesPerSlice);
    mInitialized = true;
    return noErr;
}

void AUBase::DoCleanup()
{
    if (!mInitialized) return;
    // Cleanup runs while the buffers still exist, and they are freed afterwards.
    Cleanup();
    mInitialized = false;
    for (auto& e : mInputs)
        e->DeallocateBuffers();
    for (auto& e : mOutputs)
        e->DeallocateBuffers();
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

void AUBase::SetMaxFramesPerSlice(UInt32 frames)
{
    // Stores the value without a range check, since DispatchSetProperty checks 1..65536 before
    // calling, then notifies listeners on global element 0.
    mMaxFramesPerSlice = frames;
    PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription&,
                                    const AudioStreamBasicDescription& newFormat)
{
    // The base version ignores the old format: the element takes the new one, and listeners hear
    // of the stream-format property on that scope and element.
    GetElement(scope, element)->SetStreamFormat(newFormat);
    PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
    return noErr;
}

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo**)
{
    // Zero means no channel table, which makes the SupportedNumChannels property report
    // kAudioUnitErr_InvalidProperty.
    return 0;
}

UInt32 AUBase::GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayout*,
                                     Boolean& outWritable)
{
    // The scope and element checks run even though the base has no layout, so a bad address gets
    // its own error before the returned 0 becomes kAudioUnitErr_InvalidProperty.
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
        throw OSStatus(kAudioUnitErr_InvalidScope);
    GetElement(scope, element); // throws kAudioUnitErr_InvalidElement
    outWritable = false;
    return 0;
}

void AUBase::SetAFactoryPresetAsCurrent(const AUPreset& preset)
{
    // Retaining the new name before releasing the old keeps the string alive when the same preset
    // is set again: one reference held, retain makes two, release brings it back to one.
    if (preset.presetName) CFRetain(preset.presetName);
    if (mCurrentPreset.presetName) CFRelease(mCurrentPreset.presetName);
    // The struct is copied whole, so the unit now holds the one reference taken above.
    mCurrentPreset = preset;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // Iterates a copy, so a listener that adds or removes listeners during its call cannot
    // invalidate the loop; a listener removed mid-loop may still be called this once.
    const std::vector<PropertyListener> listeners = mPropertyListeners; // a listener may remove itself
    for (const PropertyListener& l : listeners)
        if (l.id == id) l.proc(l.userData, mComponentInstance, id, scope, element);
}

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                     void* userData)
{
    // A null proc is refused; duplicates are accepted, and each registration is called once per
    // change.
    if (!proc) return paramErr;
    mPropertyListeners.push_back(PropertyListener{id, proc, userData});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
    auto& v = mPropertyListeners;
    // Removes every registration with this id and proc, whatever its user data; removing nothing
    // still returns noErr.
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const PropertyListener& l) { return l.id == id && l.proc == proc; }),
            v.end());
    return noErr;
}

// ---------------------------------------------------------------------------------------------------
// Host callbacks (render thread)
// ---------------------------------------------------------------------------------------------------

OSStatus AUBase::CallHostBeatAndTempo(Float64* beat, Float64* tempo)
{
    // A host that never set this callback, or set a callback struct too short to include it, gets
    // kAudioUnitErr_CannotDoInCurrentContext.
    if (!mHostCallbackInfo.beatAndTempoProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.beatAndTempoProc(mHostCallbackInfo.hostUserData, beat, tempo);
}

OSStatus AUBase::CallHostMusicalTimeLocation(UInt32* deltaToNextBeat, Float32* numerator, UInt32* denominator,
                                             Float64* measureDownBeat)
{
    if (!mHostCallbackInfo.musicalTimeLocationProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.musicalTimeLocationProc(mHostCallbackInfo.hostUserData, deltaToNextBeat,
                                                     numerator, denominator, measureDownBeat);
}

OSStatus AUBase::CallHostTransportState(Boolean* playing, Boolean* changed, Float64* sampleInTimeLine,
                                        Boolean* cycling, Float64* cycleStart, Float64* cycleEnd)
{
    if (!mHostCallbackInfo.transportStateProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.transportStateProc(mHostCallbackInfo.hostUserData, playing, changed,
                                                sampleInTimeLine, cycling, cycleStart, cycleEnd);
}

// ---------------------------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------------------------

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              Float32& outValue)
{
    AUElement* e = GetElement(scope, element);
    // Checked first, so AUElement::GetParameter's throw is never reached for an unknown ID.
    if (!e->HasParameterID(id)) return kAudioUnitErr_InvalidParameter;
    outValue = e->GetParameter(id);
    return noErr;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              Float32 value, UInt32)
{
    AUElement* e = GetElement(scope, element);
    if (!e->HasParameterID(id)) return kAudioUnitErr_InvalidParameter;
    // Stored without a range check; the last argument is ignored.
    e->SetParameter(id, value);
    return noErr;
}

OSStatus AUBase::ScheduleParameter(const AudioUnitParameterEvent*, UInt32)
{
    // Scheduled events are accepted and dropped by the base.
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    // The base virtuals from here to Render refuse or do nothing; a unit supplies parameter info,
    // value strings, state and the rendering itself by overriding them.
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SaveState(CFPropertyListRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::RestoreState(CFPropertyListRef)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32)
{
    return noErr;
}

// ---------------------------------------------------------------------------------------------------
// Render (audio thread): no allocation, no locks
// ---------------------------------------------------------------------------------------------------

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList* ioData)
{
    // The checks come in this order, each with its own status, before any buffer is touched.
    if (!mInitialized) return kAudioUnitErr_Uninitialized;
    if (frames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
    if (bus >= mOutputs.size()) return kAudioUnitErr_InvalidElement;
    if (!ioData || !timeStamp) return paramErr;
    // The host may pass null flags; Render always gets a reference to a local copy, which is
    // written back even when Render fails.
    AudioUnitRenderActionFlags localFlags = flags ? *flags : 0;
    AUElement* out = mOutputs[bus].get();
    // Points the output element's list at its own storage for this many frames, up to the
    // allocation, for Render to fill.
    out->PrepareBuffer(frames);
    const OSStatus status = Render(localFlags, *timeStamp, frames);
    if (flags) *flags = localFlags;
    if (status != noErr) return status;
    AudioBufferList& rendered = out->GetBufferList();
    // Only channels present in both lists are handed over; extra buffers in the caller's list are
    // left as they were.
    const UInt32 n = std::min(ioData->mNumberBuffers, rendered.mNumberBuffers);
    for (UInt32 c = 0; c < n; ++c) {
        AudioBuffer& dst = ioData->mBuffers[c];
        const AudioBuffer& src = rendered.mBuffers[c];
        // A caller's buffer with null data borrows the element's storage, which stays valid until
        // the element's next prepare or its deallocation.
        if (!dst.mData) {
            dst.mData = src.mData;
        } else if (dst.mData != src.mData) {
            std::memcpy(dst.mData, src.mData, size_t(frames) * 4);
        }
        // frames * 4 bytes matches the 32-bit float samples that AcceptableFormat requires of any
        // format set through the properties.
        dst.mDataByteSize = frames * 4;
    }
    return noErr;
}

// ---------------------------------------------------------------------------------------------------
// Properties (host main thread)
// ---------------------------------------------------------------------------------------------------

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement element, UInt32& size, Boolean& writable)
{
    // writable starts false, so every case here that does not set it reports the property as
    // read-only.
    writable = false;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        size = sizeof(CFPropertyListRef);
        writable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
        // Called only for its throw on a bad scope or element; the rate is writable on input and
        // output elements but not on the global one.
        GetElement(scope, element);
        size = sizeof(Float64);
        writable = scope != kAudioUnitScope_Global;
        return noErr;
    case kAudioUnitProperty_ParameterList:
        // The size is one ID per parameter on the addressed element, so DispatchGetProperty writes
        // exactly that many IDs.
        size = UInt32(sizeof(AudioUnitParameterID) * GetElement(scope, element)->Parameters().size());
        return noErr;
    case kAudioUnitProperty_ParameterInfo:
        size = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        if (scope == kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        GetElement(scope, element);
        size = sizeof(AudioStreamBasicDescription);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ElementCount:
        size = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        size = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        // Only the count is fetched here, not the table.
        const UInt32 n = SupportedNumChannels(nullptr);
        if (n == 0) return kAudioUnitErr_InvalidProperty;
        size = UInt32(n * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings: {
        // Asks with a null out pointer to learn whether the parameter has value strings at all;
        // the element argument is passed where the parameter ID goes.
        const OSStatus status = GetParameterValueStrings(scope, element, nullptr);
        if (status != noErr) return status;
        size = sizeof(CFArrayRef);
        return noErr;
    }
    case kAudioUnitProperty_GetUIComponentList: {
        const int n = GetNumCustomUIComponents();
        if (n <= 0) return kAudioUnitErr_InvalidProperty;
        size = UInt32(n * sizeof(ComponentDescription));
        return noErr;
    }
    case kAudioUnitProperty_AudioChannelLayout:
        // The base layout returns 0, so the property exists only when an override returns a size.
        size = GetAudioChannelLayout(scope, element, nullptr, writable);
        return size ? noErr : kAudioUnitErr_InvalidProperty;
    case kAudioUnitProperty_TailTime:
        if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
        size = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SetRenderCallback:
        if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
        // Called only to throw for an input element that does not exist.
        Input(element);
        size = sizeof(AURenderCallbackStruct);
        writable = true;
        return noErr;
    case kAudioUnitProperty_HostCallbacks:
        // No scope or element check: the callbacks belong to the whole unit.
        size = sizeof(HostCallbackInfo);
        writable = true;
        return noErr;
    case kAudioUnitProperty_PresentPreset:
        size = sizeof(AUPreset);
        writable = true;
        return noErr;
    default:
        // Anything not handled above goes to the subclass's GetPropertyInfo, whose base version
        // refuses it.
        return GetPropertyInfo(id, scope, element, size, writable);
    }
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* data)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        return SaveState(static_cast<CFPropertyListRef*>(data));
    case kAudioUnitProperty_SampleRate:
        *static_cast<Float64*>(data) = GetElement(scope, element)->GetStreamFormat().mSampleRate;
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        auto* ids = static_cast<AudioUnitParameterID*>(data);
        // Written in the element's map order; the buffer was sized from the same map by
        // DispatchGetPropertyInfo.
        for (const auto& entry : GetElement(scope, element)->Parameters())
            *ids++ = entry.first;
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo: {
        auto* info = static_cast<AudioUnitParameterInfo*>(data);
        // Zeroed so that fields the subclass leaves alone read as zero; the element argument
        // carries the parameter ID.
        std::memset(info, 0, sizeof *info);
        return GetParameterInfo(scope, element, *info);
    }
    case kAudioUnitProperty_StreamFormat:
        *static_cast<AudioStreamBasicDescription*>(data) = GetElement(scope, element)->GetStreamFormat();
        return noErr;
    case kAudioUnitProperty_ElementCount:
        *static_cast<UInt32*>(data) = NumberOfElements(scope);
        return noErr;
    case kAudioUnitProperty_Latency:
        *static_cast<Float64*>(data) = GetLatency();
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* table = nullptr;
        const UInt32 n = SupportedNumChannels(&table);
        // The table is copied only when the override returns both a table and a non-zero count.
        if (table && n) std::memcpy(data, table, n * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        *static_cast<UInt32*>(data) = mMaxFramesPerSlice;
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings:
        *static_cast<CFArrayRef*>(data) = nullptr;
        return GetParameterValueStrings(scope, element, static_cast<CFArrayRef*>(data));
    case kAudioUnitProperty_GetUIComponentList:
        GetUIComponentDescs(static_cast<ComponentDescription*>(data));
        return noErr;
    case kAudioUnitProperty_AudioChannelLayout: {
        Boolean writable = false;
        return GetAudioChannelLayout(scope, element, static_cast<AudioChannelLayout*>(data), writable)
                   ? noErr
                   : kAudioUnitErr_InvalidProperty;
    }
    case kAudioUnitProperty_TailTime:
        *static_cast<Float64*>(data) = GetTailTime();
        return noErr;
    case kAudioUnitProperty_HostCallbacks:
        // Copies the struct as stored, including null entries for callbacks the host never set.
        std::memcpy(data, &mHostCallbackInfo, sizeof mHostCallbackInfo);
        return noErr;
    case kAudioUnitProperty_PresentPreset: {
        AUPreset* out = static_cast<AUPreset*>(data);
        *out = mCurrentPreset;
        // The caller receives its own reference to the name, on top of the one the unit keeps.
        if (out->presetName) CFRetain(out->presetName);
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
        // The info call reports this property as writable, but it cannot be read back.
        return kAudioUnitErr_InvalidProperty;
    default:
        return GetProperty(id, scope, element, data);
    }
}

namespace
{
// Accepts only non-interleaved 32-bit float linear PCM with a finite, positive rate and 1 to 32
// channels; DoRender's frames * 4 byte counts rely on this.
bool AcceptableFormat(const AudioStreamBasicDescription& f)
{
    return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
           (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) && f.mBitsPerChannel == 32 &&
           std::isfinite(f.mSampleRate) && f.mSampleRate > 0.0 && f.mChannelsPerFrame >= 1 &&
           f.mChannelsPerFrame <= 32;
}
} // namespace

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* data, UInt32 size)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        // The size is checked before the pointer is read; ComponentEntryDispatch has already
        // refused null data with a non-zero size.
        if (size < sizeof(CFPropertyListRef)) return paramErr;
        return RestoreState(*static_cast<const CFPropertyListRef*>(data));
    case kAudioUnitProperty_SampleRate: {
        if (size < sizeof(Float64)) return paramErr;
        // Any rate change is refused while initialized, even to the current rate, unlike the
        // stream format below.
        if (mInitialized) return kAudioUnitErr_Initialized;
        AUElement* e = GetElement(scope, element);
        // Only the rate of the element's current format changes, and the result must still pass
        // AcceptableFormat, so a rate of 0 or NaN is refused.
        AudioStreamBasicDescription f = e->GetStreamFormat();
        f.mSampleRate = *static_cast<const Float64*>(data);
        if (!AcceptableFormat(f)) return kAudioUnitErr_FormatNotSupported;
        return ChangeStreamFormat(scope, element, e->GetStreamFormat(), f);
    }
    case kAudioUnitProperty_StreamFormat: {
        if (size < sizeof(AudioStreamBasicDescription)) return paramErr;
        if (scope == kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        AUElement* e = GetElement(scope, element);
        AudioStreamBasicDescription f;
        std::memcpy(&f, data, sizeof f);
        if (!AcceptableFormat(f)) return kAudioUnitErr_FormatNotSupported;
        // An identical format is accepted even while initialized, so re-sending the current format
        // does not fail.
        if (std::memcmp(&f, &e->GetStreamFormat(), sizeof f) == 0) return noErr;
        if (mInitialized) return kAudioUnitErr_Initialized;
        return ChangeStreamFormat(scope, element, e->GetStreamFormat(), f);
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        if (size < sizeof(UInt32)) return paramErr;
        const UInt32 frames = *static_cast<const UInt32*>(data);
        // The current value is accepted in any state; a new one must lie in 1..65536 and wait
        // until the unit is uninitialized.
        if (frames == mMaxFramesPerSlice) return noErr;
        if (frames == 0 || frames > 65536) return kAudioUnitErr_InvalidPropertyValue;
        if (mInitialized) return kAudioUnitErr_Initialized;
        SetMaxFramesPerSlice(frames);
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
        if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
        if (size < sizeof(AURenderCallbackStruct)) return paramErr;
        Input(element)->SetRenderCallback(*static_cast<const AURenderCallbackStruct*>(data));
        return noErr;
    case kAudioUnitProperty_HostCallbacks: {
        HostCallbackInfo info{};
        // A shorter struct fills only its leading callbacks; the rest stay null, so the matching
        // CallHost methods answer kAudioUnitErr_CannotDoInCurrentContext.
        std::memcpy(&info, data, std::min<size_t>(size, sizeof info));
        mHostCallbackInfo = info;
        return noErr;
    }
    case kAudioUnitProperty_PresentPreset: {
        if (size < sizeof(AUPreset)) return paramErr;
        const AUPreset* preset = static_cast<const AUPreset*>(data);
        // A name that is not a CFString is refused before anything is retained.
        if (preset->presetName && CFGetTypeID(preset->presetName) != CFStringGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        SetAFactoryPresetAsCurrent(*preset);
        return noErr;
    }
    case kAudioUnitProperty_ParameterList:
    case kAudioUnitProperty_ParameterInfo:
    case kAudioUnitProperty_ElementCount:
    case kAudioUnitProperty_SupportedNumChannels:
    case kAudioUnitProperty_ParameterValueStrings:
    case kAudioUnitProperty_GetUIComponentList:
    case kAudioUnitProperty_TailTime:
        return kAudioUnitErr_PropertyNotWritable;
    case kAudioUnitProperty_AudioChannelLayout: {
        Boolean writable = false;
        // Called for its thrown errors, so a bad scope or element reports that error rather than
        // not-writable.
        GetAudioChannelLayout(scope, element, nullptr, writable); // the element lookup's errors first
        return kAudioUnitErr_PropertyNotWritable;
    }
    default:
        return SetProperty(id, scope, element, data, size);
    }
}

// ---------------------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------------------

ComponentResult AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* unit)
{
    // Each selector's arguments arrive as pointer-sized words in params->params, in the order of
    // the public call.
    const intptr_t* p = params->params;
    try {
        switch (params->what) {
        case kAudioUnitInitializeSelect:
            return unit->DoInitialize();
        case kAudioUnitUninitializeSelect:
            unit->DoCleanup();
            return noErr;
        case kAudioUnitGetPropertyInfoSelect: {
            UInt32 size = 0;
            Boolean writable = false;
            const OSStatus status = unit->DispatchGetPropertyInfo(
                AudioUnitPropertyID(p[0]), AudioUnitScope(p[1]), AudioUnitElement(p[2]), size, writable);
            // Both out pointers are optional; on failure they receive size 0 and not writable.
            if (auto* outSize = reinterpret_cast<UInt32*>(p[3])) *outSize = status == noErr ? size : 0;
            if (auto* outWritable = reinterpret_cast<Boolean*>(p[4]))
                *outWritable = status == noErr && writable;
            return status;
        }
        case kAudioUnitGetPropertySelect: {
            const auto id = AudioUnitPropertyID(p[0]);
            const auto scope = AudioUnitScope(p[1]);
            const auto element = AudioUnitElement(p[2]);
            void* outData = reinterpret_cast<void*>(p[3]);
            auto* ioSize = reinterpret_cast<UInt32*>(p[4]);
            if (!ioSize) return paramErr;
            UInt32 size = 0;
            Boolean writable = false;
            OSStatus status = unit->DispatchGetPropertyInfo(id, scope, element, size, writable);
            if (status != noErr) return status;
            // A null data pointer is a size query and gets the same size as the info call.
            if (!outData) {
                *ioSize = size;
                return noErr;
            }
            if (*ioSize >= size) {
                status = unit->DispatchGetProperty(id, scope, element, outData);
                // On success the caller's size becomes the property's size, which may be smaller
                // than the buffer offered.
                if (status == noErr) *ioSize = size;
                return status;
            }
            // A short buffer: answer into a whole one (its input fields copied in), hand back what fits.
            std::vector<uint64_t> whole((size + 7) / 8, 0);
            // The whole buffer is rounded up to whole uint64_t words: a 40-byte property with a
            // 16-byte buffer gets five words, the first 16 bytes taken from the caller, and only
            // those 16 are copied back, while the reported size stays 16.
            std::memcpy(whole.data(), outData, *ioSize);
            status = unit->DispatchGetProperty(id, scope, element, whole.data());
            if (status == noErr) std::memcpy(outData, whole.data(), *ioSize);
            return status;
        }
        case kAudioUnitSetPropertySelect:
            // Null data with a non-zero size is refused; null data with size 0 reaches the
            // property, which checks its own size.
            if (!p[3] && p[4]) return paramErr;
            return unit->DispatchSetProperty(AudioUnitPropertyID(p[0]), AudioUnitScope(p[1]),
                                             AudioUnitElement(p[2]), reinterpret_cast<const void*>(p[3]),
                                             UInt32(p[4]));
        case kAudioUnitGetParameterSelect: {
            auto* out = reinterpret_cast<Float32*>(p[3]);
            if (!out) return paramErr;
            return unit->GetParameter(AudioUnitParameterID(p[0]), AudioUnitScope(p[1]),
                                      AudioUnitElement(p[2]), *out);
        }
        case kAudioUnitSetParameterSelect:
            return unit->SetParameter(AudioUnitParameterID(p[0]), AudioUnitScope(p[1]),
                                      AudioUnitElement(p[2]), SolvaneArgFloat(p[3]), UInt32(p[4]));
        case kAudioUnitScheduleParametersSelect:
            return unit->ScheduleParameter(reinterpret_cast<const AudioUnitParameterEvent*>(p[0]),
                                           UInt32(p[1]));
        case kAudioUnitRenderSelect:
            return unit->DoRender(reinterpret_cast<AudioUnitRenderActionFlags*>(p[0]),
                                  reinterpret_cast<const AudioTimeStamp*>(p[1]), UInt32(p[2]), UInt32(p[3]),
                                  reinterpret_cast<AudioBufferList*>(p[4]));
        case kAudioUnitResetSelect:
            return unit->Reset(AudioUnitScope(p[0]), AudioUnitElement(p[1]));
        case kAudioUnitAddPropertyListenerSelect:
            return unit->AddPropertyListener(AudioUnitPropertyID(p[0]),
                                             reinterpret_cast<AudioUnitPropertyListenerProc>(p[1]),
                                             reinterpret_cast<void*>(p[2]));
        case kAudioUnitRemovePropertyListenerSelect:
            return unit->RemovePropertyListener(AudioUnitPropertyID(p[0]),
                                                reinterpret_cast<AudioUnitPropertyListenerProc>(p[1]));
        default:
            // Version, can-do and unknown selectors go to ComponentBase.
            return ComponentBase::ComponentEntryDispatch(params, unit);
        }
    } catch (OSStatus status) {
        // Element and scope lookups throw their error codes, and these come back to the host as
        // the call's status.
        return status;
    } catch (const std::bad_alloc&) {
        // A failed allocation, such as the element buffers, the listener copy or the short-buffer
        // vector, returns memFullErr instead of escaping the component.
        return memFullErr;
    }
}
