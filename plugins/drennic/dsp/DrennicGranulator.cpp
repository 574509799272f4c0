/*
 * Owns and prepares the grain engine's buffers and renders one grain per call. Init first releases
 * everything through Free, clamps the output count, then creates the snapshot, the grain and
 * envelope buffers, the four prepared envelope tables, the output rings and the scheduler, and
 * sets fReady only when every step has succeeded. An early return leaves fReady false; whatever
 * was already made stays until the next Free. RenderGrain takes one random draw and uses it for
 * both the read offset and the pitch spread. It limits the length so a pitched read stays within
 * one turn of the snapshot, reads the grain and applies an envelope that is rebuilt only when the
 * length or the envelope changes.
 */
#include "plugins/drennic/dsp/DrennicGranulator.h"

#include "plugins/drennic/dsp/DrennicEnvelopes.h"
#include "plugins/drennic/dsp/DrennicGrainScheduler.h"
#include "plugins/drennic/dsp/DrennicScales.h"
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"

#include <new>

DrennicGranulator::DrennicGranulator() = default;

DrennicGranulator::~DrennicGranulator()
{
    Free();
}

// Clears fReady first so RenderGrain returns 0 from here on, and nulls every pointer so a later
// Free or the destructor deletes nothing twice.
void DrennicGranulator::Free()
{
    fReady = false;
    delete fScheduler;
    fScheduler = nullptr;
    for (auto& ring : fOutputRings) {
        delete ring;
        ring = nullptr;
    }
    fOutputCount = 0;
    delete fSnapshot;
    fSnapshot = nullptr;
    delete[] fGrainBuffer;
    delete[] fGrainEnvelope;
    delete[] fOwnTable;
    for (auto& t : fChoiceTables) {
        delete[] t;
        t = nullptr;
    }
    // fEnvelopeTable is only reset, not deleted, because it always points at fOwnTable or one of
    // the choice tables freed above.
    fGrainBuffer = fGrainEnvelope = fEnvelopeTable = fOwnTable = nullptr;
}

// Stores the rate for buffers that Init creates later and passes it to those that already exist;
// only the first fOutputCount rings are touched.
void DrennicGranulator::SetSampleRate(float rate)
{
    fSampleRate = rate;
    if (fSnapshot) fSnapshot->SetSampleRate(rate);
    for (uint32_t k = 0; k < fOutputCount; ++k)
        if (fOutputRings[k]) fOutputRings[k]->SetSampleRate(rate);
}

OSErr DrennicGranulator::Init(long outputs, const DrennicSizes& sizes)
{
    // Freeing first lets Init be called again on the same object.
    Free();
    fSizes = sizes;
    // The output count is clamped rather than rejected: 0 becomes 1 and 8 becomes 5. The size
    // check below runs after fSizes is stored; with a zero size it returns paramErr before
    // anything is allocated.
    if (outputs < 1) outputs = 1;
    if (outputs > long(kDrennicMaxOutputs)) outputs = kDrennicMaxOutputs;
    if (sizes.snapShotSize == 0 || sizes.maxGrainLength == 0 || sizes.shapeLength == 0) return paramErr;

    fSnapshot = new (std::nothrow) DrennicSnapshotBuffer;
    if (!fSnapshot) return memFullErr;
    fSnapshot->CreateOverview(true);
    fSnapshot->SetOverviewLength(kDrennicOverviewPoints);
    if (fSnapshot->Init(int32_t(sizes.snapShotSize), 512) != noErr) return memFullErr;
    fSnapshot->SetSampleRate(fSampleRate);

    // The empty parentheses zero-fill the buffers; each has 100 elements beyond its nominal
    // length.
    fGrainBuffer = new (std::nothrow) float[sizes.maxGrainLength + 100]();
    fGrainEnvelope = new (std::nothrow) float[sizes.maxGrainLength + 100]();
    fOwnTable = new (std::nothrow) float[sizes.shapeLength + 100]();
    if (!fGrainBuffer || !fGrainEnvelope || !fOwnTable) return memFullErr;
    fEnvelopeTable = fOwnTable;
    // The process's four envelopes are prepared here, so choosing one costs the audio thread nothing.
    for (int c = 0; c < 4; ++c) {
        fChoiceTables[c] = new (std::nothrow) float[sizes.shapeLength + 100]();
        if (!fChoiceTables[c]) return memFullErr;
        int16_t shape;
        double attack, release;
        // Choices 1..4 always return true, so shape, attack and release are set before the table
        // is filled.
        EnvelopeOfChoice(c + 1, shape, attack, release);
        DrennicFillEnvelopeTable(fChoiceTables[c], sizes.shapeLength, shape, attack, release);
    }
    fBlockStart = 0;

    // The read window starts at the middle of the snapshot with zero width: snapShotSize 88200
    // gives fWindowStart 44100.0 and fWindowEnd 44100, so RenderGrain adds no random offset until
    // the window is widened.
    fWindowStart = double(sizes.snapShotSize) * 0.5;
    fWindowEnd = int32_t(fWindowStart);

    fOutputCount = uint32_t(outputs);
    for (uint32_t k = 0; k < fOutputCount; ++k) {
        fOutputRings[k] = new (std::nothrow) DrennicSnapshotBuffer;
        if (!fOutputRings[k]) return memFullErr;
        fOutputRings[k]->CreateOverview(false);
        // Each ring gets the fOutputRingLength set at this moment, so SetOutputRingLength only
        // takes effect if it is called before Init.
        if (fOutputRings[k]->Init(int32_t(fOutputRingLength), 512) != noErr) return memFullErr;
        fOutputRings[k]->SetSampleRate(fSampleRate);
    }

    fSync = true;
    fResync = true;
    fScheduler = new (std::nothrow) DrennicGrainScheduler(this);
    if (!fScheduler) return memFullErr;

    fAttack = 0.1;
    fRelease = 0.8;
    fEnvelopeShape = 3;
    InitEnvelopes();
    // This value, together with fEnvelopeChanged from InitEnvelopes, makes the first RenderGrain
    // build the grain envelope.
    fLastGrainLength = 0xFFFFFFFFu;
    CreateScales();
    fReady = true;
    return noErr;
}

