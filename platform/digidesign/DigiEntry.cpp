// The library's load entry and routine table. Every RTAS deliverable compiles this file itself (an
// entry in a static library would never be linked); it is the only part of the module the host sees.
//
// Section threads follow the routine table (DigiPlugInABI.h): group, controls, chunks, pages, views
// and system on the host's main thread; rendering on its audio or offline thread (no allocation, no
// lock); MIDI on its MIDI thread.
#include "platform/digidesign/CDialogView.h"
#include "platform/digidesign/CEffectType.h"
#include "platform/digidesign/CPluginControl.h"
#include "platform/digidesign/CProcess.h"
#include "platform/digidesign/CProcessGroup.h"
#include "platform/digidesign/DigiPlugInABI.h"
#include "platform/digidesign/DirectMidi.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/Time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// The group made at load and deleted by CloseMachOPlugIn; null before load and after a declined
// load.
CProcessGroup* gGroup = nullptr;
// A copy of the host's callback table, so the host's own struct need not outlive NewMachOPlugIn;
// FicHost hands it out only while gLoaded is set.
DgHostCallbacks gHostCallbacks{};
bool gLoaded = false;

CProcess* ProcessOf(DgInstance* handle)
{
    // An instance handle is the process's own address (CProcess::GetInstanceHandle), so this only
    // reverses that cast; a null handle gives null.
    return reinterpret_cast<CProcess*>(handle);
}

CProcessControl* ControlOf(DgInstance* handle, int32_t index)
{
    CProcess* process = ProcessOf(handle);
    // dynamic_cast gives null for a control that is not a CProcessControl, so every control
    // routine then answers paramErr for that index.
    return process ? dynamic_cast<CProcessControl*>(process->GetControl(index)) : nullptr;
}

CDialogView* ViewOf(DgView* handle)
{
    return reinterpret_cast<CDialogView*>(handle);
}

// The process a view belongs to, found through the processes' own view pointers.
struct ViewRecord {
    CDialogView* view;
    CProcess* process;
};
// Fixed table of open views; while all 64 slots are in use, CreateView refuses another view.
ViewRecord gViews[64];

void ForgetView(CDialogView* view)
{
    for (ViewRecord& r : gViews)
        if (r.view == view) {
            // The process's pointer is cleared only if it still names this view; the slot is then
            // emptied for reuse.
            if (r.process && r.process->GetView() == view) r.process->SetView(nullptr);
            r = ViewRecord{};
        }
}

// ---- group (host main thread) ----

int32_t NumTypes()
{
    return gGroup ? gGroup->GetNumTypes() : 0;
}

int32_t TypeInfo(int32_t index, DgTypeInfo* out)
{
    CProcessType* type = gGroup ? gGroup->GetType(index) : nullptr;
    // An out-of-range index or a null record gives paramErr. The record is zeroed first, so unused
    // gestalt slots and name bytes read 0.
    if (!type || !out) return paramErr;
    *out = DgTypeInfo{};
    out->typeID = type->GetTypeID();
    out->productID = type->GetProductID();
    out->category = type->GetCategory();
    out->isAS = type->IsAS() ? 1 : 0;
    out->inputStem = type->GetInputStem();
    out->outputStem = type->GetOutputStem();
    out->sampleRateSupport = type->GetSampleRateSupport();
    const auto& gestalts = type->GetGestalts();
    // The record carries at most 8 gestalts: a type with 10 reports its first 8 in the order they
    // were added.
    out->numGestalts = int32_t(std::min<size_t>(gestalts.size(), 8));
    std::copy_n(gestalts.begin(), out->numGestalts, out->gestalts);
    // snprintf cuts a name longer than the record's buffer and keeps it terminated.
    std::snprintf(out->name, sizeof out->name, "%s", type->GetTypeName());
    return noErr;
}

