/*
 * Builds a small test plug-in and the bundle it loads from, then opens it headless for the demo.
 * MakeBundle writes dialog and item-list resources plus two PNG pictures. The item text names a
 * control keyword and its numbers, and CreatePellan at the end maps each keyword to one of the
 * test control classes. TestPanelInfo describes the parameters those controls bind to. The
 * controls and PanelHost append short entries to gLog so tests can check the order of clicks,
 * draws, touches and edits. WriteTestPanelPNG chains bundle, host, panel, window and PNG export,
 * and undoes them in reverse.
 */
#include "TestPanel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinWindow.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/ui/Windows.h"
#include "tests/support/ResourceBuilders.h"

namespace testpanel
{

std::vector<std::string> gLog;
int32_t gLastClickModifiers = 0;

namespace
{

// With no extra text the "%s %d" format is chosen, so the trailing "" argument is never read;
// entries longer than 299 characters are cut off by snprintf.
void Log(const char* what, int32_t id, const char* extra = nullptr)
{
    char line[300];
    std::snprintf(line, sizeof line, extra ? "%s %d %s" : "%s %d", what, int(id), extra ? extra : "");
    gLog.push_back(line);
}

// Returns the same pointer so a parameter can be built, named and returned in one expression; the
// pellan number ties the parameter to the DITL item whose keyword carries that number.
KorrinParm* Named(KorrinParm* p, const char* name, bool automatable, int32_t pellan)
{
    p->SetParmName(name);
    p->SetAutomatable(automatable ? 1 : 0);
    p->SetRelatedPellan(pellan);
    return p;
}

// ---- Resource data ------------------------------------------------------------------------------

using solvane_test::Add;
using solvane_test::Ditl;
using solvane_test::Dlog;
using solvane_test::PaintPicture;

void PaintBackground(const Rect& b)
{
    // A dark blue-grey panel with a lighter band behind the controls and a frame.
    for (int v = b.top; v < b.bottom; ++v) {
        // The shade grows 90 per row, so over the 200 rows of picture 128 red runs from 12000 to
        // 29910 and blue, 12000 higher, tops out at 41910, well inside 16 bits.
        const uint16_t shade = uint16_t(12000 + 90 * v);
        const RGBColor c{shade, uint16_t(shade + 4000), uint16_t(shade + 12000)};
        RGBForeColor(&c);
        MoveTo(b.left, int16_t(v));
        LineTo(int16_t(b.right - 1), int16_t(v));
    }
    const RGBColor band{50000, 52000, 56000}, frame{8000, 8000, 12000};
    RGBForeColor(&band);
    // Rect fields are top, left, bottom, right, so the band spans rows 14..88 and columns 14..226,
    // behind the slider and the first row of controls.
    Rect r{14, 14, 88, 226};
    PaintRoundRect(&r, 8, 8);
    RGBForeColor(&frame);
    Rect all = b;
    FrameRect(&all);
}

void PaintHelp(const Rect& b)
{
    const RGBColor yellow{65535, 62000, 40000}, black{0, 0, 0};
    RGBForeColor(&yellow);
    PaintRect(&b);
    RGBForeColor(&black);
    MoveTo(6, 16);
    TextFont(21);
    TextSize(9);
    // The first byte is the Pascal length, 10, matching the ten characters of "Level help".
    DrawString(reinterpret_cast<const unsigned char*>("\x0a"
                                                      "Level help"));
}

} // namespace

// ---- Description and host -----------------------------------------------------------------------

void TestPanelInfo::GetName(char* out)
{
    std::strcpy(out, "TestPanel");
}

KorrinParm* TestPanelInfo::GetParameter(int32_t index)
{
    // Each call returns a new object; indices outside kGain..kRecB give null. The pellan numbers
    // 10, 11, 12, 13, 30 and 31 match the items laid out in MakeBundle.
    switch (index) {
    case kGain:
        return Named(new FloatParm(kGain, 0.5f, 0.0f, 1.0f), "Gain", true, 10);
    case kMode:
        return Named(new LongParm(kMode, 1, 0, 9), "Mode", false, 11);
    case kLevel:
        return Named(new FloatParm(kLevel, 25.0f, 0.0f, 100.0f), "Level", true, 12);
    case kSwitch:
        return Named(new SwitchParm(kSwitch, 0), "Switch", true, 13);
    case kRecA:
        return Named(new FloatParm(kRecA, 0.0f, 0.0f, 1.0f), "RecA", true, 30);
    case kRecB:
        return Named(new LongParm(kRecB, 0, 0, 1), "RecB", false, 31);
    default:
        return nullptr;
    }
}

void PanelHost::Override(uint32_t id, bool on)
{
    // Logged before forwarding, so a touch appears in gLog ahead of anything the base host records
    // for it.
    Log(on ? "touch" : "release", int32_t(id));
    TestHost::Override(id, on);
}

// The take argument is ignored; tests flip grantFocus to make the host refuse focus.
int32_t PanelHost::GetKeyFocus(bool)
{
    return grantFocus ? 1 : 0;
}

void PanelHost::Idle()
{
    ++idles;
    TestHost::Idle();
}

KorrinWindow* PanelHost::GetExtraWindow(Rect* frame, unsigned char* title)
{
    // Created once on first request; later calls return the same window and ignore the frame and
    // title passed.
    if (!fExtraWindow) fExtraWindow = new KorrinWindow(this, frame, title);
    return fExtraWindow;
}

int16_t MakeBundle(const std::string& dir)
{
    // The result is not checked, so an existing folder is reused.
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/TestPanel.rsrc";
    // Removing the old file first makes every run start from an empty resource file.
    std::remove(path.c_str());
    if (CreateResFileAtPath(path.c_str()) != noErr) return -1;
    const int16_t ref = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
    if (ref < 0) return -1;
    // These additions go to the file just opened, which OpenResFileAtPath left as the current
    // resource file.
    Add(FourCC("DLOG"), 128, Dlog(Rect{40, 60, 240, 360}, 128));
    Add(FourCC("DITL"), 128,
        Ditl({{{20, 20, 40, 220}, 8, "KCTestSlider,10,0"},
              {{60, 20, 80, 120}, 8, "KCTestText,12,6001"},
              {{60, 150, 80, 170}, 8, "KCTestBox,11"},
              {{60, 180, 80, 200}, 8 | 128, "KCTestBox,13,0"},
              {{100, 20, 140, 120}, 8, "KCTestRecorder,30,0,click"},
              {{120, 60, 160, 160}, 8, "KCTestRecorder,31,0,click"},
              {{100, 200, 140, 280}, 8, "KCTestRecorder,32,0,noclick"},
              {{170, 200, 190, 280}, 4, "OK"},
              {{170, 10, 190, 60}, 8, "KCPellan,20"}}));
    Add(FourCC("DLOG"), 129, Dlog(Rect{0, 0, 100, 100}, 129));
    // Dialog 129 puts a KCTestFail item between two boxes, so tests can see how a failing item in
    // the middle of a list is handled.
    Add(FourCC("DITL"), 129,
        Ditl({{{0, 0, 10, 10}, 8, "KCTestBox,11"},
              {{20, 0, 30, 10}, 8, "KCTestFail,1"},
              {{40, 0, 50, 10}, 8, "KCTestBox,13"}}));
    Add(FourCC("DLOG"), 7001, Dlog(Rect{100, 100, 200, 400}, 7001));
    Add(FourCC("DITL"), 7001, Ditl({{{70, 220, 90, 290}, 4, "OK"}, {{10, 10, 60, 290}, 8, "message"}}));
    // Writes the added resources to disk before the pictures are painted and the reference
    // returned still open.
    UpdateResFile(ref);
    PaintPicture(dir + "/128.png", Rect{0, 0, 200, 300}, PaintBackground);
    PaintPicture(dir + "/6001.png", Rect{0, 0, 24, 90}, PaintHelp);
    return ref;
}

// ---- Controls -----------------------------------------------------------------------------------

int16_t TestSlider::ParseExtraParams(char*)
{
    // Every slider receives clicks; the extra text is ignored.
    fReceivesClick = true;
    return 0;
}

void TestSlider::GetPublicValue()
{
    if (fPanel) value = fPanel->GetParamFloat(fPublicParamID);
}

void TestSlider::Draw()
{
    Log("draw", fPellanID);
    StartOffscreen();
    // Drawing happens only when an offscreen exists, but StopOffscreen runs either way to pair
    // with StartOffscreen.
    if (Offscreen* off = GetOffscreen()) {
        off->MakeOffCurrentPort();
        Rect frame;
        GetFrame(&frame);
        const RGBColor track{20000, 20000, 24000}, bar{65535, 30000, 0};
        RGBForeColor(&track);
        Rect t = frame;
        // Insetting 6 rows from top and bottom turns the 20-row slider frame into an 8-row track.
        InsetRect(&t, 0, 6);
        PaintRect(&t);
        RGBForeColor(&bar);
        Rect b = t;
        // The bar width is the track width scaled by value and rounded: a 200-pixel track at 0.5
        // gives a 100-pixel bar.
        b.right = int16_t(b.left + int32_t((b.right - b.left) * value + 0.5f));
        PaintRect(&b);
        off->MakeOnCurrentPort();
    }
    StopOffscreen();
}

void TestSlider::DoClick(Point*, int32_t)
{
    Log("click", fPellanID);
    Rect frame;
    GetFrame(&frame);
    // The do-while samples the mouse at least once, so a click released at once still publishes
    // one value and counts one drag.
    do {
        Point p;
        GetMouse(&p);
        ++drags;
        // Mouse at h 70 in a frame from 20 to 220 gives 50 / 200 = 0.25; positions past either end
        // clamp to 0 or 1 on the next line.
        float v = float(p.h - frame.left) / float(frame.right - frame.left);
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        if (fPanel) fPanel->SetParamFloat(fPublicParamID, v);
    } while (StillDown());
}

void TestSlider::Idle()
{
    Log("idle", fPellanID);
}

int16_t TestText::ParseExtraParams(char*)
{
    fReceivesClick = true;
    return 0;
}

void TestText::GetPublicValue()
{
    if (fPanel) value = fPanel->GetParamFloat(fPublicParamID);
}

void TestText::Draw()
{
    Rect frame;
    GetFrame(&frame);
    // The St savers restore the previous colours when Draw returns.
    StForeColor fore(0, 0, 0);
    StBackColor back(65535, 65535, 65535);
    EraseRect(&frame);
    FrameRect(&frame);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(value));
    TETextBox(text, int32_t(std::strlen(text)), &frame, teCenter);
}

