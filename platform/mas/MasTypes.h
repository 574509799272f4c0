// Plain types that pass between a MAS host and a plug-in: strings, exceptions and the exception
// record, the per-channel buffer record, the change notifications, and the opaque handles of the
// host's helper, process context and bundle.
//
// Every "long" of the format is an int32_t on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A MAS string: a bounded, always terminated text the caller owns.
struct MasString {
    static constexpr size_t kCapacity = 256;
    char text[kCapacity] = {};

    void Set(const char* s, size_t limit = kCapacity - 1)
    {
        size_t n = 0;
        if (s)
            while (n < limit && n < kCapacity - 1 && s[n])
                ++n;
        if (n) std::memcpy(text, s, n);
        text[n] = 0;
    }
    const char* Get() const { return text; }
};

// Error codes of MAS exceptions.
enum : int32_t {
    kMasErrUnspecified = -1,
    kMasErrParam = -50,
    kMasErrNoMemory = -108,
    kMasErrStreamUnderRead = -39, // the reader left bytes of a setting unread
    kMasErrStreamOverRead = -40,  // the reader asked for more bytes than the setting holds
    kMasErrNoBuffer = -41,        // the process host has no buffer to give
};

// A MAS exception: thrown inside a module, copied into the caller's exception record at the
// interface. Never thrown across an interface call.
struct MasException {
    int32_t code = kMasErrUnspecified;
    char text[96] = {};

    MasException() = default;
    MasException(int32_t c, const char* t)
    {
        code = c;
        if (t) std::strncpy(text, t, sizeof text - 1);
    }
};

// Where an interface call reports its failure. `raised` is false until an error is stored.
struct MasExceptionRecord {
    bool raised = false;
    MasException exception;

    void Raise(const MasException& e)
    {
        raised = true;
        exception = e;
    }
    void RaiseUnspecified() { Raise(MasException(kMasErrUnspecified, "unspecified")); }
    void Clear() { *this = MasExceptionRecord{}; }
};

// One record per channel beside the host's buffer pointers; the plug-in clears `flags`.
struct MasBufferInfo {
    int32_t flags;
    int32_t spare;
};
static_assert(sizeof(MasBufferInfo) == 8);

// Change notifications the host sends to the effect class (and it to every effect).
enum : int32_t {
    kMasDeviceChanged = 0,
    kMasSampleRateChanged = 1,
    kMasFileBufSizeChanged = 2,
    kMasInternalBufSizeChanged = 3,
    kMasSampleSizeChanged = 4,
    kMasHardwareAcquired = 5,
    kMasHardwareReleased = 6,
    kMasExternalTransportStateChanged = 7,
    kMasNumberOfBusesChanged = 8,
    kMasBusNameChanged = 9,
    kMasClockSourcesChanged = 10,
    kMasLatencyChanged = 11,
};

// The bundle handle the host passes to the factory: where the plug-in's module lies.
struct MasBundle {
    const char* modulePath; // the .so
    const char* folder;     // the bundle folder that holds it (and Resources/)
    const char* identifier; // the bundle's identifier (its folder name)
};

// Opaque host objects: the effect class's helper, the host context of one slice, and the process
// context value the host passes to MakeProc.
struct MasEffectHelper;
struct MasHostContext;
using MasProcContext = intptr_t;
