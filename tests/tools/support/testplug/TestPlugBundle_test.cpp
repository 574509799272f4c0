// Two copies of the test plug-in, built as two deliverables, loaded into one process: each keeps its
// own globals (message-object ID counter, instance count) and both process audio.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "tools/support/testplug/TestPlugEntry.h"

namespace
{

struct Bundle {
    void* handle = nullptr;
    TestPlugCreateFn create = nullptr;
    TestPlugDestroyFn destroy = nullptr;
    TestPlugProcessFn process = nullptr;
    TestPlugCountFn latency = nullptr;
    TestPlugGlobalFn newID = nullptr;
    TestPlugGlobalFn instances = nullptr;
    TestPlugIdentifierFn identifier = nullptr;
    TestPlugResourceTextFn resourceText = nullptr;

    explicit Bundle(const std::string& name)
    {
        const std::string path = std::string(SOLVANE_BINARY_DIR) + "/bundles/" + name + "/" + name + ".so";
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        create = reinterpret_cast<TestPlugCreateFn>(dlsym(handle, "TestPlugCreate"));
        destroy = reinterpret_cast<TestPlugDestroyFn>(dlsym(handle, "TestPlugDestroy"));
        process = reinterpret_cast<TestPlugProcessFn>(dlsym(handle, "TestPlugProcess"));
        latency = reinterpret_cast<TestPlugCountFn>(dlsym(handle, "TestPlugLatency"));
        newID = reinterpret_cast<TestPlugGlobalFn>(dlsym(handle, "TestPlugNewTransceiverID"));
        instances = reinterpret_cast<TestPlugGlobalFn>(dlsym(handle, "TestPlugCountInstances"));
        identifier = reinterpret_cast<TestPlugIdentifierFn>(dlsym(handle, "TestPlugBundleIdentifier"));
        resourceText = reinterpret_cast<TestPlugResourceTextFn>(dlsym(handle, "TestPlugResourceText"));
    }
    ~Bundle()
    {
        if (handle) dlclose(handle);
    }
    bool Complete() const
    {
        return handle && create && destroy && process && latency && newID && instances && identifier;
    }
};

} // namespace

TEST(TestPlugBundle, TwoCopiesShareNoGlobals)
{
    Bundle a("solvane-testplug"), b("solvane-testplug-copy");
    ASSERT_TRUE(a.Complete()) << dlerror();
    ASSERT_TRUE(b.Complete()) << dlerror();
    EXPECT_STREQ(a.identifier(), "solvane-testplug");
    EXPECT_STREQ(b.identifier(), "solvane-testplug-copy");

    // Each bundle reads its own resource map.
    char text[64];
    EXPECT_GT(a.resourceText(text, sizeof(text)), 0);
    EXPECT_STREQ(text, "solvane-testplug resources");
    EXPECT_GT(b.resourceText(text, sizeof(text)), 0);
    EXPECT_STREQ(text, "solvane-testplug-copy resources");

    // Each bundle counts its own message objects.
    const int32_t a0 = a.newID();
    EXPECT_EQ(a.newID(), a0 + 1);
    EXPECT_EQ(a.newID(), a0 + 2);
    const int32_t b0 = b.newID();
    EXPECT_EQ(b0, a0); // b started from the same place: a's three objects did not count there
    EXPECT_EQ(a.newID(), a0 + 3);

    TestPlugInstance* ia = a.create(44100.0, 256, 1);
    TestPlugInstance* ib = b.create(48000.0, 64, 0);
    ASSERT_NE(ia, nullptr);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(a.instances(), 1);
    EXPECT_EQ(b.instances(), 1);
    EXPECT_EQ(a.latency(ia), 300);

    // Both render: an impulse comes out 300 samples later in each.
    std::vector<float> l(1000, 0.0f), r(1000, 0.0f), ol(1000), orr(1000);
    l[10] = 0.25f;
    r[20] = -0.25f;
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    a.process(ia, in, out, 1000);
    EXPECT_EQ(ol[310], 0.25f);
    EXPECT_EQ(orr[320], -0.25f);
    std::vector<float> mono(1000);
    float* monoOut[1] = {mono.data()};
    b.process(ib, in, monoOut, 1000);
    EXPECT_EQ(mono[310], 0.25f);

    a.destroy(ia);
    EXPECT_EQ(a.instances(), 0);
    EXPECT_EQ(b.instances(), 1);
    b.destroy(ib);
    EXPECT_EQ(b.create(44100.0, 256, 7), nullptr); // no such variant
}
