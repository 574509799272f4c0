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

extern "C" __attribute__((visibility("default"))) ComponentResult
KorrinAUBaseEntry(ComponentParameters* params, KorrinAUBase* object)
{
    return ComponentEntryPoint<KorrinAUBase>::Dispatch(params, object);
}

extern "C" __attribute__((visibility("default"))) ComponentResult
KorrinControlRefClassEntry(ComponentParameters* params, KorrinControlRefClass* object)
{
    return ComponentEntryPoint<KorrinControlRefClass>::Dispatch(params, object);
}
