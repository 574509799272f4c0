/*
 * Keeps one process-wide list of direct-delivery nodes behind one mutex, and hands each packet the
 * host delivers to the first node registered for the packet's world. A node joins the list only
 * through a successful Initialize. It leaves when it is destroyed, or when DirectMidi_FreeClient
 * removes every node of its world. Delivery holds the same lock while it calls back, so either
 * removal waits for a delivery in progress. The transport queries read the host's callbacks and
 * fall back to 120 bpm, tick 0 and stopped when no callback is installed.
 */
#include "platform/digidesign/DirectMidi.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/digidesign/CProcess.h"

namespace
{
// The registered nodes. Deliveries hold the lock for the length of the callback, so freeing a client
// waits for a delivery in progress; the lock is the library's MIDI thread against the host's main
// thread, never the audio thread.
std::mutex& NodeLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<CEffectMIDIDirectDeliveryNode*>& Nodes()
{
    static std::vector<CEffectMIDIDirectDeliveryNode*> nodes;
    return nodes;
}

void Unregister(CEffectMIDIDirectDeliveryNode* node)
{
    std::lock_guard<std::mutex> hold(NodeLock());
    auto& nodes = Nodes();
    std::erase(nodes, node);
}
} // namespace

CEffectMIDIDirectDeliveryNode::CEffectMIDIDirectDeliveryNode(CEffectMIDIWorld* world,
                                                             DirectMidiNodeCallback callback, void* refCon)
    : fWorld(world), fCallback(callback), fRefCon(refCon)
{
}

CEffectMIDIDirectDeliveryNode::~CEffectMIDIDirectDeliveryNode()
{
    Unregister(this);
}

ComponentResult CEffectMIDIDirectDeliveryNode::Initialize(int32_t, int32_t)
{
    if (!fWorld) return kFicNotConnectedErr;
    std::lock_guard<std::mutex> hold(NodeLock());
    auto& nodes = Nodes();
    // A second Initialize of the same node adds no second entry.
    if (std::find(nodes.begin(), nodes.end(), this) == nodes.end()) nodes.push_back(this);
    return kFicNoErr;
}

void DirectMidi_FreeClient(DirectMidiClient client)
{
    if (!client) return;
    std::lock_guard<std::mutex> hold(NodeLock());
    auto& nodes = Nodes();
    std::erase_if(nodes,
                  [client](CEffectMIDIDirectDeliveryNode* node) { return node->GetClient() == client; });
}

int32_t DeliverDirectMidi(CEffectMIDIWorld* world, const uint8_t* bytes, int32_t length)
{
    if (!world || !bytes || length <= 0) return -1;
    DirectMidiPacket packet{};
    // Input longer than the 16-byte packet is cut off. Shorter input leaves the remaining bytes
    // zero, because the packet was value-initialised.
    std::copy(bytes, bytes + std::min<int32_t>(length, int32_t(sizeof packet.bytes)), packet.bytes);
    std::lock_guard<std::mutex> hold(NodeLock());
    // Only the first node registered for the world receives the packet, and later nodes of the
    // same world get nothing. A world with no node answers -1, even though its process could take
    // the packet directly.
    for (CEffectMIDIDirectDeliveryNode* node : Nodes()) {
        if (node->fWorld != world) continue;
        if (node->fCallback)
            node->fCallback(0, &packet, node->fRefCon);
        else
            world->process->HandleDirectMidiEvent(&packet);
        return 0;
    }
    return -1;
}

ComponentResult CEffectMIDITransport::GetCurrentTempo(double* bpm)
{
    const DgHostCallbacks* host = FicHost();
    if (!bpm) return paramErr;
    *bpm = host && host->currentTempo ? host->currentTempo(host->host) : 120.0;
    return kFicNoErr;
}

ComponentResult CEffectMIDITransport::GetCurrentTickPosition(int64_t* ticks)
{
    const DgHostCallbacks* host = FicHost();
    if (!ticks) return paramErr;
    *ticks = host && host->currentTickPosition ? host->currentTickPosition(host->host) : 0;
    return kFicNoErr;
}

ComponentResult CEffectMIDITransport::IsTransportPlaying(bool* playing)
{
    const DgHostCallbacks* host = FicHost();
    if (!playing) return paramErr;
    *playing = host && host->transportPlaying ? host->transportPlaying(host->host) != 0 : false;
    return kFicNoErr;
}
