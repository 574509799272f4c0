/*
 * Loads a VST 2 plug-in from a shared object and plays host to it. Load finds the entry point,
 * hands it the static AudioMaster callback and keeps the returned record, storing the host's
 * address in resvd1 so later callbacks find their way to Answer. Start and Stop send the
 * activation sequence, Render calls processReplacing and advances a simulated transport that
 * Answer reports on audioMasterGetTime, and Answer logs the notifications a plug-in sends so tests
 * can read them back with CallsWith. Calls reach the plug-in only while fEffect is set; Unload
 * clears it.
 */
#include "platform/vst/sim/VstHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace
{
// The host being constructed: a plug-in may call back before its record reaches us.
thread_local VstHost* tLoadingHost = nullptr;

// Copies at most capacity − 1 bytes and always terminates: capacity 5 and "abcdefg" give "abcd";
// capacity 0 writes nothing.
void CopyText(char* dst, size_t capacity, const std::string& text)
{
    if (capacity == 0) return;
    size_t n = std::min(capacity - 1, text.size());
    std::memcpy(dst, text.data(), n);
    dst[n] = 0;
}
} // namespace

VstHost::VstHost() = default;

VstHost::~VstHost()
{
    Unload();
}

bool VstHost::Load(const std::string& modulePath, std::string* error)
{
    // Loading again first closes and releases any plug-in already held.
    Unload();
    // RTLD_NOW makes unresolved symbols fail here rather than at first use; RTLD_LOCAL keeps this
    // module's symbols from resolving those of modules loaded later.
    fModule = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!fModule) {
        if (error) *error = std::string("cannot load ") + modulePath + ": " + dlerror();
        return false;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(fModule, "VSTPluginMain"));
    // Falls back to the older entry name when VSTPluginMain is absent.
    if (!entry) entry = reinterpret_cast<Entry>(dlsym(fModule, "main"));
    if (!entry) {
        if (error) *error = modulePath + " has no VSTPluginMain or main entry";
        Unload();
        return false;
    }
    // Callbacks made during the entry call arrive before resvd1 is set, so AudioMaster finds the
    // host through this thread-local; a call from another thread sees none.
    tLoadingHost = this;
    AEffect* effect = entry(&VstHost::AudioMaster);
    tLoadingHost = nullptr;
    // A record that fails the check is never stored, so it gets no effClose; the module is only
    // unloaded.
    if (!effect || effect->magic != kEffectMagic) {
        if (error) *error = modulePath + " returned no valid effect record";
        Unload();
        return false;
    }
    fEffect = effect;
    fEffect->resvd1 = reinterpret_cast<VstIntPtr>(this); // the host's own field
    return true;
}

void VstHost::Unload()
{
    if (fEffect) {
        // effClose goes out before dlclose because the dispatcher's code lives in the module being
        // unloaded.
        fEffect->dispatcher(fEffect, effClose, 0, 0, nullptr, 0.0f);
        fEffect = nullptr;
    }
    if (fModule) {
        dlclose(fModule);
        fModule = nullptr;
    }
}

void VstHost::Start(int inputs, int outputs)
{
    // Rate and block size reach the plug-in before it is switched on; the optional speaker layout
    // comes between them and mains on.
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate));
    Dispatch(effSetBlockSize, 0, blockSize);
    if (inputs > 0 || outputs > 0) {
        // Builds a zeroed arrangement carrying only the count and type; the speaker entries stay
        // zero, and a count of 3 gets the user-defined type.
        auto arrangement = [](int channels) {
            auto a = std::make_unique<VstSpeakerArrangement>();
            std::memset(a.get(), 0, sizeof(VstSpeakerArrangement));
            a->numChannels = channels;
            a->type = channels == 1   ? kSpeakerArrMono
                      : channels == 2 ? kSpeakerArrStereo
                      : channels == 4 ? kSpeakerArr40Music
                      : channels == 5 ? kSpeakerArr50
                      : channels == 6 ? kSpeakerArr51
                                      : kSpeakerArrUserDefined;
            return a;
        };
        auto in = arrangement(inputs);
        auto out = arrangement(outputs);
        // Both arrangements are freed when this block ends, so the plug-in may use them only
        // during the call.
        Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(in.get()), out.get());
    }
    Dispatch(effMainsChanged, 0, 1);
    Dispatch(effStartProcess);
}

void VstHost::Stop()
{
    Dispatch(effStopProcess);
    Dispatch(effMainsChanged, 0, 0);
}

VstIntPtr VstHost::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without a loaded plug-in every opcode answers 0.
    if (!fEffect) return 0;
    return fEffect->dispatcher(fEffect, opcode, index, value, ptr, opt);
}

void VstHost::Render(float** inputs, float** outputs, VstInt32 frames)
{
    if (!fEffect) return;
    fEffect->processReplacing(fEffect, inputs, outputs, frames);
    // Cleared only after the render, so the block right after a change still sees
    // kVstTransportChanged.
    transport.transportChanged = false;
    if (transport.playing) {
        transport.samplePos += frames;
        // At 44100 Hz and 100 bpm, 441 frames add 44100 ÷ 2646000 ≈ 0.0167 quarter notes.
        transport.ppqPos += frames * transport.tempo / (60.0 * sampleRate);
    }
}

