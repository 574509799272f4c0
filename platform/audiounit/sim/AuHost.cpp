/*
 * Loads audio-unit bundles and drives one effect instance through the simulated Component Manager,
 * as a host would. AuLoadBundle reads the bundle's component list, loads its module, registers
 * each component and caches the result by module path. An AuHost opens the bundle's effect, sets
 * stream formats and the slice size, installs its input and transport callbacks at Initialize, and
 * renders blocks while advancing sample time and beat. Parameter events, property changes and view
 * events collect in the host's public vectors for inspection. The view opens through its Carbon
 * bridge and is driven by clicks, draws and event-loop time.
 */
#include "platform/audiounit/sim/AuHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace
{

std::string ModuleOf(const std::string& path, std::string* folder)
{
    namespace fs = std::filesystem;
    std::string f = path;
    // Trailing slashes are dropped, except for a lone "/". A directory is taken as a bundle:
    // "/x/Echo.component/" gives folder "/x/Echo.component" and module
    // "/x/Echo.component/Echo.component.so". Any other path is the module itself, with its parent
    // as folder.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    if (fs::is_directory(f)) {
        *folder = f;
        return f + "/" + fs::path(f).filename().string() + ".so";
    }
    *folder = fs::path(f).parent_path().string();
    return f;
}

OSType OSTypeOf(CFDictionaryRef d, const char* key)
{
    // Reads a four-character code from a string value and packs the first character into the high
    // byte. The result is 0 for a missing key, a non-string, a string that does not fit the 8-byte
    // buffer in MacRoman, or one that is not exactly 4 bytes. AuLoadBundle treats a 0 type as no
    // type.
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef v = CFDictionaryGetValue(d, k);
    CFRelease(k);
    char text[8] = {};
    if (!v || CFGetTypeID(v) != CFStringGetTypeID() ||
        !CFStringGetCString(CFStringRef(v), text, sizeof text, kCFStringEncodingMacRoman))
        return 0;
    if (std::strlen(text) != 4) return 0;
    return (OSType(uint8_t(text[0])) << 24) | (OSType(uint8_t(text[1])) << 16) |
           (OSType(uint8_t(text[2])) << 8) | OSType(uint8_t(text[3]));
}

std::string TextOf(CFDictionaryRef d, const char* key)
{
    // Returns the UTF-8 text of a string value. The result is empty when the key is missing, the
    // value is not a string, or the text needs 256 bytes or more.
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef v = CFDictionaryGetValue(d, k);
    CFRelease(k);
    char text[256] = {};
    if (!v || CFGetTypeID(v) != CFStringGetTypeID() ||
        !CFStringGetCString(CFStringRef(v), text, sizeof text, kCFStringEncodingUTF8))
        return {};
    return text;
}

std::mutex gBundlesLock;
std::map<std::string, std::unique_ptr<AuBundle>> gBundles; // modules stay loaded for the process

} // namespace

