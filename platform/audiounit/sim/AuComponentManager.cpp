/*
 * Keeps the process's component registry, a fixed table of open instances and the event listeners,
 * and hands each deliverable the kServices table of function pointers through which it calls back
 * in. Registering appends a record, and its 1-based position is the Component value.
 * OpenAComponent claims a free slot, builds a handle from a generation counter and the slot
 * number, and runs the component's open selector, which must store its state through SetStorage.
 * Each later call finds the slot from the handle without locking and passes that state to the
 * entry. Listener events are gathered under gLock and delivered after it is released.
 */
#include "platform/audiounit/sim/AuComponentManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

// Sits behind each AUEventListenerRef and holds the callback, its user data and every event
// registered for it. Duplicate registrations are kept, so a matching event is delivered once per
// copy.
struct OpaqueAUEventListener {
    AUEventListenerProc proc;
    void* userData;
    struct Registration {
        void* object;
        AudioUnitEvent event;
    };
    std::vector<Registration> registrations;
};

namespace
{

// One registered component. Records are never erased, so a Component value (its 1-based position)
// stays valid, and unregistering only clears registered.
struct ComponentRecord {
    ComponentDescription description;
    ComponentRoutineProcPtr entry;
    std::string name;
    bool registered;
};

// Bounds the number of open instances. Handles keep the slot number in their low 16 bits, and 1024
// fits there.
constexpr size_t kSlots = 1024;
// One open instance. handle is nonzero only while the instance is open and is stored last with
// release, so a reader that sees it also sees entry and storage. component is the 1-based registry
// position.
struct Slot {
    std::atomic<uint64_t> handle{0}; // 0: free
    std::atomic<void*> storage{nullptr};
    std::atomic<ComponentRoutineProcPtr> entry{nullptr};
    size_t component = 0;
};

// A plain, non-recursive mutex, so no code may take it again while the same thread holds it; this
// is why Deliver releases it before calling listeners.
std::mutex gLock; // registry, slot allocation, listeners
std::vector<ComponentRecord> gComponents;
std::array<Slot, kSlots> gSlots;
// Incremented on every open and never reset, so each handle's generation is at least 1 and its
// value at least 0x10000.
uint64_t gGeneration = 0;
std::vector<OpaqueAUEventListener*> gListeners;

uint64_t HandleValue(ComponentInstance instance)
{
    return uint64_t(reinterpret_cast<uintptr_t>(instance));
}

// The slot of an open instance, or null. Lock-free.
Slot* Find(ComponentInstance instance)
{
    const uint64_t h = HandleValue(instance);
    // Example: handle 0x20003 gives slot index 3, so gSlots[2]. The slot is returned only if it
    // still holds exactly 0x20003, so an older handle 0x10003 for the same slot fails. Index 0 and
    // anything above kSlots are rejected.
    const size_t index = size_t(h & 0xFFFF);
    if (index == 0 || index > kSlots) return nullptr;
    Slot& s = gSlots[index - 1];
    return s.handle.load(std::memory_order_acquire) == h ? &s : nullptr;
}

size_t ComponentIndex(Component component)
{
    return size_t(reinterpret_cast<uintptr_t>(component));
}

// Routes a selector to the instance's entry along with the storage its open routine set. Open and
// close are refused here because only OpenAComponent and CloseComponent send them, which keeps the
// slot table in step.
ComponentResult Call(ComponentInstance instance, ComponentParameters* params)
{
    Slot* s = Find(instance);
    if (!s || !params) return badComponentInstance;
    ComponentRoutineProcPtr entry = s->entry.load(std::memory_order_acquire);
    void* storage = s->storage.load(std::memory_order_acquire);
    if (!entry || !storage) return badComponentInstance;
    if (params->what == kComponentOpenSelect || params->what == kComponentCloseSelect)
        return badComponentSelector;
    return entry(params, storage);
}

OSErr GetInfo(Component component, ComponentDescription* description)
{
    std::lock_guard<std::mutex> lock(gLock);
    size_t index = ComponentIndex(component);
    // Accepts either a Component or an open instance, and a live handle is swapped for its slot's
    // component index. A Component such as 3 has no generation bits, so it never equals a live
    // handle and is used directly as the index.
    if (Slot* s = Find(reinterpret_cast<ComponentInstance>(component))) index = s->component;
    if (index == 0 || index > gComponents.size()) return OSErr(invalidComponentID);
    if (description) *description = gComponents[index - 1].description;
    return noErr;
}

void SetStorage(ComponentInstance instance, void* storage)
{
    // A component reaches this during its open selector. The handle is already published by then,
    // so Find succeeds, and OpenAComponent later checks that storage was set. Unknown handles are
    // ignored.
    if (Slot* s = Find(instance)) s->storage.store(storage, std::memory_order_release);
}

bool LiveListener(AUEventListenerRef l)
{
    // Callers hold gLock. A pointer counts as live only while it is still in gListeners.
    return l && std::find(gListeners.begin(), gListeners.end(), l) != gListeners.end();
}

OSStatus ListenerCreate(AUEventListenerProc proc, void* userData, AUEventListenerRef* out)
{
    if (!proc || !out) return paramErr;
    std::lock_guard<std::mutex> lock(gLock);
    auto* l = new OpaqueAUEventListener{proc, userData, {}};
    gListeners.push_back(l);
    *out = l;
    return noErr;
}

OSStatus ListenerDispose(AUEventListenerRef listener)
{
    std::lock_guard<std::mutex> lock(gLock);
    auto it = std::find(gListeners.begin(), gListeners.end(), listener);
    if (it == gListeners.end()) return paramErr;
    gListeners.erase(it);
    delete listener;
    return noErr;
}

bool SameEvent(const AudioUnitEvent& a, const AudioUnitEvent& b)
{
    // Exact match, used for removal: the type and all four address fields must agree, so a
    // registration made with kAUParameterListener_AnyParameter is removed only by the same
    // wildcard.
    if (a.mEventType != b.mEventType) return false;
    if (a.mEventType == kAudioUnitEvent_PropertyChange)
        return a.mArgument.mProperty.mAudioUnit == b.mArgument.mProperty.mAudioUnit &&
               a.mArgument.mProperty.mPropertyID == b.mArgument.mProperty.mPropertyID &&
               a.mArgument.mProperty.mScope == b.mArgument.mProperty.mScope &&
               a.mArgument.mProperty.mElement == b.mArgument.mProperty.mElement;
    return a.mArgument.mParameter.mAudioUnit == b.mArgument.mParameter.mAudioUnit &&
           a.mArgument.mParameter.mParameterID == b.mArgument.mParameter.mParameterID &&
           a.mArgument.mParameter.mScope == b.mArgument.mParameter.mScope &&
           a.mArgument.mParameter.mElement == b.mArgument.mParameter.mElement;
}

// A registration hears an event of its type about its parameter (or any parameter of the unit).
bool Hears(const AudioUnitEvent& registered, const AudioUnitEvent& event)
{
    if (registered.mEventType != event.mEventType) return false;
    if (event.mEventType == kAudioUnitEvent_PropertyChange) return SameEvent(registered, event);
    const AudioUnitParameter& r = registered.mArgument.mParameter;
    const AudioUnitParameter& e = event.mArgument.mParameter;
    // Only the parameter ID is wildcarded. Scope and element must still match, so a global
    // element-0 registration does not hear the same parameter at another scope.
    return r.mAudioUnit == e.mAudioUnit &&
           (r.mParameterID == kAUParameterListener_AnyParameter || r.mParameterID == e.mParameterID) &&
           r.mScope == e.mScope && r.mElement == e.mElement;
}

OSStatus ListenerAddEvent(AUEventListenerRef listener, void* object, const AudioUnitEvent* event)
{
    if (!event) return paramErr;
    std::lock_guard<std::mutex> lock(gLock);
    if (!LiveListener(listener)) return paramErr;
    // There is no duplicate check, so adding the same registration twice makes each matching event
    // arrive twice.
    listener->registrations.push_back({object, *event});
    return noErr;
}

OSStatus ListenerRemoveEvent(AUEventListenerRef listener, void* object, const AudioUnitEvent* event)
{
    if (!event) return paramErr;
    std::lock_guard<std::mutex> lock(gLock);
    if (!LiveListener(listener)) return paramErr;
    auto& r = listener->registrations;
    // Removes every registration for this object whose event matches exactly, so duplicates go
    // together. Removing one that is absent is not an error.
    r.erase(std::remove_if(r.begin(), r.end(),
                           [&](const OpaqueAUEventListener::Registration& x) {
                               return x.object == object && SameEvent(x.event, *event);
                           }),
            r.end());
    return noErr;
}

// Value changes carry `value` when the caller knows it (AUParameterSet), else the parameter's value
// read back from its unit.
OSStatus Deliver(AUEventListenerRef sender, const AudioUnitEvent* event, const Float32* knownValue)
{
    if (!event) return paramErr;
    struct Delivery {
        AUEventListenerRef listener;
        AUEventListenerProc proc;
        void* userData;
        void* object;
    };
    // Targets are copied under the lock and called after it is released. A callback can therefore
    // create, dispose or register listeners, or set parameters, without taking gLock twice.
    std::vector<Delivery> deliveries;
    {
        std::lock_guard<std::mutex> lock(gLock);
        for (OpaqueAUEventListener* l : gListeners) {
            if (l == sender) continue; // the sender never hears its own event
            for (const auto& r : l->registrations)
                if (Hears(r.event, *event)) deliveries.push_back({l, l->proc, l->userData, r.object});
        }
    }
    Float32 value = knownValue ? *knownValue : 0.0f;
    // For a value change with no known value, the value is read back from the unit outside the
    // lock. Other event types carry 0 unless a value was passed.
    if (event->mEventType == kAudioUnitEvent_ParameterValueChange && !knownValue) {
        const AudioUnitParameter& p = event->mArgument.mParameter;
        AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value);
    }
    for (const Delivery& d : deliveries) {
        {
            std::lock_guard<std::mutex> lock(gLock);
            if (!LiveListener(d.listener)) continue; // disposed by an earlier delivery
        }
        // Every target gets the same value, and the timestamp argument is always 0.
        d.proc(d.userData, d.object, event, 0, value);
    }
    return noErr;
}

