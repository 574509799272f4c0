/*
 * Simulates a MAS host end to end. MasHost opens a plug-in module or takes linked-in entries, then
 * runs the factory to get an IMasEffectClass and hands it the engine helper. MasInstance makes one
 * effect from that class and drives its process through pooled buffers and a filled host context.
 * It also writes and reads its settings through a MasStream and opens its pane on an offscreen
 * hosting pane. Instances must be released before the host unloads, because Unload tears down the
 * class and module they come from.
 */
#include "platform/mas/sim/MasHost.h"

#include "platform/mas/MotuPublicObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

// ---- Loading --------------------------------------------------------------------------------------

MasHost::MasHost() : fHelper(MasEngine::NewHelper()) {}

// Unload runs before the helper is disposed, since the class was given that helper in Start and is
// released in Unload.
MasHost::~MasHost()
{
    Unload();
    MasEngine::DisposeHelper(fHelper);
}

std::string MasHost::ModuleOf(const std::string& path)
{
    // A path that is not a directory is used unchanged as the module file.
    if (!std::filesystem::is_directory(path)) return path;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Trailing slashes are already stripped, so "/plugs/Vane/" gives the name "Vane" and the
    // module "/plugs/Vane/Vane.so".
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    return folder + "/" + name + ".so";
}

bool MasHost::Load(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Unload();
        return false;
    };
    // Drops any previous bundle first, so a host object can be loaded again.
    Unload();
    fModulePath = ModuleOf(path);
    std::filesystem::path module = std::filesystem::absolute(fModulePath);
    fFolder = module.parent_path().string();
    fIdentifier = module.stem().string();
    // RTLD_NOW makes an unresolved symbol fail here rather than at first call; RTLD_LOCAL keeps
    // the module's symbols out of later lookups.
    fModule = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!fModule) return fail(std::string("cannot load ") + fModulePath + ": " + dlerror());
    fFactory = reinterpret_cast<MasKorrinPluginFactoryFn>(dlsym(fModule, "MasKorrinPluginFactory"));
    fUnload = reinterpret_cast<void (*)()>(dlsym(fModule, "MasKorrinUnloadFunction"));
    auto init = reinterpret_cast<void (*)()>(dlsym(fModule, "Init"));
    // A module missing any of the three entries fails and is closed by fail's Unload.
    if (!fFactory || !fUnload || !init) return fail(fModulePath + " is not a MAS plug-in");
    // Init runs before the factory is first called in Start.
    init();
    return Start(error);
}

bool MasHost::Attach(MasKorrinPluginFactoryFn factory, void (*unload)(), const std::string& folder,
                     std::string* error)
{
    Unload();
    fFactory = factory;
    fUnload = unload;
    // The folder is normalised like ModuleOf's: "/tmp/Vane/" becomes "/tmp/Vane", with identifier
    // "Vane" and module path "/tmp/Vane/Vane.so".
    fFolder = std::filesystem::absolute(folder).string();
    while (fFolder.size() > 1 && fFolder.back() == '/')
        fFolder.pop_back();
    fIdentifier = fFolder.substr(fFolder.find_last_of('/') + 1);
    fModulePath = fFolder + "/" + fIdentifier + ".so";
    if (!fFactory || !fUnload) {
        if (error) *error = "no entries";
        return false;
    }
    return Start(error);
}

bool MasHost::Start(std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Unload();
        return false;
    };
    // The bundle points into the member strings and is passed to every factory call, so those
    // strings must not change while loaded.
    fBundle = MasBundle{fModulePath.c_str(), fFolder.c_str(), fIdentifier.c_str()};
    // Asks for the effect type with class index 0; the returned object carries its own reference.
    IMotuUnknown* unknown = fFactory(&fBundle, &kMasEffectTypeUUID, 0);
    if (!unknown) return fail(fModulePath + ": the factory made no effect class");
    void* cls = nullptr;
    MotuResult r = unknown->QueryInterface(kIMasEffectClassUUID, &cls);
    // The factory's reference is dropped whether or not the query worked; a successful
    // QueryInterface holds the reference fClass keeps.
    unknown->Release();
    if (r != kMotuOK || !cls) return fail(fModulePath + ": the factory's object is not an effect class");
    fClass = static_cast<IMasEffectClass*>(cls);
    fClass->SetHelper(fHelper);
    return true;
}

void MasHost::Unload()
{
    // Releases in reverse order of setup: class, then the module's unload function, then the
    // module, so no plug-in code runs after dlclose.
    if (fClass) fClass->Release();
    fClass = nullptr;
    if (fUnload) fUnload();
    fUnload = nullptr;
    fFactory = nullptr;
    if (fModule) dlclose(fModule);
    fModule = nullptr;
}

