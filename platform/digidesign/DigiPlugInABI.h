// The binary interface between a Digidesign host engine and a loaded plug-in module.
//
// The Digidesign plug-in library lives inside every RTAS deliverable (it is compiled into the
// module); the host reaches it only through the module's exported `NewMachOPlugIn`, which takes the
// host's callback table and answers the library's routine table, and `CloseMachOPlugIn`. Both tables
// are plain C with fixed-width fields, so the host and the module share no C++ object.
//
// On Linux every module carries its own copy of the platform layer (window server, event queue,
// QuickDraw, clock). A view's port, mouse and key events and the clock therefore live in the module:
// the routine table's "system" entries let the host make a port, post events and move the clock in
// the module's own copy, as a Mac host would through the one shared system.
//
// Threads (as a real host calls them): the group, instantiation, controls, chunks, page tables and
// views on the host's main thread; RenderAudio/ProcessAudio on its audio (or offline) thread; MIDI
// delivery on its MIDI thread. The callbacks the library makes follow the thread of the call that
// makes them; the transport callbacks are made from the audio thread and must not block.
#pragma once

#include <cstdint>

extern "C" {

struct DgInstance; // one process (a CEffectProcess inside the module)
struct DgView;     // one view (a CDialogView inside the module)

// One process type of the group's table.
struct DgTypeInfo {
    uint32_t typeID;
    uint32_t productID;
    uint32_t category; // library category bits
    int32_t isAS;      // 0: real-time (RTAS), 1: offline (AS)
    int32_t inputStem;
    int32_t outputStem;
    int32_t sampleRateSupport;
    int32_t numGestalts;
    uint32_t gestalts[8];
    char name[64];
};

// One control of a process as the host shows it.
struct DgControlInfo {
    uint32_t id;
    int32_t steps;
    int32_t automatable;
    int32_t defaultValue;
    int32_t value;
    int32_t flag;  // the record's flag
    char name[32]; // GetNameOfLength(31)
};

// An offline connection: the host's buffer and its sample count (the plug-in sets the count).
struct DgConnection {
    float* buffer;
    int32_t count;
};

// The host side, given to NewMachOPlugIn. Every function pointer may be called from the module;
// `host` is passed back unchanged.
struct DgHostCallbacks {
    uint32_t size; // sizeof(DgHostCallbacks)
    void* host;
    int32_t (*initFic)(void* host); // connects the library to the host: 0 or an error
    int32_t (*ficGestalt)(void* host, uint32_t selector);
    int32_t (*maxRTASQuantum)(void* host);
    // Automation: the library's SetControlValue, TouchControl and ReleaseControl.
    void (*setControlValue)(void* host, DgInstance* process, int32_t index, int32_t value);
    void (*touchControl)(void* host, DgInstance* process, int32_t index);
    void (*releaseControl)(void* host, DgInstance* process, int32_t index);
    void (*tokenIdle)(void* host, DgInstance* process);
    // The MIDI transport (audio thread: must not block).
    double (*currentTempo)(void* host);
    int64_t (*currentTickPosition)(void* host);
    int32_t (*transportPlaying)(void* host);
    // The host's XCMD hook (null when the host installs none).
    void (*xcmd)(int32_t selector, int32_t value, void* data);
};

// The library side, answered by NewMachOPlugIn. Functions on a process or view take the handle the
// library gave out; the host must not use one after deleting it.
struct DgRoutines {
    uint32_t size; // sizeof(DgRoutines)

    // ---- group (main thread) ----
    int32_t (*numTypes)(void);
    int32_t (*typeInfo)(int32_t index, DgTypeInfo* out); // 0 or an error for an index outside the table
    int32_t (*groupGestalt)(uint32_t type, uint32_t selector, int32_t* result);
    // Makes a process of the type at an integer rate; the stream counts matter to AS types.
    int32_t (*instantiate)(uint32_t typeID, int32_t sampleRate, int32_t inputs, int32_t outputs,
                           DgInstance** result);
    void (*deleteProcess)(DgInstance* process); // deletes its view first, if it still has one

    // ---- rendering (audio or offline thread) ----
    void (*renderAudio)(DgInstance* process, float** inputs, float** outputs, int32_t frames);
    int32_t (*processAudio)(DgInstance* process, DgConnection* inputs, int32_t numInputs,
                            DgConnection* outputs, int32_t numOutputs, int32_t flag);
    int32_t (*getDelaySamples)(DgInstance* process, int32_t* samples);
    int32_t (*getBufferSize)(DgInstance* process);

    // ---- controls (main thread) ----
    int32_t (*numControls)(DgInstance* process); // highest control index
    int32_t (*masterBypassIndex)(DgInstance* process);
    int32_t (*controlInfo)(DgInstance* process, int32_t index, DgControlInfo* out);
    int32_t (*controlName)(DgInstance* process, int32_t index, int32_t length, char* out); // out: length + 1
    int32_t (*controlValueString)(DgInstance* process, int32_t index, int32_t value, char* out, int32_t max);
    // The host's automation reaching the process: UpdateControlValue, then UpdateControlGraphic.
    int32_t (*updateControlValue)(DgInstance* process, int32_t index, int32_t value);
    int32_t (*updateControlGraphic)(DgInstance* process, int32_t index, int32_t value);
    int32_t (*numChanges)(DgInstance* process, int32_t* changes);
    int32_t (*chooseControl)(DgInstance* process, int16_t v, int16_t h, int32_t* result);
    int32_t (*doIdle)(DgInstance* process);

    // ---- chunks (main thread). `chunk` is an SFicPlugInChunk of `length` bytes ----
    int32_t (*numChunks)(DgInstance* process, int32_t* count);
    int32_t (*indexedChunkID)(DgInstance* process, int32_t index, uint32_t* id);
    int32_t (*chunkSize)(DgInstance* process, uint32_t id, int32_t* size);
    int32_t (*getChunk)(DgInstance* process, uint32_t id, void* chunk, int32_t length);
    int32_t (*setChunk)(DgInstance* process, uint32_t id, const void* chunk, int32_t length);
    int32_t (*compareChunk)(DgInstance* process, const void* chunk, int32_t length, int32_t* equal);
    int32_t (*describeChunk)(DgInstance* process, uint32_t id, unsigned char* name); // Str255

    // ---- control surfaces (main thread) ----
    int32_t (*hasCustomizedPageTable)(DgInstance* process, uint32_t table, int16_t perPage);
    int32_t (*numControlPages)(DgInstance* process, uint32_t table, int16_t perPage);
    int32_t (*controlForPage)(DgInstance* process, uint32_t table, int16_t perPage, int32_t page,
                              int32_t slot);

    // ---- MIDI (the host's MIDI thread) ----
    // Delivers one packet to the process's delivery node: 0, or -1 when it has none. Deliveries are
    // serialised and stop before DirectMidi_FreeClient returns.
    int32_t (*deliverMidi)(DgInstance* process, const uint8_t* packet, int32_t length);

    // ---- views (main thread) ----
    DgView* (*createView)(DgInstance* process);
    void (*deleteView)(DgView* view);
    void (*viewSetPort)(DgView* view, void* port);
    void (*viewNeededRect)(DgView* view, int16_t* top, int16_t* left, int16_t* bottom, int16_t* right);
    void (*viewDraw)(DgView* view);
    // Local coordinates of the view's port, modifiers as in an EventRecord.
    int32_t (*viewMouseDown)(DgView* view, int16_t v, int16_t h, uint32_t modifiers);
    int32_t (*viewKey)(DgView* view, uint8_t charCode, uint8_t keyCode, uint32_t modifiers, int32_t* handled);
    void (*viewIdle)(DgView* view);

    // ---- the module's own system (main thread) ----
    void (*useSimulatedClock)(uint64_t startMicroseconds);
    void (*advanceTicks)(uint32_t ticks);
    void* (*newPort)(int16_t width, int16_t height); // an offscreen port at 0, 0 of the desktop
    void (*disposePort)(void* port);
    int32_t (*writePortPNG)(void* port, const char* path);
    uint32_t (*portPixel)(void* port, int16_t h, int16_t v); // 0x00RRGGBB
    // Events due `afterTicks` from now, at a point of the desktop (a port made here sits at 0, 0).
    void (*postMouse)(uint32_t kind, int16_t v, int16_t h, uint32_t modifiers, uint32_t afterTicks);
    void (*setMouse)(int16_t v, int16_t h);
};

// The module's exports. NewMachOPlugIn loads the group (its CreateProcessGroup and
// CreateEffectTypes); it answers 0 and the routine table, or an error (the plug-in declines to load).
using DgNewMachOPlugInFn = int32_t (*)(const DgHostCallbacks* host, const DgRoutines** routines);
using DgCloseMachOPlugInFn = void (*)(void);

} // extern "C"

// Mouse event kinds for postMouse (the Carbon kinds).
enum : uint32_t { kDgMouseDown = 1, kDgMouseUp = 2, kDgMouseMoved = 5, kDgMouseDragged = 6 };
