/*
 * Describes the granular plug-in to its host: its name and identifiers, six input/output layouts,
 * the public and private parameters, editor resource IDs, and a factory for its audio process. The
 * host asks for counts first and then builds each parameter by index through GetParameter and
 * GetPrivateParameter. Every parameter object is built by Describe, which sets name, automation
 * and console flags, data nature and related control in one call. A variant is only an index into
 * the layout table, so the layout lookups and MakeProcess all check the same 0..5 range.
 */
#include "plugins/drennic/dsp/DrennicPlugInInfo.h"

#include "framework/core/KorrinDeliverable.h"
#include "framework/core/KorrinPageTable.h"
#include "framework/core/KorrinParm.h"
#include "plugins/drennic/dsp/DrennicPageTable.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicProcess.h"

#include <cstdio>

namespace
{

// One channel layout; for example, variant 3 gives 2 inputs and 4 outputs.
struct Layout {
    int32_t inputs, outputs;
};
constexpr Layout kVariants[6] = {{1, 2}, {2, 2}, {1, 4}, {2, 4}, {1, 5}, {2, 5}};

// Keeps every kVariants lookup in bounds; callers return 0 or null for an index it rejects.
bool ValidVariant(int32_t v)
{
    return v >= 0 && v < 6;
}

// Name, flags, nature and related control of a new parameter.
KorrinParm* Describe(KorrinParm* p, const char* name, bool automatable, bool consolable, int32_t nature,
                     int32_t control)
{
    p->SetParmName(name);
    p->SetAutomatable(automatable ? 1 : 0);
    p->SetConsolable(consolable ? 1 : 0);
    p->SetDataNature(nature);
    p->SetRelatedPellan(control);
    // Returning the same pointer lets a caller chain more setters, such as SetCenterValue, on the
    // new parameter.
    return p;
}

} // namespace

DrennicPlugInInfo::DrennicPlugInInfo()
{
    // CreatePageTableList is defined at the end of this file, and it yields null outside the
    // deliverables it checks.
    fPageTableFactory = &CreatePageTableList;
    fManufacturerID = FourCC("Kstv");
    fPlugInID = FourCC("DrnR");
    fAboutID = 5000;
    fWantsMidi = 1;
    fWantsSync = 1;
}

DrennicPlugInInfo::~DrennicPlugInInfo() = default;

void DrennicPlugInInfo::GetName(char* out)
{
    // snprintf writes at most kKorrinTextSize bytes including the terminator, so a longer name
    // would be cut short rather than overrun out.
    std::snprintf(out, kKorrinTextSize, "%s", "Drennic");
}

int32_t DrennicPlugInInfo::GetNumVariants()
{
    return 6;
}

int32_t DrennicPlugInInfo::GetNumInputs(int32_t variant)
{
    return ValidVariant(variant) ? kVariants[variant].inputs : 0;
}

int32_t DrennicPlugInInfo::GetNumOutputs(int32_t variant)
{
    return ValidVariant(variant) ? kVariants[variant].outputs : 0;
}

int32_t DrennicPlugInInfo::GetLatency(int32_t)
{
    return 0;
}

void DrennicPlugInInfo::GetVariantName(int32_t, char* out)
{
    std::snprintf(out, kKorrinTextSize, "%s", "Drennic");
}

OSType DrennicPlugInInfo::GetVariantID(int32_t variant)
{
    // The IDs are just 0..5, so they stay distinct as long as the variant indices do.
    return OSType(variant);
}

int32_t DrennicPlugInInfo::GetNumParameters(int32_t)
{
    return 18;
}

int32_t DrennicPlugInInfo::GetNumPrivateParms(int32_t)
{
    return 7;
}