int32_t GroupGestalt(uint32_t type, uint32_t selector, int32_t* result)
{
    // Before load, or after a declined load, there is no group to ask.
    return gGroup ? gGroup->Gestalt(type, selector, result) : kFicNotConnectedErr;
}

int32_t Instantiate(uint32_t typeID, int32_t sampleRate, int32_t inputs, int32_t outputs, DgInstance** result)
{
    if (!result) return paramErr;
    *result = nullptr;
    if (!gGroup) return kFicNotConnectedErr;
    // The pending values must be stored before InstantiateProcess, because the type reads them
    // from the group while it creates the process.
    gGroup->fPendingRate = sampleRate;
    gGroup->fPendingInputs = inputs;
    gGroup->fPendingOutputs = outputs;
    CEffectProcess* process = nullptr;
    const int32_t error = gGroup->InstantiateProcess(typeID, &process);
    if (error != noErr) return error;
    // A group whose InstantiateProcess reports no error but makes no process is reported as an
    // unknown type.
    if (!process) return kFicUnknownTypeErr;
    *result = static_cast<CProcess*>(process)->GetInstanceHandle();
    return noErr;
}

// Declared here because DeleteProcess removes the process's view through it.
void DeleteView(DgView* handle);

void DeleteProcess(DgInstance* handle)
{
    CProcess* process = ProcessOf(handle);
    if (!process) return;
    // A view never outlives its process.
    if (CDialogView* view = process->GetView()) DeleteView(reinterpret_cast<DgView*>(view));
    // Deleting the process also deletes the controls it owns.
    delete process;
}

// ---- rendering (audio or offline thread: no allocation, no lock) ----

void RenderAudio(DgInstance* handle, float** inputs, float** outputs, int32_t frames)
{
    // Only RTAS processes render; a call for any other process, or a null handle, is ignored.
    if (auto* rtas = dynamic_cast<CEffectProcessRTAS*>(ProcessOf(handle)))
        rtas->RenderAudio(inputs, outputs, frames);
}

int32_t ProcessAudio(DgInstance* handle, DgConnection* inputs, int32_t numInputs, DgConnection* outputs,
                     int32_t numOutputs, int32_t flag)
{
    auto* as = dynamic_cast<CEffectProcessAS*>(ProcessOf(handle));
    if (!as) return 0;
    // The connections exist only for this one call and are cleared afterwards, so the process
    // never keeps the host's arrays past the request. A process that is not AS reports 0 samples.
    as->SetConnections(inputs, numInputs, outputs, numOutputs);
    const int32_t length = as->ProcessAudio(flag != 0);
    as->SetConnections(nullptr, 0, nullptr, 0);
    return length;
}

int32_t GetDelaySamples(DgInstance* handle, int32_t* samples)
{
    auto* effect = dynamic_cast<CEffectProcess*>(ProcessOf(handle));
    // A null result pointer is refused here, before the process's override sees it.
    if (!effect || !samples) return paramErr;
    return effect->GetDelaySamplesLong(samples);
}

int32_t GetBufferSize(DgInstance* handle)
{
    auto* effect = dynamic_cast<CEffectProcess*>(ProcessOf(handle));
    // 0 for a null handle or a process that is not an effect.
    return effect ? effect->GetBufferSize() : 0;
}

// ---- controls (host main thread) ----

int32_t NumControls(DgInstance* handle)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->GetNumControls() : 0;
}

int32_t MasterBypassIndex(DgInstance* handle)
{
    CProcess* process = ProcessOf(handle);
    // A null handle gives 0, the same as a process that never set a bypass index.
    return process ? process->GetMasterBypassControlIndex() : 0;
}

