// Saved states as a host hands them back (an XML property list from a preset or a session file) into
// a loaded Audio Unit deliverable, the fixture with a parameter of every kind. Whatever the bytes, the
// unit answers with a status and never reads past what it was given; a state it cannot read leaves the
// current one as it was; and whatever it took in, the state it saves afterwards comes back exactly.
#include "platform/audiounit/sim/AuHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Unit {
    AuHost host;
    std::vector<uint8_t> baseline; // the state each input starts from
};

Unit& TheUnit()
{
    static Unit* unit = [] {
        auto* u = new Unit;
        std::string error;
        if (!u->host.Open(AU_FIXTURE_BUNDLE, &error)) std::abort();
        if (u->host.SetFormat(2, 2, 44100.0) != noErr || u->host.Initialize() != noErr) std::abort();
        OSStatus status = -1;
        u->baseline = u->host.SaveStateXML(&status);
        if (status != noErr || u->baseline.empty()) std::abort();
        return u;
    }();
    return *unit;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Unit& unit = TheUnit();
    if (unit.host.RestoreStateXML(unit.baseline) != noErr) __builtin_trap();

    const OSStatus restored = unit.host.RestoreStateXML(std::vector<uint8_t>(data, data + size));
    OSStatus status = -1;
    const std::vector<uint8_t> after = unit.host.SaveStateXML(&status);
    if (status != noErr) __builtin_trap(); // the unit can always save what it holds
    if (restored != noErr && restored != -1) {
        // Not a property list at all: nothing was applied.
        if (restored != kAudioUnitErr_InvalidPropertyValue || after != unit.baseline) __builtin_trap();
    }
    // What it saves now loads again and saves the same.
    if (unit.host.RestoreStateXML(after) != noErr) __builtin_trap();
    if (unit.host.SaveStateXML(&status) != after) __builtin_trap();
    return 0;
}
