// The exported component entries of an Audio Unit deliverable: the effect and its Carbon view. The
// host's Component Manager calls them for every selector of an instance (see platform/audiounit).
// Compiled into each deliverable (an entry in a static library would never be linked).
#include "framework/editor/PellanControl.h"
#include "hosts/audiounit/KorrinAUBase.h"
#include "hosts/audiounit/KorrinControlRefClass.h"

// The view's panel makes its controls through the plug-in's control factory. The editor toolkit that
// calls it is linked after the plug-in's editor library, so the module names the factory here, before
// any library, for the linker to take it from the plug-in's editor.
__attribute__((used)) static PellanControl* (*const kControlFactory)(const char*) =
    &PellanControl::CreatePellan;

// The Component Manager calls both through its routine type (the storage as void*): they are defined
// with exactly that type, since a call through a pointer of another function type is undefined.
extern "C" __attribute__((visibility("default"))) ComponentResult
KorrinAUBaseEntry(ComponentParameters* params, void* storage)
{
    return ComponentEntryPoint<KorrinAUBase>::Dispatch(params, static_cast<KorrinAUBase*>(storage));
}

extern "C" __attribute__((visibility("default"))) ComponentResult
KorrinControlRefClassEntry(ComponentParameters* params, void* storage)
{
    return ComponentEntryPoint<KorrinControlRefClass>::Dispatch(params,
                                                                static_cast<KorrinControlRefClass*>(storage));
}
