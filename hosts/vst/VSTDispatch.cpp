// The dispatcher: one case per opcode, each answering a constant or calling one translation function.
// Host main thread, except effProcessEvents, which real hosts send from the audio thread.
#include "hosts/vst/VSTKorrinHost.h"
#include "hosts/vst/VSTEditor.h"
#include "hosts/vst/VSTText.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/PixMapUtils.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
constexpr char kVendor[] = "Kestrav";
constexpr VstIntPtr kVendorVersion = 3;
constexpr VstIntPtr kTailSize = 882000;

int32_t ArrangementTypeForCount(int32_t channels)
{
    switch (channels) {
    case 1:
        return kSpeakerArrMono;
    case 2:
        return kSpeakerArrStereo;
    case 4:
        return kSpeakerArr40Music;
    case 5:
        return kSpeakerArr50;
    case 6:
        return kSpeakerArr51;
    default:
        return kSpeakerArrUserDefined;
    }
}

// The channels an arrangement stands for, by its type; 0 without one.
int32_t ChannelsOfArrangement(const VstSpeakerArrangement* arrangement)
{
    if (!arrangement) return 0;
    switch (arrangement->type) {
    case kSpeakerArrMono:
        return 1;
    case kSpeakerArrStereo:
        return 2;
    case kSpeakerArr40Music:
        return 4;
    case kSpeakerArr50:
        return 5;
    default:
        return 6;
    }
}

// Opcodes hosts send only from their main (UI) thread: the moments the host object may call the
// host back with what the renders posted to the mailbox.
bool IsMainThreadOpcode(VstInt32 opcode)
{
    switch (opcode) {
    case effOpen:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
    case effGetChunk:
    case effSetChunk:
    case effIdle:
        return true;
    default:
        return false;
    }
}
} // namespace

VstIntPtr VSTKorrinHost::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (IsMainThreadOpcode(opcode)) SendDeferredNotifications();
    switch (opcode) {
    case effGetProgramName:
    case effGetParamLabel:
        CopyToHost(ptr, kVstMaxParamStrLen + 1, "");
        return 0;
    case effGetParamDisplay:
    case effGetParamName:
        return DoGetParamText(opcode, index, ptr);
    case effSetSampleRate:
        return DoSetSampleRate(opt);
    case effSetBlockSize:
        return DoSetBlockSize(value);
    case effMainsChanged:
        return DoMainsChanged(value);
    case effEditGetRect:
        return DoEditGetRect(ptr);
    case effEditOpen:
        return DoEditOpen(ptr);
    case effEditClose:
        return DoEditClose();
    case effEditIdle:
        return DoEditIdle();
    case effGetChunk:
        return DoGetChunk(ptr);
    case effSetChunk:
        return DoSetChunk(value, ptr);
    case effProcessEvents:
        return DoProcessEvents(ptr);
    case effCanBeAutomated:
        return DoCanBeAutomated(index);
    case effGetInputProperties:
        return DoGetPinProperties(true, index, ptr);
    case effGetOutputProperties:
        return DoGetPinProperties(false, index, ptr);
    case effGetPlugCategory:
        return GetInfo() && GetInfo()->PlugIsSynth() ? kPlugCategSynth : kPlugCategEffect;
    case effSetSpeakerArrangement:
        return DoSetSpeakerArrangement(value, ptr);
    case effSetBypass:
        // Only 0 and 1 mean anything, as for the framework's own bypass.
        if (PeekSettings() && (value == 0 || value == 1)) PeekSettings()->SetBypass(int32_t(value));
        return 1;
    case effGetEffectName:
        return DoGetName(ptr, kVstMaxEffectNameLen + 1);
    case effGetProductString:
        return DoGetName(ptr, kVstMaxProductStrLen + 1);
    case effGetVendorString:
        CopyToHost(ptr, kVstMaxVendorStrLen + 1, kVendor);
        return 1;
    case effGetVendorVersion:
        return kVendorVersion;
    case effCanDo:
        return PlugCanDo(static_cast<const char*>(ptr));
    case effGetTailSize:
        return kTailSize;
    case effGetParameterProperties:
        return DoGetParameterProperties(index, ptr);
    case effGetVstVersion:
        return kVstVersion;
    default:
        // effOpen, programs, effEditKeyDown (keys stay the host's), effString2Parameter,
        // effOfflinePrepare, effGetSpeakerArrangement and everything unknown.
        return 0;
    }
}

// Name and value texts take the index-th public parameter; the published limit is 8 characters.
VstIntPtr VSTKorrinHost::DoGetParamText(VstInt32 opcode, VstInt32 index, void* ptr)
{
    KorrinSettings* settings = PeekSettings();
    if (!ptr || !IsHostParameter(index) || !settings) return 0;
    KorrinParm* p = settings->GetParameterFromIndex(index);
    if (!p) return 0;
    char text[kKorrinTextSize];
    if (opcode == effGetParamName)
        p->GetParmNameBounded(text, sizeof text);
    else if (p->GetParmType() == kParmTypeLong) // the value the process reads, whatever a state stored
        p->GetValueStringBounded(text, sizeof text, KorrinSettings::LongOf(p));
    else
        p->GetValueStringBounded(text, sizeof text);
    CopyToHost(ptr, kVstMaxParamStrLen + 1, text);
    return 0;
}

