/*
 * Implements the test plug-in used by the menus tests. MakeBundle writes the dialog, item-list and
 * placement resources and paints the PNG pictures into a bundle folder; the item texts begin with
 * the keywords that CreatePellan turns into controls. MenusInfo describes one parameter, and the
 * controls and MenusHost append what they do to gLog, so tests can check the order of touches,
 * publishes, drops and tracking.
 */
#include "MenusPanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "framework/core/KorrinParm.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "tests/support/ResourceBuilders.h"

namespace menuspanel
{

// Shared by the host and every test control; the fixture clears it before each test and again
// before each driven click.
std::vector<std::string> gLog;
int32_t gAboutID = 5000;

namespace
{

using solvane_test::Add;
using solvane_test::Ditl;
using solvane_test::Dlog;
using solvane_test::PaintPicture;
using solvane_test::PictureID;
using solvane_test::Put16;

void Fill(const Rect& r, uint16_t red, uint16_t green, uint16_t blue)
{
    const RGBColor c{red, green, blue};
    RGBForeColor(&c);
    PaintRect(&r);
}

void PaintBackground(const Rect& b)
{
    for (int v = b.top; v < b.bottom; ++v) {
        // Rows get lighter downward: row 0 is (14000, 17000, 23000) and row 199 is (29920, 32920,
        // 38920), so all 200 rows of the background stay within 16 bits.
        const uint16_t shade = uint16_t(14000 + 80 * v);
        Fill(Rect{int16_t(v), b.left, int16_t(v + 1), b.right}, shade, uint16_t(shade + 3000),
             uint16_t(shade + 9000));
    }
}

// The about picture: a dark rectangle (20,30)-(80,90) on white, 100 x 120.
void PaintAbout(const Rect& b)
{
    Fill(b, 65535, 65535, 65535);
    Fill(Rect{20, 30, 80, 90}, 8000, 10000, 14000);
}

// The logo: an orange disc on its mask (a black disc on white), 40 x 80.
void PaintLogo(const Rect&)
{
    Fill(Rect{0, 0, 40, 80}, 65535, 65535, 65535);
    const RGBColor orange{65535, 36000, 0};
    RGBForeColor(&orange);
    Rect disc{4, 24, 36, 56};
    PaintOval(&disc);
}
void PaintLogoMask(const Rect&)
{
    Fill(Rect{0, 0, 40, 80}, 65535, 65535, 65535);
    ForeColor(blackColor);
    Rect disc{4, 24, 36, 56};
    PaintOval(&disc);
}
void PaintOKUp(const Rect& b)
{
    Fill(b, 52000, 56000, 60000);
}
void PaintOKDown(const Rect& b)
{
    Fill(b, 10000, 30000, 60000);
}

} // namespace

void MenusInfo::GetName(char* out)
{
    std::strcpy(out, "MenusPanel");
}

KorrinParm* MenusInfo::GetParameter(int32_t index)
{
    // Only kShape has a parameter; any other index yields null.
    if (index != kShape) return nullptr;
    auto* p = new LongParm(kShape, 1, 1, 5);
    p->SetParmName("Shape");
    p->SetAutomatable(1);
    p->SetRelatedPellan(40);
    return p;
}

void MenusHost::Override(uint32_t id, bool on)
{
    // Logged before the base call, so gLog keeps the order in which touch and release arrive
    // around the control's own "publish" line.
    gLog.push_back((on ? "touch " : "release ") + std::to_string(id));
    TestHost::Override(id, on);
}

int16_t MakeBundle(const std::string& dir, bool aboutPicture)
{
    // The mkdir result is not checked, so an existing folder from an earlier run is reused.
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/MenusPanel.rsrc";
    // Old resources and pictures are removed so each test starts fresh; removing 5000.png matters
    // when aboutPicture is false, because the picture must then be absent.
    std::remove(path.c_str());
    for (const char* picture : {"/5000.png", "/700.png", "/701.png", "/129.png", "/130.png"})
        std::remove((dir + picture).c_str());
    // Returns -1 if the file cannot be created or opened; the fixture asserts on a positive
    // reference.
    if (CreateResFileAtPath(path.c_str()) != noErr) return -1;
    const int16_t ref = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
    if (ref < 0) return -1;
    Add(FourCC("DLOG"), 128, Dlog(Rect{40, 60, 240, 360}, 128, true));
    Add(FourCC("DITL"), 128,
        Ditl({{{20, 20, 40, 120}, 8, "KCTestPopUp,40,0"},
              {{60, 20, 120, 140}, 8, "KCTestDropZone,50,0"},
              {{60, 160, 120, 280}, 8, "KCTestDropZone,51,0"},
              {{140, 200, 180, 280}, 8, "KCSolvane,60,0"}}));
    // A panel of no size: the about window cannot make its overlay.
    Add(FourCC("DLOG"), 130, Dlog(Rect{0, 0, 0, 0}, 130, true));
    Add(FourCC("DITL"), 130, Ditl({{{0, 0, 40, 80}, 8, "KCSolvane,60,0"}}));
    // The about dialog: the OK button picture as item 1, a line of text.
    Add(FourCC("DLOG"), 5000, Dlog(Rect{0, 0, 120, 240}, 5000, false));
    Add(FourCC("DITL"), 5000,
        Ditl({{{80, 150, 104, 220}, 64, PictureID(129)}, {{20, 20, 60, 220}, 8, "Menus panel 1.0"}}));
    // Four 16-bit values in Rect field order (top, left, bottom, right): (30,30)-(150,270).
    Add(FourCC("RECT"), 128, [] {
        std::vector<uint8_t> d;
        for (int16_t v : {int16_t(30), int16_t(30), int16_t(150), int16_t(270)})
            Put16(d, v);
        return d;
    }());
    // Writes the resources to disk; the file stays open and current for the caller.
    UpdateResFile(ref);
    PaintPicture(dir + "/128.png", Rect{0, 0, 200, 300}, PaintBackground);
    // Skipping this picture is what gives the shaped-window tests no shape and no frame.
    if (aboutPicture) PaintPicture(dir + "/5000.png", Rect{0, 0, 100, 120}, PaintAbout);
    PaintPicture(dir + "/700.png", Rect{0, 0, 40, 80}, PaintLogo);
    PaintPicture(dir + "/701.png", Rect{0, 0, 40, 80}, PaintLogoMask);
    PaintPicture(dir + "/129.png", Rect{0, 0, 24, 70}, PaintOKUp);
    PaintPicture(dir + "/130.png", Rect{0, 0, 24, 70}, PaintOKDown);
    return ref;
}

// ---- Controls ---------------------------------------------------------------------------------------

int16_t TestPopUp::ParseExtraParams(char*)
{
    // The extra item text is ignored; the pop-up is only marked as taking clicks.
    fReceivesClick = true;
    return 0;
}

void TestPopUp::GetPublicValue()
{
    // With no panel, the chosen item keeps its current value.
    if (fPanel) fChosenItem = fPanel->GetParamLong(fPublicParamID);
}

void TestPopUp::MakeValuePublic()
{
    // Logged even without a panel, and before publishing, so the log shows "publish" between
    // "touch" and "release".
    gLog.push_back("publish " + std::to_string(fChosenItem));
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fChosenItem);
}