void TestText::DoClick(Point*, int32_t)
{
    Log("click", fPellanID);
}

void TestText::GetInitialText(unsigned char* text)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", double(value));
    // Writes a Pascal string: 25 formats as "25.0", so the length byte is 4 followed by four
    // characters.
    text[0] = uint8_t(std::strlen(buf));
    std::memcpy(text + 1, buf, text[0]);
}

bool TestText::CheckEditText(char** text)
{
    int points = 0;
    // Any character other than a digit or a point rejects the text; "1.2.3" fails on the count of
    // points, and an empty string passes.
    for (const char* p = *text; *p; ++p) {
        if (*p == '.') ++points;
        if ((*p < '0' || *p > '9') && *p != '.') return false;
    }
    return points <= 1;
}

void TestText::SetValueFromText(char** text)
{
    Log("text", fPellanID, *text);
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, float(std::atof(*text)));
}

int16_t TestBox::ParseExtraParams(char*)
{
    fReceivesClick = true;
    return 0;
}

void TestBox::GetPublicValue()
{
    if (fPanel) state = fPanel->GetParamLong(fPublicParamID);
}

void TestBox::Draw()
{
    Rect frame;
    GetFrame(&frame);
    StForeColor fore(state ? 0 : 65535, state ? 50000 : 65535, state ? 0 : 65535);
    PaintRect(&frame);
    StForeColor black(0, 0, 0);
    FrameRect(&frame);
}

