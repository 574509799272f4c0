/*
 * Sets up the plug-in's process group: the constructor makes the plug-in description and registers
 * manufacturer and plug-in names from it, and CreateEffectTypes then defines one real-time type
 * for every variant and one offline type for every variant whose input and output channel counts
 * are equal. InstantiateProcess sets up the shared library objects the first time, creates the
 * process through the base class and then the type, and counts the processes it made. A failure
 * while no process exists frees those objects and puts the saved resource file back.
 */
#include "hosts/rtas/DigiKorrinGroup.h"

#include <cstdio>
#include <new>

#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "hosts/rtas/ASKorrinELProcess.h"
#include "hosts/rtas/RTASKorrinELProcess.h"
#include "platform/toolbox/Resources.h"

namespace
{
constexpr OSType kGestaltCanBypass = 8;
constexpr OSType kGestaltVariableQuanta = 48;
constexpr int32_t kSampleRateSupport = 6;
} // namespace

// The library's hook: a null group tells it the plug-in declines to load (a description that cannot
// be made on this machine).
CProcessGroup* CProcessGroup::CreateProcessGroup()
{
    SetKorrinHostTag("RTAS");
    auto* group = new (std::nothrow) DigiKorrinGroup;
    // A group without a description is deleted and null is returned, so the library sees a refusal
    // to load.
    if (group && !group->GetInfo()) {
        delete group;
        return nullptr;
    }
    return group;
}

DigiKorrinGroup::DigiKorrinGroup()
{
    fInfo = CreatePlugInDescription();
    // Without a description no names are defined; CreateEffectTypes and CreateProcessGroup check
    // fInfo as well.
    if (!fInfo) return;
    fInfo->GetNameBounded(fName, sizeof fName);
    DefineManufacturerNamesAndID("Kestrav\nKestrav\n", FourCC("Kstv"));
    DefinePlugInNamesAndVersion(fName, 1);
}

DigiKorrinGroup::~DigiKorrinGroup()
{
    delete fInfo;
    // Exchanging takes the logger out of the global first, so it is deleted only once.
    if (ConsoleLog* logger = gKorrinLogger.exchange(nullptr)) delete logger;
}

uint32_t DigiKorrinGroup::LibraryCategory(int32_t category)
{
    static const uint32_t kBits[] = {0, 8, 2048, 1, 2, 4, 16, 32, 64, 128, 256, 512, 2048};
    // Categories 1 to 12 index the table (category 3 gives 1); anything else gives 0.
    return category >= 1 && category <= 12 ? kBits[category] : 0;
}

int32_t DigiKorrinGroup::StemFormat(int32_t code, int32_t channels, bool offline)
{
    static const int32_t kCodes[] = {0, 1, 3, 5, 6, 7, 8, 9, 10};
    // A real-time code of 0 to 8 maps through the table (code 2 gives 3); otherwise the channel
    // count chooses, and an unsupported count gives -1 in real time or -100 offline.
    if (!offline && code >= 0 && code <= 8) return kCodes[code];
    switch (channels) {
    case 1:
        return ePlugIn_StemFormat_Mono;
    case 2:
        return ePlugIn_StemFormat_Stereo;
    case 4:
        return ePlugIn_StemFormat_Quad;
    case 5:
        return ePlugIn_StemFormat_5dot0;
    case 6:
        return ePlugIn_StemFormat_5dot1;
    case 7:
        return ePlugIn_StemFormat_6dot1;
    default:
        return offline ? -100 : -1;
    }
}

const char* DigiKorrinGroup::ChannelLabel(int32_t channels)
{
    switch (channels) {
    case 1:
        return "mono";
    case 2:
        return "stereo";
    case 4:
        return "quad";
    case 5:
        return "5.0";
    case 6:
        return "5.1";
    default:
        return "dunno";
    }
}