const AuBundle* AuLoadBundle(const std::string& path, std::string* error)
{
    std::string folder;
    const std::string module = ModuleOf(path, &folder);
    std::error_code ec;
    // The cache key is the module path made canonical as far as it exists, so different spellings
    // of one bundle share an entry. A hit returns the loaded bundle and leaves *error untouched.
    const std::string key = std::filesystem::weakly_canonical(module, ec).string();
    std::lock_guard<std::mutex> lock(gBundlesLock);
    if (auto it = gBundles.find(key); it != gBundles.end()) return it->second.get();

    auto fail = [&](const std::string& why) -> const AuBundle* {
        if (error) *error = why;
        return nullptr;
    };
    // The whole component list is read as bytes and parsed as an XML property list, which must be
    // an array.
    std::ifstream in(folder + "/Resources/AudioComponents.plist", std::ios::binary);
    if (!in) return fail("no component list in " + folder + "/Resources/AudioComponents.plist");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
    CFPropertyListRef list =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
    CFRelease(data);
    if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) {
        if (list) CFRelease(list);
        return fail("the component list of " + folder + " is not an array");
    }
    // RTLD_NOW resolves every symbol at load, so a module with unresolved symbols fails here with
    // dlerror's text. RTLD_LOCAL keeps its symbols reachable through dlsym on this handle.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        CFRelease(list);
        return fail(std::string("cannot load ") + module + ": " + dlerror());
    }
    auto bundle = std::make_unique<AuBundle>();
    bundle->folder = folder;
    bundle->module = module;
    std::string problem;
    for (CFIndex i = 0; i < CFArrayGetCount(CFArrayRef(list)); ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(CFArrayRef(list), i);
        // Items that are not dictionaries are skipped silently. Each dictionary gives the
        // component's codes and the exported symbol of its entry routine.
        if (CFGetTypeID(item) != CFDictionaryGetTypeID()) continue;
        auto d = CFDictionaryRef(item);
        ComponentDescription desc{OSTypeOf(d, "type"), OSTypeOf(d, "subtype"), OSTypeOf(d, "manufacturer"), 0,
                                  0};
        const std::string entryName = TextOf(d, "entry");
        auto entry = reinterpret_cast<ComponentRoutineProcPtr>(dlsym(handle, entryName.c_str()));
        // An item with no type, or whose entry symbol is not exported, is skipped. Only the last
        // such problem is kept, and it is reported only if the bundle ends up with no effect.
        if (!desc.componentType || !entry) {
            problem = "component " + std::to_string(i) + " of " + folder + " has no type or no entry '" +
                      entryName + "'";
            continue;
        }
        // Every valid item is registered under its name, whatever its type.
        Component c = RegisterComponentEntry(desc, entry, TextOf(d, "name").c_str());
        // The first effect or music effect becomes the bundle's effect, and the first Carbon view
        // component becomes its view. Later ones are registered but not recorded.
        if ((desc.componentType == kAudioUnitType_Effect ||
             desc.componentType == kAudioUnitType_MusicEffect) &&
            !bundle->effect) {
            bundle->effect = c;
            bundle->effectDescription = desc;
        }
        if (desc.componentType == kAudioUnitCarbonViewComponentType && !bundle->view) bundle->view = c;
    }
    CFRelease(list);
    // A bundle without an effect fails and is not cached.
    if (!bundle->effect) return fail(problem.empty() ? folder + " holds no audio unit" : problem);
    const AuBundle* result = bundle.get();
    gBundles[key] = std::move(bundle);
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Instance
// ---------------------------------------------------------------------------------------------------

AuHost::AuHost() : fOutputList(AudioBufferListSize(32) / sizeof(uint64_t) + 1, 0)
{
    // fOutputList is counted in uint64_t words, which keeps the list aligned, and has room for 32
    // buffers; Render never uses more. The host's single listener takes this as its refCon, so
    // EventProc appends to this host's events.
    AUEventListenerCreate(EventProc, this, nullptr, nullptr, 0.0f, 0.0f, &fListener);
}

AuHost::~AuHost()
{
    // The view was created on fUnit, so it is closed before the unit. The listener goes last.
    CloseView();
    CloseUnit();
    if (fListener) AUListenerDispose(fListener);
}

bool AuHost::Open(const std::string& bundlePath, std::string* error)
{
    // Loads or reuses the bundle and opens its effect. On failure *error gets the loader's reason
    // or the status number.
    fBundle = AuLoadBundle(bundlePath, error);
    if (!fBundle) return false;
    const OSStatus status = OpenComponent(fBundle->effect);
    if (status != noErr && error) *error = "opening the audio unit failed: " + std::to_string(status);
    return status == noErr;
}

