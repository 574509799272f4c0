/*
 * Builds an editor panel from a dialog's resources and then runs it. IKorrinControl takes the
 * panel's size from the DLOG, and CreationDuMonde turns each flagged DITL item into a
 * PellanControl bound to a public parameter of the host's settings. Draw paints the offscreen
 * background and every control, then enables Idle, which redraws controls whose parameters became
 * invalid and broadcasts an idle. Clicks reach every enabled control under the point; a double
 * click on a control's text frame opens a TextEdit field that DoKey checks key by key and
 * StopTextEdit commits through SetValueFromText. All panels in the process share the last click's
 * position and time.
 */
#include "framework/editor/KorrinControl.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/EditorLink.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/PictBitmap.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/Dialogs.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Position and tick of the last click, shared by every panel. DoClick compares the next click with
// them to detect a double click, and ResetClickHistory clears them.
Point gLastClickPos{0, 0};
uint32_t gLastClickTime = 0;
const RGBColor gSelectColor{40000, 40000, 40000};
const RGBColor gGrayBackColor{65535, 65535, 65535};

namespace
{

// Public parameter ID of a control bound to no parameter. AddPellanFromDITL assigns it when the
// panel has no settings, FindParmID maps it to -1, and Idle and StopTextEdit skip it.
constexpr uint32_t kUnbound = 0x5F5F5F5F;
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{65535, 65535, 65535};

void ForeBack(const RGBColor& fore, const RGBColor& back)
{
    RGBForeColor(&fore);
    RGBBackColor(&back);
}

// Saves the highlight colour, sets another, restores it on every exit.
class StHilite
{
public:
    explicit StHilite(const RGBColor& c)
    {
        LMGetHiliteRGB(&fSaved);
        LMSetHiliteRGB(&c);
    }
    ~StHilite() { LMSetHiliteRGB(&fSaved); }
    StHilite(const StHilite&) = delete;
    StHilite& operator=(const StHilite&) = delete;

private:
    RGBColor fSaved;
};

// The current text of the editor as a handle of its characters plus a NUL (the caller disposes it).
Handle TextCopy(TEHandle te)
{
    Handle text = TEGetText(te);
    const Size n = text ? GetHandleSize(text) : 0;
    // One extra byte holds the terminator. With no text, n is 0 and the copy is a lone NUL, so
    // callers get a C string unless allocation returns null.
    Handle copy = NewHandle(n + 1);
    if (!copy) return nullptr;
    if (n) std::memcpy(*copy, *text, size_t(n));
    (*copy)[n] = 0;
    return copy;
}

// The layout-failure alert: dialog 7001 with item 2 showing the message, until item 1 is hit.
void ShowLayoutAlert(const unsigned char* message)
{
    WithShLibRes scope;
    DialogRef dialog = GetNewDialog(7001, nullptr, kFirstWindowOfClass());
    if (!dialog) return;
    Handle item = nullptr;
    DialogItemType type = 0;
    Rect box;
    GetDialogItem(dialog, 2, &type, &item, &box);
    SetDialogItemText(item, message);
    {
        StPort port(GetDialogPort(dialog));
        ForeBack(kBlack, kWhite);
        ShowWindow(GetDialogWindow(dialog));
        DialogItemIndex hit = 0;
        // Every other hit is ignored, so only item 1 closes the alert.
        while (hit != 1)
            ModalDialog(nullptr, &hit);
    }
    DisposeDialog(dialog);
}

} // namespace

// ---- Layout items ----------------------------------------------------------------------------

