// The exported component entries of an Audio Unit deliverable: the effect and its Carbon view. The
// host's Component Manager calls them for every selector of an instance (see platform/audiounit).
// Compiled into each deliverable (an entry in a static library would never be linked).
#include "hosts/audiounit/KorrinAUBase.h"
#include "hosts/audiounit/KorrinControlRefClass.h"

extern "C" __attribute__((visibility("default"))) ComponentResult KorrinAUBaseEntry(ComponentParameters* params,
                                                                                   KorrinAUBase* object)
{
    return ComponentEntryPoint<KorrinAUBase>::Dispatch(params, object);
}

extern "C" __attribute__((visibility("default"))) ComponentResult
KorrinControlRefClassEntry(ComponentParameters* params, KorrinControlRefClass* object)
{
    return ComponentEntryPoint<KorrinControlRefClass>::Dispatch(params, object);
}
