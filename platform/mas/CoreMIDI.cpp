/*
 * Keeps an in-process registry of MIDI clients and virtual destinations. Both kinds draw their
 * references from one counter that starts at 1, so 0 never names an object. Destinations live in
 * shared pointers: Send copies one out under the registry lock, then delivers under the
 * destination's own delivery lock with the registry released. MIDIEndpointDispose removes the
 * entry first and then takes the delivery lock, so it waits for a delivery in progress before
 * clearing the read callback. A Send already past the lookup then finds no callback and returns
 * kMIDIObjectNotFound.
 */
#include "platform/mas/CoreMIDI.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace
{
struct Destination {
    MIDIClientRef client;
    std::string name;
    MIDIReadProc read;
    void* refCon;
    std::mutex delivery; // one delivery at a time; held by Dispose to wait out a running one
};

std::mutex gRegistry; // guards the maps and names (never held while a read callback runs)
std::map<MIDIClientRef, std::string> gClients;
std::map<MIDIEndpointRef, std::shared_ptr<Destination>> gDestinations;
MIDIObjectRef gNextRef = 1;
} // namespace

// The notify callback and its refCon are accepted but not stored.
int32_t MIDIClientCreate(const char* name, MIDINotifyProc, void*, MIDIClientRef* out)
{
    if (!out) return kMIDIParamErr;
    std::lock_guard<std::mutex> hold(gRegistry);
    *out = gNextRef++;
    gClients[*out] = name ? name : "";
    return 0;
}

// The owned endpoints are gathered under the registry lock but disposed after it is released,
// since MIDIEndpointDispose takes that lock itself and may wait on a running delivery.
int32_t MIDIClientDispose(MIDIClientRef client)
{
    std::vector<MIDIEndpointRef> owned;
    {
        std::lock_guard<std::mutex> hold(gRegistry);
        if (!gClients.erase(client)) return kMIDIInvalidClient;
        for (auto& [ref, d] : gDestinations)
            if (d->client == client) owned.push_back(ref);
    }
    for (MIDIEndpointRef ref : owned)
        MIDIEndpointDispose(ref);
    return 0;
}

int32_t MIDIDestinationCreate(MIDIClientRef client, const char* name, MIDIReadProc read, void* refCon,
                              MIDIEndpointRef* out)
{
    if (!out || !read) return kMIDIParamErr;
    std::lock_guard<std::mutex> hold(gRegistry);
    if (!gClients.count(client)) return kMIDIInvalidClient;
    auto d = std::make_shared<Destination>();
    d->client = client;
    d->name = name ? name : "";
    d->read = read;
    d->refCon = refCon;
    *out = gNextRef++;
    gDestinations[*out] = d;
    return 0;
}

int32_t MIDIEndpointDispose(MIDIEndpointRef endpoint)
{
    std::shared_ptr<Destination> d;
    {
        std::lock_guard<std::mutex> hold(gRegistry);
        auto it = gDestinations.find(endpoint);
        if (it == gDestinations.end()) return kMIDIObjectNotFound;
        d = it->second;
        gDestinations.erase(it);
    }
    std::lock_guard<std::mutex> wait(d->delivery); // a running delivery ends first
    d->read = nullptr;
    return 0;
}

// Only destinations are searched, so a client reference returns kMIDIObjectNotFound.
int32_t MIDIObjectSetName(MIDIObjectRef object, const char* name)
{
    std::lock_guard<std::mutex> hold(gRegistry);
    auto it = gDestinations.find(object);
    if (it == gDestinations.end()) return kMIDIObjectNotFound;
    it->second->name = name ? name : "";
    return 0;
}

namespace SolvaneMIDI
{
std::vector<std::string> DestinationNames()
{
    std::lock_guard<std::mutex> hold(gRegistry);
    std::vector<std::string> names;
    for (auto& [ref, d] : gDestinations)
        names.push_back(d->name);
    return names;
}

// The map iterates in ascending reference order and references only grow, so the last match is the
// newest destination of that name; 0 when nothing matches.
MIDIEndpointRef FindDestination(const std::string& name)
{
    std::lock_guard<std::mutex> hold(gRegistry);
    MIDIEndpointRef found = 0;
    for (auto& [ref, d] : gDestinations)
        if (d->name == name) found = ref;
    return found;
}

int32_t Send(MIDIEndpointRef destination, const std::vector<uint8_t>& bytes, MIDITimeStamp when)
{
    std::shared_ptr<Destination> d;
    {
        std::lock_guard<std::mutex> hold(gRegistry);
        auto it = gDestinations.find(destination);
        if (it == gDestinations.end()) return kMIDIObjectNotFound;
        d = it->second;
    }
    MIDIPacketList list{};
    list.numPackets = 1;
    list.packet[0].timeStamp = when;
    // Bytes past the packet's 256-byte data array are dropped: a 300-byte message delivers only
    // its first 256.
    list.packet[0].length = uint16_t(std::min<size_t>(bytes.size(), sizeof list.packet[0].data));
    std::memcpy(list.packet[0].data, bytes.data(), list.packet[0].length);
    std::lock_guard<std::mutex> deliver(d->delivery);
    if (!d->read) return kMIDIObjectNotFound;
    d->read(&list, d->refCon, nullptr);
    return 0;
}
} // namespace SolvaneMIDI