void TestPopUp::Draw()
{
    Rect frame;
    GetFrame(&frame);
    StForeColor fore(0, 0, 0);
    StBackColor back(60000, 60000, 60000);
    EraseRect(&frame);
    FrameRect(&frame);
    static const char* const kNames[] = {"?", "Sine", "Triangle", "Square", "Ramp", "Random"};
    // Any item outside 1..5 (for example 0 or 6) draws "?".
    const char* name = kNames[fChosenItem >= 1 && fChosenItem <= 5 ? fChosenItem : 0];
    TETextBox(name, int32_t(std::strlen(name)), &frame, teCenter);
}

MenuRef TestPopUp::CreateMenu()
{
    // The title is length-prefixed: 5, then "Shape".
    MenuRef menu = NewMenu(400, reinterpret_cast<const unsigned char*>("\x05Shape"));
    // 37 is the length of the text after it; the semicolons split it into the five items that the
    // tests count.
    AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x25Sine;Triangle;Square;Ramp;Random walk"));
    return menu;
}

int16_t TestDropZone::ParseExtraParams(char* extra)
{
    DropZone::ParseExtraParams(extra);
    return 0;
}

void TestDropZone::Draw()
{
    Register();
    Rect frame;
    GetFrame(&frame);
    // Orange (65535, 40000, 0) while highlighted, otherwise grey 40000.
    StForeColor fill(fHighlighted ? 65535 : 40000, fHighlighted ? 40000 : 40000, fHighlighted ? 0 : 40000);
    PaintRect(&frame);
}

OSErr TestDropZone::DragReceiver(DragItemList* items)
{
    std::string line = "drop " + std::to_string(fPellanID);
    for (int32_t i = 0; i < items->NumItems(); ++i) {
        // The "-" default is overwritten on success; on failure the error code is logged instead
        // of the path.
        char path[kSolvanePathMax] = "-";
        const OSErr err = DragItem2Path(items->Item(i), path);
        line += " " + (err == noErr ? std::string(path) : "err" + std::to_string(err));
    }
    gLog.push_back(line);
    // Every drop is accepted after logging.
    return noErr;
}

OSErr TestDropZone::DragTracker(int16_t message, DragItemList* items)
{
    gLog.push_back("track " + std::to_string(fPellanID) + " " + std::to_string(message));
    // Logs the message, then leaves highlighting to DropZone.
    return DropZone::DragTracker(message, items);
}

} // namespace menuspanel

KorrinPlugInInfo* CreatePlugInDescription()
{
    return new menuspanel::MenusInfo;
}

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    using namespace menuspanel;
    // Keywords must match exactly; any other keyword yields null.
    if (std::strcmp(keyword, "KCTestPopUp") == 0) return new TestPopUp;
    if (std::strcmp(keyword, "KCTestDropZone") == 0) return new TestDropZone;
    if (std::strcmp(keyword, "KCSolvane") == 0) return new SolvaneAboutLogo;
    return nullptr;
}
