/*
 * Loads the probe deliverable with dlopen, calls its one exported entry point, and checks what it
 * reports: its identifier, its bundle folder found from the module itself, a string and a dialog
 * item count read from its resource map, and a current resource file left unchanged. The test
 * executable then looks up the same bundle by identifier and opens its map. The module's resource
 * chain stays separate from the executable's, so the executable's current and top files stay 0.
 */
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace
{
// Must match the ProbeResult layout in BundleProbe.cpp field for field, because the probe fills it
// through a plain pointer taken from dlsym.
struct ProbeResult {
    char identifier[64];
    char folder[1024];
    char text[256];
    int ditlItems;
    int currentBefore;
    int currentAfterOpen;
    int mapRef;
};
const std::string kFolder = std::string(SOLVANE_BINARY_DIR) + "/bundles/solvane-toolbox-probe";
} // namespace

TEST(Bundle, ADeliverableFindsItsOwnBundleAndReadsItsCompiledResources)
{
    void* module = dlopen((kFolder + "/solvane-toolbox-probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto probe = reinterpret_cast<int (*)(ProbeResult*)>(dlsym(module, "SolvaneBundleProbe"));
    ASSERT_NE(probe, nullptr);
    // The module is loaded with RTLD_LOCAL, and only the entry point is marked default visibility,
    // so the library's own symbols must not resolve through dlsym.
    EXPECT_EQ(dlsym(module, "CFBundleGetBundleWithIdentifier"), nullptr)
        << "only the entry point is exported";

    ProbeResult r;
    ASSERT_EQ(probe(&r), 0);
    EXPECT_STREQ(r.identifier, "solvane-toolbox-probe");
    char real[4096];
    ASSERT_NE(realpath(kFolder.c_str(), real), nullptr);
    EXPECT_STREQ(r.folder, real) << "found from the module's own address, not the working directory";
    EXPECT_STREQ(r.text, "probe resources");
    // The probe stores the 'DITL' leading count plus one, so 2 means the stored count was 1.
    EXPECT_EQ(r.ditlItems, 2);
    EXPECT_GT(r.mapRef, 0);
    EXPECT_EQ(r.currentAfterOpen, r.currentBefore)
        << "opening the bundle's map leaves the current file alone";

    // The module keeps its own resource chain: nothing of it shows in this executable's.
    EXPECT_EQ(CurResFile(), 0);
    EXPECT_EQ(GetTopResourceFile(), 0);

    // This executable can find the loaded deliverable by its identifier too.
    CFBundleRef b = CFBundleGetBundleWithIdentifier(CFSTR("solvane-toolbox-probe"));
    ASSERT_NE(b, nullptr);
    CFURLRef url = CFBundleCopyBundleURL(b);
    char path[4096];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path));
    EXPECT_STREQ(path, real);
    CFRelease(url);
    SInt16 map = CFBundleOpenBundleResourceMap(b);
    ASSERT_GT(map, 0);
    EXPECT_EQ(CurResFile(), 0);
    UseResFile(map);
    EXPECT_NE(Get1Resource(FourCC("STR "), 128), nullptr);
    CFBundleCloseBundleResourceMap(b, map);
    dlclose(module);
}