void DigiKorrinGroup::CreateEffectTypes()
{
    if (!fInfo) return;
    const OSType id = fInfo->GetPlugInID();
    const int32_t variants = fInfo->GetNumVariants();
    const uint32_t category = LibraryCategory(fInfo->GetCategory());
    for (int32_t i = 0; i < variants; ++i) {
        const int32_t in = StemFormat(fInfo->inputStemFormat(i), fInfo->GetNumInputs(i), false);
        const int32_t out = StemFormat(fInfo->outputStemFormat(i), fInfo->GetNumOutputs(i), false);
        // The type ID is built from the plug-in ID and the variant index, so each variant's type
        // is distinct.
        auto* type = new RTASType(RTASTypeID(id, i), id, category);
        type->DefineTypeNames(fName);
        type->DefineSampleRateSupport(kSampleRateSupport);
        type->DefineStemFormats(in, out, 0);
        type->AttachEffectProcessCreator(NewRTASKorrinELProcess, nullptr);
        type->AddGestalt(kGestaltCanBypass);
        type->AddGestalt(kGestaltVariableQuanta);
        AddEffectType(type);
    }
    for (int32_t i = 0; i < variants; ++i) {
        const int32_t channels = fInfo->GetNumInputs(i);
        // A variant with 2 inputs and 2 outputs gets an offline type named with "stereo-stereo";
        // unequal counts get none.
        if (channels != fInfo->GetNumOutputs(i)) continue;
        auto* type = new CEffectTypeAS(ASTypeID(id, i), id, category);
        char name[160];
        std::snprintf(name, sizeof name, "%s %s-%s", fName, ChannelLabel(channels), ChannelLabel(channels));
        type->DefineTypeNames(name);
        type->DefineSampleRateSupport(kSampleRateSupport);
        // Code -1 sends StemFormat straight to the channel-count choice.
        type->DefineStemFormats(StemFormat(-1, channels, true), StemFormat(-1, channels, true), 0);
        type->AddGestalt(kGestaltCanBypass);
        type->AttachEffectProcessCreator(NewASKorrinELProcess, nullptr);
        AddEffectType(type);
    }
}

ComponentResult DigiKorrinGroup::Gestalt(OSType type, OSType selector, int32_t* result)
{
    // Selector 10 is answered with 1 here; every other selector goes to the base group.
    if (selector == 10) {
        if (result) *result = 1;
        return noErr;
    }
    return CEffectGroup::Gestalt(type, selector, result);
}

ComponentResult DigiKorrinGroup::InstantiateProcess(OSType typeID, CEffectProcess** result)
{
    // The current resource file is saved before anything is set up, so a failure can restore it.
    const int16_t savedFile = CurResFile();
    // Setup happens once, while gOurFicServer is still null; an init error returns before anything
    // is created.
    if (!gOurFicServer) {
        const int32_t error = InitFic();
        if (error != noErr) return error;
        CreateFicObjects();
    }
    ComponentResult error = CProcessGroupInterface::InstantiateProcess(typeID, result);
    if (error == noErr) {
        CProcessType* type = GetProcessTypeFromOSType(typeID);
        // The base class runs first; only then is the type found, and an unknown type ID yields
        // kFicUnknownTypeErr.
        error = type ? type->InstantiateProcess(result) : kFicUnknownTypeErr;
    }
    if (error == noErr) {
        ++gInstanciationNum;
        ++fProcessCount;
    } else if (fProcessCount == 0) {
        FreeFicObjects();
        RestoreResourceFile(savedFile);
    }
    return error;
}

RTASType::RTASType(OSType typeID, OSType productID, uint32_t category)
    : CProcessType(typeID, productID, category, false), CEffectTypeRTAS(typeID, productID, category)
{
}

ComponentResult RTASType::Gestalt(OSType selector, int32_t* result)
{
    // The CEffectType version answers, whatever the other base class would say.
    return CEffectType::Gestalt(selector, result);
}

const char* RTASType::selector2String(OSType selector)
{
    // Gives names only for the two gestalts CreateEffectTypes adds; others get null.
    switch (selector) {
    case kGestaltCanBypass:
        return "can bypass";
    case kGestaltVariableQuanta:
        return "variable quanta";
    default:
        return nullptr;
    }
}
