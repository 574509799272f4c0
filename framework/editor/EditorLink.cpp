/*
 * Gives the core its editor link through one file-local object that idles, measures and deletes
 * panels, deletes windows, and passes knob-picture loading on to SolvaneKnobPictures.
 * InstallKorrinEditorLink hands the core that object's address.
 */
#include "framework/editor/EditorLink.h"

#include "framework/core/KorrinEditorLink.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/KorrinWindow.h"
#include "framework/editor/SolvaneKnobPictures.h"

namespace
{
class EditorLink final : public KorrinEditorLink
{
public:
    void IdlePanel(KorrinControl* panel) override
    {
        if (panel) panel->Idle();
    }
    void GetPanelFrame(KorrinControl* panel, Rect* frame) override
    {
        if (panel && frame) panel->GetFrame(frame);
    }
    void DeletePanel(KorrinControl* panel) override { delete panel; }
    void DeleteWindow(KorrinWindow* window) override { delete window; }
    void LoadKnobPictures(int16_t knobPictID, int16_t maskPictID) override
    {
        SolvaneLoadKnobPictures(knobPictID, maskPictID);
    }
    void DisposeKnobPictures() override { SolvaneDisposeKnobPictures(); }
};

EditorLink gEditorLink;
} // namespace

void InstallKorrinEditorLink()
{
    // The comparison makes repeated calls harmless: the link is set only while the core holds a
    // different one, so every panel's constructor may call this.
    if (GetKorrinEditorLink() != &gEditorLink) SetKorrinEditorLink(&gEditorLink);
}