int32_t ControlInfo(DgInstance* handle, int32_t index, DgControlInfo* out)
{
    CProcessControl* control = ControlOf(handle, index);
    if (!control || !out) return paramErr;
    *out = DgControlInfo{};
    out->id = control->GetID();
    out->steps = control->GetNumSteps();
    out->automatable = control->IsAutomatable();
    out->defaultValue = control->GetDefaultValue();
    out->value = control->GetValue();
    out->flag = control->GetFlag();
    // Asks for at most 31 characters and then forces byte 31 to NUL, so the name field stays
    // terminated whatever the override wrote.
    control->GetNameOfLength(out->name, 31, 0);
    out->name[31] = 0;
    return noErr;
}

int32_t ControlName(DgInstance* handle, int32_t index, int32_t length, char* out)
{
    CProcessControl* control = ControlOf(handle, index);
    // A negative length is refused; the caller's buffer must hold length + 1 bytes, as
    // GetNameOfLength writes a NUL after the text.
    if (!control || !out || length < 0) return paramErr;
    control->GetNameOfLength(out, length, 0);
    return noErr;
}

int32_t ControlValueString(DgInstance* handle, int32_t index, int32_t value, char* out, int32_t max)
{
    CProcessControl* control = ControlOf(handle, index);
    if (!control || !out || max < 0) return paramErr;
    control->GetValueString(out, max, value);
    return noErr;
}

int32_t UpdateControlValue(DgInstance* handle, int32_t index, int32_t value)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->UpdateControlValue(index, value) : paramErr;
}

int32_t UpdateControlGraphic(DgInstance* handle, int32_t index, int32_t value)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->UpdateControlGraphic(index, value) : paramErr;
}

int32_t NumChanges(DgInstance* handle, int32_t* changes)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->GetNumChanges(changes) : paramErr;
}

int32_t ChooseControl(DgInstance* handle, int16_t v, int16_t h, int32_t* result)
{
    CProcess* process = ProcessOf(handle);
    // The host passes the coordinates separately; Point takes them vertical first.
    return process ? process->ChooseControl(Point{v, h}, result) : paramErr;
}

int32_t DoIdle(DgInstance* handle)
{
    CProcess* process = ProcessOf(handle);
    if (!process) return paramErr;
    // Process idle gets no event record; only views receive one, through ViewIdle.
    process->DoIdle(nullptr);
    return noErr;
}

// ---- chunks (host main thread) ----

int32_t NumChunks(DgInstance* handle, int32_t* count)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->GetNumChunks(count) : paramErr;
}

int32_t IndexedChunkID(DgInstance* handle, int32_t index, uint32_t* id)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->GetIndexedChunkID(index, id) : paramErr;
}

int32_t ChunkSize(DgInstance* handle, uint32_t id, int32_t* size)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->GetChunkSize(id, size) : paramErr;
}

// The block the host hands out is `length` bytes; the library refuses one smaller than the size it
// asked for.
int32_t GetChunk(DgInstance* handle, uint32_t id, void* chunk, int32_t length)
{
    CProcess* process = ProcessOf(handle);
    int32_t size = 0;
    if (!process || !chunk) return paramErr;
    process->GetChunkSize(id, &size);
    // A block shorter than the size the process reports, or a size below the chunk header, is
    // refused before GetChunk can write: with size 100 and length 80 the call returns paramErr.
    if (length < size || size < kSFicPlugInChunkHeaderSize) return paramErr;
    return process->GetChunk(id, static_cast<SFicPlugInChunk*>(chunk));
}

int32_t SetChunk(DgInstance* handle, uint32_t id, const void* chunk, int32_t length)
{
    CProcess* process = ProcessOf(handle);
    if (!process || !chunk || length < 0) return paramErr;
    // The block length is visible to the process only during SetChunk, so it can bound its reads
    // by it; it is reset to 0 even when SetChunk fails.
    process->SetChunkBlockLength(length);
    const int32_t error = process->SetChunk(id, static_cast<SFicPlugInChunk*>(const_cast<void*>(chunk)));
    process->SetChunkBlockLength(0);
    return error;
}