void ParseDITLItem(const DITLStruct* item, char* keyword, int32_t* controlID, char* rest)
{
    // Splits the item's text as keyword,number,rest: "knob,12,a b" gives keyword "knob", controlID
    // 12 and rest "a b". Text with no comma is all keyword, and a missing field stays empty or 0.
    keyword[0] = 0;
    rest[0] = 0;
    *controlID = 0;
    // The length byte is read as signed, so a length of 128 or more counts as empty text. That
    // keeps every field within the callers' 256-byte keyword and rest buffers.
    const int8_t signedLength = int8_t(item->dataLength);
    const size_t n = signedLength < 0 ? 0 : size_t(signedLength);
    const char* text = item->data;
    size_t i = 0, k = 0;
    while (i < n && text[i] != ',')
        keyword[k++] = text[i++];
    keyword[k] = 0;
    if (i >= n) return;
    ++i;
    char number[64];
    k = 0;
    while (i < n && text[i] != ',') {
        // Characters beyond 63 are dropped so number stays terminated. strtol stops at the first
        // non-digit, and a field without digits gives 0.
        if (k < sizeof number - 1) number[k++] = text[i];
        ++i;
    }
    number[k] = 0;
    *controlID = int32_t(std::strtol(number, nullptr, 10));
    if (i >= n) return;
    ++i;
    k = 0;
    while (i < n)
        rest[k++] = text[i++];
    rest[k] = 0;
}

// ---- Construction ----------------------------------------------------------------------------

KorrinControl::KorrinControl()
{
    InstallKorrinEditorLink(); // the host reaches its panels through it
}

// Tears down in this order: the text field, the owned controls, the background picture, and last
// the registration with the host made in IKorrinControl.
KorrinControl::~KorrinControl()
{
    if (fTextEdit) {
        TEDispose(fTextEdit);
        fTextEdit = nullptr;
    }
    for (PellanControl* c : fControls)
        delete c;
    fControls.clear();
    delete fBackground;
    fBackground = nullptr;
    if (fHost) fHost->RemoveControl(this);
}

// Must run before drawing. A missing or short DLOG returns at once and leaves host, settings,
// background and controls unset.
void KorrinControl::IKorrinControl(KorrinHost* host, int16_t dialogID, int16_t pictID)
{
    WithShLibRes scope;
    Handle dlog = Get1Resource(FourCC("DLOG"), dialogID);
    if (!dlog || GetHandleSize(dlog) < Size(sizeof(Rect))) return;
    Rect bounds;
    std::memcpy(&bounds, *dlog, sizeof bounds);
    // Only the DLOG's size is kept, anchored at 0,0: bounds 40,20,240,320 give a frame of
    // 0,0,200,300. The subtraction is done in 32 bits before narrowing.
    fFrame = Rect{0, 0, int16_t(int32_t(bounds.bottom) - bounds.top),
                  int16_t(int32_t(bounds.right) - bounds.left)};
    ReleaseResource(dlog);
    fHost = host;
    fSettings = host ? host->GetSettings() : nullptr;
    if (host) host->AddControl(this);
    fDialogID = dialogID;
    fBackgroundPictID = pictID;
    // Stays off until Draw turns it on, so Idle does nothing before the panel has been drawn once.
    fIdleEnabled = false;
    fBackground = new PictBitmap(pictID, 32);
    CreationDuMonde();
}

