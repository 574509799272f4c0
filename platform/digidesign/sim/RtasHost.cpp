/*
 * Drives a plug-in module as a host would. It loads the shared object, hands the module a callback
 * table whose `host` is this RtasHost, and keeps the routine table the module answers. Each
 * Instance wraps one process handle and routes its control, chunk, MIDI, page-table and view calls
 * through that routine table, so the host must stay loaded while its instances are in use; Unload
 * deletes every instance before calling the module's close routine and unmapping it. Library
 * callbacks arrive at static Cb functions that recover the host from `host` and log what the
 * plug-in asked. A control set is echoed back as automation unless its lane is in Read mode, and
 * rendering advances the shared transport at 960000 ticks per quarter note.
 */
#include "platform/digidesign/sim/RtasHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

namespace
{
std::string ModuleOf(const std::string& path)
{
    // A directory is taken as a bundle whose module is named after the folder: "/p/Foo.dpm/" has
    // its trailing slash stripped and becomes "/p/Foo.dpm/Foo.dpm.so".
    if (!std::filesystem::is_directory(path)) return path;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A folder name with no '/' makes find_last_of answer npos, and npos + 1 wraps to 0, so "Foo"
    // becomes "Foo/Foo.so".
    return folder + "/" + folder.substr(folder.find_last_of('/') + 1) + ".so";
}

RtasHost* HostOf(void* host)
{
    return static_cast<RtasHost*>(host);
}
} // namespace

RtasHost::RtasHost() = default;

RtasHost::~RtasHost()
{
    Unload();
}

bool RtasHost::Load(const std::string& path, std::string* error)
{
    // Loading over a loaded module first tears it down together with all its instances.
    Unload();
    const std::string module = ModuleOf(path);
    // Modules stay mapped after they are closed, as a Digidesign host keeps plug-in code for the
    // session: libraries they pulled in (the FFT library's planner memory) are not orphaned.
    fModule = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!fModule) {
        if (error) *error = std::string("cannot load ") + module + ": " + dlerror();
        return false;
    }
    auto entry = reinterpret_cast<DgNewMachOPlugInFn>(dlsym(fModule, "NewMachOPlugIn"));
    auto close = reinterpret_cast<DgCloseMachOPlugInFn>(dlsym(fModule, "CloseMachOPlugIn"));
    if (!entry || !close) {
        if (error) *error = module + " has no NewMachOPlugIn/CloseMachOPlugIn";
        dlclose(fModule);
        fModule = nullptr;
        return false;
    }
    std::string why;
    // LoadEntry has already called CloseMachOPlugIn on refusal, so only the handle is left to
    // close here.
    if (!LoadEntry(entry, close, &why)) {
        if (error) *error = module + ": " + why;
        dlclose(fModule);
        fModule = nullptr;
        return false;
    }
    return true;
}

bool RtasHost::LoadEntry(DgNewMachOPlugInFn entry, DgCloseMachOPlugInFn close, std::string* error)
{
    // When called directly with no module mapped, this tears down any earlier entry first. Load
    // has already done that, and must not have its fresh handle closed.
    if (!fModule) Unload();
    fClose = close;
    fCallbacks = DgHostCallbacks{};
    fCallbacks.size = sizeof(DgHostCallbacks);
    // Every callback gets this object back as `host` and HostOf casts it back, so a live RtasHost
    // must sit at this address whenever the module calls.
    fCallbacks.host = this;
    fCallbacks.initFic = CbInitFic;
    fCallbacks.ficGestalt = CbGestalt;
    fCallbacks.maxRTASQuantum = CbMaxQuantum;
    fCallbacks.setControlValue = CbSetControlValue;
    fCallbacks.touchControl = CbTouch;
    fCallbacks.releaseControl = CbRelease;
    fCallbacks.tokenIdle = CbTokenIdle;
    fCallbacks.currentTempo = CbTempo;
    fCallbacks.currentTickPosition = CbTicks;
    fCallbacks.transportPlaying = CbPlaying;
    fCallbacks.xcmd = xcmdHook;
    const int32_t status = entry(&fCallbacks, &fRoutines);
    // A table of another size is refused just like a nonzero status, so a module built against a
    // different DgRoutines layout is never used. In that case the message shows status 0.
    if (status != 0 || !fRoutines || fRoutines->size != sizeof(DgRoutines)) {
        if (error) *error = "the plug-in declined to load (" + std::to_string(status) + ")";
        fRoutines = nullptr;
        // The module's close routine runs even on refusal. The pointer is then cleared so that
        // Unload does not call it a second time.
        fClose();
        fClose = nullptr;
        return false;
    }
    return true;
}

