// The Component Manager and the Audio Toolbox calls as a component and its host see them.
//
// How it fits together. A host owns the one Component Manager of its process (sim/AuComponentManager.h,
// linked into hosts and tests, never into a deliverable). A deliverable links only this layer: every
// call here goes through the manager's service table, which the manager hands to a component with
// its open call (ComponentEntryPoint stores it for the module). Instances are handles the manager
// validates on every call: a call on a closed or unknown instance returns badComponentInstance and
// never reaches the component. Nothing here dereferences a handle.
//
// Entries. A component's entry is `ComponentResult Entry(ComponentParameters* params, void* storage)`.
// The open call (kComponentOpenSelect) carries the new instance in params[0] and the service table in
// params[1] with null storage; the component stores its object with SetComponentInstanceStorage.
// Every later call gets that storage; the close call is the last.
//
// Threads: the manager's calls may come from any thread; a component's own calls follow the rules of
// its selectors (render on the audio thread, the rest on the host's main thread).
#pragma once

#include "platform/audiounit/AudioUnitProperties.h"
#include "platform/toolbox/ui/Controls.h"
#include "platform/toolbox/MacTypes.h"

#include <cstdint>
#include <mutex>
#include <new>

using ComponentResult = OSStatus;
struct OpaqueComponent;
using Component = OpaqueComponent*;

constexpr OSStatus invalidComponentID = -3000;
constexpr OSStatus badComponentInstance = OSStatus(0x80008001);
constexpr OSStatus badComponentSelector = OSStatus(0x80008002);

struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

enum : OSType {
    kAudioUnitType_Effect = FourCC("aufx"),
    kAudioUnitType_MusicEffect = FourCC("aumf"),
    kAudioUnitCarbonViewComponentType = FourCC("auvw"),
};

// Call parameters: the selector and up to eight pointer-wide arguments in call order (floats travel
// as their 32-bit pattern).
struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize; // bytes of params in use
    SInt16 what;
    intptr_t params[8];
};
using ComponentRoutineProcPtr = ComponentResult (*)(ComponentParameters* params, void* storage);

enum : SInt16 {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
    // Audio units
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitScheduleParametersSelect = 17,
    kMusicDeviceMIDIEventSelect = 0x0101,
    // Carbon views
    kAudioUnitCarbonViewCreateSelect = 1,
    kAudioUnitCarbonViewSetEventListenerSelect = 2,
    // Ours: the simulated host's handle on a view's window server (SolvaneCarbonBridge).
    kSolvaneCarbonViewBridgeSelect = 0x5342,
};

// ---- Audio Toolbox event listeners ------------------------------------------------------------------
struct OpaqueAUEventListener;
using AUEventListenerRef = OpaqueAUEventListener*;
using AUParameterListenerRef = AUEventListenerRef;
// inObject: the object given when the event type was added; inParameterValue: the parameter's value
// for value changes.
using AUEventListenerProc = void (*)(void* inCallbackRefCon, void* inObject, const AudioUnitEvent* inEvent,
                                     UInt64 inEventHostTime, Float32 inParameterValue);

// ---- The manager's service table ---------------------------------------------------------------------
struct SolvaneComponentServices {
    UInt32 version; // 1
    ComponentResult (*call)(ComponentInstance instance, ComponentParameters* params);
    OSErr (*getComponentInfo)(Component component, ComponentDescription* description);
    void (*setStorage)(ComponentInstance instance, void* storage);
    OSStatus (*listenerCreate)(AUEventListenerProc proc, void* userData, AUEventListenerRef* outListener);
    OSStatus (*listenerDispose)(AUEventListenerRef listener);
    OSStatus (*listenerAddEvent)(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
    OSStatus (*listenerRemoveEvent)(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
    OSStatus (*parameterSet)(AUEventListenerRef sendingListener, void* sendingObject,
                             const AudioUnitParameter* parameter, Float32 value, UInt32 bufferOffset);
    OSStatus (*eventNotify)(AUEventListenerRef sendingListener, void* sendingObject,
                            const AudioUnitEvent* event);
};
// The table this module calls through; set by the manager (hosts) or by the first open (deliverables).
void SolvaneSetComponentServices(const SolvaneComponentServices* services);
const SolvaneComponentServices* SolvaneGetComponentServices();

// ---- Component Manager ------------------------------------------------------------------------------
// component may also be an open instance (the effect asks about itself this way).
OSErr GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info,
                       Handle icon);
void SetComponentInstanceStorage(ComponentInstance instance, Handle storage);
ComponentResult SolvaneCallComponent(ComponentInstance instance, SInt16 what,
                                     std::initializer_list<intptr_t> args);

// ---- Audio units -------------------------------------------------------------------------------------
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffset);
OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 numEvents);
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames,
                         AudioBufferList* ioData);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* userData);
