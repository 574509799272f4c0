// A VST deliverable loaded by the VST host, exactly as a Linux host would load it.
#include "platform/vst/sim/VstHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

TEST(VSTBundle, ExportsOnlyTheEntries)
{
    // RTLD_LOCAL keeps the bundle's symbols out of the global namespace, so each dlsym sees only
    // what this module itself exports: the three entry names must resolve, while the factory and
    // the mangled host method must not.
    void* module = dlopen(FIXTURE_BUNDLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "VSTPluginMain"), nullptr);
    EXPECT_NE(dlsym(module, "main"), nullptr);
    EXPECT_NE(dlsym(module, "main_macho"), nullptr);
    EXPECT_EQ(dlsym(module, "CreatePlugInDescription"), nullptr);
    EXPECT_EQ(dlsym(module, "_ZN13VSTKorrinHost8DispatchEiilPvf"), nullptr);
    dlclose(module);
}

TEST(VSTBundle, AHostReportingVersionZeroGetsNoInstance)
{
    VstHost host;
    host.hostVersion = 0;
    std::string error;
    // With hostVersion set to zero before loading, Load is expected to fail.
    EXPECT_FALSE(host.Load(FIXTURE_BUNDLE, &error));
}

TEST(VSTBundle, RendersThroughTheHostLikeTheEffectItself)
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(FIXTURE_BUNDLE, &error)) << error;
    AEffect* e = host.Effect();
    EXPECT_EQ(e->numParams, 3);
    // Set before Start so the effect starts with these values; initialDelay is read only after
    // Start.
    host.sampleRate = 48000;
    host.blockSize = 128;
    host.Start(2, 2);
    EXPECT_EQ(e->initialDelay, 300);
    host.SetParameter(0, 0.75f); // level 1.5
    std::vector<float> l(128), r(128), ol(128), orr(128);
    for (int i = 0; i < 128; ++i) {
        l[i] = float(i) / 128.0f;
        r[i] = -float(i) / 256.0f;
    }
    float* in[6] = {l.data(), r.data(), l.data(), l.data(), l.data(), l.data()};
    // Outputs past the first two are prefilled with 7.0f, so any write to them shows up as a
    // changed value.
    std::vector<std::vector<float>> extra(4, std::vector<float>(128, 7.0f));
    float* out[6] = {ol.data(),       orr.data(),      extra[0].data(),
                     extra[1].data(), extra[2].data(), extra[3].data()};
    // The second pass renders 50 frames, fewer than the 128 announced as the block size.
    for (int frames : {128, 50}) {
        host.Render(in, out, frames);
        for (int i = 0; i < frames; ++i) {
            // Exact equality: each output sample is its own input times 1.5, with no shift despite
            // the reported delay.
            ASSERT_EQ(ol[i], 1.5f * l[i]);
            ASSERT_EQ(orr[i], 1.5f * r[i]);
            ASSERT_EQ(extra[3][i], 7.0f); // beyond the arranged outputs: never written
        }
    }
    host.Stop();
}

TEST(VSTBundle, TwoInstancesKeepTheirOwnState)
{
    VstHost a, b;
    std::string error;
    ASSERT_TRUE(a.Load(FIXTURE_BUNDLE, &error)) << error;
    ASSERT_TRUE(b.Load(FIXTURE_BUNDLE, &error)) << error;
    // Parameter 1 at 1.0 shows "24" and at 0.0 shows "1"; shared state would make both instances
    // show the last value set.
    a.SetParameter(1, 1.0f);
    b.SetParameter(1, 0.0f);
    EXPECT_EQ(a.ParamText(effGetParamDisplay, 1), "24");
    EXPECT_EQ(b.ParamText(effGetParamDisplay, 1), "1");
}

// A VST host may use standard output itself: a deliverable whose resource map cannot be found (the
// fixture has none) says nothing there, whatever the host asks.
TEST(VSTBundle, NothingIsWrittenToStandardOutput)
{
    // Flush first so text buffered earlier is not caught by the capture.
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const int saved = dup(1);
    dup2(fileno(capture), 1);
    {
        VstHost host;
        std::string error;
        if (host.Load(FIXTURE_BUNDLE, &error)) {
            ERect* rect = nullptr;
            host.Dispatch(effEditGetRect, 0, 0, &rect);
            host.Dispatch(effEditOpen, 0, 0, nullptr);
            host.Dispatch(effEditIdle);
            host.Dispatch(effEditClose);
            host.Start(2, 2);
            host.GetChunk();
            host.Stop();
        }
    }
    // Flush again so anything buffered through stdio reaches the capture before descriptor 1 is
    // restored.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // The file's size at its end is what was written; zero means silence.
    std::fseek(capture, 0, SEEK_END);
    EXPECT_EQ(std::ftell(capture), 0L);
    std::fclose(capture);
}
