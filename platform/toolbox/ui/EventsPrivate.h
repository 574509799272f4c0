// Internals shared by Events, Windows and Dialogs; not for callers.
#pragma once

#include "platform/toolbox/ui/Events.h"

#include <vector>

struct OpaqueEventHandlerRef {
    EventHandlerUPP proc = nullptr;
    std::vector<EventTypeSpec> types;
    void* userData = nullptr;
    OpaqueEventTargetRef* target = nullptr;
    bool dead = false;
    bool Wants(UInt32 cls, UInt32 kind) const
    {
        for (const EventTypeSpec& t : types)
            if (t.eventClass == cls && t.eventKind == kind) return true;
        return false;
    }
};

struct OpaqueEventTargetRef {
    std::vector<OpaqueEventHandlerRef*> handlers; // oldest first
    OpaqueEventTargetRef* parent = nullptr;
    EventHandlerUPP standard = nullptr;  // the standard handler, when installed
    OpaqueEventHandlerRef standardEntry; // its place in a dispatch chain
    WindowRef window = nullptr;          // the window this target belongs to, or null
    int depth = 0;                       // dispatches of this target in progress
};

namespace solvane_events
{
// A target with the application target as parent.
OpaqueEventTargetRef* NewTarget(WindowRef window);
// Frees the target's handlers and the target (no dispatch may be running on it).
void DisposeTarget(OpaqueEventTargetRef* target);
// Window server hooks, defined in Windows.cpp.
void WindowDispatchEnded(WindowRef window); // the window's target depth fell to 0
OSStatus StandardWindowHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
// Takes a due mouse or keyboard event's state into the mouse and key snapshot.
void NoteInputEvent(EventRef event);
// True when an event of the listed types is queued, due or not (modal trackers use it to tell a
// finished script from one that is still to come).
bool HasQueued(UInt32 numTypes, const EventTypeSpec* list);
// Runs the tracking idle hook (SolvaneEvents::SetTrackingIdleHook) when one is set.
void RunTrackingIdleHook();
} // namespace solvane_events