void RtasHost::Unload()
{
    // Delete erases its entry, so taking the back until the vector is empty reaches every
    // instance. Each one is deleted while the routine table is still valid.
    while (!fInstances.empty())
        Delete(fInstances.back().get());
    if (fClose) fClose();
    fClose = nullptr;
    fRoutines = nullptr;
    if (fModule) dlclose(fModule);
    fModule = nullptr;
}

std::vector<DgTypeInfo> RtasHost::Types() const
{
    std::vector<DgTypeInfo> types;
    if (!fRoutines) return types;
    // An index whose typeInfo fails is skipped, so the result can be shorter than numTypes.
    for (int32_t i = 0, n = fRoutines->numTypes(); i < n; ++i) {
        DgTypeInfo info{};
        if (fRoutines->typeInfo(i, &info) == 0) types.push_back(info);
    }
    return types;
}

int32_t RtasHost::GroupGestalt(uint32_t selector, int32_t* result) const
{
    // Type 0 stands for the group as a whole. The answer is -1 when nothing is loaded.
    return fRoutines ? fRoutines->groupGestalt(0, selector, result) : -1;
}

RtasHost::Instance* RtasHost::Instantiate(uint32_t typeID, int32_t sampleRate, int32_t* error, int32_t inputs,
                                          int32_t outputs)
{
    if (error) *error = -1;
    if (!fRoutines) return nullptr;
    DgTypeInfo type{};
    // The last type with a matching ID wins. With no match the type stays zeroed, yet instantiate
    // is still tried and the instance keeps the zeroed record.
    for (const DgTypeInfo& t : Types())
        if (t.typeID == typeID) type = t;
    DgInstance* handle = nullptr;
    const int32_t status = fRoutines->instantiate(typeID, sampleRate, inputs, outputs, &handle);
    if (error) *error = status;
    // `error` holds the library's status; -1 means only that nothing was loaded.
    if (status != 0 || !handle) return nullptr;
    fInstances.push_back(std::make_unique<Instance>(this, handle, type, sampleRate, inputs, outputs));
    return fInstances.back().get();
}

void RtasHost::Delete(Instance* instance)
{
    auto it = std::find_if(fInstances.begin(), fInstances.end(),
                           [instance](const std::unique_ptr<Instance>& p) { return p.get() == instance; });
    if (it == fInstances.end()) return;
    // The view and its port are removed before the process they belong to.
    instance->CloseView();
    fRoutines->deleteProcess(instance->Handle());
    fInstances.erase(it);
}

void RtasHost::DeleteWithViewOpen(Instance* instance)
{
    auto it = std::find_if(fInstances.begin(), fInstances.end(),
                           [instance](const std::unique_ptr<Instance>& p) { return p.get() == instance; });
    if (it == fInstances.end()) return;
    // deleteProcess removes the view itself, so CloseView is skipped and fView is cleared to keep
    // anything from deleting it again. The port stays, and the Instance destructor disposes it.
    fRoutines->deleteProcess(instance->Handle());
    instance->fView = nullptr; // the library deleted it with the process
    fInstances.erase(it);
}

RtasHost::Instance* RtasHost::Find(DgInstance* handle)
{
    for (auto& p : fInstances)
        if (p->Handle() == handle) return p.get();
    return nullptr;
}

