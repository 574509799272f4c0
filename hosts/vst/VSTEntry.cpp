// The exported entries of a VST 2 deliverable. A host loads the module and calls VSTPluginMain (or
// the legacy name `main`) once per plug-in instance, on its main thread.
#include "hosts/vst/VSTKorrinHost.h"

#include "framework/core/KorrinLog.h"
#include "framework/core/WithShLibRes.h"
#include "platform/toolbox/Resources.h"

#include <cstdio>

namespace
{
AEffect* vstmain(audioMasterCallback audioMaster)
{
    SetKorrinHostTag("VST");
    WithShLibRes::Init(CurResFile());
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* host = new VSTKorrinHost(audioMaster);
    if (AEffect* effect = host->GetVSTEffect()) return effect;
    delete host;
    // Standard error: a VST host may use standard output for itself.
    std::fprintf(stderr, "constructie gaat fout\n");
    return nullptr;
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    return vstmain(audioMaster);
}

__attribute__((visibility("default"))) AEffect* main_macho(audioMasterCallback audioMaster)
{
    return vstmain(audioMaster);
}

// Older Linux hosts look the entry up as `main`, which C++ does not let us name directly.
__attribute__((visibility("default"))) AEffect*
VSTPluginMainLegacy(audioMasterCallback audioMaster) asm("main");
AEffect* VSTPluginMainLegacy(audioMasterCallback audioMaster)
{
    return vstmain(audioMaster);
}
}
