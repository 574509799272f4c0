// The toolkit panel: a small plug-in whose editor holds one of every shared control, each bound to a
// parameter, built from its layout resource (toolkit.restext) over its own background. It is what
// `solvane-panel-demo toolkit` shows and what the shared controls' tests drive.
//
// Layout (dialog 128, 460 x 280, background picture 6000), control ID -> parameter:
//   KCSolvane         8  (14,20)-(46,140)     the family logo (about window)
//   KCSolvaneHelp     9  (22,400)-(40,440)    help button, unbound
//   KCSolvaneKnobFloat 1 (72,40)-(132,100)    "Drive"    float 0..10, centre 2   (kDrive)
//   KCSolvaneKnobFloat 2 (72,130)-(132,190)   "Mix"      float 0..100, centre 50 (kMix)
//   KCSolvaneCheckBox 6  (94,230)-(110,246)   "Enable"   switch                 (kEnable)
//   KCSimpleSlider    3  (94,320)-(112,438)   "Steps"    long 0..10             (kSteps)
//   KCSliderPlus      4  (182,26)-(200,327)   "Position" float 1..286           (kPosition)
//   KCSliderText      5  (240,26)-(258,434)   "Offset"   float -5..5            (kOffset)
//   KCToolkitShape    7  (136,320)-(154,438)  "Shape"    long 1..5, a pop-up menu of five shapes (kShape)
// Every parameter is automatable. The process multiplies by "Mix" / 100 after a soft "Drive".
#pragma once

#include <cstdint>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"

class PellanControl;

namespace toolkit
{

enum : uint32_t {
    kDrive = 0,
    kMix = 1,
    kSteps = 2,
    kPosition = 3,
    kOffset = 4,
    kEnable = 5,
    kShape = 6,
    kNumParameters = 7
};
constexpr int16_t kShapeFieldPict = 6001; // the pop-up's field, 118 x 18
constexpr int16_t kDialogID = 128;
constexpr int16_t kBackgroundPict = 6000;

class ToolkitInfo : public KorrinPlugInInfo
{
public:
    ToolkitInfo();           // the first instance loads the knob strips
    ~ToolkitInfo() override; // the last frees them
    void GetName(char* out) override;
    int32_t GetNumVariants() override { return 1; }
    int32_t GetNumInputs(int32_t) override { return 2; }
    int32_t GetNumOutputs(int32_t) override { return 2; }
    int32_t GetNumParameters(int32_t) override { return kNumParameters; }
    KorrinParm* GetParameter(int32_t index) override;
    int32_t GetMainDLOG_ID(int32_t) override { return kDialogID; }
    int32_t GetBackgroundPictID(int32_t) override { return kBackgroundPict; }
    int32_t GetAboutID() override { return 5000; }
    KorrinProcess* MakeProcess(int32_t variant) override;

    static int32_t InstanceCount();
};

// The toolkit's control factory: a new control for each shared control's keyword, null otherwise.
// PellanControl::CreatePellan is this (ToolkitFactory.cpp) in the demo program; the tests add
// controls of their own around it.
PellanControl* CreateToolkitControl(const char* keyword);

class ToolkitProcess : public KorrinProcess
{
protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override;
};

} // namespace toolkit
