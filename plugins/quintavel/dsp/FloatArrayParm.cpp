/*
 * Allocates count zeroed floats as the parameter's pointer at construction, and frees them and
 * clears the pointer on destruction.
 */
#include "plugins/quintavel/dsp/FloatArrayParm.h"

#include "platform/toolbox/Memory.h"

FloatArrayParm::FloatArrayParm(uint32_t id, int32_t count) : PtrParm(id, nullptr)
{
    SetPtrValue(NewPtrClear(Size(count) * Size(sizeof(float))));
}

FloatArrayParm::~FloatArrayParm()
{
    if (void* p = GetPtrValue()) {
        DisposePtr(static_cast<Ptr>(p));
        SetPtrValue(nullptr);
    }
}
