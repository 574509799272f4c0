/*
 * Supplies the library's defaults for a process. It owns its controls in a map keyed by control
 * index, and forwards automation gestures to the host's callbacks under its instance handle. The
 * chunk, page, view and MIDI hooks answer empty results that a plug-in overrides. AttachInstance
 * must run before the type, rate and stream counts mean anything, and an AS process sees its
 * connections only between the SetConnections calls that bracket one ProcessAudio.
 */
#include "platform/digidesign/CProcess.h"

#include "platform/digidesign/CDialogView.h"
#include "platform/digidesign/CEffectType.h"
#include "platform/digidesign/CPluginControl.h"
#include "platform/digidesign/DirectMidi.h"

#include <cstdio>

// ---- CProcess (host main thread) ----

CProcess::CProcess() = default;

CProcess::~CProcess()
{
    // Every stored control was handed over through AddControl, so the map owns and deletes them
    // all.
    for (auto& [index, control] : fControls)
        delete control;
}

ComponentResult CProcess::EffectInit()
{
    return kFicNoErr;
}

void CProcess::AttachInstance(CProcessType* type, int32_t sampleRate, int32_t inputs, int32_t outputs)
{
    fType = type;
    fSampleRate = sampleRate;
    fStreamInputs = inputs;
    fStreamOutputs = outputs;
}

void CProcess::AddControl(CPluginControl* control)
{
    if (!control) return;
    // When the index is already taken, the map keeps its entry but deletes the earlier control and
    // stores the new one, so each index names one control.
    auto [it, added] = fControls.emplace(control->GetIndex(), control);
    if (!added) {
        delete it->second;
        it->second = control;
    }
}

CPluginControl* CProcess::GetControl(int32_t index)
{
    auto it = fControls.find(index);
    return it == fControls.end() ? nullptr : it->second;
}

int32_t CProcess::GetNumControls() const
{
    // Reports the highest index rather than the number of entries: controls 1, 2 and 5 give 5, and
    // an empty map gives 0.
    return fControls.empty() ? 0 : fControls.rbegin()->first;
}

ComponentResult CProcess::SetControlValue(int32_t index, int32_t value)
{
    const DgHostCallbacks* host = FicHost();
    // Without a loaded host or this callback the call reports kFicNotConnectedErr. The instance
    // handle is this object's address, which the entry routines turn back into the process when
    // the host echoes the change.
    if (!host || !host->setControlValue) return kFicNotConnectedErr;
    host->setControlValue(host->host, GetInstanceHandle(), index, value);
    return kFicNoErr;
}

ComponentResult CProcess::TouchControl(int32_t index)
{
    const DgHostCallbacks* host = FicHost();
    if (!host || !host->touchControl) return kFicNotConnectedErr;
    host->touchControl(host->host, GetInstanceHandle(), index);
    return kFicNoErr;
}

ComponentResult CProcess::ReleaseControl(int32_t index)
{
    const DgHostCallbacks* host = FicHost();
    if (!host || !host->releaseControl) return kFicNotConnectedErr;
    host->releaseControl(host->host, GetInstanceHandle(), index);
    return kFicNoErr;
}

ComponentResult CProcess::UpdateControlValue(int32_t, int32_t)
{
    return kFicNoErr;
}

ComponentResult CProcess::UpdateControlGraphic(int32_t, int32_t)
{
    return kFicNoErr;
}

ComponentResult CProcess::GetNumChanges(int32_t* result)
{
    if (result) *result = 0;
    return kFicNoErr;
}

ComponentResult CProcess::ChooseControl(Point, int32_t* result)
{
    if (result) *result = 0;
    return kFicNoErr;
}

void CProcess::DoTokenIdle()
{
    const DgHostCallbacks* host = FicHost();
    // Does nothing at all when the host lacks the callback.
    if (host && host->tokenIdle) host->tokenIdle(host->host, GetInstanceHandle());
}

ComponentResult CProcess::GetNumChunks(int32_t* count)
{
    if (count) *count = 0;
    return kFicNoErr;
}

ComponentResult CProcess::GetIndexedChunkID(int32_t, OSType* id)
{
    if (id) *id = 0;
    return kFicNoErr;
}

ComponentResult CProcess::GetChunkSize(OSType, int32_t* size)
{
    if (size) *size = 0;
    return kFicNoErr;
}

ComponentResult CProcess::GetChunk(OSType, SFicPlugInChunk*)
{
    return kFicNoErr;
}

ComponentResult CProcess::SetChunk(OSType, SFicPlugInChunk*)
{
    return kFicNoErr;
}

ComponentResult CProcess::CompareActiveChunk(SFicPlugInChunk*, Boolean* equal)
{
    if (equal) *equal = 1;
    return kFicNoErr;
}

ComponentResult CProcess::DescribeChunk(OSType, unsigned char* name)
{
    if (name) name[0] = 0;
    return kFicNoErr;
}

int32_t CProcess::GetNumControlPages(OSType, int16_t)
{
    return 0;
}

int32_t CProcess::GetControlForPage(OSType, int16_t, int32_t, int32_t)
{
    return 0;
}

bool CProcess::HasCustomizedPageTable(OSType, int16_t)
{
    return false;
}

CDialogView* CProcess::CreateCPlugInView()
{
    return nullptr;
}

void CProcess::DoIdle(EventRecord*) {}

// ---- CEffectProcess ----

int32_t CEffectProcess::GetBufferSize()
{
    return 0;
}

ComponentResult CEffectProcess::GetDelaySamplesLong(int32_t* result)
{
    if (result) *result = 0;
    return kFicNoErr;
}

// ---- CEffectProcessMIDI ----

CEffectProcessMIDI::~CEffectProcessMIDI()
{
    // Unregisters the world from DirectMidi before freeing it; a process that never logged in has
    // no world and skips both steps.
    if (fWorld) DirectMidi_FreeClient(fWorld);
    delete fWorld;
}

ComponentResult CEffectProcessMIDI::LogInToMIDI(const char* nodeName)
{
    // The world is made on the first log-in only; a later call keeps it and just renames it.
    // snprintf cuts an over-long name to the buffer, and a null name becomes empty.
    if (!fWorld) fWorld = new CEffectMIDIWorld{this, {}};
    std::snprintf(fWorld->name, sizeof fWorld->name, "%s", nodeName ? nodeName : "");
    return kFicNoErr;
}

ComponentResult CEffectProcessMIDI::HandleDirectMidiEvent(DirectMidiPacket*)
{
    return kFicNoErr;
}

// ---- CEffectProcessAS (offline thread) ----

void CEffectProcessAS::SetConnections(DgConnection* inputs, int32_t numInputs, DgConnection* outputs,
                                      int32_t numOutputs)
{
    fInputConnections = inputs;
    // A null array forces its count to 0, so the accessors answer null for every index instead of
    // reading through it.
    fNumInputConnections = inputs ? numInputs : 0;
    fOutputConnections = outputs;
    fNumOutputConnections = outputs ? numOutputs : 0;
}

DgConnection* CEffectProcessAS::GetInputConnection(int32_t i)
{
    // Valid indices run from 0 to count - 1: with two inputs, i = 2 or i = -1 gives null.
    return i >= 0 && i < fNumInputConnections ? &fInputConnections[i] : nullptr;
}

DgConnection* CEffectProcessAS::GetOutputConnection(int32_t i)
{
    return i >= 0 && i < fNumOutputConnections ? &fOutputConnections[i] : nullptr;
}
