// Drag and drop onto the panel's drop zones with scripted drags, as the Drag Manager delivers them:
// enter, move between zones and drop, text drags, drops beside the zones, the server and list lifetime,
// a zone leaving during a drag, and the paths a file drop may carry (text/uri-list rules).
#include "MenusFixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "framework/editor/DragAndDrop.h"
#include "framework/editor/PellanControl.h"

using namespace menuspanel;

namespace
{

// Global points: outside the window, over zone 50 (60,20)-(120,140), over zone 51 (60,160)-(120,280),
// and in the window between them.
const Point kOutside{50, 50};
const Point kZoneA{kTop + 90, kLeft + 80};
const Point kZoneA2{kTop + 100, kLeft + 100};
const Point kZoneB{kTop + 90, kLeft + 220};
const Point kBetween{kTop + 90, kLeft + 150};

class DropTest : public MenusFixture
{
protected:
    void SetUp() override
    {
        MenusFixture::SetUp();
        file = bundle + "/sound file.wav";
        std::ofstream(file) << "RIFF";
        panel->Draw(nullptr); // the zones register on their first draw
    }
    DropZone* Zone(int i) { return dynamic_cast<DropZone*>(panel->GetPellan(i)); }
    OSErr Run(DragRef drag, std::vector<Point> path)
    {
        gLog.clear();
        return SolvaneDrag::RunDrag(drag, path.data(), path.size());
    }
    std::string file;
};

TEST_F(DropTest, MovingFromZoneToZoneLeavesTheFirstThenEntersTheSecondAndDropsThere)
{
    DragRef drag = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag({file}, &drag), noErr);
    EXPECT_EQ(Run(drag, {kOutside, kZoneA, kZoneA2, kZoneB}), noErr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"track 50 4", "track 50 4", "track 50 5", "track 51 4",
                                              "drop 51 " + file, "track 51 5"}));
    EXPECT_FALSE(Zone(1)->IsHighlighted());
    EXPECT_FALSE(Zone(2)->IsHighlighted());
    // A drag that stays over zone 50 leaves it highlighted until it goes.
    gLog.clear();
    EXPECT_EQ(Run(drag, {kZoneA, kOutside}), dragNotAcceptedErr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"track 50 4", "track 50 5"}));
    DisposeDrag(drag);
}

TEST_F(DropTest, TheHighlightIsDrawnAtTheNextIdle)
{
    DragRef drag = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag({file}, &drag), noErr);
    DropServer* server = Zone(1)->GetServer();
    ASSERT_NE(server, nullptr);
    SolvaneEvents::SetMouse(kZoneA);
    server->DragTracker(kDragTrackingInWindow, window, drag);
    EXPECT_TRUE(Zone(1)->IsHighlighted());
    EXPECT_EQ(Pixel(90, 80), 0x9C9C9Cu); // still drawn plain
    panel->Idle();
    EXPECT_EQ(Pixel(90, 80), 0xFF9C00u);
    server->DragTracker(kDragTrackingLeaveHandler, window, drag);
    panel->Idle();
    EXPECT_EQ(Pixel(90, 80), 0x9C9C9Cu);
    DisposeDrag(drag);
}

TEST_F(DropTest, ATextDragDoesNotHighlightButIsStillDelivered)
{
    DragRef drag = nullptr;
    NewDrag(&drag);
    AddDragItemFlavor(drag, 1, kScrapFlavorTypeText, "hello", 5, 0);
    EXPECT_EQ(Run(drag, {kZoneA, kZoneA2}), noErr);
    EXPECT_TRUE(Logged("track 50 4"));
    EXPECT_FALSE(Zone(1)->IsHighlighted());
    EXPECT_TRUE(Logged("drop 50 err" + std::to_string(paramErr)));
    DisposeDrag(drag);
}

TEST_F(DropTest, ADropBesideEveryZoneIsRefused)
{
    DragRef drag = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag({file}, &drag), noErr);
    EXPECT_EQ(Run(drag, {kZoneA, kBetween}), badDragFlavorErr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"track 50 4", "track 50 5"}));
    DisposeDrag(drag);
}

TEST_F(DropTest, AnHfsFlavourOfTheWrongSizeGivesNoPath)
{
    DragRef drag = nullptr;
    NewDrag(&drag);
    uint8_t bytes[80] = {};
    AddDragItemFlavor(drag, 1, kDragFlavorTypeHFS, bytes, 70, 0);
    DragItemList items(drag);
    ASSERT_EQ(items.NumItems(), 1);
    EXPECT_EQ(items.Item(0)->FlavorSize(kDragFlavorTypeHFS), 70);
    char path[kSolvanePathMax] = "untouched";
    EXPECT_NE(Zone(1)->DragItem2Path(items.Item(0), path), noErr);
    EXPECT_STREQ(path, "untouched");
    DisposeDrag(drag);
}

TEST_F(DropTest, ServersDieWithTheirLastZoneAndTheListWithItsLastServer)
{
    DropServerList* list = DropServerList::Get();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->CountServers(), 1);
    DropServer* server = Zone(1)->GetServer();
    EXPECT_EQ(Zone(2)->GetServer(), server);
    EXPECT_EQ(server->CountZones(), 2);
    const uint32_t firstID = server->GetID();
    delete host; // the panel and its zones go
    host = nullptr;
    rig->host = nullptr; // the rig no longer owns them
    rig->panel = nullptr;
    EXPECT_EQ(DropServerList::Get(), nullptr);
    // The next server makes a new list (and takes the next number).
    DropServer* again = DropServerList::SGetDropServer(window);
    ASSERT_NE(DropServerList::Get(), nullptr);
    EXPECT_EQ(again->GetID(), firstID + 1);
    delete again; // a server leaves the list as it goes
    EXPECT_EQ(DropServerList::Get(), nullptr);
    host = new MenusHost; // for TearDown, which the rig deletes
    rig->host = host;
}