OSStatus AudioUnitRemovePropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                         AudioUnitPropertyListenerProc proc);
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetSampleFrame);

// ---- Carbon views ------------------------------------------------------------------------------------
OSStatus AudioUnitCarbonViewCreate(AudioUnitCarbonView view, AudioUnit unit, WindowRef window,
                                   ControlRef parentControl, const Float32Point* location,
                                   const Float32Point* size, ControlRef* outControl);
OSStatus AudioUnitCarbonViewSetEventListener(AudioUnitCarbonView view,
                                             AudioUnitCarbonViewEventListener listener, void* userData);

// In a real process the host and every view share one window server. Here each deliverable carries
// its own copy of the toolbox, so a simulated host reaches the window server of a view's module through
// this table (kSolvaneCarbonViewBridgeSelect, params[0]: where to store its address). Every window and
// control it names lives in that module. UI thread only.
struct SolvaneCarbonBridge {
    UInt32 version; // 1
    // An offscreen window of the size at (100, 100) of the module's desktop, with its root control;
    // the module's clock becomes the simulated clock.
    OSStatus (*newWindow)(SInt16 width, SInt16 height, WindowRef* outWindow, ControlRef* outRoot);
    void (*disposeWindow)(WindowRef window);
    void (*drawWindow)(WindowRef window); // every control of the window, as an update would
    // A click at a point of the window (local coordinates): held for holdTicks, with the modifiers.
    OSStatus (*click)(WindowRef window, Point where, UInt32 modifiers, UInt32 holdTicks);
    void (*activate)(WindowRef window, Boolean active);
    // Runs the module's event loop for that many seconds of its simulated clock (timers fire).
    void (*runEventLoop)(double seconds);
    OSErr (*writePNG)(WindowRef window, const char* path);
    UInt32 (*pixel)(WindowRef window, SInt16 h, SInt16 v); // 0x00RRGGBB, 0 outside
    ControlRef (*controlAt)(WindowRef window, Point where);
    void (*controlBounds)(ControlRef control, Rect* bounds); // window-local
    void (*sizeWindow)(WindowRef window, SInt16 width, SInt16 height);
};
OSStatus SolvaneGetCarbonBridge(AudioUnitCarbonView view, const SolvaneCarbonBridge** outBridge);

// ---- Audio Toolbox ----------------------------------------------------------------------------------
// The run-loop arguments of the original are accepted for shape; events are delivered synchronously.
OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData, void* runLoop, void* runLoopMode,
                               Float32 notificationInterval, Float32 valueChangeGranularity,
                               AUEventListenerRef* outListener);
OSStatus AUListenerDispose(AUEventListenerRef listener);
OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object,
                                        const AudioUnitEvent* event);
// Sets the parameter on its unit, then tells every listener registered for it except the sender.
OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                        const AudioUnitParameter* parameter, Float32 value, UInt32 bufferOffset);
// Tells every listener registered for the event except the sender.
OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                               const AudioUnitEvent* event);

// ---- The SDK's entry template --------------------------------------------------------------------
// The process-wide (per module) mutex held while an instance is constructed.
std::mutex& SolvaneComponentInitMutex();

inline Float32 SolvaneArgFloat(intptr_t arg)
{
    const UInt32 bits = UInt32(uintptr_t(arg));
    Float32 v;
    __builtin_memcpy(&v, &bits, 4);
    return v;
}
inline intptr_t SolvaneFloatArg(Float32 v)
{
    UInt32 bits;
    __builtin_memcpy(&bits, &v, 4);
    return intptr_t(uintptr_t(bits));
}

// Open: construct T(instance) under the init mutex, PostConstructor, store it. Close: PreDestructor,
// delete. Anything else: T::ComponentEntryDispatch. No exception leaves: an OSStatus thrown becomes the
// result, running out of memory -108, anything else -50.
template <class T> class ComponentEntryPoint
{
public:
    static ComponentResult Dispatch(ComponentParameters* params, T* object)
    {
        if (!params) return paramErr;
        try {
            if (params->what == kComponentOpenSelect) {
                auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
                SolvaneSetComponentServices(
                    reinterpret_cast<const SolvaneComponentServices*>(params->params[1]));
                std::lock_guard<std::mutex> lock(SolvaneComponentInitMutex());
                T* made = new T(instance);
                try {
                    made->PostConstructor();
                } catch (...) {
                    delete made;
                    throw;
                }
                SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(made));
                return noErr;
            }
            if (!object) return badComponentInstance;
            if (params->what == kComponentCloseSelect) {
                object->PreDestructor();
                delete object;
                return noErr;
            }
            return T::ComponentEntryDispatch(params, object);
        } catch (OSStatus status) {
            return status;
        } catch (const std::bad_alloc&) {
            return memFullErr;
        } catch (...) {
            return paramErr;
        }
    }
};
