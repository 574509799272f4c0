// Two deliverables loaded in one process share no object and no global: each keeps its own library,
// its own framework and its own instances, whatever the other does.
#include "platform/digidesign/sim/RtasHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t kQuintavelStereo = (0x5073437Au & 0xFFFFFF00u) + 0x30 + 2; // 'PsCz', variant 2
constexpr uint32_t kVerrimondStereo = (0x5072656Cu & 0xFFFFFF00u) + 0x30 + 1; // 'Prel', variant 1

std::vector<float> RenderBlocks(RtasHost::Instance* p, int blocks)
{
    std::vector<float> l(512), r(512), ol(512), orr(512), all;
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 512; ++i) {
            l[size_t(i)] = 0.3f * std::sin(0.02f * float(b * 512 + i));
            r[size_t(i)] = 0.3f * std::cos(0.013f * float(b * 512 + i));
        }
        p->Render(in, out, 512);
        all.insert(all.end(), ol.begin(), ol.end());
        all.insert(all.end(), orr.begin(), orr.end());
    }
    return all;
}
} // namespace

TEST(RtasTwoDeliverables, EachBehavesAsIfAlone)
{
    std::vector<float> quintavelAlone, verrimondAlone;
    {
        RtasHost host;
        std::string error;
        ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
        quintavelAlone = RenderBlocks(host.Instantiate(kQuintavelStereo, 48000), 20);
    }
    {
        RtasHost host;
        std::string error;
        ASSERT_TRUE(host.Load(VERRIMOND_BUNDLE, &error)) << error;
        verrimondAlone = RenderBlocks(host.Instantiate(kVerrimondStereo, 48000), 20);
    }
    RtasHost a, b;
    std::string error;
    ASSERT_TRUE(a.Load(QUINTAVEL_BUNDLE, &error)) << error;
    ASSERT_TRUE(b.Load(VERRIMOND_BUNDLE, &error)) << error;
    // Each library has its own type table and its own group.
    EXPECT_EQ(a.Types().size(), 17u);
    EXPECT_EQ(b.Types().size(), 10u);
    RtasHost::Instance* q = a.Instantiate(kQuintavelStereo, 48000);
    RtasHost::Instance* v = b.Instantiate(kVerrimondStereo, 48000);
    ASSERT_TRUE(q && v);
    // A second instance of the other plug-in in between changes nothing for either.
    RtasHost::Instance* extra = b.Instantiate(kVerrimondStereo, 44100);
    ASSERT_NE(extra, nullptr);
    for (int32_t i = 1; i < extra->BypassIndex(); ++i)
        extra->Automate(i, 0);
    EXPECT_EQ(RenderBlocks(q, 20), quintavelAlone);
    // The equaliser's FFT plans are measured at run time, so its last bits may differ between runs.
    const std::vector<float> verrimond = RenderBlocks(v, 20);
    ASSERT_EQ(verrimond.size(), verrimondAlone.size());
    for (size_t i = 0; i < verrimond.size(); ++i)
        ASSERT_NEAR(verrimond[i], verrimondAlone[i], 1e-5f) << i;
    b.Unload();
    RtasHost::Instance* q2 = a.Instantiate(kQuintavelStereo, 48000);
    EXPECT_EQ(RenderBlocks(q2, 20), quintavelAlone) << "after the other module is gone";
}
