/*
 * Describes Verrimond to the host framework: five variants with 1, 2, 4, 5 or 6 channels in and
 * out, a fixed latency, a process factory, and parameters built on request by index. Public
 * parameters get their name and a related pellan, and automation and consolability are set
 * together. Private ones are never automatable and get pellan -1. The vector-unit query decides
 * both whether any description is made and the starting value of the private "Altivec flag".
 */
#include "plugins/verrimond/dsp/VerrimondPlugInInfo.h"

#include "framework/core/KorrinDeliverable.h"
#include "framework/core/KorrinPageTable.h"
#include "plugins/verrimond/dsp/VerrimondPageTables.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondParms.h"
#include "plugins/verrimond/dsp/VerrimondProcess.h"
#include "platform/toolbox/Gestalt.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// Indexed by variant; inputs and outputs share it.
constexpr int32_t kChannels[kVrmNumVariants] = {1, 2, 4, 5, 6};

bool ValidVariant(int32_t v)
{
    // The unsigned cast sends negative variants above the count, so one compare rejects -1 and 5
    // alike.
    return uint32_t(v) < uint32_t(kVrmNumVariants);
}

// The highest cut-off frequency any rate can produce stays far below this; the memory of the last
// design must hold every value the cut-offs can take.
constexpr float kOldFreqMax = 1.0e9f;

KorrinParm* Public(KorrinParm* p, const char* name, bool automatable, int32_t control)
{
    p->SetParmName(name);
    p->SetAutomatable(automatable ? 1 : 0);
    // Automatable and consolable always get the same value.
    p->SetConsolable(automatable ? 1 : 0);
    p->SetRelatedPellan(control);
    return p;
}

KorrinParm* Private(KorrinParm* p, const char* name)
{
    p->SetParmName(name);
    p->SetAutomatable(0);
    p->SetRelatedPellan(-1);
    return p;
}

// Bit 4 of the first byte of the 'ppcf' answer: the vector unit.
constexpr uint32_t kPPCHasVectorUnit = 0x10u << 24;

} // namespace

int32_t VerrimondAltivecFlag()
{
    SInt32 response = 0;
    // A failing query answers 1, matching CreatePlugInDescription, which also makes a description
    // in that case.
    if (Gestalt(FourCC("ppcf"), &response) != noErr) return 1;
    return (uint32_t(response) & kPPCHasVectorUnit) ? 1 : 0;
}

KorrinPlugInInfo* CreatePlugInDescription()
{
    SInt32 response = 0;
    // The description is withheld only when the query succeeds and reports no vector unit.
    if (Gestalt(FourCC("ppcf"), &response) == noErr && (uint32_t(response) & kPPCHasVectorUnit) == 0)
        return nullptr;
    return new VerrimondPlugInInfo;
}

// Only the Digidesign hosts have control surfaces: the tables exist in the deliverables the build marks
// as Digidesign ones; elsewhere (Audio Unit, MAS, VST) there is no list.
KorrinPageTableList* CreatePageTableList()
{
    return GetKorrinDeliverable().digidesign ? new VerrimondPageTableList() : nullptr;
}

VerrimondPlugInInfo::VerrimondPlugInInfo()
{
    fPageTableFactory = &CreatePageTableList;
    fManufacturerID = FourCC("Kstv");
    fPlugInID = FourCC("Prel");
    fWantsMidi = 1;
}

VerrimondPlugInInfo::~VerrimondPlugInInfo() = default;

void VerrimondPlugInInfo::GetName(char* out)
{
    std::strcpy(out, "Verrimond");
}
int32_t VerrimondPlugInInfo::GetNumVariants()
{
    return kVrmNumVariants;
}
int32_t VerrimondPlugInInfo::GetNumInputs(int32_t v)
{
    return ValidVariant(v) ? kChannels[v] : 0;
}
int32_t VerrimondPlugInInfo::GetNumOutputs(int32_t v)
{
    return ValidVariant(v) ? kChannels[v] : 0;
}
int32_t VerrimondPlugInInfo::GetLatency(int32_t)
{
    return kVrmLatency;
}
void VerrimondPlugInInfo::GetVariantName(int32_t, char* out)
{
    std::strcpy(out, "Verrimond");
}
OSType VerrimondPlugInInfo::GetVariantID(int32_t v)
{
    // The variant index itself serves as its ID, 0 to 4.
    return OSType(v);
}
int32_t VerrimondPlugInInfo::GetNumParameters(int32_t)
{
    return kVrmNumParameters;
}
int32_t VerrimondPlugInInfo::GetNumPrivateParms(int32_t)
{
    return kVrmNumPrivateParms;
}
int32_t VerrimondPlugInInfo::GetAboutID()
{
    return fVerrimondAboutID;
}
int32_t VerrimondPlugInInfo::GetMainDLOG_ID(int32_t)
{
    return 129;
}
int32_t VerrimondPlugInInfo::GetBackgroundPictID(int32_t)
{
    return 2000;
}
int32_t VerrimondPlugInInfo::WantsToSaveChunks(int32_t)
{
    return 1;
}
int32_t VerrimondPlugInInfo::GetCategory()
{
    return 3;
}

KorrinProcess* VerrimondPlugInInfo::MakeProcess(int32_t v)
{
    if (!ValidVariant(v)) return nullptr;
    // With nothrow, a failed allocation returns null, just as an invalid variant does.
    return new (std::nothrow) VerrimondProcess;
}

