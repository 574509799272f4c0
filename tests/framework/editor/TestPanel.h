// A small plug-in for editor tests and the demo: a description with six parameters, a control
// factory with a few test controls, and a bundle folder holding its layout resources and pictures.
//
// Layout (dialog 128, 300 x 200, background picture 128):
//   KCTestSlider 10  (20,20)-(40,220)   Gain   float 0..1, automatable        (param 0)
//   KCTestText   12  (60,20)-(80,120)   Level  float 0..100, automatable, help picture 6001 (param 2)
//   KCTestBox    11  (60,150)-(80,170)  Mode   long 0..9, not automatable   (param 1)
//   KCTestBox    13  (60,180)-(80,200)  Switch automatable                   (param 3)
//   KCTestRecorder 30 click (100,20)-(140,120)   RecA float, automatable    (param 4)
//   KCTestRecorder 31 click (120,60)-(160,160)   RecB long, not automatable (param 5)
//   KCTestRecorder 32 noclick (100,200)-(140,280) unbound
//   a button item (skipped), then KCPellan 20 (170,10)-(190,60), unbound
// Dialog 7001 is the layout alert (item 1 a button, item 2 the text); dialog 129 uses keyword
// KCTestFail on its second item, whose IPellan fails.
#pragma once

#include <string>
#include <vector>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "tools/support/TestHost.h"

namespace testpanel
{

enum : uint32_t { kGain = 0, kMode = 1, kLevel = 2, kSwitch = 3, kRecA = 4, kRecB = 5 };

// What the test controls and the recording host did, in order ("click 30", "dbl 30", "touch 4",
// "release 4", "idle 10", "draw 10", "text 12 <text>", ...).
extern std::vector<std::string> gLog;
// The modifiers of the last click a recorder control received.
extern int32_t gLastClickModifiers;

class TestPanelInfo : public KorrinPlugInInfo
{
public:
    int32_t dialogID = 128;
    void GetName(char* out) override;
    int32_t GetNumParameters(int32_t) override { return 6; }
    KorrinParm* GetParameter(int32_t index) override;
    int32_t GetMainDLOG_ID(int32_t) override { return dialogID; }
    int32_t GetBackgroundPictID(int32_t) override { return 128; }
};

// TestHost that logs touches and releases into gLog, grants or refuses the key focus, and owns an
// extra window.
class PanelHost : public TestHost
{
public:
    bool grantFocus = true;
    int idles = 0;
    void Override(uint32_t id, bool on) override;
    int32_t GetKeyFocus(bool take) override;
    void Idle() override;
    KorrinWindow* GetExtraWindow(Rect* frame, unsigned char* title) override;
    KorrinWindow* PeekExtraWindow() const { return fExtraWindow; }
};

// Writes the resource file and pictures into dir (created) and opens the resource file, leaving it
// current. Returns its reference (or -1).
int16_t MakeBundle(const std::string& dir);

// The slider: drags publish the value on every step; draws a bar in its offscreen.
class TestSlider : public PellanControl
{
public:
    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void GetPublicValue() override;
    void Idle() override;
    float value = 0;
    int drags = 0; // mouse positions seen inside DoClick
};

// A numeric field that takes the key focus; accepts digits and one point.
class TestText : public PellanControl
{
public:
    TestText() { fCanHaveKeyFocus = true; }
    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void GetPublicValue() override;
    void GetInitialText(unsigned char* text) override;
    bool CheckEditText(char** text) override;
    void SetValueFromText(char** text) override;
    float value = 0;
};

// A toggle on mouse-down bound to a long parameter.
class TestBox : public PellanControl
{
public:
    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void GetPublicValue() override;
    int32_t state = 0;
};

// Logs what reaches it; extra text "click" makes it receive clicks.
class TestRecorder : public PellanControl
{
public:
    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void DoDoubleClick(Point* where, int32_t modifiers) override;
};

// Opens the test panel headless in a window at (100, 100) of the virtual desktop, draws it and writes
// the window's port as a PNG. noErr or the failing step's error. The demo calls this.
OSStatus WriteTestPanelPNG(const char* bundleDir, const char* pngPath);

} // namespace testpanel