int32_t CompareChunk(DgInstance* handle, const void* chunk, int32_t length, int32_t* equal)
{
    CProcess* process = ProcessOf(handle);
    if (!process || !chunk || length < 0 || !equal) return paramErr;
    Boolean same = 0;
    process->SetChunkBlockLength(length);
    // Same bracketing as SetChunk; the Boolean answer is widened to 1 or 0 for the host.
    const int32_t error =
        process->CompareActiveChunk(static_cast<SFicPlugInChunk*>(const_cast<void*>(chunk)), &same);
    process->SetChunkBlockLength(0);
    *equal = same ? 1 : 0;
    return error;
}

int32_t DescribeChunk(DgInstance* handle, uint32_t id, unsigned char* name)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->DescribeChunk(id, name) : paramErr;
}

// ---- control surfaces (host main thread) ----

int32_t HasCustomizedPageTable(DgInstance* handle, uint32_t table, int16_t perPage)
{
    CProcess* process = ProcessOf(handle);
    // A null handle reads as no customized table.
    return process && process->HasCustomizedPageTable(table, perPage) ? 1 : 0;
}

int32_t NumControlPages(DgInstance* handle, uint32_t table, int16_t perPage)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->GetNumControlPages(table, perPage) : 0;
}

int32_t ControlForPage(DgInstance* handle, uint32_t table, int16_t perPage, int32_t page, int32_t slot)
{
    CProcess* process = ProcessOf(handle);
    return process ? process->GetControlForPage(table, perPage, page, slot) : 0;
}

// ---- MIDI (the host's MIDI thread) ----

int32_t DeliverMidi(DgInstance* handle, const uint8_t* packet, int32_t length)
{
    auto* midi = dynamic_cast<CEffectProcessMIDI*>(ProcessOf(handle));
    // Processes without MIDI get -1; the packet goes to the process's world, which stays null
    // until LogInToMIDI.
    return midi ? DeliverDirectMidi(midi->GetMIDIWorld(), packet, length) : -1;
}

// ---- views (host main thread) ----

DgView* CreateView(DgInstance* handle)
{
    CProcess* process = ProcessOf(handle);
    // A second view for the same process is refused while the first one is open.
    if (!process || process->GetView()) return nullptr; // one view per process
    CDialogView* view = process->CreateCPlugInView();
    if (!view) return nullptr;
    for (ViewRecord& r : gViews)
        if (!r.view) {
            r = ViewRecord{view, process};
            process->SetView(view);
            return reinterpret_cast<DgView*>(view);
        }
    // With all 64 slots taken, the new view is deleted and the host gets null, so the process
    // stays without a view.
    delete view;
    return nullptr;
}

void DeleteView(DgView* handle)
{
    CDialogView* view = ViewOf(handle);
    if (!view) return;
    // ForgetView clears the owning process's pointer first, so a later DeleteProcess never reaches
    // a view that is already deleted.
    ForgetView(view);
    delete view;
}

void ViewSetPort(DgView* handle, void* port)
{
    if (CDialogView* view = ViewOf(handle)) view->SetViewPort(static_cast<GrafPtr>(port));
}

void ViewNeededRect(DgView* handle, int16_t* top, int16_t* left, int16_t* bottom, int16_t* right)
{
    Rect r{0, 0, 0, 0};
    // Without a view the host receives an all-zero rectangle.
    if (CDialogView* view = ViewOf(handle)) r = view->GetNeededRectSize();
    if (top) *top = r.top;
    if (left) *left = r.left;
    if (bottom) *bottom = r.bottom;
    if (right) *right = r.right;
}

void ViewDraw(DgView* handle)
{
    CDialogView* view = ViewOf(handle);
    if (!view) return;
    Rect r = view->GetNeededRectSize();
    // Each draw covers the whole rectangle the view needs.
    view->Draw(&r);
}

