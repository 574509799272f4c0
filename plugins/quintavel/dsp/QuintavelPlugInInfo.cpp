/*
 * Describes the plug-in to its host through the KorrinPlugInInfo overrides: a fixed name and
 * resource numbers, per-variant channel counts looked up in two parallel arrays, and parameter
 * objects built on demand by index. GetParameter builds the public parameters and
 * GetPrivateParameter the private ones, each passing through a small helper that sets name, flags,
 * nature and related control. The constructor registers CreatePageTableList as the page-table
 * factory, and that function yields a list only for Digidesign deliverables. MakeProcess creates a
 * QuintavelProcess for any valid variant.
 */
#include "plugins/quintavel/dsp/QuintavelPlugInInfo.h"

#include "framework/core/KorrinDeliverable.h"
#include "framework/core/KorrinPageTable.h"
#include "plugins/quintavel/dsp/FloatArrayParm.h"
#include "plugins/quintavel/dsp/LFOShapeParm.h"
#include "plugins/quintavel/dsp/QuintavelPageTables.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"
#include "plugins/quintavel/dsp/QuintavelProcess.h"

#include <cstring>

namespace
{

// Indexed by variant, these give each variant's channel counts: variant 7 takes 2 inputs to 5
// outputs, and variant 11 maps 6 to 6. Every variant has at least one input and one output.
constexpr int32_t kInputs[kQtvNumVariants] = {1, 1, 2, 1, 2, 4, 1, 2, 5, 1, 2, 6};
constexpr int32_t kOutputs[kQtvNumVariants] = {1, 2, 2, 4, 4, 4, 5, 5, 5, 6, 6, 6};

bool ValidVariant(int32_t v)
{
    // The unsigned cast turns a negative variant into a huge value, so one comparison rejects both
    // -1 and 12.
    return uint32_t(v) < uint32_t(kQtvNumVariants);
}

// Names, flags and control of a public parameter.
KorrinParm* Public(KorrinParm* p, const char* name, bool automatable, bool consolable, int32_t nature,
                   int32_t control)
{
    // Applies the shared setup to a freshly built parameter and returns the same pointer, so
    // GetParameter can build and configure it in one expression.
    p->SetParmName(name);
    p->SetAutomatable(automatable ? 1 : 0);
    p->SetConsolable(consolable ? 1 : 0);
    p->SetDataNature(nature);
    p->SetRelatedPellan(control);
    return p;
}

KorrinParm* Private(KorrinParm* p, const char* name)
{
    // Private parameters get no automation and related control -1; their consolable flag is not
    // set here.
    p->SetParmName(name);
    p->SetAutomatable(0);
    p->SetDataNature(kNaturePrivate);
    p->SetRelatedPellan(-1);
    return p;
}

} // namespace

QuintavelPlugInInfo::QuintavelPlugInInfo()
{
    // The host reaches the surface tables through this pointer, so CreatePageTableList decides per
    // deliverable whether any exist.
    fPageTableFactory = &CreatePageTableList;
    fManufacturerID = FourCC("Kstv");
    fPlugInID = FourCC("PsCz");
    fAboutID = 5001;
    fWantsMidi = 1;
    fWantsSync = 1;
}

QuintavelPlugInInfo::~QuintavelPlugInInfo() = default;

