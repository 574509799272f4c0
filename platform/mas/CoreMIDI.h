// A CoreMIDI-like MIDI layer: clients, virtual destinations that other programs send to, and the
// read callbacks that deliver the packets. A shared library of the system (see MotuAudioSystem.h).
//
// Time stamps are in the audio engine's sample time (0: now). A destination's read callback runs
// on the sender's thread; deliveries to one destination never overlap, and once
// MIDIEndpointDispose returns no delivery to that destination is running or will start.
#pragma once

#include "platform/mas/MotuAudioSystem.h"

#include <cstdint>
#include <string>
#include <vector>

using MIDIObjectRef = uint32_t;
using MIDIClientRef = MIDIObjectRef;
using MIDIEndpointRef = MIDIObjectRef;
using MIDITimeStamp = uint64_t;

struct MIDIPacket {
    MIDITimeStamp timeStamp;
    uint16_t length;
    uint8_t data[256];
};

struct MIDIPacketList {
    uint32_t numPackets;
    MIDIPacket packet[1];
};

using MIDINotifyProc = void (*)(int32_t message, void* refCon);
using MIDIReadProc = void (*)(const MIDIPacketList* packets, void* readRefCon, void* sourceRefCon);

enum : int32_t {
    kMIDIInvalidClient = -10830,
    kMIDIObjectNotFound = -10842,
    kMIDIParamErr = -50,
};

MOTU_API int32_t MIDIClientCreate(const char* name, MIDINotifyProc notify, void* refCon, MIDIClientRef* out);
MOTU_API int32_t MIDIClientDispose(MIDIClientRef client);
MOTU_API int32_t MIDIDestinationCreate(MIDIClientRef client, const char* name, MIDIReadProc read,
                                       void* refCon, MIDIEndpointRef* out);
MOTU_API int32_t MIDIEndpointDispose(MIDIEndpointRef endpoint);
MOTU_API int32_t MIDIObjectSetName(MIDIObjectRef object, const char* name);

// ==== Other programs' side (tests, a sequencer) =====================================================
namespace SolvaneMIDI
{
// The names of the virtual destinations, in creation order.
MOTU_API std::vector<std::string> DestinationNames();
// The destination of that name (the newest), 0 when there is none.
MOTU_API MIDIEndpointRef FindDestination(const std::string& name);
// Sends one packet of bytes to a destination from the calling thread. kMIDIObjectNotFound when the
// destination does not exist (or went away).
MOTU_API int32_t Send(MIDIEndpointRef destination, const std::vector<uint8_t>& bytes, MIDITimeStamp when);
} // namespace SolvaneMIDI