TEST_F(DropTest, AZoneRemovedDuringADragIsNoLongerTheCurrentOne)
{
    DragRef drag = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag({file}, &drag), noErr);
    // A third zone over the same window, made by hand, becomes current and then goes away.
    auto* extra = new TestDropZone;
    char rest[8] = "0";
    Rect frame{150, 20, 190, 120};
    extra->IPellan(70, &frame, rest, panel);
    extra->Register();
    DropServer* server = extra->GetServer();
    ASSERT_EQ(server, Zone(1)->GetServer());
    SolvaneEvents::SetMouse(Point{kTop + 170, kLeft + 70});
    gLog.clear();
    server->DragTracker(kDragTrackingInWindow, window, drag);
    EXPECT_EQ(server->GetCurrentZone(), extra);
    delete extra;
    EXPECT_EQ(server->GetCurrentZone(), nullptr);
    // Leaving calls nobody (a call to the deleted zone would be caught by the sanitizers).
    server->DragTracker(kDragTrackingLeaveHandler, window, drag);
    EXPECT_EQ(gLog, (std::vector<std::string>{"track 70 4"}));
    DisposeDrag(drag);
}

TEST_F(DropTest, AZoneLeavesTheServerItRegisteredWithEvenAfterThePanelMoves)
{
    DropServer* server = Zone(1)->GetServer();
    WindowRef other = nullptr;
    Rect r{500, 500, 600, 600};
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &r, &other), noErr);
    panel->SetWindow(GetWindowPort(other));
    auto* extra = new TestDropZone;
    char rest[8] = "0";
    Rect frame{150, 20, 190, 120};
    extra->IPellan(70, &frame, rest, panel);
    extra->Register(); // with the other window's server
    EXPECT_NE(extra->GetServer(), server);
    EXPECT_EQ(DropServerList::Get()->CountServers(), 2);
    delete extra; // its server dies with it; the first window's server is untouched
    EXPECT_EQ(DropServerList::Get()->CountServers(), 1);
    EXPECT_EQ(server->CountZones(), 2);
    panel->SetWindow(GetWindowPort(window));
    DisposeWindow(other);
}

TEST_F(DropTest, UriListsGiveLocalFilePathsOnly)
{
    struct Row {
        const char* list;
        OSErr result;
        std::vector<std::string> paths;
    };
    const std::string long1023 = "/" + std::string(1022, 'a');
    const std::string long1024 = "/" + std::string(1023, 'a');
    for (const Row& row : {
             Row{"file:///tmp/a%20b.wav\r\nfile://localhost/x/y.aif\r\n",
                 noErr,
                 {"/tmp/a b.wav", "/x/y.aif"}},
             Row{"# comment\nhttp://example.com/a.wav\nfile://otherhost/a.wav\nfile:///ok", noErr, {"/ok"}},
             Row{"FILE:///%E2%88%86%2F", noErr, {"/\xE2\x88\x86/"}},
             Row{"file:relative.wav\n", noErr, {}},
             Row{"file:///a%00b.wav", paramErr, {}},
             Row{"file:///a%4", paramErr, {}},
             Row{"file:///a%zz", paramErr, {}},
         }) {
        std::vector<std::string> paths{"stale"};
        EXPECT_EQ(SolvaneDrag::URIListToPaths(row.list, std::strlen(row.list), &paths), row.result)
            << row.list;
        if (row.result == noErr) {
            EXPECT_EQ(paths, row.paths) << row.list;
        }
    }
    std::vector<std::string> paths;
    const std::string ok = "file://" + long1023, tooLong = "file://" + long1024;
    EXPECT_EQ(SolvaneDrag::URIListToPaths(ok.data(), ok.size(), &paths), noErr);
    EXPECT_EQ(paths, std::vector<std::string>{long1023});
    EXPECT_EQ(SolvaneDrag::URIListToPaths(tooLong.data(), tooLong.size(), &paths), bdNamErr);
    // A NUL inside the list's bytes is refused too.
    const char withNul[] = "file:///a\0b";
    EXPECT_EQ(SolvaneDrag::URIListToPaths(withNul, sizeof withNul - 1, &paths), paramErr);
}

TEST_F(DropTest, DroppedUriListFilesReachTheZoneAsPaths)
{
    const std::string uri = "file://" + bundle + "/sound%20file.wav\r\n";
    std::vector<std::string> paths;
    ASSERT_EQ(SolvaneDrag::URIListToPaths(uri.data(), uri.size(), &paths), noErr);
    DragRef drag = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag(paths, &drag), noErr);
    EXPECT_EQ(Run(drag, {kZoneB}), noErr);
    EXPECT_TRUE(Logged("drop 51 " + file));
    DisposeDrag(drag);
    EXPECT_EQ(SolvaneDrag::NewFileDrag({bundle + "/missing.wav"}, &drag), fnfErr);
    EXPECT_EQ(drag, nullptr);
}

} // namespace
