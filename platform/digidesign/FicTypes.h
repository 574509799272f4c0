// The Digidesign plug-in library's shared types and globals, as the adapter sees them: the control
// record, the chunk header, MIDI packets, stem formats, category bits, and the library's connection
// to its host ("Fic"). Everything here lives inside the plug-in module.
#pragma once

#include <cstdint>

#include "platform/digidesign/DigiPlugInABI.h"
#include "platform/toolbox/MacTypes.h"

using ComponentResult = int32_t;

// Library errors the adapter may see.
enum : int32_t {
    kFicNoErr = 0,
    kFicUnknownTypeErr = -7001, // no process type of that ID
    kFicUnknownSelectorErr = -7002,
    kFicNotConnectedErr = -7003, // InitFic has not succeeded
};

// Stem formats of the library (EPlugIn_StemFormat).
enum EPlugIn_StemFormat : int32_t {
    ePlugIn_StemFormat_Mono = 0,
    ePlugIn_StemFormat_Stereo = 1,
    ePlugIn_StemFormat_LCR = 2,
    ePlugIn_StemFormat_Quad = 3,
    ePlugIn_StemFormat_LCRS = 4,
    ePlugIn_StemFormat_5dot0 = 5,
    ePlugIn_StemFormat_5dot1 = 6,
    ePlugIn_StemFormat_6dot0 = 7,
    ePlugIn_StemFormat_6dot1 = 8,
    ePlugIn_StemFormat_7dot0 = 9,
    ePlugIn_StemFormat_7dot1 = 10,
    ePlugIn_StemFormat_Unknown = -1,
};

// Plug-in category bits.
enum : uint32_t {
    ePlugInCategory_EQ = 1,
    ePlugInCategory_Dynamics = 2,
    ePlugInCategory_PitchShift = 4,
    ePlugInCategory_Reverb = 8,
    ePlugInCategory_Delay = 16,
    ePlugInCategory_Modulation = 32,
    ePlugInCategory_Harmonic = 64,
    ePlugInCategory_NoiseReduction = 128,
    ePlugInCategory_Dither = 256,
    ePlugInCategory_SoundField = 512,
    ePlugInCategory_Effect = 2048,
};

// The record EffectInit fills for each control (index = the control's 1-based index).
struct PlugInControl {
    char* name; // owned by whoever made the record
    int32_t flag;
    int32_t steps;
    int32_t automatable;
    int32_t defaultValue;
    const char* units[3];
    int32_t index;
};

// A chunk: six 32-bit fields in native byte order, a 32-byte Pascal name, then the data.
struct SFicPlugInChunk {
    int32_t fSize;
    int32_t fVersion;
    uint32_t fManufacturerID;
    uint32_t fProductID;
    uint32_t fTypeID;
    uint32_t fChunkID;
    unsigned char fName[32];
    char fData[1];
};
constexpr int32_t kSFicPlugInChunkHeaderSize = 56;
static_assert(__builtin_offsetof(SFicPlugInChunk, fData) == kSFicPlugInChunkHeaderSize);

// A MIDI packet as the direct-delivery node hands it over: bytes 8, 9 and 10 are status, data 1 and
// data 2.
struct DirectMidiPacket {
    uint8_t bytes[16];
};

// The library's connection to the host. Null until InitFic succeeds (set by the load).
struct FicServer;
extern FicServer* gOurFicServer;
extern int32_t gInstanciationNum;
// The host's XCMD hook, or null.
using XCMDProcPtr = void (*)(int32_t selector, int32_t value, void* data);
extern XCMDProcPtr gXCMDProcPtr;

// Connects to the host (gOurFicServer): 0 or the host's error.
int32_t InitFic();
// The host's answer to a gestalt selector ('vqta': variable quanta).
int32_t FicGestalt(uint32_t selector);
// The largest RTAS quantum the host renders, or 0.
int32_t FicGetMaximumRTASQuantum();

// The library's view of its host (set by NewMachOPlugIn; null outside a load).
const DgHostCallbacks* FicHost();