OSStatus Notify(AUEventListenerRef sender, void*, const AudioUnitEvent* event)
{
    return Deliver(sender, event, nullptr);
}

OSStatus ParameterSet(AUEventListenerRef sender, void* object, const AudioUnitParameter* parameter,
                      Float32 value, UInt32 offset)
{
    if (!parameter) return paramErr;
    // The value is set on the unit first, and listeners are notified only if that succeeds. They
    // receive the value just set, so nothing is read back. object is unused.
    const OSStatus status = AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID,
                                                  parameter->mScope, parameter->mElement, value, offset);
    if (status != noErr) return status;
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_ParameterValueChange;
    event.mArgument.mParameter = *parameter;
    (void)object;
    return Deliver(sender, &event, &value);
}

// Handed to each instance as the second open parameter. Entries are positional, so their order
// must follow the SolvaneComponentServices field order.
const SolvaneComponentServices kServices{1,
                                         Call,
                                         GetInfo,
                                         SetStorage,
                                         ListenerCreate,
                                         ListenerDispose,
                                         ListenerAddEvent,
                                         ListenerRemoveEvent,
                                         ParameterSet,
                                         Notify};

// The host's own calls go through the same table as a deliverable's.
const bool gInstalled = (SolvaneSetComponentServices(&kServices), true);

} // namespace