OSStatus AuHost::OpenComponent(Component effect)
{
    // Any open unit is closed first, so a host holds at most one.
    CloseUnit();
    const OSStatus status = OpenAComponent(effect, &fUnit);
    if (status != noErr) return status;
    // Listen to value changes and gestures of every parameter, and to latency and format changes.
    for (AudioUnitEventType type :
         {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
          kAudioUnitEvent_EndParameterChangeGesture}) {
        AudioUnitEvent e{};
        e.mEventType = type;
        // AnyParameter wildcards only the ID, so the host hears this unit's global-scope,
        // element-0 parameters. Each registration uses this as its object.
        e.mArgument.mParameter = {fUnit, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(fListener, this, &e);
    }
    // Latency and stream-format changes append their property IDs to propertyChanges through
    // PropertyProc.
    for (AudioUnitPropertyID id : {kAudioUnitProperty_Latency, kAudioUnitProperty_StreamFormat})
        AudioUnitAddPropertyListener(fUnit, id, PropertyProc, this);
    return noErr;
}

OSStatus AuHost::CloseUnit()
{
    if (!fUnit) return noErr;
    // fUnit is cleared before closing, so the host reads as closed even while the component's
    // close routine runs. The close status is returned.
    AudioUnit unit = fUnit;
    fUnit = nullptr;
    return CloseComponent(unit);
}

// ---------------------------------------------------------------------------------------------------
// Formats and lifecycle
// ---------------------------------------------------------------------------------------------------

std::vector<AUChannelInfo> AuHost::ChannelConfigurations(OSStatus* status)
{
    UInt32 size = 0;
    OSStatus s = AudioUnitGetPropertyInfo(fUnit, kAudioUnitProperty_SupportedNumChannels,
                                          kAudioUnitScope_Global, 0, &size, nullptr);
    // The size from the info call sets the table length in whole AUChannelInfo entries. A size of
    // 0 skips the second call and returns an empty table with the info call's status. Any error
    // empties the table.
    std::vector<AUChannelInfo> table(size / sizeof(AUChannelInfo));
    if (s == noErr && !table.empty())
        s = AudioUnitGetProperty(fUnit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                 table.data(), &size);
    if (status) *status = s;
    if (s != noErr) table.clear();
    return table;
}

OSStatus AuHost::SetFormat(UInt32 inputs, UInt32 outputs, double rate)
{
    // Input and output element 0 are set, in that order, to non-interleaved float at the same
    // rate. The host's counts and rate change only if both calls succeed; if the output call
    // fails, the input format stays set on the unit. fInputs bounds InputCallback's sources, and
    // fRate sets the beat advance in Render.
    AudioStreamBasicDescription in = SolvaneCanonicalFormat(rate, inputs);
    AudioStreamBasicDescription out = SolvaneCanonicalFormat(rate, outputs);
    OSStatus s = AudioUnitSetProperty(fUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &in,
                                      sizeof in);
    if (s != noErr) return s;
    s = AudioUnitSetProperty(fUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &out,
                             sizeof out);
    if (s != noErr) return s;
    fInputs = inputs;
    fOutputs = outputs;
    fRate = rate;
    return noErr;
}

OSStatus AuHost::SetMaxFrames(UInt32 frames)
{
    return AudioUnitSetProperty(fUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                &frames, sizeof frames);
}

OSStatus AuHost::Initialize()
{
    // Installs InputCallback as the unit's input, then the transport callbacks, then initializes.
    // Each callback is left null unless its transport flag is set at this call. The first failure
    // is returned and the later steps are skipped.
    AURenderCallbackStruct input{InputCallback, this};
    OSStatus s = AudioUnitSetProperty(fUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                      &input, sizeof input);
    if (s != noErr) return s;
    HostCallbackInfo callbacks{this, transport.hasBeatAndTempo ? BeatAndTempo : nullptr,
                               transport.hasMusicalTime ? MusicalTime : nullptr,
                               transport.hasTransportState ? TransportState : nullptr};
    s = AudioUnitSetProperty(fUnit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                             sizeof callbacks);
    if (s != noErr) return s;
    return AudioUnitInitialize(fUnit);
}

OSStatus AuHost::Uninitialize()
{
    return AudioUnitUninitialize(fUnit);
}

OSStatus AuHost::Reset()
{
    return AudioUnitReset(fUnit, kAudioUnitScope_Global, 0);
}

OSStatus AuHost::InputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                               UInt32 frames, AudioBufferList* data)
{
    // The unit pulls this during AudioUnitRender. fRenderInputs is set only for the length of
    // Render, so a pull at any other time reports no connection. Each buffer gets frames 32-bit
    // samples from the caller's input of the same index. Buffers past fInputs are zeroed, and
    // buffers with no data pointer are left alone.
    auto* host = static_cast<AuHost*>(refCon);
    if (!host->fRenderInputs) return kAudioUnitErr_NoConnection;
    for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
        float* dst = static_cast<float*>(data->mBuffers[c].mData);
        const float* src = c < host->fInputs ? host->fRenderInputs[c] : nullptr;
        if (!dst) continue;
        if (src)
            std::memcpy(dst, src, size_t(frames) * 4);
        else
            std::memset(dst, 0, size_t(frames) * 4);
    }
    return noErr;
}

