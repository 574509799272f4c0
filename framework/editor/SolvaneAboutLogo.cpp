/*
 * The family logo control and the modal about window it opens. It draws the panel background it
 * captured, with logo 700 masked over it, composed offscreen. A click recomposes the logo and runs
 * DoAbout. DoAbout puts the panel, a half-transparent overlay window and the about dialog into one
 * window group, and runs ModalDialog until item 1 is hit. The static dialog filter and window
 * handler get no object, so they share state through the okButDownPix and open-hook globals.
 */
#include "framework/editor/SolvaneAboutLogo.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ShapedWindow.h"
#include "framework/editor/StackSavers.h"
#include "framework/editor/ToolboxUtils.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

// This is a global because AboutDialogFilter is a static callback and has no other way to reach
// the pressed-button picture. It is non-null only while DoAbout runs.
PixMapHandle okButDownPix = nullptr;

namespace
{

constexpr WindowAttributes kOverlayAttributes = 0x20060000; // no activation, opaque for events, no clicks

// The hook is shared by every logo instance. Setting it again replaces the previous hook and its
// data.
SolvaneAboutLogo::OpenHook gOpenHook = nullptr;
void* gOpenHookData = nullptr;

Rect BoundsOf(PixMapHandle pm)
{
    Rect r{0, 0, 0, 0};
    if (pm) GetPixBounds(pm, &r);
    return r;
}

} // namespace

SolvaneAboutLogo::SolvaneAboutLogo() = default;

SolvaneAboutLogo::~SolvaneAboutLogo()
{
    DisposePixMapAndBits(fLogo);
    DisposePixMapAndBits(fLogoMask);
    DisposePixMapAndBits(fBackground);
}

void SolvaneAboutLogo::SetOpenHook(OpenHook hook, void* data)
{
    gOpenHook = hook;
    gOpenHookData = data;
}

int16_t SolvaneAboutLogo::ParseExtraParams(char*)
{
    fReceivesClick = true;
    // Picture 701 is loaded twice: the second copy becomes the background store that the first
    // draw overwrites with the captured panel.
    fLogo = PictToPixMap(700, 0);
    fLogoMask = PictToPixMap(701, 0);
    fBackground = PictToPixMap(701, 0);
    return 0;
}

bool SolvaneAboutLogo::Compose()
{
    Rect frame;
    GetFrame(&frame);
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != noErr) return false;
    PixMapHandle pm = GetGWorldPixMap(world);
    LockPixels(pm);
    // A missing picture gives zero bounds, and the copy wrappers skip it because its map is null.
    const Rect background = BoundsOf(fBackground), logo = BoundsOf(fLogo), mask = BoundsOf(fLogoMask);
    // The background goes down first and the masked logo over it, all in the offscreen world,
    // before one copy to the current port.
    CopyPixMapBits(fBackground, pm, &background, &frame);
    CopyPixMapMask(fLogo, fLogoMask, pm, &logo, &mask, &frame);
    CopyPixMapBits(pm, GetCurrentPixMap(), &frame, &frame);
    UnlockPixels(pm);
    DisposeGWorld(world);
    return true;
}

void SolvaneAboutLogo::Draw()
{
    // Only the first draw captures the panel background under the frame. The capture is scaled
    // into fBackground's own bounds, so a background of a different size loses detail.
    if (fFirstDraw == 0) {
        Rect frame;
        GetFrame(&frame);
        Offscreen off(frame);
        if (fPanel) fPanel->GetPartOfBackground(&frame, &off);
        PixMapHandle captured = nullptr;
        off.QueryPixelMap(&captured);
        const Rect background = BoundsOf(fBackground);
        CopyPixMapBits(captured, fBackground, &frame, &background);
        ++fFirstDraw;
    }
    Compose();
}

void SolvaneAboutLogo::Idle()
{
    // If the logo has not been drawn yet, the background is taken from the current port instead of
    // the panel, and then the logo is drawn.
    if (fFirstDraw != 0) return;
    Rect frame;
    GetFrame(&frame);
    const Rect background = BoundsOf(fBackground);
    CopyPixMapBits(GetCurrentPixMap(), fBackground, &frame, &background);
    ++fFirstDraw;
    Draw();
}

void SolvaneAboutLogo::DoClick(Point*, int32_t)
{
    // The logo is recomposed before the about window opens. If no offscreen world can be made, no
    // about window opens.
    if (!Compose()) return;
    DoAbout();
}