VstIntPtr VstHost::SendMidi(const std::vector<Midi>& messages)
{
    // These records must outlive the dispatch below, which they do as locals; an empty message
    // list still sends a list with a count of 0.
    std::vector<VstMidiEvent> events(messages.size());
    // VstEvents declares two pointers; allocate room for all of them behind the header.
    std::vector<char> block(sizeof(VstEvents) + sizeof(VstEvent*) * messages.size());
    auto* list = reinterpret_cast<VstEvents*>(block.data());
    list->numEvents = VstInt32(messages.size());
    list->reserved = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& e = events[i];
        std::memset(&e, 0, sizeof e);
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = messages[i].deltaFrames;
        e.midiData[0] = char(messages[i].status);
        e.midiData[1] = char(messages[i].data1);
        e.midiData[2] = char(messages[i].data2);
        // Each pointer aims into the events vector, which is never resized after it was built.
        list->events[i] = reinterpret_cast<VstEvent*>(&e);
    }
    return Dispatch(effProcessEvents, 0, 0, list);
}

std::vector<uint8_t> VstHost::GetChunk(bool program)
{
    void* data = nullptr;
    // index 1 asks for the program chunk, 0 for the bank; the plug-in sets data and returns its
    // size.
    VstIntPtr size = Dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied at once, so the result does not depend on the plug-in's buffer
    // afterwards.
    return std::vector<uint8_t>(bytes, bytes + size);
}

VstIntPtr VstHost::SetChunk(const std::vector<uint8_t>& chunk, bool program)
{
    // Hosts hand over their own copy; the plug-in must not keep the pointer.
    std::vector<uint8_t> copy(chunk);
    // An empty chunk goes out as size 0 with a null pointer.
    return Dispatch(effSetChunk, program ? 1 : 0, VstIntPtr(copy.size()),
                    copy.empty() ? nullptr : copy.data());
}

void VstHost::SetParameter(VstInt32 index, float value)
{
    if (fEffect) fEffect->setParameter(fEffect, index, value);
}

float VstHost::GetParameter(VstInt32 index)
{
    return fEffect ? fEffect->getParameter(fEffect, index) : 0.0f;
}

std::string VstHost::ParamText(VstInt32 opcode, VstInt32 index)
{
    // Hosts traditionally give more room than the published 8 characters; so do we, to see overruns.
    char text[256];
    std::memset(text, 0, sizeof text);
    Dispatch(opcode, index, 0, text);
    // Forces termination even if the plug-in filled all 256 bytes, so at most 255 characters come
    // back.
    text[sizeof text - 1] = 0;
    return text;
}

// Returns the matching calls in the order they arrived; the log itself is left as it is.
std::vector<VstHost::HostCall> VstHost::CallsWith(VstInt32 opcode) const
{
    std::vector<HostCall> out;
    for (const HostCall& c : fCalls)
        if (c.opcode == opcode) out.push_back(c);
    return out;
}

VstIntPtr VstHost::AudioMaster(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt)
{
    VstHost* host = tLoadingHost;
    // Once Load has stored the host in resvd1, that pointer wins; before that only the
    // thread-local set by Load is available.
    if (effect && effect->resvd1) host = reinterpret_cast<VstHost*>(effect->resvd1);
    // With no host to ask, a plug-in still gets a version number and 0 for every other opcode.
    if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->Answer(opcode, index, value, ptr, opt);
}

VstIntPtr VstHost::Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case audioMasterVersion:
        return hostVersion;
    case audioMasterGetTime: {
        if (!transport.answerTimeInfo) return 0;
        // The record is a member, so the returned pointer stays valid until the next time query
        // overwrites it; fields the transport does not model stay zero.
        std::memset(&fTimeInfo, 0, sizeof fTimeInfo);
        fTimeInfo.samplePos = transport.samplePos;
        fTimeInfo.sampleRate = sampleRate;
        fTimeInfo.ppqPos = transport.ppqPos;
        fTimeInfo.tempo = transport.tempo;
        fTimeInfo.timeSigNumerator = transport.timeSigNumerator;
        fTimeInfo.timeSigDenominator = transport.timeSigDenominator;
        // The transport's chosen valid bits are combined with the live playing and changed state.
        fTimeInfo.flags = transport.validFlags | (transport.playing ? kVstTransportPlaying : 0) |
                          (transport.transportChanged ? kVstTransportChanged : 0);
        return reinterpret_cast<VstIntPtr>(&fTimeInfo);
    }
    case audioMasterGetSampleRate:
        // The rate is truncated: 44100.5 becomes 44100.
        return VstIntPtr(sampleRate);
    case audioMasterGetBlockSize:
        return blockSize;
    case audioMasterGetProductString:
        // Room for 64 characters plus the terminator.
        if (ptr) CopyText(static_cast<char*>(ptr), kVstMaxProductStrLen + 1, productString);
        return 1;
    case audioMasterGetVendorString:
        if (ptr) CopyText(static_cast<char*>(ptr), kVstMaxVendorStrLen + 1, "Solvane");
        return 1;
    // These notifications are logged and acknowledged with 1; any other opcode is logged and
    // answered 0.
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterIOChanged:
    case audioMasterIdle:
    case audioMasterUpdateDisplay:
    case audioMasterSizeWindow:
        fCalls.push_back({opcode, index, value, opt});
        return 1;
    default:
        fCalls.push_back({opcode, index, value, opt});
        return 0;
    }
}
