// The simulated Audio Unit host: loads a deliverable's module with dlopen, registers its components
// from the bundle's component list (Resources/AudioComponents.plist: an array of dictionaries with
// "type", "subtype", "manufacturer" (four-character strings), "name" and "entry", the exported entry
// point), and drives one effect instance the way an AU host does: channel configurations, formats and
// maximum frames, initialise and uninitialise, render through an input callback with scripted host
// callbacks, parameters and listeners that log value and gesture events, properties, the class-info
// state as a dictionary or an XML property list, MIDI, and the Carbon view in an offscreen window.
//
// One thread plays both the host's main thread and its render thread, as an offline bounce does.
// Render allocates nothing and takes no lock.
#pragma once

#include "platform/audiounit/sim/AuComponentManager.h"

#include <string>
#include <vector>

struct AuBundle {
    std::string folder;
    std::string module;
    Component effect = nullptr; // the first 'aufx' or 'aumf' of the bundle
    Component view = nullptr;   // the first 'auvw'
    ComponentDescription effectDescription{};
};

// Loads the bundle (a folder <name>/ with <name>.so, or the module file itself) once per process and
// registers its components; later calls return the same record. Null and an error text on failure.
const AuBundle* AuLoadBundle(const std::string& path, std::string* error);

class AuHost
{
public:
    // What the host's callbacks report; each callback may be absent.
    struct Transport {
        bool hasBeatAndTempo = true;
        bool hasMusicalTime = true;
        bool hasTransportState = true;
        double beat = 0.0; // at the start of the next render
        double tempo = 120.0;
        UInt32 deltaToNextBeat = 0;
        bool playing = true;
        bool changed = false; // reported once, then cleared
        bool advance = true;  // beats move on by the frames rendered while playing
    };
    struct LoggedEvent {
        AudioUnitEventType type;
        AudioUnitParameterID id;
        Float32 value;
        bool operator==(const LoggedEvent&) const = default;
    };
    struct ViewEvent {
        AudioUnitParameterID id;
        AudioUnitCarbonViewEventID event;
    };

    AuHost();
    ~AuHost(); // closes the view, then the unit
    AuHost(const AuHost&) = delete;
    AuHost& operator=(const AuHost&) = delete;

    bool Open(const std::string& bundlePath, std::string* error);
    OSStatus OpenComponent(Component effect);
    OSStatus CloseUnit(); // the unit only: an open view stays
    AudioUnit Unit() const { return fUnit; }
    const AuBundle* Bundle() const { return fBundle; }

    // ---- Formats and lifecycle ----
    std::vector<AUChannelInfo> ChannelConfigurations(OSStatus* status = nullptr);
    OSStatus SetFormat(UInt32 inputs, UInt32 outputs, double rate);
    OSStatus SetMaxFrames(UInt32 frames);
    // Installs the input callback and the host callbacks that `transport` offers, then initialises.
    OSStatus Initialize();
    OSStatus Uninitialize();
    OSStatus Reset();
    // One render of `frames` (at most the maximum frames). inputs: the unit's input channels; outputs:
    // its output channels (the unit's buffers are copied there).
    OSStatus Render(float* const* inputs, float** outputs, UInt32 frames);
    Transport transport;
    AudioUnitRenderActionFlags lastFlags = 0;

    // ---- Parameters ----
    std::vector<AudioUnitParameterID> ParameterList(OSStatus* status = nullptr);
    // The info; the name string is returned as UTF-8 text and released.
    OSStatus ParameterInfo(AudioUnitParameterID id, AudioUnitParameterInfo* info, std::string* name = nullptr,
                           AudioUnitScope scope = kAudioUnitScope_Global);
    std::vector<std::string> ValueStrings(AudioUnitParameterID id, OSStatus* status);
    OSStatus StringFromValue(AudioUnitParameterID id, const Float32* value, std::string* out);
    Float32 Get(AudioUnitParameterID id, OSStatus* status = nullptr);
    OSStatus Set(AudioUnitParameterID id, Float32 value);
    // As an automation lane plays back: through AUParameterSet, so listeners hear it.
    OSStatus Automate(AudioUnitParameterID id, Float32 value);

    // ---- Listeners: the host's own, logging value changes and gestures of every parameter ----
    std::vector<LoggedEvent> events;
    std::vector<AudioUnitPropertyID> propertyChanges; // latency and format announcements
    std::vector<ViewEvent> viewEvents;                // the Carbon-view event listener

    // ---- Properties ----
    double Latency(OSStatus* status = nullptr);
    double TailTime(OSStatus* status = nullptr);
    OSStatus SetBypass(UInt32 value);
    UInt32 Bypass(OSStatus* status = nullptr);
    // The layout record's bytes (12 + 20 n), empty with the error in status.
    std::vector<uint8_t> ChannelLayout(AudioUnitScope scope, OSStatus* status);
    std::vector<ComponentDescription> ViewDescriptions(OSStatus* status = nullptr);

    // ---- State ----
    CFPropertyListRef SaveState(OSStatus* status); // the caller releases it
    OSStatus RestoreState(CFPropertyListRef state);
    std::vector<uint8_t> SaveStateXML(OSStatus* status); // an XML property list a person can read
    OSStatus RestoreStateXML(const std::vector<uint8_t>& xml);

    OSStatus SendMidi(UInt8 status, UInt8 data1, UInt8 data2, UInt32 offset = 0);

    // ---- The view, in an offscreen window of the view module's window server ----
    OSStatus OpenView();
    void CloseView();
    bool HasView() const { return fView != nullptr; }
    AudioUnitCarbonView View() const { return fView; }
    Rect ViewBounds() const { return fPaneBounds; } // the pane in the window
    void AdvanceClock(double seconds);
    OSStatus ClickView(Point where, UInt32 modifiers = 0, UInt32 holdTicks = 2);
    void ActivateView(bool active);
    void DrawView();
    OSErr WriteViewPNG(const std::string& path);
    UInt32 ViewPixel(SInt16 h, SInt16 v);

private:
    static OSStatus InputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                  UInt32 frames, AudioBufferList* data);
    static OSStatus BeatAndTempo(void* user, Float64* beat, Float64* tempo);
    static OSStatus MusicalTime(void* user, UInt32* delta, Float32* numerator, UInt32* denominator,
                                Float64* downBeat);
    static OSStatus TransportState(void* user, Boolean* playing, Boolean* changed, Float64* sample,
                                   Boolean* cycling, Float64* cycleStart, Float64* cycleEnd);
    static void EventProc(void* refCon, void* object, const AudioUnitEvent* event, UInt64, Float32 value);
    static void PropertyProc(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope,
                             AudioUnitElement);
    static void ViewEventProc(void* userData, AudioUnitCarbonView, const AudioUnitParameter* parameter,
                              AudioUnitCarbonViewEventID event, const void*);

    const AuBundle* fBundle = nullptr;
    AudioUnit fUnit = nullptr;
    AUEventListenerRef fListener = nullptr;
    UInt32 fInputs = 2, fOutputs = 2;
    double fRate = 44100.0;
    double fSampleTime = 0.0;
    float* const* fRenderInputs = nullptr;
    std::vector<uint64_t> fOutputList; // an AudioBufferList for 32 channels, made once

    AudioUnitCarbonView fView = nullptr;
    const SolvaneCarbonBridge* fBridge = nullptr;
    WindowRef fWindow = nullptr;
    Rect fPaneBounds{0, 0, 0, 0};
};