Component RegisterComponentEntry(const ComponentDescription& description, ComponentRoutineProcPtr entry,
                                 const char* name)
{
    // Installs the table again, so it is in place even when this runs before gInstalled's
    // initializer. A null entry registers nothing. Duplicate descriptions are allowed and get
    // separate indices.
    SolvaneSetComponentServices(&kServices);
    if (!entry) return nullptr;
    std::lock_guard<std::mutex> lock(gLock);
    gComponents.push_back(ComponentRecord{description, entry, name ? name : "", true});
    return reinterpret_cast<Component>(uintptr_t(gComponents.size()));
}

void UnregisterComponentEntry(Component component)
{
    std::lock_guard<std::mutex> lock(gLock);
    const size_t index = ComponentIndex(component);
    if (index >= 1 && index <= gComponents.size()) gComponents[index - 1].registered = false;
}

Component FindNextComponent(Component previous, const ComponentDescription* looking)
{
    std::lock_guard<std::mutex> lock(gLock);
    // ComponentIndex(previous) is the 1-based position of previous, which is also the 0-based
    // position of the record after it. A null previous gives 0 and starts at the front. Example:
    // previous 2 starts at gComponents[2], the third record.
    for (size_t i = ComponentIndex(previous); i < gComponents.size(); ++i) {
        const ComponentRecord& c = gComponents[i];
        if (!c.registered) continue;
        // A zero field in looking matches anything, and a null looking matches every registered
        // component.
        if (looking &&
            ((looking->componentType && looking->componentType != c.description.componentType) ||
             (looking->componentSubType && looking->componentSubType != c.description.componentSubType) ||
             (looking->componentManufacturer &&
              looking->componentManufacturer != c.description.componentManufacturer)))
            continue;
        return reinterpret_cast<Component>(uintptr_t(i + 1));
    }
    return nullptr;
}