// Reads the DITL as a 2-byte count followed by items, each a 14-byte header plus its data. The
// loop runs while count >= 0, so a count of 0 means one item.
void KorrinControl::CreationDuMonde()
{
    WithShLibRes scope;
    Handle ditl = GetResource(FourCC("DITL"), fDialogID);
    if (!ditl) return;
    const Size size = GetHandleSize(ditl);
    if (size < 2) {
        ReleaseResource(ditl);
        return;
    }
    int16_t count;
    std::memcpy(&count, *ditl, 2);
    Size at = 2;
    int16_t status = 0;
    bool malformed = false;
    // Stops at the first item whose control fails to build; its nonzero status then brings up the
    // alert below.
    while (count >= 0 && status == 0) {
        // Every item must lie inside the resource, with a data length of at most 127 (the length
        // byte is signed): a list that ends inside an item, or a longer item, is read no further.
        if (at + 14 > size || uint8_t((*ditl)[at + 13]) >= 0x80 ||
            at + 14 + Size(uint8_t((*ditl)[at + 13])) > size) {
            malformed = true;
            break;
        }
        auto* item = reinterpret_cast<DITLStruct*>(*ditl + at);
        status = AddPellanFromDITL(item);
        if (status == 0) {
            at += 14 + item->dataLength;
            // Pads to an even offset: starting at 2, an item with 5 data bytes ends at 21, so the
            // next item begins at 22.
            at += at & 1;
            --count;
        }
    }
    ReleaseResource(ditl);
    // Controls take their initial state only after every item is in. fReady is set only here, so a
    // panel whose layout failed never draws.
    if (status == 0 && !malformed) {
        const int32_t variant = fHost ? fHost->GetVariant() : 0;
        for (PellanControl* c : fControls)
            c->InitFromKCCInfo(variant);
        fReady = 1;
        return;
    }
    // A malformed list is only logged; only a nonzero control status reaches the alert.
    if (malformed) {
        _Log("KorrinControl::CreationDuMonde: DITL %d is malformed at byte %ld\n", int(fDialogID), long(at));
        return;
    }
    char name[32] = "";
    if (fHost && fHost->GetInfo()) fHost->GetInfo()->GetNameBounded(name, sizeof name);
    char text[512];
    std::snprintf(text, sizeof text,
                  "There is not enough memory to create the %s interface. Please increase the hosts memory "
                  "partition.",
                  name);
    unsigned char message[256];
    // Builds a Pascal string: a length byte capped at 255, then the text without its NUL.
    message[0] = uint8_t(std::min<size_t>(std::strlen(text), 255));
    std::memcpy(message + 1, text, message[0]);
    ShowLayoutAlert(message);
}

int16_t KorrinControl::AddPellanFromDITL(DITLStruct* item)
{
    // Only items with the 8 bit set in itemType become controls. These, and keywords CreatePellan
    // returns null for, give status 0 so the layout goes on.
    if (!(item->itemType & 8)) return 0;
    Rect frame = item->displayRect;
    char keyword[256], rest[256];
    int32_t controlID = 0;
    ParseDITLItem(item, keyword, &controlID, rest);
    PellanControl* control = PellanControl::CreatePellan(keyword);
    if (!control) return 0;
    // A nonzero status deletes the half-made control and is passed up, which stops
    // CreationDuMonde.
    const int16_t status = control->IPellan(controlID, &frame, rest, this);
    if (status != 0) {
        delete control;
        return status;
    }
    fControls.push_back(control);
    // Binds the control to the public parameter that the settings map its pellan ID to; with no
    // settings it stays kUnbound.
    control->SetPublicParamID(fSettings ? fSettings->FindParamIDFromPellanID(controlID) : kUnbound);
    return 0;
}

// ---- Drawing ---------------------------------------------------------------------------------

void KorrinControl::Draw(Rect*)
{
    if (!fReady) return;
    Rect box{0, 0, 0, 0};
    if (fHost) fHost->GetBox(&box);
    {
        StBackColor back(65535, 65535, 65535);
        StForeColor fore(0, 0, 0);
        DrawBackPict();
    }
    {
        StFontSize font(21, 9);
        for (PellanControl* c : fControls) {
            // Each control fetches its parameter's current value before drawing, so the panel
            // shows the settings as they stand now.
            c->GetPublicValue();
            c->Draw();
        }
    }
    if (fTextEdit) {
        StHilite hilite(gSelectColor);
        TEUpdate(&box, fTextEdit);
    }
    fIdleEnabled = true;
}

void KorrinControl::DrawBackPict()
{
    if (!fBackground) return;
    Offscreen off(fFrame);
    off.CopyBitmapToOffscreen(fBackground, fFrame, Point{0, 0});
    off.PutOnscreen(fWindow);
}

void KorrinControl::GetPartOfBackground(Rect* r, Offscreen* off)
{
    if (!fBackground || !r || !off) return;
    // The source offset is r relative to the panel frame: r at 50,60 on a frame at 10,20 reads the
    // background from 40,40.
    off->CopyBitmapToOffscreen(fBackground, *r,
                               Point{int16_t(r->top - fFrame.top), int16_t(r->left - fFrame.left)});
}