void* MasHost::KorrinClassGlobal() const
{
    // Looks the symbol up on every call; attached hosts have no module and get null.
    return fModule ? dlsym(fModule, "gKorrinClass") : nullptr;
}

IMotuUnknown* MasHost::CallFactory(const MotuUUID& type, int32_t classIndex)
{
    return fFactory ? fFactory(&fBundle, &type, classIndex) : nullptr;
}

void MasHost::SetSampleRate(double rate)
{
    // The engine's rate changes first, so the class reads the new rate when it handles Changed.
    MasEngine::SetSampleRate(rate);
    SendChanged(kMasSampleRateChanged);
}

void MasHost::SendChanged(int32_t change)
{
    if (fClass) fClass->Changed(change);
}

// ---- One effect -----------------------------------------------------------------------------------

MasInstance::MasInstance(MasHost& h, int32_t v, uint32_t samplesPerBuffer, int32_t poolSize)
    : host(h), variant(v), procHost(samplesPerBuffer, poolSize)
{
}

MasInstance::~MasInstance()
{
    // The pane and process are released before the effect that made them; the hosting pane goes
    // last because the pane was given its pointer.
    ReleasePane();
    ReleaseProc();
    ReleaseEffect();
    hostingPane.reset();
}

bool MasInstance::Make(std::string* error, const char* slotName)
{
    if (!host.Class()) {
        if (error) *error = "no effect class";
        return false;
    }
    MasExceptionRecord e;
    // The third argument is passed as 1 on every call; a null effect with no raised record still
    // fails, with a generic text.
    effect = host.Class()->MakeEffect(&e, variant, 1);
    if (!effect) {
        if (error)
            *error = std::string("MakeEffect failed: ") + (e.raised ? e.exception.text : "no error given");
        return false;
    }
    MasString name;
    name.Set(slotName);
    // Settings are fetched after the slot initialisation and are released with the effect, not on
    // their own.
    effect->InitializeAsSlotEffect(&name);
    settings = effect->GetSettings();
    return true;
}

bool MasInstance::MakeProc(std::string* error)
{
    if (!effect) return false;
    MasExceptionRecord e;
    proc = effect->MakeProc(&e, &procHost, 0);
    if (!proc && error)
        *error = std::string("MakeProc failed: ") + (e.raised ? e.exception.text : "no error given");
    return proc != nullptr;
}

int32_t MasInstance::Inputs()
{
    int32_t in = 0, out = 0;
    // Asks the class each time, so a missing class gives 0 inputs and 0 outputs.
    if (host.Class()) host.Class()->GetSurroundModelInfo(variant, &in, &out);
    return in;
}

int32_t MasInstance::Outputs()
{
    int32_t in = 0, out = 0;
    if (host.Class()) host.Class()->GetSurroundModelInfo(variant, &in, &out);
    return out;
}

void MasInstance::FillContext(uint32_t frames)
{
    const double rate = MasEffectHelper_SampleRate();
    // The record holds thousandths of a beat per minute: 120.0 becomes 120000.
    context.tempo = MasTempoRecord{int32_t(std::lround(tempo * 1000.0)), 5};
    context.meter = MasTimeSignature{meterNumerator, meterDenominator};
    // A tempo of zero or less falls back to 120 for positions only; the tempo record keeps the
    // given value.
    const double bpm = tempo > 0 ? tempo : 120.0;
    // At 48000 Hz and 120 bpm a beat is 24000 samples; a song position of 30000 gives beat 1.25
    // and 18000 samples to the next beat.
    const double perBeat = rate * 60.0 / bpm;
    context.samplesPerBeat = perBeat;
    context.beat = songPosition / perBeat;
    context.samplesToNextBeat = perBeat - std::fmod(songPosition, perBeat);
    context.timePosition = songPosition;
    context.playing = playing;
    context.recording = recording;
    context.sliceStart = engineTime;
    context.sliceFrames = frames;
}

