/*
 * Base classes for effects that sit on AUBase with one input and one output element. Initialize
 * checks the channel counts against the unit's table. The two Boolean global properties are
 * answered here before AUBase sees them. Render pulls input 0, may point the output at the input
 * buffers, then either passes the audio through or calls the overridable ProcessBufferLists. MIDI
 * arrives through AUMIDIEffectBase's dispatch, which splits the channel off the status before
 * HandleMidiEvent.
 */
#include "platform/audiounit/AUEffectBase.h"

#include <algorithm>
#include <cstring>

// AUBase is given one input and one output element. The in-place choice made here can still change
// later through property 29 or SetProcessesInPlace.
AUEffectBase::AUEffectBase(ComponentInstance instance, bool inProcessesInPlace)
    : AUBase(instance, 1, 1), mProcessesInPlace(inProcessesInPlace)
{
}

OSStatus AUEffectBase::Initialize()
{
    const SInt32 in = SInt32(Input(0)->NumberChannels()), out = SInt32(Output(0)->NumberChannels());
    const AUChannelInfo* table = nullptr;
    const UInt32 n = SupportedNumChannels(&table);
    // With no table, only equal counts pass: 2 in and 2 out succeeds, but 1 in and 2 out fails.
    if (n == 0 || !table) return in == out ? noErr : kAudioUnitErr_FormatNotSupported;
    for (UInt32 i = 0; i < n; ++i) {
        const SInt32 ti = table[i].inChannels, to = table[i].outChannels;
        // An entry of -1/-1 accepts any count as long as in and out are equal. When they differ,
        // the loop goes on to later entries instead of failing at once.
        if (ti == -1 && to == -1) {
            if (in == out) return noErr;
        } else if ((ti == -1 || ti == in) && (to == -1 || to == out)) {
            return noErr;
        }
    }
    return kAudioUnitErr_FormatNotSupported;
}

// There is nothing to clear at this level, so success is returned for any scope and element.
OSStatus AUEffectBase::Reset(AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       UInt32& size, Boolean& writable)
{
    if (scope == kAudioUnitScope_Global &&
        (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing)) {
        size = sizeof(UInt32);
        writable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void* data)
{
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_BypassEffect) {
        *static_cast<UInt32*>(data) = mBypassEffect ? 1 : 0;
        return noErr;
    }
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_InPlaceProcessing) {
        *static_cast<UInt32*>(data) = mProcessesInPlace ? 1 : 0;
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, data);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* data, UInt32 size)
{
    if (scope == kAudioUnitScope_Global &&
        (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing)) {
        // Data shorter than a UInt32 is refused before it is read. Any nonzero value turns the
        // flag on and zero turns it off.
        if (size < sizeof(UInt32)) return paramErr;
        const bool on = *static_cast<const UInt32*>(data) != 0;
        if (id == kAudioUnitProperty_BypassEffect)
            mBypassEffect = on;
        else
            mProcessesInPlace = on;
        return noErr;
    }
    return AUBase::SetProperty(id, scope, element, data, size);
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                              UInt32 frames)
{
    if (!HasInput(0)) return kAudioUnitErr_NoConnection;
    const OSStatus status = Input(0)->PullInput(flags, timeStamp, 0, frames);
    if (status != noErr) return status;
    // In place, output 0 uses input 0's buffers, so processing overwrites the pulled input and a
    // bypass needs no copy.
    if (mProcessesInPlace) Output(0)->UseBufferList(&Input(0)->GetBufferList());
    if (mBypassEffect) {
        // The qualified call reaches the base copy directly, so a subclass's ProcessBufferLists
        // never runs while the effect is bypassed.
        if (!mProcessesInPlace)
            AUEffectBase::ProcessBufferLists(flags, Input(0)->GetBufferList(), Output(0)->GetBufferList(),
                                             frames);
        return noErr;
    }
    return ProcessBufferLists(flags, Input(0)->GetBufferList(), Output(0)->GetBufferList(), frames);
}

OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& in,
                                          AudioBufferList& out, UInt32 frames)
{
    // Output buffers without data are skipped. An output with no matching input buffer, or whose
    // input has no data, is filled with zeros.
    for (UInt32 c = 0; c < out.mNumberBuffers; ++c) {
        if (!out.mBuffers[c].mData) continue;
        if (c < in.mNumberBuffers && in.mBuffers[c].mData) {
            // Each buffer gets frames × 4 bytes, so 512 frames copy 2048 bytes. When both buffers
            // are the same memory, as when processing in place, nothing is copied.
            if (in.mBuffers[c].mData != out.mBuffers[c].mData)
                std::memcpy(out.mBuffers[c].mData, in.mBuffers[c].mData, size_t(frames) * 4);
        } else {
            std::memset(out.mBuffers[c].mData, 0, size_t(frames) * 4);
        }
    }
    return noErr;
}

// The default accepts and ignores every event; effects that use MIDI override it.
OSStatus AUMIDIBase::HandleMidiEvent(UInt8, UInt8, UInt8, UInt8, UInt32)
{
    return noErr;
}

OSStatus AUMIDIBase::MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
{
    // For example, status 0x93 arrives as status 0x90 on channel 3. The UInt8 casts cut off any
    // bits of the data words above the low byte.
    return HandleMidiEvent(UInt8(status & 0xF0), UInt8(status & 0x0F), UInt8(data1), UInt8(data2), offset);
}

AUMIDIEffectBase::AUMIDIEffectBase(ComponentInstance instance, bool inProcessesInPlace)
    : AUEffectBase(instance, inProcessesInPlace)
{
}

ComponentResult AUMIDIEffectBase::ComponentEntryDispatch(ComponentParameters* params, AUMIDIEffectBase* unit)
{
    // The four slots carry status, data1, data2 and the sample offset in call order. Every other
    // selector goes to AUBase's dispatch.
    if (params->what == kMusicDeviceMIDIEventSelect)
        return unit->MIDIEvent(UInt32(params->params[0]), UInt32(params->params[1]),
                               UInt32(params->params[2]), UInt32(params->params[3]));
    return AUBase::ComponentEntryDispatch(params, unit);
}