// ---- Clicks and keys -------------------------------------------------------------------------

uint32_t KorrinControl::DoClick(Point* where, int32_t modifiers)
{
    if (!where) return kUnbound;
    StHilite hilite(gSelectColor);
    // A click inside the open text field goes only to TextEdit; no control sees it.
    if (fTextEdit && PtInRect(*where, &(**fTextEdit).viewRect)) {
        ForeBack(kWhite, kBlack);
        TEClick(*where, false, fTextEdit);
        Rect textFrame;
        if (fEditControl)
            fEditControl->GetTextFrame(&textFrame);
        else
            textFrame = (**fTextEdit).viewRect;
        TEUpdate(&textFrame, fTextEdit);
        ForeBack(kBlack, gGrayBackColor);
        return kUnbound;
    }

    const uint32_t now = TickCount();
    const int32_t h = where->h, v = where->v, lh = gLastClickPos.h, lv = gLastClickPos.v;
    // A double click needs the second click within the system double-click time and close to the
    // last one: after a click at 100,100, both coordinates must lie from 95 to 104. The unsigned
    // tick difference also holds across a tick counter wrap.
    const bool doubleClick = uint32_t(now - gLastClickTime) <= GetDblTime() && h >= lh - 5 && h < lh + 5 &&
                             v >= lv - 5 && v < lv + 5;
    // Recorded before the controls run, so every click, even one on empty background, becomes the
    // reference for the next.
    gLastClickPos = *where;
    gLastClickTime = now;

    // Every enabled, click-taking control under the point gets the click, so overlapping controls
    // all see it. DoClick returns kUnbound on every path.
    for (size_t i = 0; i < fControls.size(); ++i) {
        PellanControl* c = fControls[i];
        Rect frame;
        c->GetFrame(&frame);
        if (!PtInRect(*where, &frame) || !c->ReceivesClick() || !c->Enabled()) continue;
        const uint32_t id = c->GetPublicParamID();
        KorrinParm* parm = fSettings ? fSettings->GetParameter(id) : nullptr;
        // When the control says the panel touches an automatable parameter, its click is wrapped
        // in Override on and off for that parameter.
        const bool touch = parm && parm->GetAutomatable() && c->PanelTouches();
        if (touch) fSettings->Override(id, true);
        c->DoClick(where, modifiers);
        if (touch) fSettings->Override(id, false);
        if (doubleClick) c->DoDoubleClick(where, modifiers);
        Rect textFrame;
        c->GetTextFrame(&textFrame);
        // Focus moves only on a double click inside the text frame of a control that can take key
        // focus. A click elsewhere in a clicked control ends any editing.
        if (c->CanHaveKeyFocus() && PtInRect(*where, &textFrame)) {
            if (doubleClick && !c->HasKeyFocus()) MakePellanKeyFocus(c);
        } else {
            EndPellanKeyFocus();
        }
    }
    ForeBack(kBlack, gGrayBackColor);
    return kUnbound;
}

bool KorrinControl::DoKey(EventRecord* event)
{
    StHilite hilite(gSelectColor);
    StFontSize font(21, 9);
    ForeBack(kWhite, kBlack);
    bool taken = false;
    if (event && fTextEdit && fEditControl) {
        taken = true;
        const char ch = char(event->message & charCodeMask);
        // Return, enter, tab and escape (13, 3, 9, 27) end editing, which commits the text. All
        // keys count as taken while a control is being edited.
        if (ch == 13 || ch == 3 || ch == 9 || ch == 27) {
            EndPellanKeyFocus();
        } else {
            // Text and selection are saved first, so a keystroke that CheckEditText rejects is
            // undone. The old text, minus its NUL, and the old selection are restored and the
            // field is redrawn.
            Handle before = TextCopy(fTextEdit);
            const int16_t selStart = (**fTextEdit).selStart, selEnd = (**fTextEdit).selEnd;
            TEKey(int16_t(uint8_t(ch)), fTextEdit);
            Handle after = TextCopy(fTextEdit);
            char** text = after;
            if (after && !fEditControl->CheckEditText(text) && before) {
                TESetText(*before, GetHandleSize(before) - 1, fTextEdit);
                TESetSelect(selStart, selEnd, fTextEdit);
                TECalText(fTextEdit);
                Rect textFrame;
                fEditControl->GetTextFrame(&textFrame);
                EraseRect(&textFrame);
                TEUpdate(&textFrame, fTextEdit);
            } else {
                TEUpdate(&(**fTextEdit).viewRect, fTextEdit);
            }
            DisposeHandle(before);
            DisposeHandle(after);
        }
    }
    ForeBack(kBlack, gGrayBackColor);
    return taken;
}

