// libFuzzer target: any bytes as a resource file, and as an AppleDouble file holding one. Every
// resource of a file that opens is read, described and released.
#include "platform/toolbox/AppleDouble.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t off = 0, len = 0;
    (void)FindAppleDoubleEntry(data, size, kAppleDoubleResourceFork, &off, &len);
    ResFileRefNum before = CurResFile();
    ResFileRefNum ref = OpenResFileFromMemory(data, size);
    if (ref < 0) {
        if (CurResFile() != before) __builtin_trap(); // a refused file must change nothing
        return 0;
    }
    for (SInt16 t = 1; t <= Count1Types(); ++t) {
        ResType type = 0;
        Get1IndType(&type, t);
        for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
            Handle h = Get1IndResource(type, i);
            if (!h) continue;
            ResID id;
            ResType got;
            Str255 name;
            GetResInfo(h, &id, &got, name);
            if (got != type || GetHandleSize(h) != GetResourceSizeOnDisk(h)) __builtin_trap();
            (void)GetResource(type, id); // may be another entry of the same type and ID
            ReleaseResource(h);
        }
    }
    CloseResFile(ref);
    return 0;
}
