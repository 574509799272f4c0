// A Quintavel instance behind the project's test host: description, settings and an initialised process
// for one variant, plus helpers to set parameters the way a host's automation does and to render.
#pragma once

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/quintavel/dsp/NotchBank.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"
#include "plugins/quintavel/dsp/QuintavelPlugInInfo.h"
#include "plugins/quintavel/dsp/QuintavelProcess.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct QuintavelRig {
    explicit QuintavelRig(int32_t variant, double sampleRate = 48000.0, uint32_t blockSize = 4096)
        : variant(variant)
    {
        host = std::make_unique<TestHost>(sampleRate, blockSize, variant);
        info = static_cast<QuintavelPlugInInfo*>(CreatePlugInDescription());
        settings = host->Install(info);
        process = static_cast<QuintavelProcess*>(host->MakeProcess());
        status = host->lastError;
        nIn = info->GetNumInputs(variant);
        nOut = info->GetNumOutputs(variant);
    }

    // Sets a parameter directly, as a host's automation does.
    void Set(uint32_t id, float v) { settings->GetParameter(id)->SetFloatValue(v); }
    void SetLong(uint32_t id, int32_t v) { settings->GetParameter(id)->SetLongValue(v); }

    // Renders `frames` samples of the given per-input signals; returns the outputs.
    std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& in, size_t frames,
                                           size_t offset = 0)
    {
        const size_t ni = static_cast<size_t>(nIn), no = static_cast<size_t>(nOut);
        std::vector<std::vector<float>> out(no, std::vector<float>(frames));
        std::vector<std::vector<float>> inCopy(ni);
        std::vector<float*> ip(ni), op(no);
        for (size_t i = 0; i < ni; ++i) {
            inCopy[i].assign(in[i].begin() + long(offset), in[i].begin() + long(offset + frames));
            ip[i] = inCopy[i].data();
        }
        for (size_t o = 0; o < no; ++o)
            op[o] = out[o].data();
        process->Process(ip.data(), op.data(), uint32_t(frames));
        return out;
    }

    KorrinContext* Context() { return process->GetContext(); }

    int32_t variant;
    std::unique_ptr<TestHost> host; // owns the description, the settings and the process
    QuintavelPlugInInfo* info = nullptr;
    KorrinSettings* settings = nullptr;
    QuintavelProcess* process = nullptr;
    OSStatus status = -1;
    int32_t nIn = 0, nOut = 0;
};
