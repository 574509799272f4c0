/*
 * Checks WithShLibRes, a scope object that makes a plug-in bundle's resource map the current
 * resource file and restores the previous file on exit. The map is opened once and kept in a
 * static member. The fixture builds temporary resource files, opens a host file, registers the
 * bundle under an identifier and forgets any map between tests. Tests cover nesting, the search
 * chain reaching the host file, retrying after a failed open, the fallback file, a malformed map,
 * the Init forms and the KorrinResources reader. They also cover how the deliverable set through
 * SetKorrinDeliverable changes adoption, fallback and logging.
 */
#include "framework/core/WithShLibRes.h"

#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinDeliverable.h"
#include "framework/core/KorrinLog.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    // Naming the root after the process id keeps separate runs of the tests in separate folders.
    fs::path root = fs::temp_directory_path() / ("solvane-scope-" + std::to_string(::getpid()));
    fs::path bundle = root / "bundle";
    // Reference number of the host resource file; -1 until SetUp opens it.
    short host = -1;

    // Creates a resource file holding 'STR ' 128 and 'STR ' ownID, both with the same text, then
    // restores whichever resource file was current before the open.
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
            // Builds a Pascal string, a count byte followed by the characters, and copies count
            // plus one bytes into a new handle.
            s[0] = uint8_t(std::strlen(text));
            std::memcpy(s + 1, text, s[0]);
            PtrToHand(s, &h, s[0] + 1);
            AddResource(h, FourCC("STR "), id, nullptr);
        }
        CloseResFile(f);
        UseResFile(saved);
    }
    // Reads the Pascal string in a resource handle, or "(none)" for a null handle, so a missing
    // resource shows up in the failure message.
    static std::string Text(Handle h) { return h ? std::string(*h + 1, size_t(uint8_t((*h)[0]))) : "(none)"; }

    void SetUp() override
    {
        // Removes anything left at the root so each test starts with no files.
        fs::remove_all(root);
        MakeFile(root / "host.rsrc", "host", 1);
        // The host file is opened after MakeFile has restored the previous file, and the tests
        // compare the current file against it.
        host = OpenResFileAtPath((root / "host.rsrc").c_str(), fsRdPerm);
        ASSERT_GT(host, 0);
        fs::create_directories(bundle / "Resources");
        // The bundle starts with an empty Resources folder; each test adds the map or the fallback
        // file as it needs.
        SolvaneRegisterBundle(kID, bundle.c_str());
        WithShLibRes::UseBundleIdentifier(kID);
        // The map is static and shared across tests, so it is forgotten at both ends and each test
        // starts without an open map.
        WithShLibRes::ForgetMap();
    }
    void TearDown() override
    {
        WithShLibRes::ForgetMap();
        WithShLibRes::UseBundleIdentifier(nullptr);
        // Closes every open resource file, top first, until none remains.
        while (GetTopResourceFile())
            CloseResFile(GetTopResourceFile());
        fs::remove_all(root);
    }
    // The plug-in map is named after the bundle identifier and holds 'STR ' 2 beside 128.
    void MakePlugInMap() { MakeFile(bundle / "Resources" / (std::string(kID) + ".rsrc"), "plug-in", 2); }
};

} // namespace

TEST_F(ResourceScope, NestedScopesRestoreExactlyWhatWasCurrent)
{
    MakePlugInMap();
    ASSERT_EQ(CurResFile(), host);
    {
        WithShLibRes outer;
        // Reading the static shows which file the scope opened.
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
    // Outside a scope the search starts at the host file, which has no 'STR ' 2.
    EXPECT_EQ(GetResource(FourCC("STR "), 2), nullptr);
    {
        WithShLibRes scope;
        EXPECT_EQ(Text(GetResource(FourCC("STR "), 2)), "plug-in");
        EXPECT_EQ(Text(GetResource(FourCC("STR "), 1)), "host") << "the chain goes on to the host's file";
    }
    EXPECT_EQ(GetResource(FourCC("STR "), 2), nullptr);
    {
        WithShLibRes again;
        // A second scope reuses the kept map, and Get1Resource finds 2 in it without searching
        // further files.
        EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 2)), "plug-in");
    }
}