void RtasHost::UseSimulatedClock() const
{
    if (fRoutines) fRoutines->useSimulatedClock(0);
}

void RtasHost::AdvanceTicks(uint32_t ticks) const
{
    if (fRoutines) fRoutines->advanceTicks(ticks);
}

// ---- callbacks from the library ----

int32_t RtasHost::CbInitFic(void* host)
{
    // initFicCalls counts the connections the library makes, and initFicError becomes the
    // library's InitFic result.
    ++HostOf(host)->initFicCalls;
    return HostOf(host)->initFicError;
}

int32_t RtasHost::CbGestalt(void* host, uint32_t selector)
{
    // Only 'vqta' can answer 1, and only while variableQuanta is set; every other selector answers
    // 0.
    return selector == 0x76717461 /* 'vqta' */ && HostOf(host)->variableQuanta ? 1 : 0;
}

int32_t RtasHost::CbMaxQuantum(void* host)
{
    return HostOf(host)->maximumQuantum;
}

// The engine records what the plug-in sets and echoes it at once (UpdateControlValue, then
// UpdateControlGraphic), except on a lane that plays automation.
void RtasHost::CbSetControlValue(void* host, DgInstance* process, int32_t index, int32_t value)
{
    RtasHost* self = HostOf(host);
    self->log.push_back("set " + std::to_string(index) + " " + std::to_string(value));
    Instance* instance = self->Find(process);
    // A handle the host does not know counts as Off: it is logged and echoed but not recorded.
    LaneMode mode = instance ? instance->GetLaneMode(index) : LaneMode::Off;
    if (instance && (mode == LaneMode::Write || mode == LaneMode::Touch)) instance->Record(index, value);
    if (mode == LaneMode::Read) return;
    self->log.push_back("update " + std::to_string(index) + " " + std::to_string(value));
    self->fRoutines->updateControlValue(process, index, value);
    self->log.push_back("graphic " + std::to_string(index));
    self->fRoutines->updateControlGraphic(process, index, value);
}

void RtasHost::CbTouch(void* host, DgInstance*, int32_t index)
{
    HostOf(host)->log.push_back("touch " + std::to_string(index));
}

void RtasHost::CbRelease(void* host, DgInstance*, int32_t index)
{
    HostOf(host)->log.push_back("release " + std::to_string(index));
}

void RtasHost::CbTokenIdle(void* host, DgInstance*)
{
    HostOf(host)->log.push_back("tokenIdle");
}

double RtasHost::CbTempo(void* host)
{
    return HostOf(host)->transport.tempo;
}

int64_t RtasHost::CbTicks(void* host)
{
    return HostOf(host)->transport.ticks;
}

int32_t RtasHost::CbPlaying(void* host)
{
    return HostOf(host)->transport.playing ? 1 : 0;
}

// ---- Instance ----

RtasHost::Instance::Instance(RtasHost* host, DgInstance* handle, const DgTypeInfo& type, int32_t rate,
                             int32_t inputs, int32_t outputs)
    : fHost(host), fHandle(handle), fType(type), fRate(rate), fInputs(inputs), fOutputs(outputs),
      fInConnections(size_t(std::max(inputs, 0))), fOutConnections(size_t(std::max(outputs, 0)))
{
}

RtasHost::Instance::~Instance()
{
    // The port is disposed through the module, so this needs the routine table to still be set.
    if (fPort && fHost->fRoutines) fHost->fRoutines->disposePort(fPort);
}

int32_t RtasHost::Instance::Latency() const
{
    int32_t samples = 0;
    // The status is ignored, so a failed query reads as 0 samples.
    fHost->fRoutines->getDelaySamples(fHandle, &samples);
    return samples;
}

int32_t RtasHost::Instance::BufferSize() const
{
    return fHost->fRoutines->getBufferSize(fHandle);
}

