// The exported entries of a MAS deliverable. The host loads the bundle, calls Init, then the factory
// with the MAS effect type once per class it wants, and the unload function before it closes the
// bundle. All on the host's main thread.
#include "hosts/mas/MasKorrinClass.h"

#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/WithShLibRes.h"
#include "platform/mas/BundleResources.h"

#include <new>

#define MAS_EXPORT __attribute__((visibility("default")))

extern "C" {
MAS_EXPORT MasKorrinClass* gKorrinClass = nullptr;
}

namespace
{
// The MAS form of the bundle resource scope: the DevKit's resource-map scope, installed at load.
const WithShLibRes::Form kMasResourceScope{
    []() -> void* { return new BundleResources::WithResourceMap; },
    [](void* scope) { delete static_cast<BundleResources::WithResourceMap*>(scope); },
};
const bool gScopeInstalled = (WithShLibRes::UseForm(&kMasResourceScope), true);

bool gFirstCallDone = false;
KorrinPlugInInfo* gFirstDescription = nullptr; // the first call's, for the first class
} // namespace

extern "C" {

MAS_EXPORT IMotuUnknown* MasKorrinPluginFactory(const MasBundle* bundle, const MotuUUID* type,
                                                int32_t classIndex)
{
    if (!type || !(*type == kMasEffectTypeUUID)) return nullptr;
    try {
        if (!gFirstCallDone) {
            SetKorrinHostTag("MAS");
            BundleResources::Init(bundle);
            KorrinPlugInInfo* description = CreatePlugInDescription();
            if (!description) return nullptr; // the plug-in declines to run here
            char name[kKorrinTextSize] = {};
            description->GetNameBounded(name, sizeof name);
            PluginRuntime::Init(name, 0);
            gFirstDescription = description;
            gFirstCallDone = true;
        }
        if (classIndex != 0) return nullptr;
        KorrinPlugInInfo* info = gFirstDescription ? gFirstDescription : CreatePlugInDescription();
        gFirstDescription = nullptr;
        if (!info) return nullptr;
        auto* cls = new (std::nothrow) MasKorrinClass(info);
        if (!cls) {
            delete info;
            return nullptr;
        }
        gKorrinClass = cls;
        return cls;
    } catch (...) {
        return nullptr;
    }
}

MAS_EXPORT void MasKorrinUnloadFunction()
{
    delete gKorrinClass; // clears gKorrinClass
    gKorrinClass = nullptr;
    delete gFirstDescription;
    gFirstDescription = nullptr;
    gFirstCallDone = false;
    BundleResources::Terminate();
    PluginRuntime::Terminate();
    delete gKorrinLogger.exchange(nullptr);
}

MAS_EXPORT void Init() {}
}