TEST_F(ResourceScope, AFailedOpenLeavesTheHostFileCurrentAndIsRetried)
{
    // Stdout is captured to check the error line each failed open prints.
    testing::internal::CaptureStdout();
    {
        WithShLibRes scope;
        EXPECT_EQ(CurResFile(), host);
        // With no map file, the static stays -1 and the host file remains current.
        EXPECT_EQ(WithShLibRes::fShLibRes, -1);
        EXPECT_EQ(GetResource(FourCC("STR "), 2), nullptr);
    }
    std::string out = testing::internal::GetCapturedStdout();
    // The map open reports the code pinned here, and a second attempt through FSOpenResFile also
    // reports an error.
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
    // Only the fallback file exists, so the map open fails and the fallback is used, without the
    // second error line.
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
    // Writes a file that is not in resource format at the map's path.
    FILE* f = std::fopen(map.c_str(), "wb");
    std::fputs("not a resource file, not at all", f);
    std::fclose(f);
    testing::internal::CaptureStdout();
    {
        WithShLibRes scope;
        EXPECT_EQ(CurResFile(), host);
    }
    std::string out = testing::internal::GetCapturedStdout();
    // The map open is expected to report the code pinned here, and the host file stays current.
    EXPECT_NE(out.find("CFBundleOpenBundleResourceMap Reserror:-199"), std::string::npos) << out;
}

TEST_F(ResourceScope, InitFormsAndTheCompanionReader)
{
    // Before any open, the reference reads -1.
    EXPECT_EQ(WithShLibRes::GetShLibResRef(), -1);
    // Init with no arguments fails while no map file exists.
    EXPECT_NE(WithShLibRes::Init(), noErr);
    MakePlugInMap();
    EXPECT_EQ(WithShLibRes::Init(short(CurResFile())), noErr);
    EXPECT_EQ(WithShLibRes::fShLibRes, -1) << "Init(refNum) adopts nothing: the map is found by identifier";
    short ref = WithShLibRes::GetShLibResRef();
    EXPECT_GT(ref, 0) << "opened lazily";
    EXPECT_EQ(CurResFile(), host) << "opening the map does not make it current";

    KorrinResources res;
    // KorrinResources reads from the plug-in map alone: 2 is found, the host's 1 is not, and the
    // current file is unchanged.
    EXPECT_EQ(Text(res.resource(FourCC("STR "), 2)), "plug-in");
    EXPECT_EQ(res.resource(FourCC("STR "), 1), nullptr) << "the plug-in's map only";
    EXPECT_EQ(CurResFile(), host);

    FSSpec spec;
    ASSERT_EQ(FSPathMakeFSSpec((root / "host.rsrc").c_str(), &spec), noErr);
    // Init with a file spec succeeds and records an alias.
    EXPECT_EQ(WithShLibRes::Init(&spec), noErr);
    EXPECT_NE(WithShLibRes::fAliasToLib, nullptr);
}

TEST_F(ResourceScope, KorrinResourcesWithoutAMapAnswersNull)
{
    testing::internal::CaptureStdout();
    KorrinResources res;
    std::string out = testing::internal::GetCapturedStdout();
    // Without a map file, the reader's constructor prints an error and every look-up answers null.
    EXPECT_NE(out.find("KorrinResources::KorrinResources openBundleResourceMap error:"), std::string::npos);
    EXPECT_EQ(res.resource(FourCC("STR "), 128), nullptr);
}

namespace
{

// The lines _Log writes while installed.
class LogLines : public ConsoleLog
{
public:
    std::vector<std::string> lines;
    // Installs itself as the global logger while alive and clears the global when destroyed.
    LogLines() { gKorrinLogger = this; }
    ~LogLines() override { gKorrinLogger = nullptr; }

protected:
    void WriteLine(const char* line) override { lines.emplace_back(line); }
};

// The program stands for a deliverable of one kind while it lives.
struct AsDeliverable {
    KorrinDeliverableFacts facts;
    // Fills the facts with the test bundle identifier, the text "test", the given format and flag,
    // and installs them globally until destruction.
    AsDeliverable(const char* format, bool digidesign)
        : facts{"scope-test-bundle", "test", format, digidesign}
    {
        SetKorrinDeliverable(&facts);
    }
    ~AsDeliverable() { SetKorrinDeliverable(nullptr); }
};

} // namespace