void RtasHost::Instance::Render(float** inputs, float** outputs, int32_t frames)
{
    fHost->fRoutines->renderAudio(fHandle, inputs, outputs, frames);
    // fPosition counts the frames rendered, and Record stamps automation points with it.
    fPosition += frames;
    Transport& t = fHost->transport;
    // For 512 frames at 48000 Hz and 120 bpm the step is 512/48000 × 2 × 960000 = 20480 ticks. The
    // cast truncates, so a fraction lost in one block is not carried into the next.
    if (t.advance && t.playing && fRate > 0 && t.tempo > 0)
        t.ticks += int64_t(double(frames) / fRate * (t.tempo / 60.0) * 960000.0);
}

void RtasHost::Instance::RenderLong(float** inputs, int32_t numInputs, float** outputs, int32_t numOutputs,
                                    int32_t frames)
{
    // Long input is split into blocks of the plug-in's buffer size, never below 1: 1000 frames at
    // 256 render as 256, 256, 256 and 232. Channels past 32 are ignored.
    const int32_t quantum = std::max(1, BufferSize());
    float* in[32] = {};
    float* out[32] = {};
    numInputs = std::clamp(numInputs, 0, 32);
    numOutputs = std::clamp(numOutputs, 0, 32);
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(quantum, frames - done);
        for (int c = 0; c < numInputs; ++c)
            in[c] = inputs[c] + done;
        for (int c = 0; c < numOutputs; ++c)
            out[c] = outputs[c] + done;
        Render(in, out, n);
        done += n;
    }
}

int32_t RtasHost::Instance::ProcessOffline(float** inputs, float** outputs, int32_t length, bool flag,
                                           std::vector<int32_t>* outputCounts,
                                           std::vector<int32_t>* inputCounts)
{
    // The connections live as long as the instance: a request allocates nothing on the host's side.
    if (fInConnections.size() < size_t(fInputs)) fInConnections.resize(size_t(fInputs));
    // Each connection's count starts at `length`; the plug-in may change it, and the counts are
    // read back after the call.
    if (fOutConnections.size() < size_t(fOutputs)) fOutConnections.resize(size_t(fOutputs));
    for (int32_t c = 0; c < fInputs; ++c)
        fInConnections[size_t(c)] = DgConnection{inputs[c], length};
    for (int32_t c = 0; c < fOutputs; ++c)
        fOutConnections[size_t(c)] = DgConnection{outputs[c], length};
    const int32_t answer = fHost->fRoutines->processAudio(fHandle, fInConnections.data(), fInputs,
                                                          fOutConnections.data(), fOutputs, flag ? 1 : 0);
    if (outputCounts) {
        outputCounts->clear();
        for (int32_t c = 0; c < fOutputs; ++c)
            outputCounts->push_back(fOutConnections[size_t(c)].count);
    }
    if (inputCounts) {
        inputCounts->clear();
        for (int32_t c = 0; c < fInputs; ++c)
            inputCounts->push_back(fInConnections[size_t(c)].count);
    }
    // A call with the flag set leaves fPosition where it was.
    if (!flag) fPosition += length;
    return answer;
}

int32_t RtasHost::Instance::NumControls() const
{
    return fHost->fRoutines->numControls(fHandle);
}

int32_t RtasHost::Instance::BypassIndex() const
{
    return fHost->fRoutines->masterBypassIndex(fHandle);
}

bool RtasHost::Instance::Info(int32_t index, DgControlInfo* out) const
{
    return fHost->fRoutines->controlInfo(fHandle, index, out) == 0;
}

std::string RtasHost::Instance::Name(int32_t index, int32_t length) const
{
    // The zeroed buffer holds length + 1 bytes, as controlName expects, so the text is terminated
    // even when the plug-in writes `length` characters.
    std::vector<char> buffer(size_t(std::max(length, 0)) + 1, 0);
    fHost->fRoutines->controlName(fHandle, index, length, buffer.data());
    return buffer.data();
}