// The rate is kept for the process made at switch-on and passed to a live process. A process whose
// buffers cannot be re-made at the new rate is dropped: silence rather than a process without buffers.
// Rates outside what audio hardware runs at (a host's 0, NaN or a few hertz) are refused.
VstIntPtr VSTKorrinHost::DoSetSampleRate(float rate)
{
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return 0;
    const bool taken = BeginChange();
    fSampleRate = rate;
    if (KorrinProcess* process = GetProcess())
        if (process->SetSampleRate(rate) != 0) DeleteProcess();
    EndChange(taken);
    return 0;
}

VstIntPtr VSTKorrinHost::DoSetBlockSize(VstIntPtr frames)
{
    if (frames <= 0 || frames > (1 << 20) || uint32_t(frames) == fBlockSize) return 0;
    const bool taken = BeginChange();
    fBlockSize = uint32_t(frames);
    fLastFrames = fBlockSize;
    if (KorrinProcess* process = GetProcess()) process->SetBufferSize(fBlockSize);
    if (fAccumulation) {
        FreeAccumulationBuffers();
        MakeAccumulationBuffers();
    }
    EndChange(taken);
    return 0;
}

VstIntPtr VSTKorrinHost::DoMainsChanged(VstIntPtr on)
{
    const bool taken = BeginChange();
    if (!on) {
        if (KorrinProcess* process = GetProcess()) process->ClearTails();
    } else {
        SwitchOn();
    }
    EndChange(taken);
    return 0;
}

// The editor's size is its background picture's, read from the plug-in's own bundle; without the
// picture the rectangle is empty.
VstIntPtr VSTKorrinHost::DoEditGetRect(void* ptr)
{
    if (!ptr) return 0;
    fEditRect = ERect{};
    if (KorrinPlugInInfo* info = GetInfo()) {
        WithShLibRes scope;
        if (PixMapHandle picture = PictToPixMap(int16_t(info->GetBackgroundPictID(fVariant)), 0)) {
            const Rect& bounds = (*picture)->bounds;
            fEditRect = ERect{bounds.top, bounds.left, bounds.bottom, bounds.right};
            DisposePixMapAndBits(picture);
        }
    }
    *static_cast<ERect**>(ptr) = &fEditRect;
    return 0;
}

// The editor in the host's window (an X11 window id in ptr). Nothing is opened when there is nothing
// to show (no panel picture, no display, no window): the host then shows no editor.
VstIntPtr VSTKorrinHost::DoEditOpen(void* parentWindow)
{
    DoEditClose(); // a host that opens twice gets one editor
    auto* editor = new VSTController(this, parentWindow);
    if (!editor->Initialize()) {
        delete editor;
        return 0;
    }
    fEditor = editor;
    return 0; // the answer hosts get whether or not an editor opened
}

VstIntPtr VSTKorrinHost::DoEditClose()
{
    VSTController* editor = fEditor;
    fEditor = nullptr; // no idle reaches it while it goes
    delete editor;
    return 0;
}

VstIntPtr VSTKorrinHost::DoEditIdle()
{
    if (fEditor) fEditor->PumpDisplay();
    return 0;
}

// The block stays owned by this host object: valid until the next effGetChunk or effClose.
VstIntPtr VSTKorrinHost::DoGetChunk(void* ptr)
{
    KorrinSettings* settings = PeekSettings();
    if (!ptr || !settings) return 0;
    int32_t size = settings->GetChunkSize();
    if (size <= 0) return 0;
    fChunk.assign(size_t(size), 0);
    void* block = fChunk.data();
    int32_t written = settings->WriteChunk(&block, fChunk.size());
    if (written <= 0) return 0;
    *static_cast<void**>(ptr) = fChunk.data();
    return written;
}

// The parameters are set directly (getParameter reads them live); a chunk that applied a record is
// announced with audioMasterUpdateDisplay, so that a host that shows parameter values reads them again.
// Automation is not sent: a restore must not be recorded as an edit.
VstIntPtr VSTKorrinHost::DoSetChunk(VstIntPtr size, void* ptr)
{
    KorrinSettings* settings = PeekSettings();
    if (!ptr || size <= 0 || !settings) return 0;
    if (settings->ReadChunk(ptr, int32_t(std::min<VstIntPtr>(size, INT32_MAX))) > 0)
        CallHost(audioMasterUpdateDisplay);
    return 0;
}

