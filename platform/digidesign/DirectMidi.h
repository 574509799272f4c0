// MIDI: the host's MIDI world of a logged-in process, direct-delivery nodes with a callback, freeing
// a client, and the transport (tempo, tick position, playing).
//
// Threads: the host delivers packets on its MIDI thread, one at a time; DirectMidi_FreeClient (host
// main thread) waits for a delivery in progress and stops further ones before it returns. The
// transport queries are made on the audio thread and never block.
#pragma once

#include <cstdint>

#include "platform/digidesign/FicTypes.h"

class CEffectProcessMIDI;

// The world a process logged in to; its client is what DirectMidi_FreeClient frees.
struct CEffectMIDIWorld {
    CEffectProcessMIDI* process;
    char name[64];
};
using DirectMidiClient = CEffectMIDIWorld*;

// (flag, packet, reference): flag 0 for an ordinary packet.
using DirectMidiNodeCallback = void (*)(int32_t flag, DirectMidiPacket* packet, void* refCon);

class CEffectMIDIDirectDeliveryNode
{
public:
    CEffectMIDIDirectDeliveryNode(CEffectMIDIWorld* world, DirectMidiNodeCallback callback, void* refCon);
    ~CEffectMIDIDirectDeliveryNode(); // stops delivery to this node
    CEffectMIDIDirectDeliveryNode(const CEffectMIDIDirectDeliveryNode&) = delete;
    CEffectMIDIDirectDeliveryNode& operator=(const CEffectMIDIDirectDeliveryNode&) = delete;

    // Registers the node for delivery (channels, flags are not modelled).
    ComponentResult Initialize(int32_t channels, int32_t flags);
    DirectMidiClient GetClient() const { return fWorld; }

private:
    CEffectMIDIWorld* fWorld;
    DirectMidiNodeCallback fCallback;
    void* fRefCon;
    friend int32_t DeliverDirectMidi(CEffectMIDIWorld*, const uint8_t*, int32_t);
};

// Stops every delivery to the client's nodes before it returns.
void DirectMidi_FreeClient(DirectMidiClient client);

// The library's delivery from the host (MIDI thread): calls the world's node callback with flag 0,
// or the process's HandleDirectMidiEvent without a node. 0, or -1 when the world takes no MIDI.
int32_t DeliverDirectMidi(CEffectMIDIWorld* world, const uint8_t* bytes, int32_t length);

// The host's transport (audio thread).
class CEffectMIDITransport
{
public:
    ComponentResult GetCurrentTempo(double* bpm);
    ComponentResult GetCurrentTickPosition(int64_t* ticks); // 960000 per quarter note
    ComponentResult IsTransportPlaying(bool* playing);
};