std::string RtasHost::Instance::ValueText(int32_t index, int32_t value, int32_t max) const
{
    std::vector<char> buffer(size_t(std::max(max, 0)) + 1, 0);
    // The buffer holds max + 1 zeroed bytes, so the text ends even at `max` characters.
    fHost->fRoutines->controlValueString(fHandle, index, value, buffer.data(), max);
    return buffer.data();
}

int32_t RtasHost::Instance::Value(int32_t index) const
{
    DgControlInfo info{};
    // A failed Info reads as 0, which cannot be told apart from a real value of 0.
    return Info(index, &info) ? info.value : 0;
}

RtasHost::LaneMode RtasHost::Instance::GetLaneMode(int32_t index) const
{
    auto it = fModes.find(index);
    return it == fModes.end() ? LaneMode::Off : it->second;
}

void RtasHost::Instance::Record(int32_t index, int32_t value)
{
    // Points collect per control index in call order, each stamped with the current render
    // position.
    fLanes[index].push_back(Point{fPosition, value});
}

void RtasHost::Instance::Automate(int32_t index, int32_t value)
{
    // These are the same two steps CbSetControlValue echoes, but without logging or recording.
    fHost->fRoutines->updateControlValue(fHandle, index, value);
    fHost->fRoutines->updateControlGraphic(fHandle, index, value);
}

int32_t RtasHost::Instance::NumChanges() const
{
    int32_t changes = 0;
    fHost->fRoutines->numChanges(fHandle, &changes);
    return changes;
}

std::vector<uint8_t> RtasHost::Instance::SaveChunk(uint32_t id)
{
    int32_t size = 0;
    // An error or a size of zero or less yields an empty vector.
    if (fHost->fRoutines->chunkSize(fHandle, id, &size) != 0 || size <= 0) return {};
    // The engine hands out blocks it has used before: never zeroed.
    std::vector<uint8_t> block(size_t(size), 0xAA);
    // If getChunk fails, the filled block is discarded and an empty vector is returned.
    if (fHost->fRoutines->getChunk(fHandle, id, block.data(), size) != 0) return {};
    return block;
}

int32_t RtasHost::Instance::RestoreChunk(const std::vector<uint8_t>& chunk, uint32_t id)
{
    return fHost->fRoutines->setChunk(fHandle, id, chunk.data(), int32_t(chunk.size()));
}

int32_t RtasHost::Instance::CompareChunk(const std::vector<uint8_t>& chunk, bool* equal)
{
    int32_t same = 0;
    const int32_t error = fHost->fRoutines->compareChunk(fHandle, chunk.data(), int32_t(chunk.size()), &same);
    if (equal) *equal = same != 0;
    return error;
}