void DrennicGranulator::SetEnvelope(int16_t shape, double attack, double release)
{
    // Only stores the values; the table changes only when InitEnvelopes runs.
    fEnvelopeShape = shape;
    fAttack = attack;
    fRelease = release;
}

void DrennicGranulator::InitEnvelopes()
{
    if (fOwnTable) DrennicFillEnvelopeTable(fOwnTable, fSizes.shapeLength, fEnvelopeShape, fAttack, fRelease);
    // Switches back to the own table even after SelectEnvelope had chosen a prepared one.
    fEnvelopeTable = fOwnTable;
    fEnvelopeChanged = true;
}

bool DrennicGranulator::EnvelopeOfChoice(int32_t choice, int16_t& shape, double& attack, double& release)
{
    switch (choice) {
    case 1:
        shape = 0;
        attack = 0.5;
        release = 0.5;
        return true;
    case 2:
        shape = 1;
        attack = 0.05;
        release = 0.05;
        return true;
    case 3:
        shape = 3;
        attack = 0.05;
        release = 0.3;
        return true;
    case 4:
        shape = 2;
        attack = 0.5;
        release = 0.5;
        return true;
    default:
        return false;
    }
}

void DrennicGranulator::SelectEnvelope(int32_t choice)
{
    int16_t shape;
    double attack, release;
    // The choice is validated before it is used as an index, so choice - 1 is always 0..3. Only a
    // pointer is swapped, so nothing is allocated on the audio thread.
    if (!EnvelopeOfChoice(choice, shape, attack, release) || !fChoiceTables[choice - 1]) return;
    fEnvelopeShape = shape;
    fAttack = attack;
    fRelease = release;
    fEnvelopeTable = fChoiceTables[choice - 1];
    fEnvelopeChanged = true;
}

void DrennicGranulator::CreateScales()
{
    DrennicScales(); // built once, here, off the audio thread
    fGrid = 1;
}

float DrennicGranulator::FindClosestPitch(float ratio) const
{
    return DrennicSnapToScale(fGrid, ratio);
}

uint32_t DrennicGranulator::GetSnippet(float* buffer, uint32_t count)
{
    if (!fSnapshot) return 0;
    return fSnapshot->GetSnippet(buffer, count);
}

void DrennicGranulator::SetSnippet(const float* samples, uint32_t count)
{
    if (fSnapshot) fSnapshot->SetSnippet(samples, count);
}

OSErr DrennicGranulator::LoadSnippet(const std::string& path)
{
    if (!fSnapshot) return noErr;
    return fSnapshot->LoadSnippet(path);
}

uint32_t DrennicGranulator::RenderGrain(double pitchBase, double pitchRandom, double pitchFactor,
                                        double grainLength)
{
    if (!fReady) return 0;
    // One draw.
    fRandom = DrennicNextRandom(fRandom);
    const uint32_t r = fRandom;

    // Read position: from the oldest recorded sample (the put position) plus the window start.
    int32_t width = int32_t(double(fWindowEnd) - fWindowStart);
    double offset = width > 0 ? double(r % uint32_t(width)) : 0.0;
    double position = double(fSnapshot->GetPutPos()) + fWindowStart + offset;
    const int64_t size = fSnapshot->GetBufSize();
    // A NaN position, or one outside the int64 range, reads from 0. The result is then wrapped
    // into 0..size-1: with size 1000, 2350 becomes 350 and -30 becomes 970.
    int64_t p = (position == position && position > -9.0e18 && position < 9.0e18) ? int64_t(position) : 0;
    p %= size;
    if (p < 0) p += size;
    fSnapshot->SetGetPos(int32_t(p));

    // Pitch: random addition, grid, fine-tune.
    float u = float(r) * 2.3283064e-10f * float(pitchRandom);
    float pitch = float(double(u) + pitchBase);
    if (fGrid != 0) pitch = DrennicSnapToScale(fGrid, pitch);
    pitch = float(double(pitch) * pitchFactor);
    // This test rejects zero, negative and NaN pitches alike, so no grain is rendered for them.
    if (!(pitch > 0.0f)) return 0;

    // Length, capped at the longest grain.
    double n = grainLength / double(pitch);
    if (!(n > 0.0)) return 0;
    if (n > double(fSizes.maxGrainLength)) n = double(fSizes.maxGrainLength);
    uint32_t N = uint32_t(n);
    // A pitched read must stay within one turn of the ring.
    const double reach = double(N) * double(pitch);
    // The length is trimmed when a read would wrap: with size 1000, N 600 and pitch 2 the reach is
    // 1200, so N becomes int(999 / 2) = 499.
    if (reach >= double(size)) N = uint32_t(double(size - 1) / double(pitch));
    if (N == 0) return 0;

    // Read.
    fSnapshot->GetPitched(fGrainBuffer, pitch, int32_t(N));

    // Envelope.
    if (N != fLastGrainLength || fEnvelopeChanged) {
        DrennicBuildGrainEnvelope(fGrainEnvelope, N, fEnvelopeTable, fSizes.shapeLength, fEnvelopeShape,
                                  fAttack, fRelease);
        fLastGrainLength = N;
        fEnvelopeChanged = false;
    }
    DrennicApplyGrainEnvelope(fGrainBuffer, fGrainEnvelope, N, fEnvelopeShape, fAttack, fRelease);
    return N;
}
