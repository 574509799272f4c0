/*
 * Thin wrappers over Toolbox calls: rectangle and origin conversions in the current port, coloured
 * text drawing that turns C strings into Pascal strings, catalog queries built on one FSRef
 * lookup, key tests against the GetKeys bit map, and dialog helpers. The modal forms all end in
 * one runner that builds, fills and shows the dialog, then loops until item 1. The text forms
 * convert C strings to Pascal first and open the plug-in's resource scope before that runner.
 */
#include "framework/editor/ToolboxUtils.h"
#include "framework/editor/StackSavers.h"

#include "framework/core/WithShLibRes.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Windows.h"

#include <cstring>
#include <initializer_list>

void Local2Global(Rect* r)
{
    if (!r) return;
    // Point stores v before h, so each corner is built from top then left, or bottom then right.
    Point tl{r->top, r->left}, br{r->bottom, r->right};
    LocalToGlobal(&tl);
    LocalToGlobal(&br);
    *r = Rect{tl.v, tl.h, br.v, br.h};
}

void Local2Global(Rect& r)
{
    Local2Global(&r);
}

void GetPortOrigin(int16_t* h, int16_t* v)
{
    Rect bounds;
    GetPortBounds(QDCurrentPort(), &bounds);
    if (h) *h = bounds.left;
    if (v) *v = bounds.top;
}

void GetPortOrigin(Point* origin)
{
    if (origin) GetPortOrigin(&origin->h, &origin->v);
}

void SetOrigin(Point origin)
{
    SetOrigin(origin.h, origin.v);
}

void DrawPStringAt(ConstStr255Param text, int16_t h, int16_t v, const RGBColor& color)
{
    if (!text) return;
    StForeColor saved(color);
    MoveTo(h, v);
    DrawString(text);
}

void DrawCStringAt(const char* text, int16_t h, int16_t v, const RGBColor& color)
{
    if (!text) return;
    Str255 p;
    // The length is capped at 255 so it fits the length byte; a 300-character string draws its
    // first 255.
    const size_t n = strnlen(text, 255);
    p[0] = uint8_t(n);
    std::memcpy(p + 1, text, n);
    DrawPStringAt(p, h, v, color);
}

namespace
{
OSErr CatalogInfo(const FSSpec* spec, FSCatalogInfo* info)
{
    if (!spec) return paramErr;
    FSRef ref;
    OSErr err = FSpMakeFSRef(spec, &ref);
    if (err != noErr) return err;
    // Only node flags and node ID are requested, the two fields IsFolder and GetFolderDirID read;
    // a failed FSRef conversion returns its error unchanged.
    return FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID, info, nullptr, nullptr, nullptr);
}
} // namespace

bool IsFolder(const FSSpec* spec)
{
    FSCatalogInfo info{};
    return CatalogInfo(spec, &info) == noErr && (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

OSErr GetFolderDirID(const FSSpec* spec, int32_t* dirID)
{
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(spec, &info);
    if (err != noErr) return err;
    if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) return dirNFErr;
    if (dirID) *dirID = info.nodeID;
    return noErr;
}

bool IsKeyDown(int16_t keyCode)
{
    if (keyCode < 0 || keyCode > 127) return false;
    KeyMap keys{};
    GetKeys(keys);
    const auto* bytes = reinterpret_cast<const uint8_t*>(keys);
    // Byte code / 8, bit code % 8: Option, code 58, is bit 2 of byte 7.
    return (bytes[keyCode >> 3] >> (keyCode & 7)) & 1;
}

bool CommandKeyDown()
{
    return IsKeyDown(55);
}
bool ShiftKeyDown()
{
    return IsKeyDown(56);
}
bool OptionKeyDown()
{
    return IsKeyDown(58);
}
bool ControlKeyDown()
{
    return IsKeyDown(59);
}

void SetDialogItemPText(DialogRef dialog, int16_t item, ConstStr255Param text)
{
    DialogItemType type = 0;
    Handle handle = nullptr;
    Rect box;
    GetDialogItem(dialog, item, &type, &handle, &box);
    // An item with no handle, or a null text, leaves the dialog unchanged.
    if (handle && text) SetDialogItemText(handle, text);
}

void GetDialogItemRect(DialogRef dialog, int16_t item, Rect* r)
{
    DialogItemType type = 0;
    Handle handle = nullptr;
    // The box starts empty, so r reads empty whenever GetDialogItem leaves box untouched.
    Rect box{0, 0, 0, 0};
    GetDialogItem(dialog, item, &type, &handle, &box);
    if (r) *r = box;
}

namespace
{

struct TextItem {
    int16_t item;
    ConstStr255Param text;
};

void RunModalDialog(int16_t dialogID, std::initializer_list<TextItem> items)
{
    // WindowRef(-1) places the dialog in front of every window; a null result returns before
    // anything else is done.
    DialogRef dialog = GetNewDialog(dialogID, nullptr, WindowRef(-1));
    if (!dialog) return;
    for (const TextItem& t : items)
        SetDialogItemPText(dialog, t.item, t.text);
    // The dialog's port becomes current, black on white, for drawing; the previous port comes back
    // when this scope ends, after the dialog is disposed.
    StPort port(GetDialogPort(dialog));
    const RGBColor black{0, 0, 0}, white{65535, 65535, 65535};
    RGBForeColor(&black);
    RGBBackColor(&white);
    ShowWindow(GetDialogWindow(dialog));
    // ModalDialog takes its events from the editor's queue; a dialog with no event left to read
    // answers item 1, so this loop ends even when nobody is there to click.
    DialogItemIndex hit = 0;
    do
        ModalDialog(nullptr, &hit);
    while (hit != 1);
    DisposeDialog(dialog);
}

void ToPascal(const char* text, Str255 out)
{
    // A null text becomes an empty Pascal string.
    const size_t n = text ? strnlen(text, 255) : 0;
    out[0] = uint8_t(n);
    if (n) std::memcpy(out + 1, text, n);
}

} // namespace

void ShowModalDialog(int16_t dialogID)
{
    RunModalDialog(dialogID, {});
}

void ShowModalDialog(int16_t dialogID, int16_t item, ConstStr255Param text)
{
    WithShLibRes scope;
    RunModalDialog(dialogID, {{item, text}});
}

void ShowModalDialog(int16_t dialogID, int16_t item1, ConstStr255Param text1, int16_t item2,
                     ConstStr255Param text2)
{
    WithShLibRes scope;
    RunModalDialog(dialogID, {{item1, text1}, {item2, text2}});
}

void ShowModalDialog(int16_t dialogID, int16_t item, const char* text)
{
    Str255 p;
    ToPascal(text, p);
    ShowModalDialog(dialogID, item, p);
}

void ShowModalDialog(int16_t dialogID, int16_t item1, const char* text1, int16_t item2, const char* text2)
{
    Str255 p1, p2;
    ToPascal(text1, p1);
    ToPascal(text2, p2);
    ShowModalDialog(dialogID, item1, p1, item2, p2);
}