void QuintavelPlugInInfo::GetName(char* out)
{
    std::strcpy(out, "Quintavel");
}
int32_t QuintavelPlugInInfo::GetNumVariants()
{
    return kQtvNumVariants;
}
int32_t QuintavelPlugInInfo::GetNumInputs(int32_t v)
{
    return ValidVariant(v) ? kInputs[v] : 0;
}
int32_t QuintavelPlugInInfo::GetNumOutputs(int32_t v)
{
    return ValidVariant(v) ? kOutputs[v] : 0;
}
int32_t QuintavelPlugInInfo::GetLatency(int32_t)
{
    return 0;
}
void QuintavelPlugInInfo::GetVariantName(int32_t, char* out)
{
    std::strcpy(out, "Quintavel");
}
OSType QuintavelPlugInInfo::GetVariantID(int32_t v)
{
    // The variant index itself serves as the variant's ID.
    return OSType(v);
}
int32_t QuintavelPlugInInfo::GetNumParameters(int32_t)
{
    return kQtvNumParameters;
}
int32_t QuintavelPlugInInfo::GetNumPrivateParms(int32_t)
{
    return kQtvNumPrivateParms;
}
int32_t QuintavelPlugInInfo::GetAboutID()
{
    return fAboutID;
}
int32_t QuintavelPlugInInfo::GetMainDLOG_ID(int32_t)
{
    return 128;
}
int32_t QuintavelPlugInInfo::GetBackgroundPictID(int32_t)
{
    return 5000;
}
int32_t QuintavelPlugInInfo::WantsToSaveChunks(int32_t)
{
    return 1;
}
int32_t QuintavelPlugInInfo::GetCategory()
{
    return 7;
}

KorrinProcess* QuintavelPlugInInfo::MakeProcess(int32_t v)
{
    // Every valid variant gets the same process class, which tells the variants apart through its
    // own variant number.
    return ValidVariant(v) ? new QuintavelProcess() : nullptr;
}

KorrinParm* QuintavelPlugInInfo::GetParameter(int32_t index)
{
    KorrinParm* p = nullptr;
    switch (index) {
    case kQtvNotchCount: {
        // Notch count is an integer from 1 to 24 in 24 steps; the process doubles it into the
        // banks' stage count.
        auto* q = new LongParm(kQtvNotchCount, 3, 1, 24);
        q->SetNumberOfSteps(24);
        p = Public(q, "Notch count", true, true, kNatureLinearInt, 1010);
        break;
    }
    case kQtvFeedback: {
        auto* q = new FloatParm(kQtvFeedback, 0.8f, -0.95f, 0.95f);
        q->SetCenterValue(0.0f);
        p = Public(q, "Feedback", true, true, kNatureContinuous, 1011);
        break;
    }
    case kQtvLow: {
        auto* q = new FloatParm(kQtvLow, 100.0f, 0.01f, 2000.0f);
        q->SetCenterValue(200.0f);
        p = Public(q, "Low", true, true, kNatureContinuous, 1012);
        break;
    }
    case kQtvHigh: {
        auto* q = new FloatParm(kQtvHigh, 4000.0f, 200.0f, 20000.0f);
        q->SetCenterValue(2000.0f);
        p = Public(q, "High", true, true, kNatureContinuous, 1013);
        break;
    }
    case kQtvSpread: {
        auto* q = new FloatParm(kQtvSpread, 35.0f, 0.0f, 100.0f);
        q->SetCenterValue(50.0f);
        p = Public(q, "Spread", true, true, kNatureContinuous, 1020);
        break;
    }
    case kQtvWetDry: {
        auto* q = new FloatParm(kQtvWetDry, 1.0f, 0.0f, 1.0f);
        q->SetCenterValue(0.5f);
        p = Public(q, "WetDry", true, true, kNatureContinuous, 1030);
        break;
    }
    case kQtvLFOChoice: {
        // LFO Choice uses its own parameter class over 1 to 5, the values of QuintavelShape.
        auto* q = new LFOShapeParm(kQtvLFOChoice, 1, 1, 5);
        q->SetCenterValue(3.0f);
        q->SetNumberOfSteps(5);
        p = Public(q, "LFO Choice", true, true, kNatureLinearInt, 1040);
        break;
    }
    case kQtvLFOSpeed: {
        // LFO Speed is an integer from 0 to 70. LFORate turns it into a rate, either as an
        // exponent when free-running or as an index into the beat table when synced.
        auto* q = new LongParm(kQtvLFOSpeed, 21, 0, 70);
        q->SetCenterValue(35.0f);
        p = Public(q, "LFO Speed", true, true, kNatureContinuous, 1060);
        break;
    }
    case kQtvOneShotEnd: {
        auto* q = new FloatParm(kQtvOneShotEnd, 0.5f, 0.0f, 1.0f);
        q->SetCenterValue(0.5f);
        // This is the only public parameter that is consolable but not automatable.
        p = Public(q, "One shot end", false, true, kNatureContinuous, 1201);
        break;
    }
    case kQtvOneShotDirection: {
        auto* q = new LongParm(kQtvOneShotDirection, -1, -1, 1);
        q->SetCenterValue(0.0f);
        // Public by index, but set up like a private one, with private nature and no related
        // control.
        p = Public(q, "LFO Direction", false, false, kNaturePrivate, -1);
        break;
    }
    case kQtvSyncToBeats:
        // Shares control 1060 with "LFO Speed": the settings bind the control to "LFO Speed" (lower
        // ID) and the speed slider reads this one by its ID.
        p = Public(new SwitchParm(kQtvSyncToBeats, 0), "Sync to beats", true, true, kNatureChoice, 1060);
        break;
    case kQtvStereoOffset: {
        auto* q = new LongParm(kQtvStereoOffset, 0, -180, 180);
        q->SetCenterValue(0.0f);
        // Stored in degrees from -180 to 180; the process divides by 180 to get the banks' offset.
        p = Public(q, "Stereo offset", true, true, kNatureContinuous, 1025);
        break;
    }
    default:
        break;
    }
    return p;
}

