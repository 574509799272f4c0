/*
 * Serves the host's offline (AudioSuite) process: control updates are stored and mirrored on the
 * control, latency comes from the host object, and each render request is cut into blocks of at
 * most kBlockSize. Each block is copied into the process's own input buffers, MIDI and sync are
 * run, the render process fills its own output buffers, and those are copied back into the host's
 * connections at the block's offset.
 */
#include "hosts/rtas/ASKorrinELProcess.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "hosts/rtas/DigiKorrinHost.h"
#include "platform/digidesign/CPluginControl.h"

CEffectProcess* NewASKorrinELProcess()
{
    return new (std::nothrow) ASKorrinELProcess;
}

// ---- host main thread ----

ComponentResult ASKorrinELProcess::UpdateControlValue(int32_t index, int32_t value)
{
    // The base class stores the value first, then the control takes it; the change count tells the
    // host something changed.
    CPluginControl* control = GetControl(index);
    CProcess::UpdateControlValue(index, value);
    if (control) control->SetValue(value);
    IncreaseNumChanges();
    return noErr;
}

ComponentResult ASKorrinELProcess::GetDelaySamplesLong(int32_t* result)
{
    // A null result is refused; without a host object the latency is reported as 0.
    if (!result) return paramErr;
    *result = GetDigiHost() ? int32_t(GetDigiHost()->GetLatency()) : 0;
    return noErr;
}

// ---- offline thread: no allocation, no lock ----

// Renders the whole request in blocks of 256, the last one shorter when the length is not a multiple
// of 256, so every sample reported is rendered. With the flag set the inputs are cleared and the
// outputs reported silent.
int32_t ASKorrinELProcess::ProcessAudio(bool flag)
{
    // The scope lives until the function returns, so every block rendered below is inside it;
    // without a mailbox there is no scope.
    std::optional<KorrinMailbox::RenderScope> render; // what the process changes goes to the mailbox
    if (KorrinMailbox* mailbox = GetMailbox()) render.emplace(*mailbox);
    // Clamping keeps the counts inside the fixed arrays of kMaxConnections, and a negative count
    // becomes 0.
    const int32_t numIn = std::clamp(GetNumInputs(), 0, kMaxConnections);
    const int32_t numOut = std::clamp(GetNumOutputs(), 0, kMaxConnections);
    DgConnection* in[kMaxConnections] = {};
    DgConnection* out[kMaxConnections] = {};
    float* inPtr[kMaxConnections] = {};
    float* outPtr[kMaxConnections] = {};
    for (int32_t c = 0; c < numIn; ++c)
        if ((in[c] = GetInputConnection(c))) inPtr[c] = in[c]->buffer;
    for (int32_t c = 0; c < numOut; ++c)
        if ((out[c] = GetOutputConnection(c))) outPtr[c] = out[c]->buffer;
    // The first input decides the length; without it or its buffer nothing is rendered and 0 is
    // reported.
    const int32_t length = in[0] && in[0]->buffer ? std::max(in[0]->count, 0) : 0;

    if (flag) {
        for (int32_t c = 0; c < numIn; ++c)
            if (inPtr[c]) std::memset(inPtr[c], 0, sizeof(float) * size_t(length));
        for (int32_t c = 0; c < numOut; ++c)
            if (outPtr[c]) std::memset(outPtr[c], 0, sizeof(float) * size_t(length));
    } else {
        for (int32_t done = 0; done < length;) {
            // For a count of 600 the blocks are 256, 256 and 88.
            const int32_t n = std::min(kBlockSize, length - done);
            // Runs over the process's own inputs: any the host does not supply get silence for
            // this block.
            for (int32_t c = 0; c < fNumInputs; ++c) {
                if (c < numIn && inPtr[c])
                    std::memcpy(fInputs[c], inPtr[c] + done, sizeof(float) * size_t(n));
                else
                    std::memset(fInputs[c], 0, sizeof(float) * size_t(n));
            }
            // MIDI and sync run per block before rendering, so each block is told its own n
            // samples.
            DrainMidi();
            DoSync(n);
            RenderProcess(fInputs, fOutputs, n);
            // Only outputs present on both sides are copied.
            for (int32_t c = 0; c < numOut && c < fNumOutputs; ++c)
                if (outPtr[c]) std::memcpy(outPtr[c] + done, fOutputs[c], sizeof(float) * size_t(n));
            done += n;
        }
    }
    // Outputs report the full length and inputs are marked consumed, in the silenced case too.
    for (int32_t c = 0; c < numOut; ++c)
        if (out[c]) out[c]->count = length;
    for (int32_t c = 0; c < numIn; ++c)
        if (in[c]) in[c]->count = 0;
    return length;
}
