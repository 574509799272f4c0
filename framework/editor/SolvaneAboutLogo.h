// The family logo that every plug-in's control factory offers (layout keyword "KCSolvane"). It draws
// picture 700 through its mask 701 over the panel background it captured at its first draw (into a
// second load of 701, so author 701 at exactly the control's frame size). A click opens the about
// window: the panel is veiled by a half-transparent overlay in the shape of the about picture, and the
// plug-in's about dialog (the description's about ID) shows over it until its OK button (item 1) is
// pressed: the dialog closes on the mouse-down, showing picture 130 for the pressed button.
//
// DoAbout runs its own modal loop (ModalDialog on the one event queue) inside the click; without an
// overlay window it returns at once, and without an about dialog the overlay is torn down at once and
// no modal loop is entered. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/Dialogs.h"

class KorrinControl;

class SolvaneAboutLogo : public virtual PellanControl
{
public:
    SolvaneAboutLogo();
    ~SolvaneAboutLogo() override;

    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Idle() override;
    void DoAbout();

    static Boolean AboutDialogFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);
    static OSStatus AboutWindowEventHandler(EventHandlerCallRef call, EventRef event, void* userData);

    int32_t GetFirstDrawCount() const { return fFirstDraw; }
    PixMapHandle GetBackground() const { return fBackground; }

    // Called once per DoAbout when the about window is up (the dialog shown, before its modal loop),
    // with the dialog (null when there is none) and the overlay. A tool takes a desktop snapshot here.
    using OpenHook = void (*)(DialogRef dialog, WindowRef overlay, void* data);
    static void SetOpenHook(OpenHook hook, void* data);

private:
    // Background plus the masked logo, composed offscreen and copied to the current port at the
    // frame; false when the offscreen world cannot be made.
    bool Compose();

    PixMapHandle fLogo = nullptr;
    PixMapHandle fLogoMask = nullptr;
    PixMapHandle fBackground = nullptr;
    int32_t fFirstDraw = 0;
};

// The pressed OK button of the about dialog while DoAbout runs (picture 130), else null.
extern PixMapHandle okButDownPix;

// Opens the about window of the panel's first about logo, as a click on it would. False when the
// panel has none.
bool OpenAboutWindow(KorrinControl* panel);