OSStatus AuHost::Render(float* const* inputs, float** outputs, UInt32 frames)
{
    auto* list = reinterpret_cast<AudioBufferList*>(fOutputList.data());
    // At most 32 output buffers, matching the storage reserved in the constructor. Each points at
    // the caller's output of the same index, or is null when outputs is null.
    list->mNumberBuffers = std::min<UInt32>(fOutputs, 32);
    for (UInt32 c = 0; c < list->mNumberBuffers; ++c)
        list->mBuffers[c] = AudioBuffer{1, frames * 4, outputs ? outputs[c] : nullptr};
    AudioTimeStamp ts{};
    // Only the sample time is valid in the time stamp, and it advances by frames after each
    // render.
    ts.mSampleTime = fSampleTime;
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    fRenderInputs = inputs;
    lastFlags = 0;
    const OSStatus s = AudioUnitRender(fUnit, &lastFlags, &ts, 0, frames, list);
    fRenderInputs = nullptr;
    fSampleTime += frames;
    // The beat advances only while playing and advancing. Tempo is per minute, so 480 frames at
    // 120 and 48000 Hz add 480 × 120 / 60 / 48000 = 0.02 beats. Sample time advances even when the
    // render fails.
    if (transport.playing && transport.advance)
        transport.beat += double(frames) * transport.tempo / 60.0 / fRate;
    return s;
}

OSStatus AuHost::BeatAndTempo(void* user, Float64* beat, Float64* tempo)
{
    // One of the transport callbacks handed to the unit at Initialize; user is the host, and any
    // out pointer may be null and is then skipped.
    auto* host = static_cast<AuHost*>(user);
    if (beat) *beat = host->transport.beat;
    if (tempo) *tempo = host->transport.tempo;
    return noErr;
}

OSStatus AuHost::MusicalTime(void* user, UInt32* delta, Float32* numerator, UInt32* denominator,
                             Float64* downBeat)
{
    auto* host = static_cast<AuHost*>(user);
    if (delta) *delta = host->transport.deltaToNextBeat;
    // The time signature is fixed at 4/4 with the downbeat at 0; only deltaToNextBeat comes from
    // the transport.
    if (numerator) *numerator = 4.0f;
    if (denominator) *denominator = 4;
    if (downBeat) *downBeat = 0.0;
    return noErr;
}

OSStatus AuHost::TransportState(void* user, Boolean* playing, Boolean* changed, Float64* sample,
                                Boolean* cycling, Float64* cycleStart, Float64* cycleEnd)
{
    auto* host = static_cast<AuHost*>(user);
    if (playing) *playing = host->transport.playing;
    if (changed) *changed = host->transport.changed;
    // changed is reported once and then cleared, so later calls report false until the transport
    // sets it again. Cycling is never on.
    host->transport.changed = false;
    if (sample) *sample = host->fSampleTime;
    if (cycling) *cycling = false;
    if (cycleStart) *cycleStart = 0.0;
    if (cycleEnd) *cycleEnd = 0.0;
    return noErr;
}

// ---------------------------------------------------------------------------------------------------
// Parameters and listeners
// ---------------------------------------------------------------------------------------------------

std::vector<AudioUnitParameterID> AuHost::ParameterList(OSStatus* status)
{
    UInt32 size = 0;
    OSStatus s = AudioUnitGetPropertyInfo(fUnit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                          &size, nullptr);
    // Uses the same two-step size query as ChannelConfigurations. A size of 0 gives an empty list,
    // and status tells whether the IDs were filled in.
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    if (s == noErr && !ids.empty())
        s = AudioUnitGetProperty(fUnit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                 ids.data(), &size);
    if (status) *status = s;
    return ids;
}

