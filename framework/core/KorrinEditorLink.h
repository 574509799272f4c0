// The core's link to the editor library.
//
// The host object owns editor panels and the extra window, and a deliverable's descriptions share the
// knob pictures, but the core never includes the editor. It declares here what it needs of it; the
// editor library implements the link (framework/editor/EditorLink.cpp) and installs it when a
// deliverable that carries the editor loads (solvane_deliverable generates the call) and, in programs
// that are not deliverables (tools, tests), when it makes its first panel or window. So a panel or
// window the host holds can always be reached. Without a link there is none to reach: idling does
// nothing, a frame is empty, and the knob pictures are not loaded.
//
// UI thread (installation at load happens before any host call).
#pragma once

#include <cstdint>

#include "platform/toolbox/MacTypes.h"

class KorrinControl;
class KorrinWindow;

class KorrinEditorLink
{
public:
    virtual void IdlePanel(KorrinControl* panel) = 0;
    virtual void GetPanelFrame(KorrinControl* panel, Rect* frame) = 0; // the panel's frame
    virtual void DeletePanel(KorrinControl* panel) = 0;
    virtual void DeleteWindow(KorrinWindow* window) = 0;
    // The knob strip and its mask (gSolvaneKnobPict, gSolvaneMaskPict), from the bundle's resources.
    virtual void LoadKnobPictures(int16_t knobPictID, int16_t maskPictID) = 0;
    virtual void DisposeKnobPictures() = 0;

protected:
    ~KorrinEditorLink() = default; // installed links live as long as the module
};

// Installs the link (null removes it). When descriptions already hold the knob pictures, the old
// link frees them and the new one loads them.
void SetKorrinEditorLink(KorrinEditorLink* link);
KorrinEditorLink* GetKorrinEditorLink();

// One holder of the knob pictures, picture 2002 and its mask 2003. Every description of a plug-in
// holds one: the first holder alive loads the pictures through the editor link, the last one frees
// them. Any thread but the audio thread.
class KnobPictureHolder
{
public:
    static constexpr int16_t kKnobPictID = 2002;
    static constexpr int16_t kMaskPictID = 2003;

    KnobPictureHolder();
    ~KnobPictureHolder();
    KnobPictureHolder(const KnobPictureHolder&) = delete;
    KnobPictureHolder& operator=(const KnobPictureHolder&) = delete;

    // Holders alive in this deliverable.
    static int32_t GetHolderCount();
};