int32_t ViewMouseDown(DgView* handle, int16_t v, int16_t h, uint32_t modifiers)
{
    CDialogView* view = ViewOf(handle);
    if (!view) return paramErr;
    EventRecord event{};
    event.what = mouseDown;
    event.where = Point{v, h};
    event.modifiers = EventModifiers(modifiers);
    // TickCount stamps the synthetic event with the module's current tick, which the simulated
    // clock may drive.
    event.when = TickCount();
    return view->DoMouseCommand(&event);
}

int32_t ViewKey(DgView* handle, uint8_t charCode, uint8_t keyCode, uint32_t modifiers, int32_t* handled)
{
    CDialogView* view = ViewOf(handle);
    if (!view) return paramErr;
    EventRecord event{};
    event.what = keyDown;
    // charCode fills the low byte and keyCode the next one: charCode 0x61 with keyCode 0x26 gives
    // message 0x2661.
    event.message = UInt32(charCode) | (UInt32(keyCode) << 8);
    event.modifiers = EventModifiers(modifiers);
    event.when = TickCount();
    bool taken = false;
    const int32_t error = view->DoKeyCommand(&event, &taken);
    // handled may be null; the view's error is returned either way.
    if (handled) *handled = taken ? 1 : 0;
    return error;
}

void ViewIdle(DgView* handle)
{
    EventRecord event{};
    // The view idles with a zeroed event record rather than a null one.
    if (CDialogView* view = ViewOf(handle)) view->DoIdle(&event);
}

// ---- the module's own system (host main thread) ----

void UseSimulatedClock(uint64_t start)
{
    // These system routines let the host drive the module's clock, pending events and offscreen
    // ports directly.
    SolvaneClock::UseSimulated(start);
}

void AdvanceTicks(uint32_t ticks)
{
    SolvaneEvents::AdvanceTicks(ticks);
}

void* NewPort(int16_t width, int16_t height)
{
    GWorldPtr world = nullptr;
    // Rect fields run top, left, bottom, right, so a port 200 wide and 100 high gets bounds {0, 0,
    // 100, 200}. A size of zero or less, or a failed NewGWorld, gives null; the port is 32 bits
    // deep.
    Rect bounds{0, 0, height, width};
    if (width <= 0 || height <= 0 || NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr)
        return nullptr;
    return world;
}

void DisposePort(void* port)
{
    if (port) DisposeGWorld(static_cast<GWorldPtr>(port));
}

int32_t WritePNG(void* port, const char* path)
{
    return port && path ? int32_t(WritePortPNG(static_cast<CGrafPtr>(port), path)) : int32_t(paramErr);
}

uint32_t PortPixel(void* port, int16_t h, int16_t v)
{
    if (!port) return 0;
    PixMapHandle pm = GetGWorldPixMap(static_cast<GWorldPtr>(port));
    // Keeps the low 24 bits of the 32-bit pixel and drops the top byte; a null port or pixmap
    // gives 0.
    return pm ? QDGetPixel32(reinterpret_cast<const BitMap*>(*pm), h, v) & 0xFFFFFF : 0;
}

void PostMouse(uint32_t kind, int16_t v, int16_t h, uint32_t modifiers, uint32_t afterTicks)
{
    SolvaneEvents::PostMouse(kind, Point{v, h}, modifiers, afterTicks);
}

void SetMouse(int16_t v, int16_t h)
{
    SolvaneEvents::SetMouse(Point{v, h});
}

