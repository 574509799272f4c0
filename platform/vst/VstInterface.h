// The VST 2.4 binary interface, as a Linux VST 2 host sees a plug-in.
//
// Our own definition, written from the published layout of the interface: the effect record, the
// dispatcher and audio-master callback signatures, the opcodes this system answers or sends, and the
// records that travel through them. Every field offset is pinned by static_asserts for x86-64, so a
// host built against any other definition of the same interface reads the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

using VstInt32 = int32_t;
using VstInt16 = int16_t;
using VstIntPtr = intptr_t;

// Declared ahead so the callback signatures below can take an AEffect* before the record itself is
// laid out.
struct AEffect;

using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// 'VstP', first character in the most significant byte.
constexpr VstInt32 kEffectMagic = 0x56737450;

// The record a plug-in's entry function returns and every later call passes back; the host reads
// counts, flags and function pointers straight from it, so field order and widths must match byte
// for byte what the plug-in was built with.
struct AEffect {
    // VstHost::Load checks this against kEffectMagic before using the record; 4 bytes of padding
    // follow, so the dispatcher pointer sits at offset 8, not 4.
    VstInt32 magic;
    // Every opcode goes through here; VstHost::Dispatch and Unload call it with the record itself
    // as the first argument.
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating render (deprecated, still called by a few hosts)
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    // Audio channel counts, which decide how many buffer pointers the inputs and outputs arrays of
    // a render call must hold.
    VstInt32 numInputs;
    VstInt32 numOutputs;
    // Bits from VstAEffectFlags, combined with OR.
    VstInt32 flags;
    // VstHost::Load stores its own address here after the entry function returns, and AudioMaster
    // reads it back to find which host a callback belongs to; while it is zero, the thread's
    // loading host is used instead.
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    // Opaque pointers that nothing in this header interprets.
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    // VstHost::Render calls this for every block; unlike process, it overwrites the output buffers
    // instead of adding to them.
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Reserved bytes that bring the record to its fixed size: 136 + 56 = 192.
    char future[56];
};