OSStatus AuHost::ParameterInfo(AudioUnitParameterID id, AudioUnitParameterInfo* info, std::string* name,
                               AudioUnitScope scope)
{
    AudioUnitParameterInfo local{};
    UInt32 size = sizeof local;
    const OSStatus s =
        AudioUnitGetProperty(fUnit, kAudioUnitProperty_ParameterInfo, scope, id, &local, &size);
    // The name is copied as UTF-8 up to 255 bytes. The CFString is then released and nulled in the
    // copy, so *info never holds a released reference. name is left unchanged when there is no
    // name string.
    if (s == noErr && local.cfNameString) {
        char text[256] = {};
        CFStringGetCString(local.cfNameString, text, sizeof text, kCFStringEncodingUTF8);
        if (name) *name = text;
        CFRelease(local.cfNameString);
        local.cfNameString = nullptr;
    }
    if (info) *info = local;
    return s;
}

std::vector<std::string> AuHost::ValueStrings(AudioUnitParameterID id, OSStatus* status)
{
    CFArrayRef array = nullptr;
    // The property returns one array reference, sized as a pointer. Its strings are copied in
    // order and the array is then released.
    UInt32 size = sizeof array;
    const OSStatus s = AudioUnitGetProperty(fUnit, kAudioUnitProperty_ParameterValueStrings,
                                            kAudioUnitScope_Global, id, &array, &size);
    if (status) *status = s;
    std::vector<std::string> out;
    if (s != noErr || !array) return out;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        char text[256] = {};
        CFStringGetCString(CFStringRef(CFArrayGetValueAtIndex(array, i)), text, sizeof text,
                           kCFStringEncodingUTF8);
        out.push_back(text);
    }
    CFRelease(array);
    return out;
}

OSStatus AuHost::StringFromValue(AudioUnitParameterID id, const Float32* value, std::string* out)
{
    // The record carries the parameter ID and a pointer to the value to format, and the unit fills
    // outString, which is copied and released.
    AudioUnitParameterStringFromValue record{id, value, nullptr};
    UInt32 size = sizeof record;
    const OSStatus s = AudioUnitGetProperty(fUnit, kAudioUnitProperty_ParameterStringFromValue,
                                            kAudioUnitScope_Global, 0, &record, &size);
    if (s == noErr && record.outString) {
        char text[256] = {};
        CFStringGetCString(record.outString, text, sizeof text, kCFStringEncodingUTF8);
        if (out) *out = text;
        CFRelease(record.outString);
    }
    return s;
}

Float32 AuHost::Get(AudioUnitParameterID id, OSStatus* status)
{
    Float32 v = 0.0f;
    // Get and Set address the global scope, element 0. Get returns 0 when the read fails, so the
    // status is what tells failure from a real 0.
    const OSStatus s = AudioUnitGetParameter(fUnit, id, kAudioUnitScope_Global, 0, &v);
    if (status) *status = s;
    return v;
}

OSStatus AuHost::Set(AudioUnitParameterID id, Float32 value)
{
    // Sets the value directly, with no listener notification from here; Automate is the path that
    // notifies.
    return AudioUnitSetParameter(fUnit, id, kAudioUnitScope_Global, 0, value, 0);
}

OSStatus AuHost::Automate(AudioUnitParameterID id, Float32 value)
{
    const AudioUnitParameter p{fUnit, id, kAudioUnitScope_Global, 0};
    // fListener goes in as the sender. Delivery in the component manager skips the sender's own
    // listener, so other listeners hear the change with this value while this host's events do not
    // record it.
    return AUParameterSet(fListener, this, &p, value, 0);
}

void AuHost::EventProc(void* refCon, void*, const AudioUnitEvent* event, UInt64, Float32 value)
{
    auto* host = static_cast<AuHost*>(refCon);
    // Records the event type, the parameter ID and the delivered value, in delivery order.
    host->events.push_back({event->mEventType, event->mArgument.mParameter.mParameterID, value});
}