TEST_F(ResourceScope, DigidesignFormAdoptsAnOpenFileAsTheMap)
{
    // With the rtas format and the flag set, Init(short) adopts an already open file as the map.
    AsDeliverable rtas("rtas", true);
    MakePlugInMap();
    const short own =
        OpenResFileAtPath((bundle / "Resources" / (std::string(kID) + ".rsrc")).c_str(), fsRdPerm);
    ASSERT_GT(own, 0);
    // Makes the host current before Init, so the host is what the scope must restore later.
    UseResFile(host);
    EXPECT_EQ(WithShLibRes::Init(own), noErr);
    EXPECT_EQ(WithShLibRes::fShLibRes, own);
    EXPECT_NE(WithShLibRes::fAliasToLib, nullptr) << "an alias to the adopted file";
    EXPECT_EQ(WithShLibRes::GetShLibResRef(), own);
    {
        WithShLibRes scope;
        EXPECT_EQ(CurResFile(), own);
        EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 2)), "plug-in");
    }
    EXPECT_EQ(CurResFile(), host);
}

TEST_F(ResourceScope, DigidesignFormTriesTheFallbackAndSaysSo)
{
    // This form also falls back to the second file, and prints the failed map open on stdout.
    AsDeliverable rtas("rtas", true);
    MakeFile(bundle / "Resources" / "Brillec Receive.rsrc", "fallback", 3);
    testing::internal::CaptureStdout();
    {
        WithShLibRes scope;
        EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 3)), "fallback");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CFBundleOpenBundleResourceMap Reserror:"), std::string::npos) << out;
    EXPECT_EQ(CurResFile(), host);
}

// The Audio Unit and VST form: quiet, no fallback file, the map opened by the first scope that finds
// the bundle, Init(short) and GetShLibResRef open nothing.
TEST_F(ResourceScope, AudioUnitAndVstFormIsQuietAndTakesNoFallback)
{
    MakeFile(bundle / "Resources" / "Brillec Receive.rsrc", "fallback", 3);
    // Each format runs with a freshly forgotten map and its own deliverable and logger, which are
    // destroyed at the end of the iteration.
    for (const char* format : {"au", "vst"}) {
        SCOPED_TRACE(format);
        WithShLibRes::ForgetMap();
        AsDeliverable deliverable(format, false);
        LogLines log;
        testing::internal::CaptureStdout();
        {
            // An unregistered identifier makes the bundle look-up fail; this form then opens no
            // fallback file even though one exists.
            WithShLibRes::UseBundleIdentifier("no-such-bundle"); // the look-up fails
            WithShLibRes scope;
            EXPECT_EQ(CurResFile(), host);
            EXPECT_EQ(GetResource(FourCC("STR "), 3), nullptr) << "no fallback file";
        }
        WithShLibRes::UseBundleIdentifier(kID);
        MakePlugInMap();
        // In these forms GetShLibResRef opens no map and Init(short) adopts no file.
        EXPECT_EQ(WithShLibRes::GetShLibResRef(), -1) << "opens nothing";
        EXPECT_EQ(WithShLibRes::Init(short(host)), noErr);
        EXPECT_EQ(WithShLibRes::fShLibRes, -1) << "adopts nothing";
        {
            WithShLibRes scope; // the failed look-up is retried
            EXPECT_NE(WithShLibRes::fShLibRes, -1);
            EXPECT_EQ(Text(Get1Resource(FourCC("STR "), 2)), "plug-in");
            // A nested scope keeps the map current.
            WithShLibRes inner;
            EXPECT_EQ(CurResFile(), WithShLibRes::fShLibRes);
        }
        EXPECT_EQ(CurResFile(), host);
        EXPECT_EQ(WithShLibRes::GetShLibResRef(), WithShLibRes::fShLibRes);
        // Failures here go to the installed logger rather than stdout, and its last line names the
        // bundle that was not found.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing on the console";
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), "WithShLibRes::Init NO BUNDLE scope-test-bundle");
        // Removing the map returns the bundle to its starting state for the next format.
        fs::remove(bundle / "Resources" / (std::string(kID) + ".rsrc"));
    }
}