// Bit values for AEffect::flags; bits 1 to 3 and several above 12 have no name here.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Opcodes a host sends to the plug-in's dispatcher.
enum AEffectOpcodes : VstInt32 {
    // Every value is written out because the plug-in compares numbers, not enum order; numbers
    // such as 9, 16 to 18, 20 and 21 are left out.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    // VstHost::Start sends value 1 only after sample rate and block size are set, and Stop sends 0
    // after effStopProcess.
    effMainsChanged = 12,
    // The plug-in writes a pointer to its own ERect through ptr; VstEditorWindow::Open takes the
    // width as right minus left and the height as bottom minus top.
    effEditGetRect = 13,
    // ptr carries the parent window's X ID cast to a pointer.
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // index 1 asks for the current program, 0 for the whole bank; the plug-in writes its data
    // pointer through ptr and returns the byte count, and VstHost::GetChunk copies the bytes out
    // at once.
    effGetChunk = 23,
    // value carries the byte count and ptr the data, with the same index meaning as effGetChunk.
    effSetChunk = 24,
    // ptr points at a VstEvents list whose records stay valid only for the call.
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    // value carries the input VstSpeakerArrangement pointer and ptr the output one.
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    // Sent by VstHost::Start as its last step, after mains are switched on; in Stop,
    // effStopProcess comes before mains go off.
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Opcodes the plug-in sends to the host's audio-master callback.
enum AudioMasterOpcodes : VstInt32 {
    // Sent when a parameter changes, with index the parameter and opt the new value;
    // VstHost::Answer records it together with the begin and end edit calls.
    audioMasterAutomate = 0,
    // Answered with VstHost::hostVersion, or with kVstVersion when a call arrives before any host
    // can be found.
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    // The reply is a VstTimeInfo pointer cast to VstIntPtr, or 0 when the host chooses not to
    // report transport.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Host transport and tempo, answered to audioMasterGetTime.
struct VstTimeInfo {
    // Eight doubles fill offsets 0 to 56 and six 32-bit fields follow from 64 to 84, so the record
    // is 88 bytes with no tail padding.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    // Position in quarter notes; VstHost::Render advances it by frames × tempo ÷ (60 ×
    // sampleRate), so 512 frames at 120 bpm and 48000 Hz add about 0.0213.
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    // Bits from VstTimeInfoFlags; the valid bits tell which of the fields above hold data.
    VstInt32 flags;
};

// Bits 0 to 3 describe transport state, 6 and 7 automation, and 8 to 15 mark which VstTimeInfo
// fields carry data, so with kVstTempoValid clear the tempo field holds nothing meaningful.
enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// Values for VstEvent::type, which tells a reader what record a VstEvent pointer really points at.
enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// The 32-byte shape every event shares; byteSize gives the full size of the concrete record.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

// The same 32 bytes as VstEvent, which lets VstHost::SendMidi hand its address over as a
// VstEvent*.
struct VstMidiEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // Raw MIDI bytes: status, then two data bytes; SendMidi leaves the fourth at zero.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A host's list of events for the next render call; the array really holds numEvents entries.
struct VstEvents {
    // The 4-byte count is followed by 4 padding bytes and the 8-byte reserved field, so the
    // pointer array starts at offset 16.
    VstInt32 numEvents;
    VstIntPtr reserved;
    // A list of n events needs 16 + 8 × n bytes; SendMidi allocates sizeof(VstEvents), which is
    // 32, plus n pointers, which covers that.
    VstEvent* events[2];
};

// VstHost::Start picks the type from a channel count: 1 mono, 2 stereo, 4 kSpeakerArr40Music, 5
// kSpeakerArr50, 6 kSpeakerArr51, any other count user-defined.
enum VstSpeakerArrangementType : VstInt32 {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr40Music = 11,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
};

// Four floats take 16 bytes, the name runs to 80, the type takes 80 to 84 and 28 reserved bytes
// bring the record to 112.
struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    VstInt32 type;
    char future[28];
};

// The array really holds numChannels entries (8 declared, as hosts allocate at least that many).
struct VstSpeakerArrangement {
    VstInt32 type;
    VstInt32 numChannels;
    // With 8 entries, the declared record is 8 + 8 × 112 = 904 bytes.
    VstSpeakerProperties speakers[8];
};

// Bits for VstPinProperties::flags.
enum VstPinPropertiesFlags : VstInt32 {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

// 64 + 4 + 4 + 8 + 48 = 128 bytes, with no padding anywhere.
struct VstPinProperties {
    char label[64];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[8];
    char future[48];
};

enum VstParameterFlags : VstInt32 {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

// Three floats take 12 bytes, the label ends at 76, five 32-bit fields end at 96, the short label
// at 104, four 16-bit fields at 112, the category label at 136 and the reserved tail at 152.
struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[8];
    VstInt16 displayIndex;
    VstInt16 category;
    VstInt16 numParametersInCategory;
    VstInt16 reserved;
    char categoryLabel[24];
    char future[16];
};

// Editor bounds in pixels as 16-bit values in top, left, bottom, right order; a rectangle of 0, 0,
// 300, 400 gives a 400 by 300 editor.
struct ERect {
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// Values a plug-in returns for effGetPlugCategory; 0 means unknown.
enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

// Published text limits, each without the terminating NUL.
enum VstStringConstants : VstInt32 {
    kVstMaxParamStrLen = 8,
    kVstMaxProgNameLen = 24,
    kVstMaxEffectNameLen = 32,
    kVstMaxVendorStrLen = 64,
    // Buffers need one byte more than these: VstHost::Answer copies the product string into
    // kVstMaxProductStrLen + 1 = 65 bytes, so up to 64 characters and a NUL.
    kVstMaxProductStrLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
};

// The audioMasterVersion answer AudioMaster gives when no host can be found.
constexpr VstInt32 kVstVersion = 2400;

// The layout every Linux VST 2 host expects on x86-64.
#if defined(__x86_64__) || defined(__aarch64__)
static_assert(sizeof(AEffect) == 192);
// These hold only on 64-bit targets with 8-byte pointers and 8-aligned doubles; other targets skip
// the whole block, so nothing pins the layout there.
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);

static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, samplePos) == 0);
static_assert(offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

// Both event records are asserted at 32 bytes so a VstMidiEvent may be read through a VstEvent
// pointer.
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);

static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(offsetof(VstSpeakerArrangement, numChannels) == 4);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);

static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, minInteger) == 80);
static_assert(offsetof(VstParameterProperties, maxInteger) == 84);
static_assert(offsetof(VstParameterProperties, stepInteger) == 88);
static_assert(offsetof(VstParameterProperties, largeStepInteger) == 92);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, category) == 106);
static_assert(offsetof(VstParameterProperties, numParametersInCategory) == 108);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(offsetof(VstParameterProperties, future) == 136);

static_assert(sizeof(ERect) == 8);
#endif