KorrinParm* QuintavelPlugInInfo::GetPrivateParameter(int32_t index)
{
    // Private index i is parameter ID 12 + i, so index 2 is "LeftA" (ID 14) and index 10 the hold
    // flag. The unsigned compare rejects negatives and anything past 10.
    if (uint32_t(index) >= uint32_t(kQtvNumPrivateParms)) return nullptr;
    switch (index + kQtvNumParameters) {
    case kQtvLFOPosition:
        return Private(new FloatParm(kQtvLFOPosition, 0.0f, 0.0f, 1000.0f), "LFO Position");
    case kQtvUIFPosition:
        return Private(new FloatParm(kQtvUIFPosition, 0.0f, 0.0f, 1000.0f), "UIF Position");
    case kQtvLeftNum:
        // Each of the four coefficient arrays holds three floats; Render fills them from bank 0
        // after every block.
        return Private(new FloatArrayParm(kQtvLeftNum, 3), "LeftA");
    case kQtvLeftDen:
        return Private(new FloatArrayParm(kQtvLeftDen, 3), "LeftB");
    case kQtvRightNum:
        return Private(new FloatArrayParm(kQtvRightNum, 3), "rightB");
    case kQtvRightDen:
        return Private(new FloatArrayParm(kQtvRightDen, 3), "RightA");
    case kQtvLFODirection:
        // The running direction starts at +1.
        return Private(new LongParm(kQtvLFODirection, 1, -1, 1), "LFO Direction");
    case kQtvUIFDirection:
        return Private(new LongParm(kQtvUIFDirection, 1, -1, 1), "UIF Direction");
    case kQtvUserUpdate:
        // Render clears this back to 0 at the end of every block.
        return Private(new LongParm(kQtvUserUpdate, 0, 0, 1), "User update");
    case kQtvAtEnd:
        return Private(new LongParm(kQtvAtEnd, 0, 0, 1), "At end");
    case kQtvHold:
        return Private(new LongParm(kQtvHold, 0, 0, 1), "Hold");
    default:
        return nullptr;
    }
}

KorrinPlugInInfo* CreatePlugInDescription()
{
    // Returns a new description on each call.
    return new QuintavelPlugInInfo();
}

// Only the Digidesign hosts have control surfaces: the tables exist in the deliverables the build marks
// as Digidesign ones; elsewhere (Audio Unit, MAS, VST) there is no list.
KorrinPageTableList* CreatePageTableList()
{
    return GetKorrinDeliverable().digidesign ? new QuintavelPageTableList() : nullptr;
}
