// Verrimond's parameter IDs (ID = index; private ones follow the public ones).
#pragma once

#include <cstdint>

enum : uint32_t {
    kVrmCurveLatency = 0,
    kVrmGooeyness = 1,
    kVrmLoCutOff = 2,
    kVrmHiCutOff = 3,
    kVrmFaderEditMode = 4,
    kVrmBrightness = 5,
    kVrmFirstFader = 6, // "Fader 01" .. "Fader 32": 6 .. 37
    kVrmCompareThumbs = 38,
    kVrmFreqs = 39,
    kVrmConvData = 40,
    kVrmDrawBuf = 41,
    kVrmDrawingFlag = 42,
    kVrmRedrawFlag = 43,
    kVrmSauzigMultiplier = 44,
    kVrmPPMMultiplier = 45,
    kVrmAltivecFlag = 46,
    kVrmOldLoFreq = 47,
    kVrmOldHiFreq = 48,
    kVrmDrawFFTSize = 49,
};

constexpr int32_t kVrmNumFaders = 32;
constexpr int32_t kVrmNumParameters = 38;
constexpr int32_t kVrmNumPrivateParms = 12;
constexpr int32_t kVrmNumVariants = 5;
constexpr int32_t kVrmLatency = 3072;
// Fader positions: 0..265, unity at 135.
constexpr int32_t kVrmFaderMin = 0;
constexpr int32_t kVrmFaderMax = 265;
constexpr int32_t kVrmFaderUnity = 135;
// Elements of the private blocks.
constexpr int32_t kVrmFreqsCount = 33;
constexpr int32_t kVrmConvDataCount = 16384;
