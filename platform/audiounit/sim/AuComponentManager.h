// The simulated host's Component Manager and Audio Toolbox: the one registry of components, the
// table of open instances and the event listeners of the process. Linked into hosts and tests, never
// into a deliverable (deliverables reach it through the service table it hands them at open).
//
// Instances are handles checked on every call: a handle carries a slot and a generation, so a closed
// instance's handle never names a later one, and a call on it returns badComponentInstance. Looking a
// handle up takes no lock (render calls pass through here); opening and closing do.
#pragma once

#include "platform/audiounit/Components.h"

#include <string>

// Registers a component entry under its description (and a name); returns the component.
Component RegisterComponentEntry(const ComponentDescription& description, ComponentRoutineProcPtr entry,
                                 const char* name);
void UnregisterComponentEntry(Component component);
// The next registered component after `previous` (null: from the start) that matches: zero fields of
// `looking` match anything.
Component FindNextComponent(Component previous, const ComponentDescription* looking);
std::string GetComponentName(Component component);
// Opens an instance; on failure *outInstance is null and the component's error is returned.
OSStatus OpenAComponent(Component component, ComponentInstance* outInstance);
// Closes an instance (badComponentInstance when it is not open). Both return OSStatus: the
// Component Manager's instance errors do not fit the original's 16-bit OSErr.
OSStatus CloseComponent(ComponentInstance instance);
bool IsComponentInstanceOpen(ComponentInstance instance);
int CountComponentInstances();
int CountEventListeners();