void KorrinControl::MakePellanKeyFocus(PellanControl* control)
{
    // Ending the current editing commits its text first. The new control gets focus only if the
    // host grants keyboard focus.
    if (fEditControl) EndPellanKeyFocus();
    if (!fHost || !control || !fHost->GetKeyFocus(true)) return;
    fEditControl = control;
    control->SetKeyFocus(true);
    StartTextEdit(control);
}

void KorrinControl::EndPellanKeyFocus()
{
    // Runs while fEditControl is still set, so the text reaches that control before it redraws and
    // loses focus.
    StopTextEdit();
    if (fEditControl) {
        fEditControl->Draw();
        fEditControl->SetKeyFocus(false);
    }
    fEditControl = nullptr;
}

void KorrinControl::StartTextEdit(PellanControl* control)
{
    if (!control) return;
    ForeBack(kWhite, kBlack);
    {
        StFontSize font(21, 9);
        Rect frame;
        control->GetTextFrame(&frame);
        // Pascal string with its length in byte 0, zeroed so a control that writes nothing yields
        // empty text.
        unsigned char initial[256] = {0};
        control->GetInitialText(initial);
        StHilite hilite(gSelectColor);
        if (fTextEdit) TEDispose(fTextEdit);
        fTextEdit = TEStyleNew(&frame, &frame);
        if (fTextEdit) {
            TESetAlignment(teCenter, fTextEdit);
            TEActivate(fTextEdit);
            TESetText(initial + 1, initial[0], fTextEdit);
            // Selecting all text means the first keystroke replaces it.
            TESetSelect(0, 32767, fTextEdit);
            TEUpdate(&frame, fTextEdit);
        }
    }
    ForeBack(kBlack, gGrayBackColor);
}

void KorrinControl::StopTextEdit()
{
    if (!fTextEdit) return;
    ForeBack(kWhite, kBlack);
    if (fEditControl) {
        const uint32_t id = fEditControl->GetPublicParamID();
        // Writing the text back is wrapped in Override on and off only when the parameter can be
        // automated; unbound controls skip the wrap.
        const bool touch = id != kUnbound && fSettings && fSettings->CanAutomate(id);
        if (touch) fSettings->Override(id, true);
        Handle text = TextCopy(fTextEdit);
        if (text) {
            char** h = text;
            fEditControl->SetValueFromText(h);
            DisposeHandle(text);
        }
        if (touch) fSettings->Override(id, false);
    }
    // The field is disposed and cleared on every path past the first check, so a null fTextEdit
    // means no editing is in progress.
    TEDeactivate(fTextEdit);
    TEUpdate(&(**fTextEdit).viewRect, fTextEdit);
    TEDispose(fTextEdit);
    fTextEdit = nullptr;
    ForeBack(kBlack, gGrayBackColor);
}

void KorrinControl::KeyboardFocusChanged(bool gained)
{
    // Losing focus commits and ends editing; gaining it changes nothing.
    if (!gained) EndPellanKeyFocus();
}

void KorrinControl::Activate(bool active)
{
    // Deactivation commits the text but leaves fEditControl set. In both cases any help balloon is
    // hidden and help mode turned off.
    if (!active)
        StopTextEdit();
    else if (fHost)
        fHost->GetKeyFocus(true);
    if (fHelpMode) {
        if (fHelpControl) fHelpControl->HideHelpBalloon();
        fHelpControl = nullptr;
        fHelpMode = 0;
    }
}