std::string RtasHost::Instance::DescribeChunk(uint32_t id)
{
    unsigned char name[256] = {};
    fHost->fRoutines->describeChunk(fHandle, id, name);
    // The name is a Pascal string: byte 0 is its length, up to 255, which the 256-byte buffer can
    // always hold.
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

int32_t RtasHost::Instance::SendMidi(uint8_t status, uint8_t data1, uint8_t data2)
{
    // Status and data go in bytes 8–10 of the packet layout and the other bytes stay zero. The
    // result is -1 when the process has no delivery node.
    uint8_t packet[16] = {};
    packet[8] = status;
    packet[9] = data1;
    packet[10] = data2;
    return fHost->fRoutines->deliverMidi(fHandle, packet, int32_t(sizeof packet));
}

bool RtasHost::Instance::HasTable(uint32_t table, int16_t perPage)
{
    return fHost->fRoutines->hasCustomizedPageTable(fHandle, table, perPage) != 0;
}

int32_t RtasHost::Instance::NumPages(uint32_t table, int16_t perPage)
{
    return fHost->fRoutines->numControlPages(fHandle, table, perPage);
}

int32_t RtasHost::Instance::ControlForPage(uint32_t table, int16_t perPage, int32_t page, int32_t slot)
{
    return fHost->fRoutines->controlForPage(fHandle, table, perPage, page, slot);
}

int32_t RtasHost::Instance::ChooseControl(int16_t v, int16_t h)
{
    // The result stays -1 if chooseControl writes nothing.
    int32_t result = -1;
    fHost->fRoutines->chooseControl(fHandle, v, h, &result);
    return result;
}

bool RtasHost::Instance::OpenView()
{
    const DgRoutines* r = fHost->fRoutines;
    // An open view is reused, and a second call creates nothing.
    if (fView) return true;
    fView = r->createView(fHandle);
    if (!fView) return false;
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    r->viewNeededRect(fView, &top, &left, &bottom, &right);
    // The size is clamped to at least 1 × 1, so an empty rect 0, 0, 0, 0 still gets a port.
    fWidth = int16_t(std::max(1, right - left));
    fHeight = int16_t(std::max(1, bottom - top));
    if (fPort) r->disposePort(fPort);
    fPort = r->newPort(fWidth, fHeight);
    r->viewSetPort(fView, fPort);
    // The window appears: drawn once before any idle.
    if (fPort) r->viewDraw(fView);
    // The answer is false when no port could be made, although the view stays open.
    return fPort != nullptr;
}

void RtasHost::Instance::Size(int16_t* width, int16_t* height) const
{
    if (width) *width = fWidth;
    if (height) *height = fHeight;
}

void RtasHost::Instance::Draw()
{
    if (fView) fHost->fRoutines->viewDraw(fView);
}

int32_t RtasHost::Instance::Click(int16_t v, int16_t h, uint32_t modifiers, const int16_t* toVH,
                                  uint32_t holdTicks)
{
    if (!fView) return -1;
    const DgRoutines* r = fHost->fRoutines;
    // Without toVH, the release happens at the press point.
    const int16_t tv = toVH ? toVH[0] : v, th = toVH ? toVH[1] : h;
    // The port sits at 0, 0 of the module's desktop, so local and global points are the same.
    r->setMouse(v, h);
    // Both events are queued before viewMouseDown runs, so they are waiting when it handles the
    // press. The drag falls due halfway through holdTicks and the up just after it: with 10 ticks,
    // they come at 6 and 11. The + 1 keeps either from being due at once.
    if (toVH) r->postMouse(kDgMouseDragged, tv, th, modifiers, holdTicks / 2 + 1);
    r->postMouse(kDgMouseUp, tv, th, modifiers, holdTicks + 1);
    return r->viewMouseDown(fView, v, h, modifiers);
}

bool RtasHost::Instance::Key(char c, uint32_t modifiers)
{
    int32_t handled = 0;
    // keyCode is passed as 0, so only the character code identifies the key. handled stays 0 when
    // there is no view.
    if (fView) fHost->fRoutines->viewKey(fView, uint8_t(c), 0, modifiers, &handled);
    return handled != 0;
}

void RtasHost::Instance::Idle()
{
    if (fView) fHost->fRoutines->viewIdle(fView);
    // The process idles even when no view is open.
    fHost->fRoutines->doIdle(fHandle);
}

void RtasHost::Instance::RemovePort()
{
    // The port is detached but kept, and RestorePort reattaches the same one.
    if (fView) fHost->fRoutines->viewSetPort(fView, nullptr);
}

void RtasHost::Instance::RestorePort()
{
    if (fView) fHost->fRoutines->viewSetPort(fView, fPort);
}

void RtasHost::Instance::CloseView()
{
    if (!fView) return;
    fHost->fRoutines->deleteView(fView);
    fView = nullptr;
    if (fPort) fHost->fRoutines->disposePort(fPort);
    fPort = nullptr;
}

bool RtasHost::Instance::WritePNG(const std::string& path) const
{
    return fPort && fHost->fRoutines->writePortPNG(fPort, path.c_str()) == 0;
}

uint32_t RtasHost::Instance::Pixel(int16_t h, int16_t v) const
{
    // With no port the answer is 0, the same as a black pixel.
    return fPort ? fHost->fRoutines->portPixel(fPort, h, v) : 0;
}