void AuHost::PropertyProc(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
{
    static_cast<AuHost*>(refCon)->propertyChanges.push_back(id);
}

void AuHost::ViewEventProc(void* userData, AudioUnitCarbonView, const AudioUnitParameter* parameter,
                           AudioUnitCarbonViewEventID event, const void*)
{
    // A null parameter is recorded as ID 0.
    static_cast<AuHost*>(userData)->viewEvents.push_back({parameter ? parameter->mParameterID : 0, event});
}

// ---------------------------------------------------------------------------------------------------
// Properties, state and MIDI
// ---------------------------------------------------------------------------------------------------

double AuHost::Latency(OSStatus* status)
{
    Float64 v = 0.0;
    UInt32 size = sizeof v;
    const OSStatus s =
        AudioUnitGetProperty(fUnit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &v, &size);
    if (status) *status = s;
    // Latency and TailTime return 0 when the read fails; status tells that apart from a real 0.
    return v;
}

double AuHost::TailTime(OSStatus* status)
{
    Float64 v = 0.0;
    UInt32 size = sizeof v;
    const OSStatus s =
        AudioUnitGetProperty(fUnit, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &v, &size);
    if (status) *status = s;
    return v;
}

OSStatus AuHost::SetBypass(UInt32 value)
{
    // Bypass is a UInt32 flag on the global scope.
    return AudioUnitSetProperty(fUnit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value,
                                sizeof value);
}

UInt32 AuHost::Bypass(OSStatus* status)
{
    UInt32 v = 0, size = sizeof v;
    const OSStatus s =
        AudioUnitGetProperty(fUnit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &v, &size);
    if (status) *status = s;
    return v;
}

std::vector<uint8_t> AuHost::ChannelLayout(AudioUnitScope scope, OSStatus* status)
{
    UInt32 size = 0;
    OSStatus s =
        AudioUnitGetPropertyInfo(fUnit, kAudioUnitProperty_AudioChannelLayout, scope, 0, &size, nullptr);
    // Returns the raw AudioChannelLayout bytes, 12 plus 20 per channel description. A size of 0 or
    // an error gives an empty vector.
    std::vector<uint8_t> bytes(size);
    if (s == noErr && size)
        s = AudioUnitGetProperty(fUnit, kAudioUnitProperty_AudioChannelLayout, scope, 0, bytes.data(), &size);
    if (status) *status = s;
    if (s != noErr) bytes.clear();
    return bytes;
}

std::vector<ComponentDescription> AuHost::ViewDescriptions(OSStatus* status)
{
    UInt32 size = 0;
    OSStatus s = AudioUnitGetPropertyInfo(fUnit, kAudioUnitProperty_GetUIComponentList,
                                          kAudioUnitScope_Global, 0, &size, nullptr);
    // Each entry describes one view component the unit offers, and OpenView uses the first.
    std::vector<ComponentDescription> descs(size / sizeof(ComponentDescription));
    if (s == noErr && !descs.empty())
        s = AudioUnitGetProperty(fUnit, kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                                 descs.data(), &size);
    if (status) *status = s;
    return descs;
}

CFPropertyListRef AuHost::SaveState(OSStatus* status)
{
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    const OSStatus s =
        AudioUnitGetProperty(fUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size);
    if (status) *status = s;
    // The returned property list belongs to the caller. It is released here on error; otherwise
    // the caller must release it.
    if (s != noErr && state) {
        CFRelease(state);
        state = nullptr;
    }
    return state;
}

OSStatus AuHost::RestoreState(CFPropertyListRef state)
{
    // The property value is the reference itself, so its address and the size of a pointer are
    // passed.
    return AudioUnitSetProperty(fUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                sizeof state);
}

std::vector<uint8_t> AuHost::SaveStateXML(OSStatus* status)
{
    OSStatus s = noErr;
    CFPropertyListRef state = SaveState(&s);
    std::vector<uint8_t> xml;
    // With no state, the vector is empty and status is SaveState's. A state that cannot become XML
    // gives kAudioUnitErr_InvalidPropertyValue. The state is released either way.
    if (state) {
        if (CFDataRef data = CFPropertyListCreateXMLData(nullptr, state)) {
            xml.assign(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
            CFRelease(data);
        } else {
            s = kAudioUnitErr_InvalidPropertyValue;
        }
        CFRelease(state);
    }
    if (status) *status = s;
    return xml;
}

OSStatus AuHost::RestoreStateXML(const std::vector<uint8_t>& xml)
{
    CFDataRef data = CFDataCreate(nullptr, xml.data(), CFIndex(xml.size()));
    CFPropertyListRef state =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
    CFRelease(data);
    // Bytes that do not parse as a property list give kAudioUnitErr_InvalidPropertyValue without
    // touching the unit.
    if (!state) return kAudioUnitErr_InvalidPropertyValue;
    const OSStatus s = RestoreState(state);
    CFRelease(state);
    return s;
}

OSStatus AuHost::SendMidi(UInt8 status, UInt8 data1, UInt8 data2, UInt32 offset)
{
    // Sends one MIDI message to the unit at the given sample offset.
    return MusicDeviceMIDIEvent(fUnit, status, data1, data2, offset);
}

// ---------------------------------------------------------------------------------------------------
// The view
// ---------------------------------------------------------------------------------------------------

OSStatus AuHost::OpenView()
{
    CloseView();
    OSStatus s = noErr;
    std::vector<ComponentDescription> descs = ViewDescriptions(&s);
    if (s != noErr) return s;
    if (descs.empty()) return kAudioUnitErr_InvalidProperty;
    // Any open view was closed first. The first description in the unit's view list is matched
    // against the registry from the start, with zero fields matching anything.
    Component c = FindNextComponent(nullptr, &descs.front());
    if (!c) return OSStatus(invalidComponentID);
    if ((s = OpenAComponent(c, &fView)) != noErr) return s;
    // The Carbon bridge comes from the view instance, and a call that succeeds without a bridge
    // counts as paramErr. Each later failure closes the view, which also disposes the window once
    // it exists.
    if ((s = SolvaneGetCarbonBridge(fView, &fBridge)) != noErr || !fBridge) {
        CloseView();
        return s != noErr ? s : OSStatus(paramErr);
    }
    // Parameter events from the view are appended to viewEvents.
    AudioUnitCarbonViewSetEventListener(fView, ViewEventProc, this);
    ControlRef root = nullptr;
    // A window larger than any editor; it is fitted to the view's pane afterwards.
    if ((s = fBridge->newWindow(1600, 1200, &fWindow, &root)) != noErr) {
        CloseView();
        return s;
    }
    const Float32Point location{0, 0}, size{400, 300};
    ControlRef pane = nullptr;
    // The pane is created at the origin with a requested 400 × 300. Its actual bounds, read back
    // next, set the window size.
    s = AudioUnitCarbonViewCreate(fView, fUnit, fWindow, root, &location, &size, &pane);
    if (s != noErr) {
        CloseView();
        return s;
    }
    fBridge->controlBounds(pane, &fPaneBounds);
    // Width and height are at least 1, so a 0 × 0 pane still gives a 1 × 1 window.
    const int width = std::max(1, fPaneBounds.right - fPaneBounds.left);
    const int height = std::max(1, fPaneBounds.bottom - fPaneBounds.top);
    fBridge->sizeWindow(fWindow, SInt16(width), SInt16(height));
    fBridge->activate(fWindow, true);
    fBridge->drawWindow(fWindow); // the first update of a window that was just shown
    return noErr;
}

void AuHost::CloseView()
{
    // With nothing open, this only clears the fields. fView is cleared before the close, so the
    // host reads as closed during it, and the component is closed before its window is disposed.
    if (fView) {
        AudioUnitCarbonView view = fView;
        fView = nullptr;
        CloseComponent(view);
    }
    if (fBridge && fWindow) fBridge->disposeWindow(fWindow);
    fWindow = nullptr;
    fBridge = nullptr;
}

void AuHost::AdvanceClock(double seconds)
{
    // Runs the bridge's event loop for that many seconds. Without a view it does nothing.
    if (fBridge) fBridge->runEventLoop(seconds);
}

OSStatus AuHost::ClickView(Point where, UInt32 modifiers, UInt32 holdTicks)
{
    // Without a view, clicks return paramErr, and ViewPixel below returns 0.
    return fBridge ? fBridge->click(fWindow, where, modifiers, holdTicks) : OSStatus(paramErr);
}

void AuHost::ActivateView(bool active)
{
    if (fBridge) fBridge->activate(fWindow, active);
}

void AuHost::DrawView()
{
    if (fBridge) fBridge->drawWindow(fWindow);
}

OSErr AuHost::WriteViewPNG(const std::string& path)
{
    if (!fBridge) return paramErr;
    // The window is redrawn first, so the image shows its current state.
    fBridge->drawWindow(fWindow);
    return fBridge->writePNG(fWindow, path.c_str());
}

UInt32 AuHost::ViewPixel(SInt16 h, SInt16 v)
{
    return fBridge ? fBridge->pixel(fWindow, h, v) : 0;
}