// ---- Idle, cursor, help ----------------------------------------------------------------------

void KorrinControl::Idle()
{
    if (!fIdleEnabled) return;
    // Cleared while it runs, so an Idle reached again during this one returns at once.
    fIdleEnabled = false;
    ForeBack(kBlack, gGrayBackColor);
    {
        StHilite hilite(gSelectColor);
        if (fTextEdit) TEIdle(fTextEdit);
        for (size_t i = 0; i < fControls.size(); ++i)
            fControls[i]->Idle();
        if (fSettings) {
            for (size_t i = 0; i < fControls.size(); ++i) {
                PellanControl* c = fControls[i];
                const uint32_t id = c->GetPublicParamID();
                // Redraws only controls whose bound parameter the settings report as invalid,
                // fetching the new value first.
                if (id == kUnbound || !fSettings->IsInvalidParam(id)) continue;
                ForeBack(kBlack, gGrayBackColor);
                c->GetPublicValue();
                c->Draw();
            }
        }
    }
    IdleTasks();
    fIdleEnabled = true;
}

void KorrinControl::IdleTasks()
{
    Broadcast(FourCC("idle"));
    // The scan restarts from 0 after each deletion because TuneOut changes the dependant list.
    // Every one-shot dependant is tuned out and deleted after the idle broadcast.
    for (int32_t i = 0; i < CountDependants();) {
        Transceiver* listener = GetDependant(i);
        if (listener && listener->IsOneShot()) {
            listener->TuneOut(this);
            delete listener;
            i = 0;
        } else {
            ++i;
        }
    }
}

void KorrinControl::AdjustCursor(Point* where)
{
    if (!where) return;
    bool overControl = false;
    for (PellanControl* c : fControls) {
        Rect frame;
        c->GetFrame(&frame);
        if (!PtInRect(*where, &frame)) continue;
        overControl = true;
        // In help mode the balloon goes to the last enabled control under the point, and the
        // previous control's balloon is hidden.
        if (c->Enabled() && fHelpMode) {
            if (fHelpControl && fHelpControl != c) fHelpControl->HideHelpBalloon();
            c->ShowHelpBalloon();
            fHelpControl = c;
        }
    }
    // Over the panel but over no control, the balloon is hidden and the arrow cursor set. Outside
    // the panel nothing changes.
    if (!overControl && PtInRect(*where, &fFrame)) {
        if (fHelpControl) fHelpControl->HideHelpBalloon();
        fHelpControl = nullptr;
        InitCursor();
    }
}

void KorrinControl::SetHelp(int32_t mode)
{
    fHelpMode = mode;
    // Mode 0 also hides any balloon that is showing.
    if (mode == 0) {
        if (fHelpControl) fHelpControl->HideHelpBalloon();
        fHelpControl = nullptr;
    }
}

int32_t KorrinControl::GetHelp()
{
    return fHelpMode;
}

// ---- Frame and lookup ------------------------------------------------------------------------

void KorrinControl::GetFrame(Rect* frame)
{
    if (frame) *frame = fFrame;
}

void KorrinControl::SetFrame(Rect* frame)
{
    // Only moves the panel: a frame with the same top-left returns at once, even if its size
    // differs. Otherwise each control shifts by the offset; 10,20 to 30,25 moves each one 20 down
    // and 5 right.
    if (!frame || (frame->top == fFrame.top && frame->left == fFrame.left)) return;
    const int32_t dv = int32_t(frame->top) - fFrame.top, dh = int32_t(frame->left) - fFrame.left;
    fFrame = *frame;
    for (PellanControl* c : fControls) {
        QDRect32 r;
        c->GetFrame32(&r);
        c->SetFrame32(QDRect32{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh});
    }
}

void KorrinControl::MasSystemTask()
{
    if (fHost) fHost->Idle();
}

