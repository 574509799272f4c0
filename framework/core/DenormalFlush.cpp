/*
 * Saves the floating-point control state when constructed, sets the flush bits for the processor
 * in use, and restores exactly the saved state when destroyed.
 */
#include "framework/core/DenormalFlush.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

DenormalFlush::DenormalFlush()
{
    fSavedMXCSR = _mm_getcsr();
    // The x87 control word is saved only to be restored; nothing here changes it.
    __asm__ volatile("fnstcw %0" : "=m"(fSavedX87ControlWord));
    _mm_setcsr(fSavedMXCSR | kFlushBits);
}

DenormalFlush::~DenormalFlush()
{
    _mm_setcsr(fSavedMXCSR);
    __asm__ volatile("fldcw %0" : : "m"(fSavedX87ControlWord));
}

#elif defined(__aarch64__)

namespace
{
constexpr uint64_t kFPCRFlushToZero = uint64_t(1) << 24;
}

DenormalFlush::DenormalFlush()
{
    uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    fSavedFPCR = fpcr;
    __asm__ volatile("msr fpcr, %0" : : "r"(fpcr | kFPCRFlushToZero));
}

DenormalFlush::~DenormalFlush()
{
    __asm__ volatile("msr fpcr, %0" : : "r"(fSavedFPCR));
}

#else

DenormalFlush::DenormalFlush() {}
DenormalFlush::~DenormalFlush() {}

#endif
