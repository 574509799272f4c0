/*
 * Turns 'strM'/'endM' messages into a per-call load fraction, keeps a sliding history with its
 * average and peak, and logs the length of 'strL'/'endL' laps.
 */
#include "framework/core/CpuMeter.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinLog.h"
#include "platform/toolbox/Time.h"

#include <cstring>

CpuMeter::CpuMeter(const char* name, Clock clock) : fClock(clock), fName(name ? name : "") {}

uint64_t CpuMeter::Now() const
{
    return fClock ? fClock() : MicrosecondsNow();
}

void CpuMeter::ReceiveMessage(Transceiver*, FourCharCode code, void*)
{
    if (code == FourCC("strM")) {
        fStart = Now();
        // Idle is the gap since the previous 'endM'; before the first 'endM', or when the clock
        // did not advance, it is 0.
        fIdle = fEnded && fStart > fEnd ? fStart - fEnd : 0;
    } else if (code == FourCC("endM")) {
        fEnd = Now();
        fEnded = true;
        const uint64_t busy = fEnd > fStart ? fEnd - fStart : 0;
        const uint64_t total = fIdle + busy;
        // Example: 750 µs idle and 250 µs busy give 0.25; both zero give 0 rather than dividing by
        // zero.
        const float load = total ? float(double(busy) / double(total)) : 0.0f;
        // Drops the oldest entry so the newest load always sits last.
        std::memmove(fHistory, fHistory + 1, (kHistory - 1) * sizeof(float));
        fHistory[kHistory - 1] = load;
        float sum = 0.0f, peak = 0.0f;
        for (float f : fHistory) {
            sum += f;
            if (f > peak) peak = f;
        }
        fAverage = sum / float(kHistory);
        fPeak = peak;
    } else if (code == FourCC("strL")) {
        fLapStart = Now();
    } else if (code == FourCC("endL")) {
        _Log("%lu microsecs\n", static_cast<unsigned long>(Now() - fLapStart));
    }
}

// The host and the process own their meters but see only a declaration; they delete through this.
void KorrinCpuMeterDelete(CpuMeter* meter)
{
    delete meter;
}