// Audio thread in real hosts: no allocation, no logging. The MIDI channel is dropped. The delivery is
// a render entry: a parameter the process's MIDI handler sets reaches the host through the mailbox.
VstIntPtr VSTKorrinHost::DoProcessEvents(void* ptr)
{
    auto* events = static_cast<const VstEvents*>(ptr);
    if (!events || events->numEvents <= 0) return 0;
    KorrinMailbox::RenderScope render(GetMailbox());
    // The record declares two event pointers but the host lays out numEvents of them: index the list
    // from its address, not through the two-element array.
    const auto* list =
        reinterpret_cast<VstEvent* const*>(static_cast<const char*>(ptr) + offsetof(VstEvents, events));
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = list[i];
        if (!e || e->type != kVstMidiType) continue;
        auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
        KorrinHost::ReceiveMidi(uint8_t(midi->midiData[0]) & 0xF0, uint8_t(midi->midiData[1]),
                                uint8_t(midi->midiData[2]), midi->deltaFrames);
    }
    return 0;
}

VstIntPtr VSTKorrinHost::DoCanBeAutomated(VstInt32 index)
{
    KorrinSettings* settings = PeekSettings();
    if (!IsHostParameter(index) || !settings) return 0;
    KorrinParm* p = settings->GetParameter(uint32_t(index));
    return p && p->GetAutomatable() ? 1 : 0;
}

VstIntPtr VSTKorrinHost::DoGetPinProperties(bool input, VstInt32 pin, void* ptr)
{
    auto* props = static_cast<VstPinProperties*>(ptr);
    KorrinPlugInInfo* info = GetInfo();
    if (!props || !info) return 0;
    std::memset(props, 0, sizeof *props);
    char name[kKorrinTextSize];
    info->GetNameBounded(name, sizeof name);
    char text[kKorrinTextSize + 16];
    std::snprintf(text, sizeof text, "%s %d", name, int(pin));
    CopyToHost(props->label, sizeof props->label, text);
    props->flags = pin >= 0 && pin <= 3 ? (kVstPinIsActive | kVstPinIsStereo) : kVstPinIsActive;
    props->arrangementType =
        ArrangementTypeForCount(input ? info->GetNumInputs(fVariant) : info->GetNumOutputs(fVariant));
    std::snprintf(text, sizeof text, input ? "In %d" : "Out %d", int(pin));
    CopyToHost(props->shortLabel, sizeof props->shortLabel, text);
    return 1;
}

// Each arrangement stands for the channel count of its type; the count it declares is not used (hosts
// hand the record's number of buffers whatever they declare). The counts take effect at the next
// switch-on and bound every render from now on.
VstIntPtr VSTKorrinHost::DoSetSpeakerArrangement(VstIntPtr input, void* output)
{
    fArrangedInputs.store(ChannelsOfArrangement(reinterpret_cast<const VstSpeakerArrangement*>(input)),
                          std::memory_order_relaxed);
    fArrangedOutputs.store(ChannelsOfArrangement(static_cast<const VstSpeakerArrangement*>(output)),
                           std::memory_order_relaxed);
    return 1;
}

VstIntPtr VSTKorrinHost::DoGetName(void* ptr, size_t capacity)
{
    KorrinPlugInInfo* info = GetInfo();
    if (!ptr || !info) return 0;
    char name[kKorrinTextSize];
    info->GetNameBounded(name, sizeof name);
    CopyToHost(ptr, capacity, name);
    return 1;
}

VstIntPtr VSTKorrinHost::DoGetParameterProperties(VstInt32 index, void* ptr)
{
    auto* props = static_cast<VstParameterProperties*>(ptr);
    KorrinSettings* settings = PeekSettings();
    if (!props || !settings || !IsHostParameter(index)) return 0;
    KorrinParm* p = settings->GetParameter(uint32_t(index));
    if (!p) return 0;
    int32_t type = p->GetParmType();
    // Texts, files and custom data have no host-facing range (type 4 is reserved for texts too).
    if (type == 4 || type == kParmTypeCString || type == kParmTypeCustomData || type == kParmTypeFSSpec) {
        std::memset(props, 0, sizeof *props);
        return 1;
    }
    char name[32];
    p->GetParmNameBounded(name, sizeof name);
    CopyToHost(props->label, 7, name); // the first 6 characters
    int32_t nature = p->GetDataNature();
    int32_t flags = (nature == kNatureChoice || nature == kNatureLinearInt) ? kVstParameterIsSwitch : 0;
    int32_t steps = p->GetNumberOfSteps();
    if (type == kParmTypeFloat) {
        props->stepFloat = steps != 0 ? (p->GetMaxFloatValue() - p->GetMinFloatValue()) / float(steps) : 0.0f;
        flags |= kVstParameterUsesFloatStep;
        flags |= nature == kNatureChoice ? kVstParameterIsSwitch : kVstParameterCanRamp;
    } else if (type == kParmTypeLong || type == kParmTypeLong3) {
        props->minInteger = p->GetMinLongValue();
        props->maxInteger = p->GetMaxLongValue();
        int64_t range = int64_t(props->maxInteger) - props->minInteger;
        props->stepInteger = steps != 0 ? VstInt32(range / steps) : 0;
        flags |= kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
        flags |= nature == kNatureChoice ? kVstParameterIsSwitch : kVstParameterCanRamp;
    }
    props->flags = flags;
    return 1;
}