std::string GetComponentName(Component component)
{
    std::lock_guard<std::mutex> lock(gLock);
    const size_t index = ComponentIndex(component);
    return index >= 1 && index <= gComponents.size() ? gComponents[index - 1].name : std::string();
}

OSStatus OpenAComponent(Component component, ComponentInstance* outInstance)
{
    if (!outInstance) return paramErr;
    *outInstance = nullptr;
    SolvaneSetComponentServices(&kServices);
    ComponentRoutineProcPtr entry = nullptr;
    uint64_t handle = 0;
    Slot* slot = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        const size_t index = ComponentIndex(component);
        if (index == 0 || index > gComponents.size() || !gComponents[index - 1].registered)
            return OSErr(invalidComponentID);
        entry = gComponents[index - 1].entry;
        for (size_t i = 0; i < kSlots && !slot; ++i)
            if (gSlots[i].handle.load() == 0) slot = &gSlots[i];
        if (!slot) return memFullErr;
        // Example: the third open overall, landing in slot 0, gives (3 << 16) | 1 = 0x30001.
        handle = (++gGeneration << 16) | uint64_t(slot - gSlots.data() + 1);
        slot->component = index;
        slot->storage.store(nullptr);
        slot->entry.store(entry);
        // Stored last with release, so Find sees entry and the cleared storage before it sees the
        // handle.
        slot->handle.store(handle, std::memory_order_release);
    }
    auto instance = reinterpret_cast<ComponentInstance>(uintptr_t(handle));
    ComponentParameters params{};
    params.what = kComponentOpenSelect;
    params.paramSize = 2 * sizeof(intptr_t);
    params.params[0] = intptr_t(handle);
    params.params[1] = reinterpret_cast<intptr_t>(&kServices);
    // The open selector runs without the lock and with no storage. params carry the new handle and
    // the service table, and the component is expected to call SetStorage before it returns.
    const ComponentResult status = entry(&params, nullptr);
    // A nonzero result, or storage still null, frees the slot again; the null-storage case reports
    // paramErr.
    if (status != noErr || !slot->storage.load()) {
        std::lock_guard<std::mutex> lock(gLock);
        slot->handle.store(0, std::memory_order_release);
        slot->storage.store(nullptr);
        return status != noErr ? status : OSStatus(paramErr);
    }
    *outInstance = instance;
    return noErr;
}

OSStatus CloseComponent(ComponentInstance instance)
{
    ComponentRoutineProcPtr entry = nullptr;
    void* storage = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        Slot* s = Find(instance);
        if (!s) return badComponentInstance;
        entry = s->entry.load();
        storage = s->storage.load();
        // Invalid from here on: calls the component makes while it closes (a view asking its unit)
        // are refused like any other call on a closed instance.
        s->handle.store(0, std::memory_order_release);
    }
    // entry and storage were copied under the lock, so the close selector still has them even if
    // another open reuses this slot meanwhile. Its result is returned unchanged.
    ComponentParameters params{};
    params.what = kComponentCloseSelect;
    params.paramSize = sizeof(intptr_t);
    params.params[0] = reinterpret_cast<intptr_t>(instance);
    const ComponentResult status = entry(&params, storage);
    return status;
}

bool IsComponentInstanceOpen(ComponentInstance instance)
{
    return Find(instance) != nullptr;
}

int CountComponentInstances()
{
    int n = 0;
    // Counts slots with a nonzero handle without taking gLock.
    for (const Slot& s : gSlots)
        if (s.handle.load() != 0) ++n;
    return n;
}

int CountEventListeners()
{
    std::lock_guard<std::mutex> lock(gLock);
    return int(gListeners.size());
}