bool MasInstance::RunSlice(const float* const* inputs, float* const* outputs, MasExceptionRecord* record)
{
    MasExceptionRecord local;
    MasExceptionRecord& e = record ? *record : local;
    const uint32_t frames = procHost.GetSamplesPerBuffer();
    const int32_t in = Inputs(), out = Outputs();
    const int32_t channels = std::max(in, out);
    // One array slot per channel, up to 64; the plug-in may swap pointers in it during Process.
    float* buffers[64] = {};
    MasBufferInfo info[64] = {};
    // The check comes after the arrays are zeroed, so they are never read uninitialised; without a
    // process, or with more than 64 channels, nothing runs.
    if (!proc || channels > 64) return false;
    for (int32_t c = 0; c < in; ++c) {
        // An empty pool stops the slice, and the buffers already taken for earlier inputs stay out
        // of the pool.
        buffers[c] = procHost.Take();
        if (!buffers[c]) return false;
        std::memcpy(buffers[c], inputs[c], frames * sizeof(float));
        info[c].flags = -1;
    }
    // Output-only channels get no buffer; the plug-in must supply one or the output is zeroed
    // below.
    for (int32_t c = in; c < channels; ++c)
        info[c].flags = -1;
    FillContext(frames);
    MasEngine::SetSliceTime(engineTime);
    proc->Process(&e, buffers, info, &context);
    // Engine time advances even for a failed slice, so the next slice's start never repeats.
    engineTime += frames;
    if (playing) songPosition += frames;
    if (e.raised) {
        // After an error only the input buffers are given back.
        for (int32_t c = 0; c < in; ++c)
            procHost.Give(buffers[c]); // the plug-in left the array alone
        for (int32_t c = 0; c < out; ++c)
            std::memset(outputs[c], 0, frames * sizeof(float));
        return false;
    }
    // Each output takes whatever buffer the plug-in left in the slot, and that buffer goes back to
    // the pool; Give ignores null and buffers not from this pool.
    for (int32_t c = 0; c < out; ++c) {
        if (buffers[c])
            std::memcpy(outputs[c], buffers[c], frames * sizeof(float));
        else
            std::memset(outputs[c], 0, frames * sizeof(float));
        procHost.Give(buffers[c]);
    }
    return true;
}

void MasInstance::SetSamplesPerBuffer(uint32_t frames)
{
    procHost.SetSamplesPerBuffer(frames);
    // The pool is remade before Changed is sent, so the class sees the new size through the
    // process host.
    host.SendChanged(kMasInternalBufSizeChanged);
}

bool MasInstance::WriteSettings(MasStream* stream, std::string* error)
{
    if (!settings || !stream) return false;
    stream->Clear();
    std::vector<MasSettingID> ids;
    for (int32_t i = 0; i < settings->GetNumSettings(); ++i)
        ids.push_back(settings->MapSettingIndexToID(i));
    // 'byps' is always written last, after the mapped settings, even if the effect maps it too.
    ids.push_back(FourCC("byps"));
    for (MasSettingID id : ids) {
        MasExceptionRecord e;
        // BeginWrite empties that setting's bytes, so the effect's writes replace any earlier
        // data.
        stream->BeginWrite(id);
        settings->WriteSetting(&e, id, stream);
        if (e.raised) {
            if (error) *error = std::string("WriteSetting failed: ") + e.exception.text;
            return false;
        }
    }
    return true;
}

bool MasInstance::ReadSetting(MasStream& stream, MasSettingID id, std::string* error)
{
    if (!settings || !stream.BeginRead(id)) return false;
    MasExceptionRecord e;
    // The effect is told the stored size up front, and must consume exactly that much.
    const uint32_t size = stream.BytesLeft();
    settings->ReadSetting(&e, size, id, 0, &stream);
    if (e.raised) {
        if (error) *error = std::string("ReadSetting failed: ") + e.exception.text;
        return false;
    }
    if (stream.BytesLeft() != 0) {
        if (error) *error = "ReadSetting left bytes of the setting unread";
        return false;
    }
    return true;
}

bool MasInstance::ReadSettings(MasStream& stream, std::string* error)
{
    // A missing id or any failure stops the loop; settings read before it stay applied.
    for (const MasStream::Setting& s : stream.Settings())
        if (!ReadSetting(stream, s.id, error)) return false;
    return true;
}

bool MasInstance::OpenPane(std::string* error)
{
    if (!effect) return false;
    MasExceptionRecord e;
    pane = effect->MakePane(&e);
    if (!pane) {
        if (error)
            *error = std::string("MakePane failed: ") + (e.raised ? e.exception.text : "no error given");
        return false;
    }
    // Starts at 1 by 1; the pane can grow it through SetSize.
    hostingPane = std::make_unique<MasHostingPane>(1, 1);
    pane->SetHostingPane(hostingPane.get());
    pane->Initialize();
    DrawPane();
    return true;
}

void MasInstance::DrawPane()
{
    // Draws only when a pane is open; the box is the hosting pane's full size.
    if (!pane || !hostingPane) return;
    Rect box;
    hostingPane->GetBox(&box);
    pane->Draw(&box);
}

void MasInstance::ReleasePane()
{
    if (pane) pane->Release();
    pane = nullptr;
}

void MasInstance::ReleaseProc()
{
    if (proc) proc->Release();
    proc = nullptr;
}

void MasInstance::ReleaseEffect()
{
    if (effect) effect->Release();
    effect = nullptr;
    // Settings belong to the effect, so the pointer is cleared with it without a Release of its
    // own.
    settings = nullptr;
}
