// A small plug-in for the tests of pop-up menus, the shaped window, drag and drop and the about
// window: a description, a control factory and a bundle folder with layout resources and pictures.
//
// Layout (dialog 128, 300 x 200, background picture 128):
//   KCTestPopUp    40  (20,20)-(40,120)    Shape long 1..5, automatable (param 0)
//   KCTestDropZone 50  (60,20)-(120,140)   unbound
//   KCTestDropZone 51  (60,160)-(120,280)  unbound
//   KCSolvane      60  (140,200)-(180,280) the about logo (pictures 700, 701)
// The about picture (GetAboutID, 5000 unless a test sets gAboutID) is a dark disc on white; dialog
// 5000 is the about dialog (item 1 the OK button picture 129), 'RECT' 128 places it.
#pragma once

#include <string>
#include <vector>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/editor/DragAndDrop.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanPopUp.h"
#include "tools/support/TestHost.h"

namespace menuspanel
{

enum : uint32_t { kShape = 0 };
constexpr int kLeft = 100, kTop = 100; // the panel window's place on the desktop

// What the test controls did, in order ("drop 50 /path", "track 50 4", ...).
extern std::vector<std::string> gLog;
// The about ID the next description reports.
extern int32_t gAboutID;

class MenusInfo : public KorrinPlugInInfo
{
public:
    void GetName(char* out) override;
    int32_t GetAboutID() override { return gAboutID; }
    int32_t GetNumParameters(int32_t) override { return 1; }
    KorrinParm* GetParameter(int32_t index) override;
    int32_t GetMainDLOG_ID(int32_t) override { return 128; }
    int32_t GetBackgroundPictID(int32_t) override { return 128; }
};

// Logs touches and releases into gLog and counts idles.
class MenusHost : public TestHost
{
public:
    int idles = 0;
    void Override(uint32_t id, bool on) override;
    void Idle() override { ++idles; }
};

// Writes the resource file and pictures into dir (created) and opens the resource file, leaving it
// current. Returns its reference (or -1). The about picture is drawn at its natural size 120 x 160
// unless aboutPicture is false.
int16_t MakeBundle(const std::string& dir, bool aboutPicture = true);

// A pop-up of five shapes bound to a long parameter; draws its item number.
class TestPopUp : public PellanPopUp
{
public:
    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;
    MenuRef CreateMenu() override;
};

// A drop zone that logs what reaches it and paints itself orange while highlighted.
class TestDropZone : public DropZone
{
public:
    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    OSErr DragReceiver(DragItemList* items) override;
    OSErr DragTracker(int16_t message, DragItemList* items) override;
};

} // namespace menuspanel
