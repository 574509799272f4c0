// The exported entry points of the test bundles. Everything else in the bundle is hidden.
#include "tools/support/testplug/TestPlugEntry.h"

#include <algorithm>
#include <atomic>
#include <new>

#include <cstring>

#include "framework/core/WithShLibRes.h"
#include "platform/toolbox/Resources.h"
#include "tools/support/TestHost.h"
#include "tools/support/testplug/TestPlugInInfo.h"

// TestPlugBundleIdentifier returns this as is, so each bundle reports the definition it was linked
// with.
extern "C" const char kSolvaneBundleIdentifier[];

namespace
{
// Counts instances that TestPlugCreate completed and TestPlugDestroy has not yet released; it is
// atomic so that concurrent creates and destroys keep a consistent count.
std::atomic<int32_t> gInstances{0};
}

KorrinPlugInInfo* CreatePlugInDescription()
{
    // Non-throwing new gives null on allocation failure, which TestPlugCreate checks.
    return new (std::nothrow) TestPlugInInfo;
}

// Each instance wraps exactly one host, so deleting an instance deletes its host with it.
struct TestPlugInstance {
    TestHost host;
    TestPlugInstance(double rate, uint32_t block, int32_t variant) : host(rate, block, variant) {}
};

#define TESTPLUG_EXPORT extern "C" __attribute__((visibility("default")))

TESTPLUG_EXPORT TestPlugInstance* TestPlugCreate(double sampleRate, uint32_t blockSize, int32_t variant)
{
    auto* instance = new (std::nothrow) TestPlugInstance(sampleRate, blockSize, variant);
    if (!instance) return nullptr;
    KorrinPlugInInfo* info = CreatePlugInDescription();
    // The variant is checked against the description before Install; with two variants, 2 or -1
    // fails. The description is deleted here because no host has received it yet.
    if (!info || variant < 0 || variant >= info->GetNumVariants()) {
        delete info;
        delete instance;
        return nullptr;
    }
    instance->host.Install(info);
    // After Install the host holds the description, so only the instance is deleted on this
    // failure.
    if (!instance->host.MakeProcess()) {
        delete instance;
        return nullptr;
    }
    // The counter rises only after every step succeeds, so failed creates never change it.
    ++gInstances;
    return instance;
}

TESTPLUG_EXPORT void TestPlugDestroy(TestPlugInstance* instance)
{
    if (!instance) return;
    delete instance;
    // Only a non-null instance lowers the count, matching the increment in TestPlugCreate.
    --gInstances;
}

TESTPLUG_EXPORT int32_t TestPlugNumInputs(TestPlugInstance* instance)
{
    return instance ? instance->host.GetProcess()->GetNumInputs() : 0;
}

TESTPLUG_EXPORT int32_t TestPlugNumOutputs(TestPlugInstance* instance)
{
    return instance ? instance->host.GetProcess()->GetNumOutputs() : 0;
}

TESTPLUG_EXPORT int32_t TestPlugLatency(TestPlugInstance* instance)
{
    // The latency comes from the host, not straight from the process.
    return instance ? int32_t(instance->host.GetLatency()) : 0;
}

TESTPLUG_EXPORT void TestPlugProcess(TestPlugInstance* instance, float** inputs, float** outputs,
                                     uint32_t frames)
{
    if (instance) instance->host.Render(inputs, outputs, frames);
}

TESTPLUG_EXPORT void TestPlugSetParameter(TestPlugInstance* instance, uint32_t id, float value)
{
    // This writes through the settings rather than the host's PutFloat, so any recorded call comes
    // from the settings' own path.
    if (instance) instance->host.GetSettings()->SetParamFloat(id, value);
}

TESTPLUG_EXPORT float TestPlugGetParameter(TestPlugInstance* instance, uint32_t id)
{
    return instance ? instance->host.GetSettings()->GetParamFloat(id) : 0.0f;
}

TESTPLUG_EXPORT int32_t TestPlugNewTransceiverID(void)
{
    // A Transceiver is built only to return the ID it was given.
    Transceiver t;
    return t.GetUniqueID();
}

TESTPLUG_EXPORT int32_t TestPlugCountInstances(void)
{
    return gInstances.load();
}

TESTPLUG_EXPORT const char* TestPlugBundleIdentifier(void)
{
    return kSolvaneBundleIdentifier;
}

TESTPLUG_EXPORT int32_t TestPlugResourceText(char* out, int32_t capacity)
{
    if (!out || capacity <= 0) return -1;
    // The buffer is emptied first, so a missing resource leaves an empty string alongside -1.
    out[0] = 0;
    // Lookups use this bundle's map only while scope lives, so GetResource and ReleaseResource
    // both stay inside it.
    WithShLibRes scope; // this bundle's own resource map
    Handle h = GetResource(FourCC("STR "), 128);
    if (!h) return -1;
    // The first byte is the text length. The copy is capped at capacity - 1 to leave room for the
    // NUL; for example, length 20 with capacity 8 copies 7 bytes and returns 7.
    const int32_t n = std::min<int32_t>(uint8_t((*h)[0]), capacity - 1);
    std::memcpy(out, *h + 1, size_t(n));
    out[n] = 0;
    ReleaseResource(h);
    return n;
}
