/*
 * Implements the component and Audio Toolbox calls by forwarding them through one service table
 * held in an atomic pointer. Each Audio Unit and Carbon view call converts its arguments to
 * pointer-wide integers in call order. It hands them with a selector to SolvaneCallComponent,
 * which builds a ComponentParameters record and calls the table's call entry. The listener and
 * parameter calls go straight to the matching table entries. Until a table is set, calls return
 * badComponentInstance, invalidComponentID or paramErr, and SetComponentInstanceStorage does
 * nothing.
 */
#include "platform/audiounit/Components.h"

#include <atomic>

namespace
{
// Written once per module by the manager (hosts) or the first open (deliverables); read by every call.
std::atomic<const SolvaneComponentServices*> gServices{nullptr};

// The acquire load pairs with the release store in SolvaneSetComponentServices. A thread that sees
// the pointer therefore also sees the table's entries as they were written before the store.
const SolvaneComponentServices* Services()
{
    return gServices.load(std::memory_order_acquire);
}

// Converts a data pointer to the integer form that ComponentParameters carries. Function pointers
// are converted with reinterpret_cast at their call sites instead.
intptr_t Arg(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}
} // namespace

void SolvaneSetComponentServices(const SolvaneComponentServices* services)
{
    // A null table is ignored, so once a table is set it cannot be cleared. A later non-null table
    // replaces it for every call from then on.
    if (services) gServices.store(services, std::memory_order_release);
}

const SolvaneComponentServices* SolvaneGetComponentServices()
{
    return Services();
}

std::mutex& SolvaneComponentInitMutex()
{
    // A function-local static is built on first use, and its initialisation is thread-safe. Every
    // ComponentEntryPoint instantiation in the module shares this one mutex.
    static std::mutex mutex;
    return mutex;
}

ComponentResult SolvaneCallComponent(ComponentInstance instance, SInt16 what,
                                     std::initializer_list<intptr_t> args)
{
    const SolvaneComponentServices* s = Services();
    // This check comes before any packing, so a null instance never reaches the manager's call
    // entry.
    if (!s || !instance) return badComponentInstance;
    ComponentParameters params{};
    params.what = what;
    int i = 0;
    // Arguments past the eighth are dropped because params has only eight slots.
    for (intptr_t a : args)
        if (i < 8) params.params[i++] = a;
    // paramSize counts the bytes actually filled: five arguments on a 64-bit build give 5 × 8 =
    // 40, and no arguments give 0.
    params.paramSize = UInt8(i * sizeof(intptr_t));
    return s->call(instance, &params);
}

// The name, info and icon handles are ignored; the manager fills only the description.
OSErr GetComponentInfo(Component component, ComponentDescription* description, Handle, Handle, Handle)
{
    const SolvaneComponentServices* s = Services();
    if (!s) return OSErr(invalidComponentID);
    return s->getComponentInfo(component, description);
}

void SetComponentInstanceStorage(ComponentInstance instance, Handle storage)
{
    if (const SolvaneComponentServices* s = Services()) s->setStorage(instance, storage);
}

OSStatus AudioUnitInitialize(AudioUnit unit)
{
    return SolvaneCallComponent(unit, kAudioUnitInitializeSelect, {});
}

OSStatus AudioUnitUninitialize(AudioUnit unit)
{
    return SolvaneCallComponent(unit, kAudioUnitUninitializeSelect, {});
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable)
{
    return SolvaneCallComponent(
        unit, kAudioUnitGetPropertyInfoSelect,
        {intptr_t(id), intptr_t(scope), intptr_t(element), Arg(outDataSize), Arg(outWritable)});
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioDataSize)
{
    return SolvaneCallComponent(
        unit, kAudioUnitGetPropertySelect,
        {intptr_t(id), intptr_t(scope), intptr_t(element), Arg(outData), Arg(ioDataSize)});
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, UInt32 inDataSize)
{
    return SolvaneCallComponent(
        unit, kAudioUnitSetPropertySelect,
        {intptr_t(id), intptr_t(scope), intptr_t(element), Arg(inData), intptr_t(inDataSize)});
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue)
{
    return SolvaneCallComponent(unit, kAudioUnitGetParameterSelect,
                                {intptr_t(id), intptr_t(scope), intptr_t(element), Arg(outValue)});
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffset)
{
    // The float travels as its 32-bit pattern through SolvaneFloatArg, because intptr_t(value)
    // would truncate, turning 0.75 into 0.
    return SolvaneCallComponent(
        unit, kAudioUnitSetParameterSelect,
        {intptr_t(id), intptr_t(scope), intptr_t(element), SolvaneFloatArg(value), intptr_t(bufferOffset)});
}

OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 numEvents)
{
    return SolvaneCallComponent(unit, kAudioUnitScheduleParametersSelect, {Arg(events), intptr_t(numEvents)});
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames,
                         AudioBufferList* ioData)
{
    return SolvaneCallComponent(unit, kAudioUnitRenderSelect,
                                {Arg(ioActionFlags), Arg(inTimeStamp), intptr_t(inOutputBusNumber),
                                 intptr_t(inNumberFrames), Arg(ioData)});
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element)
{
    return SolvaneCallComponent(unit, kAudioUnitResetSelect, {intptr_t(scope), intptr_t(element)});
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                      AudioUnitPropertyListenerProc proc, void* userData)
{
    // The listener proc is a function pointer, so it is cast directly with reinterpret_cast rather
    // than going through Arg, which takes a data pointer.
    return SolvaneCallComponent(unit, kAudioUnitAddPropertyListenerSelect,
                                {intptr_t(id), reinterpret_cast<intptr_t>(proc), Arg(userData)});
}

OSStatus AudioUnitRemovePropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                         AudioUnitPropertyListenerProc proc)
{
    // No userData travels with a removal, so this call names a listener by property ID and proc
    // alone.
    return SolvaneCallComponent(unit, kAudioUnitRemovePropertyListenerSelect,
                                {intptr_t(id), reinterpret_cast<intptr_t>(proc)});
}

OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetSampleFrame)
{
    // The four MIDI values are widened in the order that AUMIDIEffectBase::ComponentEntryDispatch
    // reads them back from params[0] to params[3].
    return SolvaneCallComponent(
        unit, kMusicDeviceMIDIEventSelect,
        {intptr_t(status), intptr_t(data1), intptr_t(data2), intptr_t(offsetSampleFrame)});
}

OSStatus AudioUnitCarbonViewCreate(AudioUnitCarbonView view, AudioUnit unit, WindowRef window,
                                   ControlRef parentControl, const Float32Point* location,
                                   const Float32Point* size, ControlRef* outControl)
{
    // The six slots hold the unit, window, parent, location, size and where the pane is returned,
    // in that order.
    return SolvaneCallComponent(
        view, kAudioUnitCarbonViewCreateSelect,
        {Arg(unit), Arg(window), Arg(parentControl), Arg(location), Arg(size), Arg(outControl)});
}

OSStatus AudioUnitCarbonViewSetEventListener(AudioUnitCarbonView view,
                                             AudioUnitCarbonViewEventListener listener, void* userData)
{
    return SolvaneCallComponent(view, kAudioUnitCarbonViewSetEventListenerSelect,
                                {reinterpret_cast<intptr_t>(listener), Arg(userData)});
}

OSStatus SolvaneGetCarbonBridge(AudioUnitCarbonView view, const SolvaneCarbonBridge** outBridge)
{
    // The output is cleared before the call, so a failing or unanswered selector leaves null
    // rather than whatever the caller held.
    if (!outBridge) return paramErr;
    *outBridge = nullptr;
    return SolvaneCallComponent(view, kSolvaneCarbonViewBridgeSelect, {Arg(outBridge)});
}

// The run-loop, mode, interval and granularity arguments are discarded; only proc and userData
// reach the manager.
OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData, void*, void*, Float32, Float32,
                               AUEventListenerRef* outListener)
{
    const SolvaneComponentServices* s = Services();
    if (!outListener) return paramErr;
    *outListener = nullptr;
    return s ? s->listenerCreate(proc, userData, outListener) : paramErr;
}

OSStatus AUListenerDispose(AUEventListenerRef listener)
{
    const SolvaneComponentServices* s = Services();
    // This and each listener call below return paramErr when no table is set, because no instance
    // is involved to report as bad.
    return s ? s->listenerDispose(listener) : paramErr;
}

OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event)
{
    const SolvaneComponentServices* s = Services();
    return s ? s->listenerAddEvent(listener, object, event) : paramErr;
}

OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object,
                                        const AudioUnitEvent* event)
{
    const SolvaneComponentServices* s = Services();
    return s ? s->listenerRemoveEvent(listener, object, event) : paramErr;
}

OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                        const AudioUnitParameter* parameter, Float32 value, UInt32 bufferOffset)
{
    const SolvaneComponentServices* s = Services();
    // The value goes to the table entry as a real Float32, with no bit packing, because no
    // ComponentParameters record is built here.
    return s ? s->parameterSet(sendingListener, sendingObject, parameter, value, bufferOffset) : paramErr;
}

OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                               const AudioUnitEvent* event)
{
    const SolvaneComponentServices* s = Services();
    return s ? s->eventNotify(sendingListener, sendingObject, event) : paramErr;
}