KorrinParm* DrennicPlugInInfo::GetParameter(int32_t index)
{
    KorrinParm* p = nullptr;
    // Each call allocates a new parameter object; an index outside these cases falls to default
    // and returns null.
    switch (index) {
    case kDrennicPitch:
        p = Describe(new DrennicPitchParm(index, 500, 0, 1000), "Pitch", true, false, 0, 1017);
        p->SetCenterValue(500);
        break;
    case kDrennicGrainSpeed:
        p = Describe(new FloatParm(index, 125, 1, 286), "Grain speed", true, false, 0, 1011);
        p->SetCenterValue(143);
        break;
    case kDrennicRecord:
        p = Describe(new DrennicRecordParm(index, 0), "Record", true, false, 1, 1103);
        break;
    case kDrennicGrainLength:
        p = Describe(new FloatParm(index, 100, 1, 286), "Grain length", true, false, 0, 1013);
        break;
    case kDrennicPitchRandom:
        p = Describe(new FloatParm(index, 0, 0, 100), "Pitch Random", true, false, 0, 1020);
        p->SetCenterValue(50);
        break;
    case kDrennicGrainSpeedRandom:
        p = Describe(new FloatParm(index, 50, 0, 286), "Grain speed random", true, false, 0, 1012);
        break;
    case kDrennicWalk:
        p = Describe(new FloatParm(index, 0.5f, -5, 5), "Walk", true, false, 0, 1014);
        break;
    case kDrennicEnvelope:
        // The range 1..4 matches ReceiveMidi, whose program change sets (data1 & 3) + 1.
        p = Describe(new DrennicEnvelopeParm(index, 2, 1, 4), "Envelope", true, false, 2, 1028);
        p->SetNumberOfSteps(4);
        break;
    case kDrennicPitchGrid:
        // The values 1..23 are shifted and clamped to 0..22 in RenderPiece before reaching the
        // granulator.
        p = Describe(new DrennicPitchGridParm(index, 1, 1, 23), "Pitch grid", true, false, 2, 1016);
        p->SetNumberOfSteps(23);
        break;
    case kDrennicRhythmic:
        p = Describe(new DrennicSyncGrainsParm(index, 0), "Rhythmic or Flowing", true, false, 1, 1085);
        break;
    case kDrennicMonoStereo:
        // The default of 93 equals the maximum, which RenderPiece turns into a cross-mix weight of
        // 0, meaning no mixing between outputs.
        p = Describe(new FloatParm(index, 93, 0, 93), "Mono-stereo", true, true, 0, 1097);
        break;
    case kDrennicGrainGlass:
        p = Describe(new DrennicGrainGlassParm(index, 150, 0, 472), "Grain Glass Position", true, true, 2,
                     -1);
        break;
    case kDrennicGrainWindowRight:
        // This value is not automatable because RenderPiece writes it every block from the
        // read-window width.
        p = Describe(new LongParm(index, 170, 0, 5000), "GrainWindowRight", false, false, 0, -1);
        break;
    case kDrennicLeftNeedle:
        p = Describe(new DrennicLeftNeedleParm(index, 20, 0, 472), "Left (red) Needle", true, true, 0, -1);
        break;
    case kDrennicRightNeedle:
        p = Describe(new DrennicRightNeedleParm(index, 270, 0, 472), "Right (yellow) Needle", true, true, 0,
                     -1);
        break;
    case kDrennicFineTune:
        // RenderPiece passes this value straight to the scheduler as its pitch factor.
        p = Describe(new FloatParm(index, 1, 0.666666f, 1.5f), "Fine-tune Param", true, true, 0, 1104);
        break;
    case kDrennicFile:
        p = Describe(new DrennicSnippetParm(index, ""), "DrennicFileParam", false, false, 3, 1090);
        break;
    case kDrennicSnippetDataID:
        p = Describe(new DrennicSnippetData(index), "Snippet data", false, false, 3, -1);
        break;
    default:
        break;
    }
    return p;
}

KorrinParm* DrennicPlugInInfo::GetPrivateParameter(int32_t index)
{
    struct Private {
        const char* name;
        int32_t init;
    };
    // Private indices 2..6 read this table at index − 2; for example, index 4 gives the drawing
    // flag with initial value 0.
    static const Private kFlags[5] = {{"DN Redraw flag", 1},
                                      {"DN Load performed flag", 1},
                                      {"DN Drawing flag", 0},
                                      {"DN Update window left flag", 1},
                                      {"DN Stilldown flag", 0}};
    // Private parameter IDs are consecutive from kDrennicOverviewSnap, so private index k gets ID
    // kDrennicOverviewSnap + k.
    const uint32_t id = uint32_t(kDrennicOverviewSnap + index);
    switch (index) {
    case 0:
        return Describe(new PtrParm(id, nullptr), "Drennic overview snap", false, false, 4, -1);
    case 1:
        return Describe(new PtrParm(id, nullptr), "Drennic cyclic snap", false, false, 4, -1);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return Describe(new LongParm(id, kFlags[index - 2].init, 0, 1), kFlags[index - 2].name, false, false,
                        4, -1);
    default:
        return nullptr;
    }
}

int32_t DrennicPlugInInfo::GetMainDLOG_ID(int32_t)
{
    return 128;
}

int32_t DrennicPlugInInfo::GetBackgroundPictID(int32_t)
{
    return 2090;
}

KorrinProcess* DrennicPlugInInfo::MakeProcess(int32_t variant)
{
    // The variant has no effect on the process beyond this range check.
    return ValidVariant(variant) ? new DrennicProcess : nullptr;
}

int32_t DrennicPlugInInfo::WantsToSaveChunks(int32_t)
{
    return 1;
}

int32_t DrennicPlugInInfo::GetCategory()
{
    return 0;
}

KorrinPlugInInfo* CreatePlugInDescription()
{
    return new DrennicPlugInInfo;
}

// Only the Digidesign hosts have control surfaces: the tables exist in the deliverables the build marks
// as Digidesign ones; elsewhere (Audio Unit, MAS, VST) there is no list.
KorrinPageTableList* CreatePageTableList()
{
    return GetKorrinDeliverable().digidesign ? new DrennicPageTableList : nullptr;
}
