/*
 * Keeps the plug-in's bundle identifier and folder in file-level state and opens the bundle's
 * resource map only on demand, caching its reference until Terminate. GetResourceMapRef and
 * WithResourceMap both go through OpenMap, which falls back to the deliverable's own identifier
 * when Init recorded none. The runtime name and the assertion counter are separate globals that
 * Terminate leaves alone.
 */
#include "platform/mas/BundleResources.h"

#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Resources.h"

#include <cstdio>

namespace
{
std::string gFolder;
std::string gIdentifier;
// -1 means no map is open; only a positive reference from the bundle is ever stored here.
int16_t gMap = -1;
std::string gRuntimeName;
int32_t gAssertions = 0;

// A failed attempt leaves gMap at -1, so every later call tries again; once it is positive, the
// reference is reused without reopening.
bool OpenMap()
{
    if (gMap > 0) return true;
    const char* id = gIdentifier.empty() ? SolvaneOwnBundleIdentifier() : gIdentifier.c_str();
    if (!id) return false;
    CFStringRef name = CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8);
    if (!name) return false;
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(name);
    CFRelease(name);
    if (!bundle) return false;
    int16_t ref = CFBundleOpenBundleResourceMap(bundle);
    if (ref > 0) gMap = ref;
    return gMap > 0;
}
} // namespace

void BundleResources::Init(const MasBundle* bundle)
{
    // A bundle missing either string changes nothing, so the values from an earlier Init stay.
    if (!bundle || !bundle->identifier || !bundle->folder) return;
    gIdentifier = bundle->identifier;
    gFolder = bundle->folder;
    SolvaneRegisterBundle(gIdentifier.c_str(), gFolder.c_str());
}

void BundleResources::Terminate()
{
    if (gMap > 0) CloseResFile(gMap);
    gMap = -1;
    gIdentifier.clear();
    gFolder.clear();
}

const std::string& BundleResources::GetBundleFolder()
{
    return gFolder;
}

int16_t BundleResources::GetResourceMapRef()
{
    return OpenMap() ? gMap : int16_t(-1);
}

void BundleResources::GetNthPresetName(MasExceptionRecord* e, int32_t, MasString* name)
{
    if (name) name->Set("");
    if (e) e->Raise(MasException(kMasErrParam, "no presets"));
}

void BundleResources::GetNthPreset(MasExceptionRecord* e, int32_t, IMotuStream*, uint32_t* size)
{
    if (size) *size = 0;
    if (e) e->Raise(MasException(kMasErrParam, "no presets"));
}

// The current file is saved before the map is made current, so the destructor restores it even
// when OpenMap failed.
BundleResources::WithResourceMap::WithResourceMap() : fSaved(CurResFile())
{
    if (OpenMap()) UseResFile(gMap);
}

BundleResources::WithResourceMap::~WithResourceMap()
{
    UseResFile(fSaved);
}

void PluginRuntime::Init(const char* name, int32_t)
{
    gRuntimeName = name ? name : "";
}
void PluginRuntime::Terminate()
{
    gRuntimeName.clear();
}
const char* PluginRuntime::GetName()
{
    return gRuntimeName.c_str();
}

void MasDevKitAssert(const char* condition, const char* file, int32_t line)
{
    ++gAssertions;
    std::fprintf(stderr, "MAS assertion failed: %s, %s line %d\n", condition ? condition : "",
                 file ? file : "", int(line));
}

int32_t MasDevKitAssertionCount()
{
    return gAssertions;
}