int32_t KorrinControl::FindParmID(Point pt)
{
    // Only the first control under the point, in layout order, counts. The result is -1 when that
    // control is unbound or when no control is there.
    for (PellanControl* c : fControls) {
        Rect frame;
        c->GetFrame(&frame);
        if (!PtInRect(pt, &frame)) continue;
        const uint32_t id = c->GetPublicParamID();
        return id == kUnbound ? -1 : int32_t(id);
    }
    return -1;
}

PellanControl* KorrinControl::FindPellanFromID(int32_t pellanID)
{
    for (PellanControl* c : fControls)
        if (c->GetPellanID() == pellanID) return c;
    return nullptr;
}

PellanControl* KorrinControl::GetPellan(int32_t index) const
{
    return index >= 0 && size_t(index) < fControls.size() ? fControls[size_t(index)] : nullptr;
}

void KorrinControl::ResetClickHistory()
{
    gLastClickPos = Point{0, 0};
    gLastClickTime = 0;
}

void KorrinControl::MakePaneValuesPublic()
{
    for (PellanControl* c : fControls)
        if (c->GetPublicParamID() > kUnbound) c->MakeValuePublic();
}

void KorrinControl::Override(uint32_t id, bool on)
{
    _Log("KorrinControl::Override:%s", on ? "yes" : "no");
    if (fSettings) fSettings->Override(id, on);
}

// ---- Parameters ------------------------------------------------------------------------------

int32_t KorrinControl::GetParamLong(uint32_t id)
{
    // Each parameter accessor forwards to the settings. Without settings, getters give 0, an empty
    // string or a zeroed FSSpec, and setters do nothing.
    return fSettings ? fSettings->GetParamLong(id) : 0;
}
void KorrinControl::SetParamLong(uint32_t id, int32_t value)
{
    if (fSettings) fSettings->SetParamLong(id, value);
}
float KorrinControl::GetParamFloat(uint32_t id)
{
    return fSettings ? fSettings->GetParamFloat(id) : 0.0f;
}
void KorrinControl::SetParamFloat(uint32_t id, float value)
{
    if (fSettings) fSettings->SetParamFloat(id, value);
}
void KorrinControl::GetParamCStr(uint32_t id, char* buffer)
{
    if (!buffer) return;
    buffer[0] = 0;
    if (fSettings) fSettings->GetParamCStr(id, buffer);
}
void KorrinControl::SetParamCStr(uint32_t id, const char* text)
{
    if (fSettings) fSettings->SetParamCStr(id, text);
}
void KorrinControl::GetParamFSSpec(uint32_t id, FSSpec* spec)
{
    if (!spec) return;
    *spec = FSSpec{};
    if (fSettings) fSettings->GetParamFSSpec(id, spec);
}
void KorrinControl::SetParamFSSpec(uint32_t id, const FSSpec* spec)
{
    if (fSettings) fSettings->SetParamFSSpec(id, spec);
}
int32_t KorrinControl::GetParamLongDefault(uint32_t id)
{
    return fSettings ? fSettings->GetParamLongDefault(id) : 0;
}
int32_t KorrinControl::GetParamLongMin(uint32_t id)
{
    return fSettings ? fSettings->GetParamLongMin(id) : 0;
}
int32_t KorrinControl::GetParamLongMax(uint32_t id)
{
    return fSettings ? fSettings->GetParamLongMax(id) : 0;
}
int32_t KorrinControl::GetParamLongCenter(uint32_t id)
{
    return fSettings ? fSettings->GetParamLongCenter(id) : 0;
}
float KorrinControl::GetParamFloatDefault(uint32_t id)
{
    return fSettings ? fSettings->GetParamFloatDefault(id) : 0.0f;
}
float KorrinControl::GetParamFloatMin(uint32_t id)
{
    return fSettings ? fSettings->GetParamFloatMin(id) : 0.0f;
}
float KorrinControl::GetParamFloatMax(uint32_t id)
{
    return fSettings ? fSettings->GetParamFloatMax(id) : 0.0f;
}
float KorrinControl::GetParamFloatCenter(uint32_t id)
{
    return fSettings ? fSettings->GetParamFloatCenter(id) : 0.0f;
}
