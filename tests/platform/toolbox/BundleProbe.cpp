// A test deliverable: finds its own bundle by the identifier compiled into it and reads its map.
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <cstring>

struct ProbeResult {
    char identifier[64];
    char folder[1024];
    char text[256];    // 'STR ' 128 of the bundle's map
    int ditlItems;     // items of 'DITL' 1000
    int currentBefore; // CurResFile() before the map was opened
    int currentAfterOpen;
    int mapRef;
};

extern "C" __attribute__((visibility("default"))) int SolvaneBundleProbe(ProbeResult* r)
{
    std::memset(r, 0, sizeof *r);
    const char* own = SolvaneOwnBundleIdentifier();
    if (!own) return 1;
    std::strncpy(r->identifier, own, sizeof r->identifier - 1);
    CFStringRef id = CFStringCreateWithCString(nullptr, own, kCFStringEncodingUTF8);
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(id);
    CFRelease(id);
    if (!bundle) return 2;
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(r->folder), sizeof r->folder);
    CFRelease(url);
    r->currentBefore = CurResFile();
    r->mapRef = CFBundleOpenBundleResourceMap(bundle);
    r->currentAfterOpen = CurResFile();
    if (r->mapRef <= 0) return 3;
    SInt16 saved = CurResFile();
    UseResFile(SInt16(r->mapRef));
    Handle s = Get1Resource(FourCC("STR "), 128);
    if (s) std::memcpy(r->text, *s + 1, size_t(uint8_t((*s)[0])));
    Handle d = Get1Resource(FourCC("DITL"), 1000);
    if (d) {
        int16_t count;
        std::memcpy(&count, *d, 2);
        r->ditlItems = count + 1;
    }
    UseResFile(saved);
    CloseResFile(SInt16(r->mapRef));
    return 0;
}
