/*
 * Connects a plug-in to CoreMIDI as one virtual destination and feeds what arrives into the
 * soft-destination buffer that the real-time thread drains. SetPorts must come before SignIn,
 * because SignIn creates nothing while no input port has been declared. SignOut tears the
 * destination and client down, and the destructor repeats it harmlessly. Read runs on the MIDI
 * delivery thread, parses channel messages and is the buffer's only writer.
 */
#include "platform/mas/MasPluginCoreMIDI_IO.h"

MasPluginCoreMIDI_IO::MasPluginCoreMIDI_IO() = default;

MasPluginCoreMIDI_IO::~MasPluginCoreMIDI_IO()
{
    SignOut();
}

void MasPluginCoreMIDI_IO::SetPorts(const MasMIDIPortDescription*, int32_t numInputs,
                                    const MasMIDIPortDescription*, int32_t)
{
    fNumInputs = numInputs;
}

int32_t MasPluginCoreMIDI_IO::SignIn(const char* name, int32_t, uint32_t samplesPerBuffer, float sampleRate,
                                     int32_t maxPackets)
{
    // Disposing any earlier client first means signing in again replaces it.
    SignOut();
    fName = name ? name : "";
    fSamplesPerBuffer = samplesPerBuffer;
    fSampleRate = sampleRate;
    fMaxPackets = maxPackets > 0 ? maxPackets : 128;
    // With no input ports nothing is created and 0 comes back, so IsSignedIn stays false.
    if (fNumInputs <= 0) return 0;
    int32_t err = MIDIClientCreate(fName.c_str(), Notify, this, &fClient);
    if (err == 0) err = MIDIDestinationCreate(fClient, fName.c_str(), Read, this, &fDestination);
    // If creating the destination fails, the client just created is disposed.
    if (err != 0) SignOut();
    return err;
}

void MasPluginCoreMIDI_IO::SignOut()
{
    if (fDestination) MIDIEndpointDispose(fDestination); // waits out a running delivery
    if (fClient) MIDIClientDispose(fClient);
    // Zeroing both makes a second call, such as the destructor's, do nothing.
    fDestination = 0;
    fClient = 0;
}

void MasPluginCoreMIDI_IO::NameChanged(const char* name)
{
    fName = name ? name : "";
    if (fDestination) MIDIObjectSetName(fDestination, fName.c_str());
}

void MasPluginCoreMIDI_IO::LatencyChanged(uint32_t latency, uint32_t samplesPerBuffer, double sampleRate)
{
    fLatency = latency;
    fSamplesPerBuffer = samplesPerBuffer;
    fSampleRate = sampleRate;
}

void MasPluginCoreMIDI_IO::Notification(int32_t) {}

void MasPluginCoreMIDI_IO::Notify(int32_t message, void* refCon)
{
    if (refCon) static_cast<MasPluginCoreMIDI_IO*>(refCon)->Notification(message);
}

// MIDI delivery thread. Channel messages only; running status is honoured inside a packet.
void MasPluginCoreMIDI_IO::Read(const MIDIPacketList* packets, void* readRefCon, void*)
{
    auto* self = static_cast<MasPluginCoreMIDI_IO*>(readRefCon);
    if (!self || !packets) return;
    for (uint32_t p = 0; p < packets->numPackets && p < 1; ++p) {
        const MIDIPacket& packet = packets->packet[p];
        uint8_t status = 0;
        for (uint16_t i = 0; i < packet.length;) {
            uint8_t b = packet.data[i];
            if (b >= 0xF0) { // system messages are not passed on
                // Clearing the status means data bytes after a system byte are skipped until a new
                // status byte arrives.
                status = 0;
                ++i;
                continue;
            }
            if (b & 0x80) {
                status = b;
                ++i;
            }
            if (!status) {
                ++i;
                continue;
            }
            // Program change and channel pressure carry one data byte and the others carry two.
            // With running status, the bytes 90 3C 64 3C 00 give two note events, and the second
            // reuses 0x90.
            const int length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            // A message cut off at the packet's end is dropped.
            if (i + length > packet.length) break;
            uint8_t d1 = packet.data[i];
            uint8_t d2 = length == 2 ? packet.data[i + 1] : 0;
            self->fBuffer.Put(packet.timeStamp, status, d1, d2);
            i = uint16_t(i + length);
        }
    }
}