KorrinParm* VerrimondPlugInInfo::GetParameter(int32_t index)
{
    switch (index) {
    case kVrmCurveLatency: {
        auto* p = new FloatParm(kVrmCurveLatency, 0.9f, 0.0f, 0.999f);
        p->SetCenterValue(0.9f);
        return Public(p, "Curve Latency", false, 6002);
    }
    case kVrmGooeyness: {
        auto* p = new FloatParm(kVrmGooeyness, 3.0f, 1.0f, 32.0f);
        p->SetCenterValue(6.0f);
        return Public(p, "Gooeyness", false, 6003);
    }
    case kVrmLoCutOff:
        // The cut-offs are steps on the 418-step scale, not hertz: lo spans 5..408 starting at 40,
        // and hi spans 175..412 starting at 300, so the two ranges overlap over steps 175..408.
        return Public(new LoCutOffParm(kVrmLoCutOff, 40.0f, 5.0f, 408.0f), "loCutOff", true, 6000);
    case kVrmHiCutOff:
        return Public(new HiCutOffParm(kVrmHiCutOff, 300.0f, 175.0f, 412.0f), "hiCutOff", true, 6000);
    case kVrmFaderEditMode:
        // Initial mode 1 is "flat".
        return Public(new VerrimondEditModeParm(kVrmFaderEditMode, 1, 0, 4), "Fader Edit Mode", false, 6004);
    case kVrmBrightness: {
        auto* p = new FloatParm(kVrmBrightness, 1.0f, 0.0f, 1.0f);
        p->SetCenterValue(0.7f);
        return Public(p, "Brightness", false, 6010);
    }
    default:
        break;
    }
    // Index 6 becomes "Fader 01" and index 37 "Fader 32"; each fader starts at unity, position
    // 135, within 0..265.
    if (index >= int32_t(kVrmFirstFader) && index < kVrmNumParameters) {
        char name[32];
        std::snprintf(name, sizeof name, "Fader %02d", int(index - int32_t(kVrmFirstFader) + 1));
        auto* p = new FaderParm(uint32_t(index), kVrmFaderUnity, kVrmFaderMin, kVrmFaderMax);
        p->SetDataNature(kNatureContinuous);
        return Public(p, name, true, 6000);
    }
    return nullptr;
}

KorrinParm* VerrimondPlugInInfo::GetPrivateParameter(int32_t index)
{
    // The unsigned compare rejects negative indexes; adding 38 maps 0..11 onto IDs 38..49.
    if (uint32_t(index) >= uint32_t(kVrmNumPrivateParms)) return nullptr;
    switch (uint32_t(index) + kVrmCompareThumbs) {
    case kVrmCompareThumbs: {
        // Every element -1, which no fader position equals, so the first block designs the filter.
        auto* p = new ShortArrayParm(kVrmCompareThumbs, kVrmNumFaders);
        if (int16_t* thumbs = p->Elements())
            for (int32_t i = 0; i < kVrmNumFaders; ++i)
                thumbs[i] = -1;
        return Private(p, "Compare Thumbs");
    }
    case kVrmFreqs:
        return Private(new FloatBufferParm(kVrmFreqs, kVrmFreqsCount), "freqs");
    case kVrmConvData:
        return Private(new FloatBufferParm(kVrmConvData, kVrmConvDataCount), "Conv Data");
    case kVrmDrawBuf:
        // The display ring's address: a whole pointer, never clamped.
        return Private(new PtrParm(kVrmDrawBuf, nullptr), "DrawBuf");
    case kVrmDrawingFlag:
        // Drawing starts enabled, while redraw starts off.
        return Private(new LongParm(kVrmDrawingFlag, 1, 0, 1), "Drawing flag");
    case kVrmRedrawFlag:
        return Private(new LongParm(kVrmRedrawFlag, 0, 0, 1), "Redraw flag");
    case kVrmSauzigMultiplier:
        return Private(new FloatParm(kVrmSauzigMultiplier, 0.0f, 0.0f, 1.0f), "Sauzig multiplier");
    case kVrmPPMMultiplier:
        return Private(new FloatParm(kVrmPPMMultiplier, 0.0f, 0.0f, 1.0f), "PPM multiplier");
    case kVrmAltivecFlag:
        // The value is read from the vector-unit query each time this parameter is built.
        return Private(new LongParm(kVrmAltivecFlag, VerrimondAltivecFlag(), 0, 1), "Altivec flag");
    case kVrmOldLoFreq:
        // UpdateFreqs compares the current cut-off frequencies with this value and its hi twin,
        // redesigns when they differ, and then stores the designed frequencies here.
        return Private(new FloatParm(kVrmOldLoFreq, -1.0f, -1.0f, kOldFreqMax), "Old lo freq");
    case kVrmOldHiFreq:
        return Private(new FloatParm(kVrmOldHiFreq, -1.0f, -1.0f, kOldFreqMax), "Old hi freq");
    case kVrmDrawFFTSize:
        // 4096 is only the start: SetSettings replaces it with the rate's size, and InitBuffers
        // clamps the value to 32..16384 again.
        return Private(new VerrimondFFTDrawSizeParm(kVrmDrawFFTSize, 4096, 32, 16384), "draw fft size");
    default:
        return nullptr;
    }
}