void TestBox::DoClick(Point*, int32_t)
{
    Log("click", fPellanID);
    // Any non-zero state becomes 0 and 0 becomes 1; the new state is published before the
    // immediate redraw.
    state = state ? 0 : 1;
    if (fPanel) fPanel->SetParamLong(fPublicParamID, state);
    Draw();
}

int16_t TestRecorder::ParseExtraParams(char* extra)
{
    // Only the exact text "click" enables clicks, so the "noclick" recorder in dialog 128 never
    // receives them.
    fReceivesClick = std::strcmp(extra, "click") == 0;
    return 0;
}

void TestRecorder::Draw()
{
    Frame();
}

void TestRecorder::DoClick(Point*, int32_t modifiers)
{
    gLastClickModifiers = modifiers;
    Log("click", fPellanID);
}

void TestRecorder::DoDoubleClick(Point*, int32_t)
{
    Log("dbl", fPellanID);
}

namespace
{
class TestFail : public PellanControl
{
public:
    // Returning non-zero makes setting up this item fail, unlike the other controls, which return
    // 0.
    int16_t ParseExtraParams(char*) override { return -108; }
};
} // namespace

// ---- The demo hook --------------------------------------------------------------------------------

OSStatus WriteTestPanelPNG(const char* bundleDir, const char* pngPath)
{
    // Saved so the caller's current resource file is back in place after the bundle is closed.
    const int16_t saved = CurResFile();
    const int16_t ref = MakeBundle(bundleDir);
    // Falls back to fnfErr when the resource manager reports no error of its own.
    if (ref < 0) return ResError() != noErr ? OSStatus(ResError()) : OSStatus(fnfErr);
    OSStatus status = noErr;
    {
        PanelHost host;
        host.Install(new TestPanelInfo);
        auto* panel = new KorrinControl;
        panel->IKorrinControl(&host, 128, 128);
        Rect frame;
        panel->GetFrame(&frame);
        OffsetRect(&frame, 100, 100);
        WindowRef window = nullptr;
        status = CreateNewWindow(kPlainWindowClass, kWindowStandardHandlerAttribute, &frame, &window);
        if (status == noErr) {
            panel->SetWindow(GetWindowPort(window));
            {
                // The port is set only for the draw and restored before the PNG is written.
                StPort port(GetWindowPort(window));
                panel->Draw(nullptr);
            }
            status = WritePortPNG(GetWindowPort(window), pngPath);
        }
        // The panel is deleted before the window whose port it draws into is disposed.
        delete panel;
        if (window) DisposeWindow(window);
    }
    CloseResFile(ref);
    UseResFile(saved);
    return status;
}

} // namespace testpanel

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    using namespace testpanel;
    // Unknown keywords give null; KCPellan yields a plain PellanControl, which tests use as an
    // unbound item.
    if (std::strcmp(keyword, "KCPellan") == 0) return new PellanControl;
    if (std::strcmp(keyword, "KCTestSlider") == 0) return new TestSlider;
    if (std::strcmp(keyword, "KCTestText") == 0) return new TestText;
    if (std::strcmp(keyword, "KCTestBox") == 0) return new TestBox;
    if (std::strcmp(keyword, "KCTestRecorder") == 0) return new TestRecorder;
    if (std::strcmp(keyword, "KCTestFail") == 0) return new TestFail;
    return nullptr;
}
