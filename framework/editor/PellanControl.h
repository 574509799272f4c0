// The base of every control of an editor panel: a rectangle of the panel with its own drawing, click
// handling, optional in-place text editing, a help balloon and an optional offscreen buffer, bound to
// at most one parameter. Created by the plug-in's control factory (CreatePellan) from one layout item,
// initialised by IPellan, owned and driven by its panel (KorrinControl). The base itself is the
// control of keyword "KCPellan": it draws nothing and takes no clicks.
//
// Frames are kept in 32 bits: Hide moves a control by +30000 on both axes, which does not fit a
// 16-bit Rect near its limit; GetFrame reports such a frame saturated to the 16-bit range (still
// outside every panel), GetFrame32 exactly.
//
// Mouse tracking inside DoClick: repeat GetMouse(&p) and react to p while StillDown(); StillDown
// gives the host its idle call (and with it the panel's Idle) on every turn. UI thread only.
#pragma once

#include "framework/core/Transceiver.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/ui/Windows.h"

class KorrinControl;
class Offscreen;

class PellanControl : public Transceiver
{
public:
    PellanControl();
    ~PellanControl() override; // help window, help picture, offscreen

    // Layout: id = the item's control ID, frame in panel coordinates, rest = the text after the
    // second comma (changed in place to the extra text). Returns ParseExtraParams(extra).
    virtual int16_t IPellan(int32_t id, Rect* frame, char* rest, KorrinControl* panel);
    virtual int16_t ParseExtraParams(char* extra);
    virtual void InitFromKCCInfo(int32_t variant);
    virtual void SetFrame(Rect* frame);
    virtual void GetFrame(Rect* frame);
    virtual bool ReceivesClick();
    virtual void Enable();
    virtual void Disable();
    virtual bool Enabled();
    virtual void Hide();
    virtual void Show();
    virtual bool IsVisible();
    virtual void Focus();
    virtual void Draw();
    virtual void DoClick(Point* where, int32_t modifiers);
    // In-place editing: the Pascal text the editor starts with; the text after each key (a handle
    // whose characters are followed by a NUL, so *text reads as a C string): false rejects it; the
    // finished text.
    virtual void GetInitialText(unsigned char* text);
    virtual bool CheckEditText(char** text);
    virtual void SetValueFromText(char** text);
    virtual void GetTextFrame(Rect* frame);
    virtual void Idle();
    virtual bool CanHaveKeyFocus();
    virtual bool HasKeyFocus();
    virtual void SetKeyFocus(bool focus);
    virtual void ShowHelpBalloon();
    virtual void UpdateHelpWindow();
    virtual void HideHelpBalloon();
    virtual void MasSystemTask();
    virtual void MakeValuePublic();
    virtual void GetPublicValue();
    virtual void SetPublicParamID(uint32_t id);
    virtual int16_t GetHelpPictResID();
    virtual void DoDoubleClick(Point* where, int32_t modifiers);
    virtual void StartOffscreen();
    virtual void StartOffscreen(Rect* area);
    virtual void StopOffscreen();
    virtual int32_t DoMouseDown(const Point& where, int32_t modifiers);
    virtual int32_t DoMouseMove(const Point& from, const Point& to, int32_t modifiers);
    virtual int32_t DoMouseUp(const Point& from, const Point& to, int32_t modifiers);

    int32_t GetPellanID() const { return fPellanID; }
    uint32_t GetPublicParamID() const { return fPublicParamID; }
    KorrinControl* GetPanel() const { return fPanel; }
    // Whether the panel touches the bound parameter around this control's DoClick (host automation's
    // touch and release). A control that edits several parameters and touches each one itself says no.
    bool PanelTouches() const { return fPanelTouches; }
    // Frames the control's rectangle in grey 40000 (foreground restored).
    void Frame();
    // The mouse in the panel window's local coordinates, whatever port is current.
    void GetMouse(Point* where);
    // Host idle, then waits for the next mouse event; false only on the button's release.
    bool StillDown();

    void GetFrame32(QDRect32* frame) const { *frame = fFrame; }
    void SetFrame32(const QDRect32& frame);
    WindowRef GetHelpWindow() const { return fHelpWindow; }
    Offscreen* GetOffscreen() const { return fOffscreen; }

    // The plug-in's control factory: a new control of the class named by keyword (owned by the
    // caller), or null. One definition per deliverable, written by the plug-in.
    static PellanControl* CreatePellan(const char* keyword);

protected:
    int32_t fPellanID = 0;
    QDRect32 fFrame{0, 0, 0, 0};
    bool fReceivesClick = false;
    bool fPanelTouches = true;
    bool fEnabled = true;
    KorrinControl* fPanel = nullptr;
    int32_t fHelpPictID = -1;
    bool fCanHaveKeyFocus = false;
    bool fHasKeyFocus = false;
    int32_t fVariant = 0;
    bool fVisible = true;
    Offscreen* fOffscreen = nullptr;
    uint32_t fPublicParamID = 0x5F5F5F5F;
    WindowRef fHelpWindow = nullptr;
    EventHandlerRef fHelpHandler = nullptr;
    EventHandlerUPP fHelpHandlerUPP = nullptr;
    PixMapHandle fHelpPict = nullptr;

private:
    // The buffer of the last StopOffscreen, kept for the next StartOffscreen of the same rectangle so
    // that a control redrawn on every idle makes no new world each time. Not the control's offscreen:
    // between drawings GetOffscreen() is null as ever.
    Offscreen* fSpareOffscreen = nullptr;
};

// The pixel map of the control's offscreen, null while it has none (outside StartOffscreen and
// StopOffscreen). UI thread.
PixMapHandle OffscreenPixMap(PellanControl* control);
