// A DSP load meter. Hears 'strM' before and 'endM' after each process call (sent by the Audio Unit
// render code when the process has a meter) and keeps the load of the last 200 calls:
// busy / (idle + busy), where idle is the time between the previous 'endM' and this 'strM'.
// 'strL' and 'endL' time a stretch of code and log its length.
// The 'strM'/'endM' messages arrive on the audio thread: no allocation, no lock.
#pragma once

#include "framework/core/Transceiver.h"

#include <cstdint>
#include <string>

class CpuMeter : public Transceiver
{
public:
    static constexpr int32_t kHistory = 200;
    // Microseconds since an arbitrary start; the default reads the monotonic clock.
    using Clock = uint64_t (*)();

    explicit CpuMeter(const char* name = "", Clock clock = nullptr);

    void ReceiveMessage(Transceiver* sender, FourCharCode code, void* data) override;

    // Average and peak of the history, as fractions 0..1.
    float GetPercentage() const { return fAverage; }
    float GetPeakPercentage() const { return fPeak; }
    // kHistory load fractions, oldest first.
    const float* GetMeterData() const { return fHistory; }
    const char* GetName() const { return fName.c_str(); }

private:
    uint64_t Now() const;

    Clock fClock;
    uint64_t fStart = 0;
    uint64_t fEnd = 0;
    uint64_t fIdle = 0;
    bool fEnded = false; // an 'endM' has been seen, so the idle time is known
    float fHistory[kHistory] = {};
    float fAverage = 0.0f;
    float fPeak = 0.0f;
    uint64_t fLapStart = 0;
    std::string fName;
};
