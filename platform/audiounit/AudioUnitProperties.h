// Audio Unit identifiers and records: scopes, properties, parameters, result codes, host callbacks,
// presets and the parameter-event records, as the adapter and its hosts exchange them.
#pragma once

#include "platform/audiounit/CoreAudioTypes.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/MacTypes.h"

// Instances are pointers to an undefined struct, so code holding one can pass and compare it but
// never look inside. AudioUnit, AudioComponentInstance and the Carbon view handle are all this
// same type, so the compiler does not tell them apart.
struct OpaqueComponentInstance;
using ComponentInstance = OpaqueComponentInstance*;
using AudioUnit = ComponentInstance;
using AudioComponentInstance = ComponentInstance;

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitRenderActionFlags = UInt32;

// The scope selects where a property or parameter lives. AUEffectBase answers its two flags only
// in global scope and passes every other scope on to AUBase.
enum : AudioUnitScope { kAudioUnitScope_Global = 0, kAudioUnitScope_Input = 1, kAudioUnitScope_Output = 2 };

// The property ID is the first argument of each property selector. AUEffectBase handles 21 and 29
// itself as UInt32 flags, and the rest fall to AUBase.
enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_GetUIComponentList = 18,
    kAudioUnitProperty_AudioChannelLayout = 19,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_HostCallbacks = 27,
    kAudioUnitProperty_InPlaceProcessing = 29,
    kAudioUnitProperty_ParameterStringFromValue = 33,
    kAudioUnitProperty_PresentPreset = 36,
};

// All of these are negative OSStatus values. AUEffectBase returns FormatNotSupported from
// Initialize when no channel entry matches, and NoConnection from Render when input 0 has no
// source.
constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
constexpr OSStatus kAudioUnitErr_Initialized = -10849;

// This is a single bit, so it is set and tested with bitwise operations on the action flags that
// render calls pass by reference.
enum : AudioUnitRenderActionFlags { kAudioUnitRenderAction_OutputIsSilence = 16 };

// Parameter information.
using AudioUnitParameterUnit = UInt32;
enum : AudioUnitParameterUnit {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
};
// Each value is a single-bit mask, OR-ed into AudioUnitParameterInfo::flags and tested on its own.
enum : UInt32 {
    kAudioUnitParameterFlag_ValuesHaveStrings = 0x00200000,
    kAudioUnitParameterFlag_IsNonRealTime = 0x01000000,
    kAudioUnitParameterFlag_CanRamp = 0x02000000,
    kAudioUnitParameterFlag_HasCFNameString = 0x08000000,
    kAudioUnitParameterFlag_IsGlobalMeta = 0x10000000,
    kAudioUnitParameterFlag_IsReadable = 0x40000000,
    kAudioUnitParameterFlag_IsWritable = 0x80000000,
};
struct AudioUnitParameterInfo {
    // The name is a fixed 52-byte array inside the record, and a name that does not fit cannot
    // enlarge it.
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString; // with kAudioUnitParameterFlag_HasCFNameString; the caller releases it
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    UInt32 flags;
};

// Property 33: the host fills the ID and the value pointer (null: the current value), the unit the
// string (the host releases it).
struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID;
    const Float32* inValue;
    CFStringRef outString;
};

// Property 13: one supported channel configuration.
struct AUChannelInfo {
    // In AUEffectBase::Initialize, -1 in either field is a wildcard. The fields are signed so that
    // marker fits next to real channel counts.
    SInt16 inChannels;
    SInt16 outChannels;
};

struct AUPreset {
    SInt32 presetNumber;
    CFStringRef presetName;
};

// Property 27. Each callback may be null: the host does not offer that information.
using HostCallback_GetBeatAndTempo = OSStatus (*)(void* inHostUserData, Float64* outCurrentBeat,
                                                  Float64* outCurrentTempo);
using HostCallback_GetMusicalTimeLocation = OSStatus (*)(void* inHostUserData,
                                                         UInt32* outDeltaSampleOffsetToNextBeat,
                                                         Float32* outTimeSig_Numerator,
                                                         UInt32* outTimeSig_Denominator,
                                                         Float64* outCurrentMeasureDownBeat);
using HostCallback_GetTransportState = OSStatus (*)(void* inHostUserData, Boolean* outIsPlaying,
                                                    Boolean* outTransportStateChanged,
                                                    Float64* outCurrentSampleInTimeLine,
                                                    Boolean* outIsCycling, Float64* outCycleStartBeat,
                                                    Float64* outCycleEndBeat);
// hostUserData is handed back as the first argument of each callback, so the host can find its own
// state.
struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
};

// Property 23 (input scope): where the unit pulls its input from.
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                      UInt32 inNumberFrames, AudioBufferList* ioData);
// inputProcRefCon is handed back as inRefCon on every inputProc call.
struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

using AudioUnitPropertyListenerProc = void (*)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                               AudioUnitScope inScope, AudioUnitElement inElement);

// Scheduled parameter events (accepted and ignored by the adapter).
struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    UInt32 eventType;
    // ramp and immediate share storage, so writing one overwrites the other; only the member last
    // written holds meaningful values.
    union {
        struct {
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};

// A parameter of one unit, and the events the Audio Toolbox listeners exchange about it.
struct AudioUnitParameter {
    // All four fields together name the parameter, so the same ID in another scope or element is a
    // different parameter.
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};
struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};
using AudioUnitEventType = UInt32;
// These numeric values are what travels in AudioUnitEvent::mEventType.
enum : AudioUnitEventType {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};
struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    // mParameter and mProperty overlap in memory, so only the one the event was built with should
    // be read.
    union {
        AudioUnitParameter mParameter;
        AudioUnitProperty mProperty;
    } mArgument;
};
// A parameter ID that matches every parameter of the unit in a listener's registration.
constexpr AudioUnitParameterID kAUParameterListener_AnyParameter = 0xFFFFFFFF;

// The Carbon view's event listener (mouse down and up in a control of a parameter).
using AudioUnitCarbonViewEventID = SInt32;
enum : AudioUnitCarbonViewEventID {
    kAudioUnitCarbonViewEvent_MouseDownInControl = 0,
    kAudioUnitCarbonViewEvent_MouseUpInControl = 1,
};
using AudioUnitCarbonView = ComponentInstance;
using AudioUnitCarbonViewEventListener = void (*)(void* inUserData, AudioUnitCarbonView inView,
                                                  const AudioUnitParameter* inParameter,
                                                  AudioUnitCarbonViewEventID inEvent,
                                                  const void* inEventParam);
// CreateCarbonView takes one of these for the pane's location and one for its size.
struct Float32Point {
    Float32 x;
    Float32 y;
};
