// The DevKit's CoreMIDI client for a plug-in (compiled into the plug-in): one virtual destination
// named after the effect whose events land in a soft-destination buffer for the real-time thread.
// Main thread: SignIn, SignOut, NameChanged, LatencyChanged. The buffer: see MasSoftDestMIDIBuffer.
#pragma once

#include "platform/mas/CoreMIDI.h"
#include "platform/mas/MasSoftDestMIDIBuffer.h"

#include <cstdint>
#include <string>

// How a plug-in describes one of its MIDI ports to the DevKit.
struct MasMIDIPortDescription {
    const char* name;
    int32_t encoding;
    uint32_t channelMask; // 0xFFFF: every channel
    uint32_t flags;
    const char* const* names; // per-channel names, or null
};

class MasPluginCoreMIDI_IO
{
public:
    MasPluginCoreMIDI_IO();
    virtual ~MasPluginCoreMIDI_IO(); // signs out when still signed in

    void SetPorts(const MasMIDIPortDescription* inputs, int32_t numInputs,
                  const MasMIDIPortDescription* outputs, int32_t numOutputs);
    // Creates the client and a virtual destination named `name` for the first input port. 0 or the
    // CoreMIDI error. `maxPackets` bounds what one slice takes.
    int32_t SignIn(const char* name, int32_t encoding, uint32_t samplesPerBuffer, float sampleRate,
                   int32_t maxPackets);
    void SignOut();
    void NameChanged(const char* name);
    void LatencyChanged(uint32_t latency, uint32_t samplesPerBuffer, double sampleRate);
    virtual void Notification(int32_t message);

    bool IsSignedIn() const { return fDestination != 0; }
    const std::string& GetName() const { return fName; }
    uint32_t GetLatency() const { return fLatency; }
    int32_t GetMaxPackets() const { return fMaxPackets; }
    MasSoftDestMIDIBuffer& GetBuffer() { return fBuffer; }

private:
    static void Read(const MIDIPacketList* packets, void* readRefCon, void* sourceRefCon);
    static void Notify(int32_t message, void* refCon);

    MIDIClientRef fClient = 0;
    MIDIEndpointRef fDestination = 0;
    std::string fName;
    int32_t fNumInputs = 0;
    int32_t fMaxPackets = 128;
    uint32_t fLatency = 0;
    uint32_t fSamplesPerBuffer = 0;
    double fSampleRate = 0.0;
    MasSoftDestMIDIBuffer fBuffer;
};
