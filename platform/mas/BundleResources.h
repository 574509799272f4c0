// The MAS DevKit's bundle services (compiled into the plug-in): the bundle handed to the factory,
// its resource map made current for a scope, and its presets (a Solvane bundle has none).
// Host main thread only, like the Resource Manager's current file.
#pragma once

#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MasTypes.h"

#include <cstdint>
#include <string>

class BundleResources
{
public:
    // Remembers the bundle (its folder and identifier) for the plug-in's life. A null bundle leaves
    // the map to be found by the deliverable's own identifier.
    static void Init(const MasBundle* bundle);
    // Closes the map and forgets the bundle (at unload).
    static void Terminate();
    // The bundle's folder; empty before Init.
    static const std::string& GetBundleFolder();
    // The map's reference, opening it first when none is open; -1 when it cannot be opened.
    static int16_t GetResourceMapRef();

    // No presets: both report "no such preset" through the record.
    static void GetNthPresetName(MasExceptionRecord* e, int32_t n, MasString* name);
    static void GetNthPreset(MasExceptionRecord* e, int32_t n, IMotuStream* stream, uint32_t* size);

    // While one lives, the bundle's resource map is the current resource file; its destructor makes
    // the file current before it current again. When the map cannot be opened the current file stays.
    class WithResourceMap
    {
    public:
        WithResourceMap();
        ~WithResourceMap();
        WithResourceMap(const WithResourceMap&) = delete;
        WithResourceMap& operator=(const WithResourceMap&) = delete;

    private:
        int16_t fSaved;
    };
};

// The DevKit's runtime: the plug-in's name and text encoding for its life.
class PluginRuntime
{
public:
    static void Init(const char* name, int32_t encoding);
    static void Terminate();
    static const char* GetName(); // "" when not initialised
};

// The DevKit's assertion routine: reports a failed condition with its source file and line on the
// console and goes on (it never stops the host). Counted for tests.
void MasDevKitAssert(const char* condition, const char* file, int32_t line);
int32_t MasDevKitAssertionCount();