void SolvaneAboutLogo::DoAbout()
{
    if (!fPanel) return;
    WithShLibRes scope;
    GrafPtr panelPort = fPanel->GetWindow();
    WindowRef panelWindow = GetWindowFromPort(panelPort);
    WindowGroupRef group = nullptr;
    // Panel, overlay and dialog share one group that layers them together, so they stay stacked as
    // one.
    CreateWindowGroup(kWindowGroupAttrLayerTogether, &group);
    if (panelWindow) SetWindowGroup(panelWindow, group);

    PixMapHandle okButUpPix = PictToPixMap(129, 0);
    okButDownPix = PictToPixMap(130, 0);
    auto freePictures = [&] {
        DisposePixMapAndBits(okButUpPix);
        DisposePixMapAndBits(okButDownPix);
        okButDownPix = nullptr;
    };

    Rect frame;
    fPanel->GetFrame(&frame);
    if (panelPort) {
        StPort port(panelPort);
        // The overlay is created over the panel's frame in global coordinates.
        Local2Global(frame);
    }
    WindowDefSpec def{kWindowDefProcPtr, {NewWindowDefUPP(myWindowDef)}};
    WindowRef overlay = nullptr;
    if (CreateCustomWindow(&def, kDocumentWindowClass, kOverlayAttributes, &frame, &overlay) != noErr) {
        ReleaseWindowGroup(group);
        freePictures();
        return;
    }
    SetWindowAlpha(overlay, 0.5f);
    SetWindowGroup(overlay, group);
    static const EventTypeSpec update[] = {{kEventClassWindow, kEventWindowUpdate}};
    EventHandlerUPP handlerUPP = NewEventHandlerUPP(AboutWindowEventHandler);
    EventHandlerRef handler = nullptr;
    InstallWindowEventHandler(overlay, handlerUPP, 1, update, this, &handler);

    GrafPtr saved = QDCurrentPort();
    SetPortWindowPort(overlay);
    {
        // These saver objects restore the colours when the block ends, which is why the port is
        // made current again at its end.
        StBackColor red(0xFFFF, 0, 0);
        StForeColor black(0, 0, 0);
        Rect all;
        GetPortBounds(GetWindowPort(overlay), &all);
        EraseRect(&all);
        ShowWindow(overlay);

        // The dialog ID comes from the host's description. When there is no host or no
        // description, the ID is 0.
        const int32_t aboutID = fPanel->GetHost() && fPanel->GetHost()->GetInfo()
                                    ? fPanel->GetHost()->GetInfo()->GetAboutID()
                                    : 0;
        DialogRef dialog = GetNewDialog(int16_t(aboutID), nullptr, kFirstWindowOfClass());
        if (dialog) {
            WindowRef dialogWindow = GetDialogWindow(dialog);
            SetWindowGroup(dialogWindow, group);
            // A RECT 128 resource, when present and large enough, places the dialog by its
            // top-left corner relative to the overlay's frame.
            if (Handle place = Get1Resource(FourCC("RECT"), 128)) {
                if (GetHandleSize(place) >= Size(sizeof(Rect))) {
                    const Rect r = *reinterpret_cast<Rect*>(*place);
                    MoveWindow(dialogWindow, int16_t(r.left + frame.left), int16_t(r.top + frame.top), false);
                }
                ReleaseResource(place);
            }
            SetWindowAlpha(dialogWindow, 0.9f);
            ShowWindow(dialogWindow);
            SelectWindow(dialogWindow);
        }
        if (gOpenHook) gOpenHook(dialog, overlay, gOpenHookData);
        if (dialog) {
            ModalFilterUPP filter = NewModalFilterUPP(AboutDialogFilter);
            DialogItemIndex hit = 0;
            // The loop ends only when the filter reports item 1. Every other mouse event reports
            // -1.
            while (hit != 1)
                ModalDialog(filter, &hit);
            DisposeModalFilterUPP(filter);
        }
        ReleaseWindowGroup(group);
        if (dialog) DisposeDialog(dialog);
        SetPortWindowPort(overlay); // the colours are the overlay port's
    }
    RemoveEventHandler(handler);
    DisposeEventHandlerUPP(handlerUPP);
    DisposeWindow(overlay);
    SetPort(saved);
    freePictures();
}

Boolean SolvaneAboutLogo::AboutDialogFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit)
{
    // Only mouse-down and mouse-up events are handled. For those the filter always returns true,
    // so ModalDialog never handles a click itself.
    if (!event || !itemHit || (event->what != mouseDown && event->what != mouseUp)) return false;
    CGrafPtr port = GetDialogPort(dialog);
    StPort saved(port);
    Point where = event->where;
    GlobalToLocal(&where);
    PixMapHandle pm = GetPortPixMap(port);
    LockPixels(pm);
    Rect ok;
    GetDialogItemRect(dialog, 1, &ok);
    const bool onOK = PtInRect(where, &ok);
    // A mouse-down on OK draws the pressed picture and reports item 1 at once, so the dialog
    // closes on the press rather than the release.
    if (event->what == mouseDown && onOK) {
        const Rect pressed = BoundsOf(okButDownPix);
        CopyPixMapBits(okButDownPix, pm, &pressed, &ok);
    }
    *itemHit = onOK ? 1 : -1;
    UnlockPixels(pm);
    QDFlushPortBuffer(port, nullptr);
    return true;
}

OSStatus SolvaneAboutLogo::AboutWindowEventHandler(EventHandlerCallRef, EventRef event, void*)
{
    if (GetEventKind(event) != kEventWindowUpdate) return eventNotHandledErr;
    WindowRef window = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window, nullptr,
                      &window);
    if (!window) return eventNotHandledErr;
    StPort port(window);
    Rect bounds;
    GetPortBounds(GetWindowPort(window), &bounds);
    // Every column of the port gets a vertical line in the current pen colour, which covers the
    // whole window.
    for (int32_t x = bounds.left; x < bounds.right; ++x) {
        MoveTo(int16_t(x), bounds.top);
        LineTo(int16_t(x), int16_t(bounds.bottom - 1));
    }
    return noErr;
}

bool OpenAboutWindow(KorrinControl* panel)
{
    if (!panel) return false;
    for (int32_t i = 0; i < panel->CountPellans(); ++i) {
        // Only the first logo found among the panel's controls is used.
        if (auto* logo = dynamic_cast<SolvaneAboutLogo*>(panel->GetPellan(i))) {
            logo->DoAbout();
            return true;
        }
    }
    return false;
}
