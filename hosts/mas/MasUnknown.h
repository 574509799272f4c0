// What every MAS object of the adapter shares: the reference count and QueryInterface of the
// COM-like base, and the one place where an exception is turned into the caller's exception record.
#pragma once

#include "platform/mas/MasInterfaces.h"

#include <atomic>
#include <cstdint>
#include <new>

// The reference count starts at 1 for the creator; Release deletes the object at 0. AddRef and
// Release may come from any thread.
template <class Interface, const MotuUUID& kIID> class MasUnknown : public Interface
{
public:
    MotuResult QueryInterface(const MotuUUID& iid, void** out) override
    {
        if (!out) return kMotuNoInterface;
        if (iid == kIID || iid == kIMotuUnknownUUID) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return kMotuOK;
        }
        *out = nullptr;
        return kMotuNoInterface;
    }
    uint32_t AddRef() override { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override
    {
        const uint32_t left = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }
    uint32_t RefCount() const { return fRefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> fRefCount{1};
};

// Runs `body`; a MasException is copied into the record whole, anything else is recorded as an
// unspecified error. Nothing escapes.
template <class Body> bool MasCatch(MasExceptionRecord* e, Body&& body) noexcept
{
    try {
        body();
        return true;
    } catch (const MasException& x) {
        if (e) e->Raise(x);
    } catch (const std::bad_alloc&) {
        if (e) e->Raise(MasException(kMasErrNoMemory, "out of memory"));
    } catch (...) {
        if (e) e->RaiseUnspecified();
    }
    return false;
}
