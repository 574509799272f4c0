/*
 * Describes the toolkit plug-in, its parameters, its process and its control factory, and adds a
 * pop-up control for the shape parameter. ToolkitInfo allocates a new parameter on each request
 * and links each one to its panel control through SetRelatedPellan. The knob picture strips are
 * shared by all ToolkitInfo objects: a mutex-guarded count loads them with the first object and
 * frees them with the last. The process reads drive, mix and enable once per Render call and
 * applies a normalised tanh to two channels. The factory maps layout keywords to new controls.
 */
#include "tools/panel-demo/toolkit/ToolkitPanel.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/PellanPopUp.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/QDText.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PellanSimpleSlider.h"
#include "framework/editor/PellanSliderPlus.h"
#include "framework/editor/PellanSliderText.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "framework/editor/SolvaneKnobPictures.h"

namespace toolkit
{

namespace
{

// Indexed by the shape parameter minus one, so values 1..5 pick a name; for example, 2 gives
// "Triangle".
const char* const kShapes[] = {"Sine", "Triangle", "Square", "Saw", "Noise"};

// The shape pop-up: a field (picture 6001) showing the chosen shape's name; a click pops the menu of
// the five shapes up over it.
class ShapePopUp : public PellanPopUp
{
public:
    ~ShapePopUp() override { DisposePixMapAndBits(fField); }
    int16_t ParseExtraParams(char*) override
    {
        // Lets clicks reach the control; the field picture is then loaded while a WithShLibRes
        // scope is alive.
        fReceivesClick = true;
        WithShLibRes scope;
        fField = PictToPixMap(kShapeFieldPict, 0);
        return 0;
    }
    MenuRef CreateMenu() override
    {
        MenuRef menu = NewMenu(7001, reinterpret_cast<const unsigned char*>("\x05Shape"));
        for (const char* name : kShapes) {
            Str255 item;
            CToPString(name, item);
            AppendMenuItemText(menu, item);
        }
        return menu;
    }
    void GetPublicValue() override
    {
        // With no panel attached, this and MakeValuePublic leave the value untouched.
        if (fPanel) fChosenItem = fPanel->GetParamLong(fPublicParamID);
    }
    void MakeValuePublic() override
    {
        if (fPanel) fPanel->SetParamLong(fPublicParamID, fChosenItem);
    }
    void Draw() override
    {
        // Copies the field picture into the control's frame in the offscreen pixel map, then draws
        // the name on top. The name starts 8 pixels in from the left edge and sits 5 pixels up
        // from the bottom.
        StartOffscreen();
        if (Offscreen* off = GetOffscreen()) {
            PixMapHandle dst = nullptr;
            off->QueryPixelMap(&dst);
            Rect frame, bounds;
            GetFrame(&frame);
            if (fField) {
                GetPixBounds(fField, &bounds);
                CopyPixMapBits(fField, dst, &bounds, &frame);
            }
            // Text drawing needs the offscreen port to be current, and MakeOnCurrentPort follows
            // once the name is drawn.
            off->MakeOffCurrentPort();
            {
                // The inner braces end the font and colour objects' lifetimes before the port is
                // switched back.
                StFontSize font(21, 9);
                StForeColor light(0xE8E8, 0xEBEB, 0xEFEF);
                Str255 name;
                // A choice outside 1..5 draws an empty name rather than indexing past the table.
                CToPString(fChosenItem >= 1 && fChosenItem <= 5 ? kShapes[fChosenItem - 1] : "", name);
                MoveTo(int16_t(frame.left + 8), int16_t(frame.bottom - 5));
                DrawString(name);
            }
            off->MakeOnCurrentPort();
        }
        StopOffscreen();
    }

private:
    PixMapHandle fField = nullptr;
};

// Counts live ToolkitInfo objects; the lock keeps the count and the picture load or dispose
// together.
std::mutex gInstanceLock;
int32_t gInstances = 0;

KorrinParm* Named(KorrinParm* p, const char* name, int32_t pellan)
{
    p->SetParmName(name);
    p->SetAutomatable(1);
    p->SetRelatedPellan(pellan);
    return p;
}

KorrinParm* Float(uint32_t id, const char* name, int32_t pellan, float init, float min, float max,
                  float centre)
{
    auto* p = new FloatParm(id, init, min, max);
    p->SetCenterValue(centre);
    p->SetDataNature(kNatureContinuous);
    return Named(p, name, pellan);
}

} // namespace

ToolkitInfo::ToolkitInfo()
{
    fManufacturerID = FourCC("Slvn");
    fPlugInID = FourCC("Tkit");
    std::lock_guard<std::mutex> lock(gInstanceLock);
    // The post-increment means only the step from 0 to 1 loads the pictures.
    if (gInstances++ == 0) SolvaneLoadKnobPictures(SolvaneKnobFloat::kStripPict, SolvaneKnobFloat::kMaskPict);
}

ToolkitInfo::~ToolkitInfo()
{
    std::lock_guard<std::mutex> lock(gInstanceLock);
    // The pre-decrement means only the step from 1 to 0 frees them.
    if (--gInstances == 0) SolvaneDisposeKnobPictures();
}

int32_t ToolkitInfo::InstanceCount()
{
    std::lock_guard<std::mutex> lock(gInstanceLock);
    return gInstances;
}

void ToolkitInfo::GetName(char* out)
{
    CopyCStringBounded(out, "Solvane Toolkit", kKorrinTextSize);
}

KorrinParm* ToolkitInfo::GetParameter(int32_t index)
{
    // Any index outside 0..6 returns null; the caller owns each returned parameter.
    switch (index) {
    case kDrive:
        return Float(kDrive, "Drive", 1, 2.0f, 0.0f, 10.0f, 2.0f);
    case kMix:
        return Float(kMix, "Mix", 2, 50.0f, 0.0f, 100.0f, 50.0f);
    case kSteps: {
        auto* p = new LongParm(kSteps, 4, 0, 10);
        p->SetDataNature(kNatureLinearInt);
        return Named(p, "Steps", 3);
    }
    case kPosition:
        return Float(kPosition, "Position", 4, 143.0f, 1.0f, 286.0f, 143.5f);
    case kOffset:
        return Float(kOffset, "Offset", 5, 0.0f, -5.0f, 5.0f, 0.0f);
    case kEnable:
        return Named(new SwitchParm(kEnable, 1), "Enable", 6);
    case kShape: {
        auto* p = new LongParm(kShape, 2, 1, 5);
        p->SetDataNature(kNatureChoice);
        return Named(p, "Shape", 7);
    }
    default:
        return nullptr;
    }
}

// Only variant 0 has a process, which matches GetNumVariants returning 1.
KorrinProcess* ToolkitInfo::MakeProcess(int32_t variant)
{
    return variant == 0 ? new ToolkitProcess : nullptr;
}

void ToolkitProcess::Render(float** inputs, float** outputs, uint32_t frames)
{
    // Without settings, the defaults are drive 0, mix 1 and on.
    const float drive = fSettings ? fSettings->GetParamFloat(kDrive) : 0.0f;
    const float mix = fSettings ? fSettings->GetParamFloat(kMix) / 100.0f : 1.0f;
    const bool on = fSettings ? fSettings->GetParamLong(kEnable) != 0 : true;
    const float k = 1.0f + drive;
    // Scales the curve so that a full-scale input comes out at exactly mix. For example, drive 2
    // gives k = 3 and norm = 1/tanh(3) ≈ 1.005, so an input of 1 with mix 50 outputs 0.5.
    const float norm = 1.0f / std::tanh(k);
    // Assumes two input and two output channels, as GetNumInputs and GetNumOutputs declare.
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < frames; ++i) {
            const float x = inputs[c][i];
            // When disabled, the input passes through unchanged and mix is ignored.
            outputs[c][i] = on ? mix * norm * std::tanh(k * x) : x;
        }
}

} // namespace toolkit

PellanControl* toolkit::CreateToolkitControl(const char* keyword)
{
    // Keywords must match exactly; any other keyword returns null.
    if (std::strcmp(keyword, "KCPellan") == 0) return new PellanControl;
    if (std::strcmp(keyword, "KCSolvaneKnobFloat") == 0) return new SolvaneKnobFloat;
    if (std::strcmp(keyword, "KCSimpleSlider") == 0) return new PellanSimpleSlider;
    if (std::strcmp(keyword, "KCSliderPlus") == 0) return new PellanSliderPlus;
    if (std::strcmp(keyword, "KCSliderText") == 0) return new PellanSliderText;
    if (std::strcmp(keyword, "KCSolvaneCheckBox") == 0) return new SolvaneCheckBox;
    if (std::strcmp(keyword, "KCSolvaneHelp") == 0) return new SolvaneHelpButton;
    if (std::strcmp(keyword, "KCSolvane") == 0) return new SolvaneAboutLogo;
    if (std::strcmp(keyword, "KCToolkitShape") == 0) return new ShapePopUp;
    return nullptr;
}

KorrinPlugInInfo* CreatePlugInDescription()
{
    return new toolkit::ToolkitInfo;
}
