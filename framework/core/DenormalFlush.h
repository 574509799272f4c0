// A scope that makes the processor treat denormal numbers as zero, so signals decaying towards
// silence (feedback paths, filter tails, gain ramps) do not slow the audio thread.
//
// x86-64: saves MXCSR and the x87 control word, then sets flush-to-zero and denormals-are-zero
// (MXCSR |= 0x8040); the destructor restores both. aarch64: sets FPCR.FZ and restores FPCR.
// Other processors: does nothing. Scopes nest: each restores exactly the state it found.
// A plug-in's Process holds one for the whole block (audio thread; no allocation, no system call).
#pragma once

#include <cstdint>

class DenormalFlush
{
public:
    DenormalFlush();
    ~DenormalFlush();
    DenormalFlush(const DenormalFlush&) = delete;
    DenormalFlush& operator=(const DenormalFlush&) = delete;

    // The bits set in MXCSR: flush-to-zero (0x8000) and denormals-are-zero (0x0040).
    static constexpr uint32_t kFlushBits = 0x8040;

private:
#if defined(__x86_64__) || defined(__i386__)
    uint32_t fSavedMXCSR;
    uint16_t fSavedX87ControlWord;
#elif defined(__aarch64__)
    uint64_t fSavedFPCR;
#endif
};