// The order must match DgRoutines in DigiPlugInABI.h; the first field is the table's own size.
const DgRoutines kRoutines = {
    sizeof(DgRoutines),
    NumTypes,
    TypeInfo,
    GroupGestalt,
    Instantiate,
    DeleteProcess,
    RenderAudio,
    ProcessAudio,
    GetDelaySamples,
    GetBufferSize,
    NumControls,
    MasterBypassIndex,
    ControlInfo,
    ControlName,
    ControlValueString,
    UpdateControlValue,
    UpdateControlGraphic,
    NumChanges,
    ChooseControl,
    DoIdle,
    NumChunks,
    IndexedChunkID,
    ChunkSize,
    GetChunk,
    SetChunk,
    CompareChunk,
    DescribeChunk,
    HasCustomizedPageTable,
    NumControlPages,
    ControlForPage,
    DeliverMidi,
    CreateView,
    DeleteView,
    ViewSetPort,
    ViewNeededRect,
    ViewDraw,
    ViewMouseDown,
    ViewKey,
    ViewIdle,
    UseSimulatedClock,
    AdvanceTicks,
    NewPort,
    DisposePort,
    WritePNG,
    PortPixel,
    PostMouse,
    SetMouse,
};
} // namespace

// ---- the library's connection to its host ----

struct FicServer {
    const DgHostCallbacks* callbacks;
};
namespace
{
// The single server object; gOurFicServer points at it only after InitFic succeeds, and is cleared
// again when FreeFicObjects reaches zero or at close.
FicServer gServer{};
}
FicServer* gOurFicServer = nullptr;
int32_t gInstanciationNum = 0;
// Set from the host's xcmd callback at load and cleared at close.
XCMDProcPtr gXCMDProcPtr = nullptr;

const DgHostCallbacks* FicHost()
{
    // Null until NewMachOPlugIn has accepted a host, so before load every call to the host does
    // nothing or reports kFicNotConnectedErr.
    return gLoaded ? &gHostCallbacks : nullptr;
}

int32_t InitFic()
{
    const DgHostCallbacks* host = FicHost();
    if (!host) return kFicNotConnectedErr;
    // A host without initFic counts as success and still connects the server.
    const int32_t error = host->initFic ? host->initFic(host->host) : kFicNoErr;
    if (error == kFicNoErr) {
        gServer.callbacks = host;
        gOurFicServer = &gServer;
    }
    return error;
}

int32_t FicGestalt(uint32_t selector)
{
    const DgHostCallbacks* host = FicHost();
    // 0 when the host or the callback is missing.
    return host && host->ficGestalt ? host->ficGestalt(host->host, selector) : 0;
}

int32_t FicGetMaximumRTASQuantum()
{
    const DgHostCallbacks* host = FicHost();
    return host && host->maxRTASQuantum ? host->maxRTASQuantum(host->host) : 0;
}

// ---- exports (host main thread) ----

extern "C" __attribute__((visibility("default"))) int32_t NewMachOPlugIn(const DgHostCallbacks* host,
                                                                         const DgRoutines** routines)
{
    // Refuses a host whose DgHostCallbacks has a different size, and a second load while one is
    // active.
    if (!host || !routines || host->size != sizeof(DgHostCallbacks)) return paramErr;
    *routines = nullptr;
    if (gLoaded) return paramErr; // one load at a time
    // gLoaded is set before CreateProcessGroup, so code run while the group and its types are
    // created already finds the host through FicHost.
    gHostCallbacks = *host;
    gLoaded = true;
    gXCMDProcPtr = host->xcmd;
    gGroup = CProcessGroup::CreateProcessGroup();
    if (!gGroup) {
        // A declined load leaves no group and clears gLoaded, so a later NewMachOPlugIn is
        // accepted again.
        gLoaded = false;
        return kFicUnknownTypeErr; // the plug-in declines to load
    }
    // The types are created before the routine table is handed out, so NumTypes sees them all from
    // the host's first call.
    gGroup->CreateEffectTypes();
    *routines = &kRoutines;
    return noErr;
}

extern "C" __attribute__((visibility("default"))) void CloseMachOPlugIn()
{
    // Deleting the group also deletes its types; the rest returns to the unloaded state, so a new
    // NewMachOPlugIn is accepted.
    delete gGroup;
    gGroup = nullptr;
    gOurFicServer = nullptr;
    gXCMDProcPtr = nullptr;
    gLoaded = false;
    gHostCallbacks = DgHostCallbacks{};
}
