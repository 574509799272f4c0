// A Drennic instance inside the test host, with buffers for rendering.
#pragma once

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/drennic/dsp/DrennicGranulator.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicPlugInInfo.h"
#include "plugins/drennic/dsp/DrennicProcess.h"
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"
#include "tools/support/TestHost.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Bundles the test host, its settings and process with per-channel buffers, and counts frames
// across render calls.
struct DrennicInstance {
    std::unique_ptr<TestHost> host;
    KorrinSettings* settings = nullptr;
    DrennicProcess* process = nullptr;
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtr, outPtr;

    // Passing makeProcess false lets a test change things before it calls MakeProcess itself.
    DrennicInstance(double rate = 44100.0, int32_t variant = 1, uint32_t block = 512, bool makeProcess = true)
    {
        host = std::make_unique<TestHost>(rate, block, variant);
        settings = host->Install(new DrennicPlugInInfo);
        if (makeProcess) MakeProcess();
    }

    // Process is null if the host's process is not a DrennicProcess.
    void MakeProcess() { process = dynamic_cast<DrennicProcess*>(host->MakeProcess()); }

    int32_t Inputs() { return host->GetInfo()->GetNumInputs(host->GetVariant()); }
    int32_t Outputs() { return host->GetInfo()->GetNumOutputs(host->GetVariant()); }

    // One host call of `frames`; inputs from the generator (channel, absolute frame) -> sample.
    template <class Gen> void Render(uint32_t frames, Gen gen)
    {
        const int32_t ni = Inputs(), no = Outputs();
        // Buffers are sized afresh on each call from the variant's channel counts, so pointers
        // from an earlier call must not be kept.
        in.assign(size_t(ni), std::vector<float>(frames));
        out.assign(size_t(no), std::vector<float>(frames));
        inPtr.clear();
        outPtr.clear();
        for (int32_t c = 0; c < ni; ++c) {
            for (uint32_t i = 0; i < frames; ++i)
                in[c][i] = gen(c, rendered + i);
            inPtr.push_back(in[c].data());
        }
        for (int32_t c = 0; c < no; ++c)
            outPtr.push_back(out[c].data());
        host->Render(inPtr.data(), outPtr.data(), frames);
        rendered += frames;
    }
    void RenderSilence(uint32_t frames)
    {
        Render(frames, [](int, uint64_t) { return 0.0f; });
    }

    void SetFloat(uint32_t id, float v) { settings->GetParameter(id)->SetFloatValue(v); }
    void SetLong(uint32_t id, int32_t v) { settings->GetParameter(id)->SetLongValue(v); }
    float Float(uint32_t id) { return settings->GetParameter(id)->GetFloatValue(); }
    int32_t Long(uint32_t id) { return settings->GetParameter(id)->GetLongValue(); }
    DrennicSnippetData* SnippetData()
    {
        return dynamic_cast<DrennicSnippetData*>(settings->GetParameter(kDrennicSnippetDataID));
    }
    // The state record of the recording, as a host would save it.
    std::vector<char> GetCustomData()
    {
        std::vector<char> data(kDrennicSnippetDataSize);
        uint32_t size = uint32_t(data.size());
        // Size carries the capacity in, and the count actually written trims the record.
        uint32_t n = SnippetData()->GetCustomData(data.data(), size);
        data.resize(n);
        return data;
    }
    std::vector<float> Samples(const std::vector<char>& data)
    {
        // Skips an 8-byte header and reads 4-byte floats; for example, 4008 bytes give 1000
        // samples.
        std::vector<float> s((data.size() - 8) / 4);
        std::memcpy(s.data(), data.data() + 8, s.size() * 4);
        return s;
    }

    // Frames rendered by this instance so far; Render advances it after each call.
    uint64_t rendered = 0;
};
