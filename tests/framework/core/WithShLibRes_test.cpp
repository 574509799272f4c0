#include "framework/core/WithShLibRes.h"

#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Three files: the host's own resource file, the plug-in's map (Resources/<id>.rsrc of its bundle)
// and the fallback "Brillec Receive.rsrc" beside it. Each holds one 'STR ' 128 naming its file and
// one resource only it has.
class ResourceScope : public ::testing::Test
{
protected:
    const char* kID = "scope-test-bundle";
    fs::path root = fs::temp_directory_path() / ("solvane-scope-" + std::to_string(::getpid()));
    fs::path bundle = root / "bundle";
    short host = -1;

    static void MakeFile(const fs::path& p, const char* text, ResID ownID)
    {
        fs::create_directories(p.parent_path());
        ASSERT_EQ(CreateResFileAtPath(p.c_str()), noErr);
        short saved = CurResFile();
        short f = OpenResFileAtPath(p.c_str(), fsRdWrPerm);
        ASSERT_GT(f, 0);
        for (ResID id : {ResID(128), ownID}) {
            Handle h = nullptr;
            Str255 s;
            s[0] = uint8_t(std::strlen(text));
            std::memcpy(s + 1, text, s[0]);
            PtrToHand(s, &h, s[0] + 1);
            AddResource(h, FourCC("STR "), id, nullptr);
        }
        CloseResFile(f);
        UseResFile(saved);
    }
    static std::string Text(Handle h) { return h ? std::string(*h + 1, size_t(uint8_t((*h)[0]))) : "(none)"; }

    void SetUp() override
    {
        fs::remove_all(root);
        MakeFile(root / "host.rsrc", "host", 1);
        host = OpenResFileAtPath((root / "host.rsrc").c_str(), fsRdPerm);
        ASSERT_GT(host, 0);
        fs::create_directories(bundle / "Resources");
        SolvaneRegisterBundle(kID, bundle.c_str());
        WithShLibRes::UseBundleIdentifier(kID);
        WithShLibRes::ForgetMap();
    }
    void TearDown() override
    {
        WithShLibRes::ForgetMap();
        WithShLibRes::UseBundleIdentifier(nullptr);
        while (GetTopResourceFile())
            CloseResFile(GetTopResourceFile());
        fs::remove_all(root);
    }
    void MakePlugInMap() { MakeFile(bundle / "Resources" / (std::string(kID) + ".rsrc"), "plug-in", 2); }
};

} // namespace

TEST_F(ResourceScope, NestedScopesRestoreExactlyWhatWasCurrent)
{
    MakePlugInMap();
    ASSERT_EQ(CurResFile(), host);
    {
        WithShLibRes outer;
        short map = WithShLibRes::fShLibRes;
        ASSERT_NE(map, -1);
        EXPECT_EQ(CurResFile(), map);
        EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 128)), "plug-in");
        {
            WithShLibRes inner;
            EXPECT_EQ(CurResFile(), map);
            EXPECT_EQ(WithShLibRes::fShLibRes, map) << "the map is opened once and kept";
        }
        EXPECT_EQ(CurResFile(), map) << "after the inner scope the plug-in's map is still current";
        UseResFile(host); // code inside a scope may switch files; the scope still restores its own
    }
    EXPECT_EQ(CurResFile(), host);
    EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 128)), "host");
}

TEST_F(ResourceScope, APlugInResourceIsVisibleInsideAScopeOnly)
{
    MakePlugInMap();
    EXPECT_EQ(GetResource(FourCC("STR "), 2), nullptr);
    {
        WithShLibRes scope;
        EXPECT_EQ(Text(GetResource(FourCC("STR "), 2)), "plug-in");
        EXPECT_EQ(Text(GetResource(FourCC("STR "), 1)), "host") << "the chain goes on to the host's file";
    }
    EXPECT_EQ(GetResource(FourCC("STR "), 2), nullptr);
    {
        WithShLibRes again;
        EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 2)), "plug-in");
    }
}

TEST_F(ResourceScope, AFailedOpenLeavesTheHostFileCurrentAndIsRetried)
{
    testing::internal::CaptureStdout();
    {
        WithShLibRes scope;
        EXPECT_EQ(CurResFile(), host);
        EXPECT_EQ(WithShLibRes::fShLibRes, -1);
        EXPECT_EQ(GetResource(FourCC("STR "), 2), nullptr);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CFBundleOpenBundleResourceMap Reserror:-43\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FSOpenResFile Reserror:"), std::string::npos) << out;
    EXPECT_EQ(CurResFile(), host);

    MakePlugInMap(); // the next scope tries again
    {
        WithShLibRes scope;
        EXPECT_NE(WithShLibRes::fShLibRes, -1);
        EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 2)), "plug-in");
    }
    EXPECT_EQ(CurResFile(), host);
}

TEST_F(ResourceScope, TheBrillecReceiveFileStandsInForAMissingMap)
{
    MakeFile(bundle / "Resources" / "Brillec Receive.rsrc", "fallback", 3);
    testing::internal::CaptureStdout();
    {
        WithShLibRes scope;
        EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 3)), "fallback");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CFBundleOpenBundleResourceMap Reserror:"), std::string::npos);
    EXPECT_EQ(out.find("FSOpenResFile Reserror:"), std::string::npos);
    EXPECT_EQ(CurResFile(), host);
}

TEST_F(ResourceScope, AMalformedMapIsRefusedAndTheHostFileStaysCurrent)
{
    fs::path map = bundle / "Resources" / (std::string(kID) + ".rsrc");
    FILE* f = std::fopen(map.c_str(), "wb");
    std::fputs("not a resource file, not at all", f);
    std::fclose(f);
    testing::internal::CaptureStdout();
    {
        WithShLibRes scope;
        EXPECT_EQ(CurResFile(), host);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CFBundleOpenBundleResourceMap Reserror:-199"), std::string::npos) << out;
}

TEST_F(ResourceScope, InitFormsAndTheCompanionReader)
{
    EXPECT_EQ(WithShLibRes::GetShLibResRef(), -1);
    EXPECT_NE(WithShLibRes::Init(), noErr);
    MakePlugInMap();
    EXPECT_EQ(WithShLibRes::Init(short(CurResFile())), noErr);
    EXPECT_EQ(WithShLibRes::fShLibRes, -1) << "Init(refNum) adopts nothing: the map is found by identifier";
    short ref = WithShLibRes::GetShLibResRef();
    EXPECT_GT(ref, 0) << "opened lazily";
    EXPECT_EQ(CurResFile(), host) << "opening the map does not make it current";

    KorrinResources res;
    EXPECT_EQ(Text(res.resource(FourCC("STR "), 2)), "plug-in");
    EXPECT_EQ(res.resource(FourCC("STR "), 1), nullptr) << "the plug-in's map only";
    EXPECT_EQ(CurResFile(), host);

    FSSpec spec;
    ASSERT_EQ(FSPathMakeFSSpec((root / "host.rsrc").c_str(), &spec), noErr);
    EXPECT_EQ(WithShLibRes::Init(&spec), noErr);
    EXPECT_NE(WithShLibRes::fAliasToLib, nullptr);
}

TEST_F(ResourceScope, KorrinResourcesWithoutAMapAnswersNull)
{
    testing::internal::CaptureStdout();
    KorrinResources res;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("KorrinResources::KorrinResources openBundleResourceMap error:"), std::string::npos);
    EXPECT_EQ(res.resource(FourCC("STR "), 128), nullptr);
}
