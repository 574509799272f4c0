/*
 * Builds modal dialogs from 'DLOG' and 'DITL' resources, draws their items with QuickDraw, and
 * runs the modal event loop that reports which item was hit. GetNewDialog parses the item list
 * into Item records owned by an OpaqueDialogPtr and creates the window. It then installs a
 * content-drawing handler that calls DrawDialog and adds the dialog to gDialogs, which every
 * lookup from a window or an item handle scans. Text items keep their characters in handles that
 * the dialog owns until DisposeDialog frees them along with the window. ModalDialog picks the
 * front dialog, then pulls events until a filter, click, key or empty queue yields an item.
 */
#include "platform/toolbox/ui/Dialogs.h"
#include "platform/toolbox/Files.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PictureImport.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// One DITL entry; type keeps the disable bit (128) as read, and box is in the window's local
// coordinates.
struct Item {
    DialogItemType type = 0;
    Rect box{0, 0, 0, 0};
    Handle text = nullptr;       // text items
    GWorldPtr picture = nullptr; // picture items that loaded
};

} // namespace

struct OpaqueDialogPtr {
    WindowRef window = nullptr;
    std::vector<Item> items;
    // Item number reported for return, enter, or an empty queue in ModalDialog.
    DialogItemIndex defaultItem = 1;
    EventHandlerRef handler = nullptr;
};

namespace
{

// Every live dialog, oldest first; ModalDialog falls back to the last one when the front window is
// not a dialog.
std::vector<DialogRef> gDialogs;

GWorldPtr LoadPicture(int16_t id)
{
    FSSpec resFile;
    // Pictures are looked up beside the current resource file, so that file's location is needed.
    if (FSSpecFromRefNum(CurResFile(), &resFile) != noErr) return nullptr;
    // Extensions are tried in this order; the first file that has an importer is used, and its
    // result is returned even when no world could be made for it.
    for (const char* format : {"%d.pct", "%d.png", "%d.jpg"}) {
        char name[16];
        std::snprintf(name, sizeof name, format, int(id));
        Str63 pname;
        pname[0] = uint8_t(std::strlen(name));
        std::memcpy(pname + 1, name, pname[0]);
        FSSpec spec;
        GraphicsImportComponent importer = nullptr;
        if (FSMakeFSSpec(resFile.vRefNum, resFile.parID, pname, &spec) != noErr ||
            GetGraphicsImporterForFile(&spec, &importer) != noErr)
            continue;
        Rect bounds{0, 0, 1, 1};
        GraphicsImportGetNaturalBounds(importer, &bounds);
        GWorldPtr world = nullptr;
        // A 32-bit world the size of the image, owned by the item and freed in FreeItems.
        if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == noErr) {
            GraphicsImportSetGWorld(importer, world, nullptr);
            GraphicsImportDraw(importer);
        }
        CloseComponent(importer);
        return world;
    }
    return nullptr;
}

void DrawItem(const Item& item)
{
    // Masking with 0x7F drops the disable bit, so disabled items draw like enabled ones.
    const DialogItemType t = DialogItemType(item.type & 0x7F);
    Rect box = item.box;
    if (t == kButtonDialogItem || t == kCheckBoxDialogItem || t == kRadioButtonDialogItem) {
        Str255 title{0};
        if (item.text) {
            // Item text has no length byte; it is copied into a Pascal string, capped at 255
            // characters.
            title[0] = uint8_t(std::min<Size>(GetHandleSize(item.text), 255));
            std::memcpy(title + 1, *item.text, title[0]);
        }
        if (t == kButtonDialogItem) {
            EraseRoundRect(&box, 8, 8);
            FrameRoundRect(&box, 8, 8);
            TETextBox(title + 1, title[0], &box, teCenter);
            FrameRoundRect(&box, 8, 8);
        } else {
            // Check boxes and radio buttons get a 12 by 12 mark at the top left and their label 16
            // pixels to the right.
            Rect mark{box.top, box.left, int16_t(box.top + 12), int16_t(box.left + 12)};
            FrameRect(&mark);
            Rect label{box.top, int16_t(box.left + 16), box.bottom, box.right};
            TETextBox(title + 1, title[0], &label, teFlushLeft);
        }
    } else if (t == kStaticTextDialogItem || t == kEditTextDialogItem) {
        const Size n = item.text ? GetHandleSize(item.text) : 0;
        TETextBox(n ? *item.text : "", n, &box, teFlushLeft);
        if (t == kEditTextDialogItem) {
            // The edit field's frame sits 3 pixels outside its box, clear of the text.
            InsetRect(&box, -3, -3);
            FrameRect(&box);
        }
    } else if (t == kPictureDialogItem && item.picture) {
        // The picture is copied from its own bounds into the item's box in the current port,
        // scaled when the sizes differ.
        CopyBits(GetPortBitMapForCopyBits(item.picture), GetPortBitMapForCopyBits(QDCurrentPort()),
                 &item.picture->portRect, &box, srcCopy, nullptr);
    }
}

OSStatus DialogWindowHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    // Every content draw event redraws the whole dialog; userData is the dialog passed when the
    // handler was installed.
    DrawDialog(static_cast<DialogRef>(userData));
    (void)event;
    return noErr;
}

DialogRef DialogOf(Handle itemHandle, size_t* index)
{
    // Linear search over all dialogs for the item that owns the handle; index receives its
    // zero-based position.
    for (DialogRef d : gDialogs)
        for (size_t i = 0; i < d->items.size(); ++i)
            if (d->items[i].text == itemHandle) {
                if (index) *index = i;
                return d;
            }
    return nullptr;
}

// Parses the item list into the dialog; false when the data are malformed.
bool ParseItems(DialogRef d, Handle ditl)
{
    const size_t size = size_t(GetHandleSize(ditl));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*ditl);
    if (size < 2) return false;
    int16_t count;
    // The count word holds one less than the number of items, so the loop runs count + 1 times,
    // and a negative count reads no items.
    std::memcpy(&count, p, 2);
    size_t at = 2;
    for (int i = 0; i <= count; ++i) {
        // Each entry has 4 bytes not read here, the box at 4, the type at 12, the data length at
        // 13, then the data; the first 14 bytes must be present before the length can be trusted.
        if (at + 14 > size) return false;
        Item item;
        std::memcpy(&item.box, p + at + 4, sizeof(Rect));
        item.type = p[at + 12];
        const size_t len = p[at + 13];
        if (at + 14 + len > size) return false;
        const DialogItemType t = DialogItemType(item.type & 0x7F);
        // A picture item whose data is 2 bytes long reads them as the ID that names its file.
        if (t == kPictureDialogItem && len == 2) {
            int16_t id;
            std::memcpy(&id, p + at + 14, 2);
            item.picture = LoadPicture(id);
        } else if (t != kUserDialogItem && t != kIconDialogItem && t != kResourceControlDialogItem) {
            // Any other item that is not a user, icon or control item keeps its data as text.
            PtrToHand(p + at + 14, &item.text, Size(len));
        }
        d->items.push_back(item);
        at += 14 + len;
        // Entries start on even offsets: after an entry with 5 data bytes at offset 2, at becomes
        // 21 and is rounded up to 22.
        at += at & 1;
    }
    return true;
}

void FreeItems(DialogRef d)
{
    // Frees whatever the parse made, so a dialog whose parse failed partway is cleaned up too.
    for (Item& item : d->items) {
        DisposeHandle(item.text);
        if (item.picture) DisposeGWorld(item.picture);
    }
    d->items.clear();
}

Item* ItemAt(DialogRef d, DialogItemIndex item)
{
    // Item numbers start at 1; 0, negative numbers and numbers past the end give null.
    if (!d || item < 1 || size_t(item) > d->items.size()) return nullptr;
    return &d->items[size_t(item) - 1];
}

} // namespace

DialogRef GetNewDialog(SInt16 dialogID, void*, WindowRef)
{
    Handle dlog = GetResource(FourCC("DLOG"), dialogID);
    // 21 bytes reach the title's length byte at offset 20; the fixed fields are bounds at 0,
    // window definition at 8, visible at 10 and item list ID at 18.
    if (!dlog || GetHandleSize(dlog) < 21) return nullptr;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*dlog);
    Rect bounds;
    std::memcpy(&bounds, p, sizeof bounds);
    const bool visible = p[10] != 0;
    int16_t itemsID;
    std::memcpy(&itemsID, p + 18, 2);
    Str255 title{0};
    // The title is cut to the bytes the resource actually holds.
    const size_t titleLength = std::min<size_t>(p[20], size_t(GetHandleSize(dlog)) - 21);
    title[0] = uint8_t(titleLength);
    std::memcpy(title + 1, p + 21, titleLength);
    Handle ditl = GetResource(FourCC("DITL"), itemsID);
    if (!ditl) return nullptr;

    auto* d = new OpaqueDialogPtr;
    // The DLOG's window definition: dBoxProc (1), plainDBox (2) and altDBoxProc (3) have no title bar;
    // the others (documentProc 0, movableDBoxProc 5, ...) have one.
    int16_t procID;
    std::memcpy(&procID, p + 8, 2);
    const WindowClass cls = procID >= 1 && procID <= 3 ? kModalWindowClass : kMovableModalWindowClass;
    // Items parsed so far are freed on either failure.
    if (!ParseItems(d, ditl) ||
        CreateNewWindow(cls, kWindowStandardHandlerAttribute, &bounds, &d->window) != noErr) {
        FreeItems(d);
        delete d;
        return nullptr;
    }
    SetWTitle(d->window, title);
    static const EventTypeSpec draw[] = {{kEventClassWindow, kEventWindowDrawContent}};
    InstallWindowEventHandler(d->window, DialogWindowHandler, 1, draw, d, &d->handler);
    SetWRefCon(d->window, 0);
    // Added last, so ModalDialog's fallback picks the newest dialog.
    gDialogs.push_back(d);
    BringToFront(d->window);
    if (visible) ShowWindow(d->window);
    return d;
}

void DisposeDialog(DialogRef dialog)
{
    auto it = std::find(gDialogs.begin(), gDialogs.end(), dialog);
    // A dialog not in the list, including one already disposed, is ignored.
    if (it == gDialogs.end()) return;
    gDialogs.erase(it);
    // The drawing handler is removed before the window it is installed on, and the items are freed
    // last.
    RemoveEventHandler(dialog->handler);
    DisposeWindow(dialog->window);
    FreeItems(dialog);
    delete dialog;
}

WindowRef GetDialogWindow(DialogRef dialog)
{
    return dialog ? dialog->window : nullptr;
}

CGrafPtr GetDialogPort(DialogRef dialog)
{
    return GetWindowPort(GetDialogWindow(dialog));
}

DialogRef GetDialogFromWindow(WindowRef window)
{
    for (DialogRef d : gDialogs)
        if (d->window == window) return d;
    return nullptr;
}

DialogItemIndex CountDITL(DialogRef dialog)
{
    return dialog ? DialogItemIndex(dialog->items.size()) : 0;
}

void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* type, Handle* handle, Rect* box)
{
    const Item* it = ItemAt(dialog, item);
    if (type) *type = it ? it->type : 0;
    if (handle) *handle = it ? it->text : nullptr;
    if (box) *box = it ? it->box : Rect{0, 0, 0, 0};
}

void GetDialogItemText(Handle item, Str255 text)
{
    if (!text) return;
    text[0] = 0;
    if (!item) return;
    text[0] = uint8_t(std::min<Size>(GetHandleSize(item), 255));
    std::memcpy(text + 1, *item, text[0]);
}

void SetDialogItemText(Handle item, ConstStr255Param text)
{
    if (!item || !text) return;
    // The handle is resized to the new length and holds no length byte.
    SetHandleSize(item, text[0]);
    if (text[0]) std::memcpy(*item, text + 1, text[0]);
    size_t index = 0;
    // Only the item's box is invalidated, which makes the next update redraw the dialog; a handle
    // that belongs to no dialog still gets the text.
    if (DialogRef d = DialogOf(item, &index)) InvalWindowRect(d->window, &d->items[index].box);
}

void DrawDialog(DialogRef dialog)
{
    if (!dialog) return;
    GrafPtr saved = QDCurrentPort();
    SetPortWindowPort(dialog->window);
    Rect all;
    GetPortBounds(GetWindowPort(dialog->window), &all);
    // The whole port is erased, then items draw in list order, so later items paint over earlier
    // ones.
    EraseRect(&all);
    for (const Item& item : dialog->items)
        DrawItem(item);
    SetPort(saved);
}

OSErr SetDialogDefaultItem(DialogRef dialog, DialogItemIndex item)
{
    if (!dialog) return paramErr;
    dialog->defaultItem = item;
    return noErr;
}

void ModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit)
{
    DialogItemIndex hit = 0;
    // Uses the front window's dialog, else the newest one; with none at all, only the filter or an
    // empty queue can end the loop.
    DialogRef dialog = GetDialogFromWindow(FrontWindow());
    if (!dialog && !gDialogs.empty()) dialog = gDialogs.back();
    for (;;) {
        // Pending updates are drawn before each wait.
        SolvaneUpdateWindows();
        EventRef e = nullptr;
        // A failed or empty receive ends the loop with the default item.
        if (ReceiveNextEvent(0, nullptr, kEventDurationForever, true, &e) != noErr || !e) {
            // Nothing left to read (a finished script): the default item.
            hit = dialog ? dialog->defaultItem : 1;
            break;
        }
        EventRecord record;
        const bool classic = ConvertEventRefToEventRecord(e, &record);
        // The filter sees only events that convert to an EventRecord; when it claims one, the
        // event is released here and the hit is whatever it stored, even 0.
        if (classic && filter) {
            DialogItemIndex filtered = 0;
            if (filter(dialog, &record, &filtered)) {
                ReleaseEvent(e);
                hit = filtered;
                break;
            }
        }
        if (classic && dialog && record.what == mouseDown) {
            Point local = record.where;
            GrafPtr saved = QDCurrentPort();
            SetPortWindowPort(dialog->window);
            // record.where is global; it is made local to the dialog's port, and the caller's port
            // is restored.
            GlobalToLocal(&local);
            SetPort(saved);
            // The first enabled button, check box or radio button that contains the click wins,
            // numbered from 1.
            for (size_t i = 0; i < dialog->items.size() && !hit; ++i) {
                const Item& item = dialog->items[i];
                const DialogItemType t = DialogItemType(item.type & 0x7F);
                const bool control =
                    t == kButtonDialogItem || t == kCheckBoxDialogItem || t == kRadioButtonDialogItem;
                if (control && !(item.type & kItemDisableBit) && PtInRect(local, &item.box))
                    hit = DialogItemIndex(i + 1);
            }
        } else if (classic && dialog && record.what == keyDown) {
            const char c = char(record.message & charCodeMask);
            // Character code 13 is return and 3 is enter.
            if (c == 13 || c == 3) hit = dialog->defaultItem;
        } else if (!classic) {
            // Events with no classic form go to the dispatcher so other handlers keep working;
            // classic events the dialog does not use are only released.
            SendEventToEventTarget(e, GetEventDispatcherTarget());
        }
        ReleaseEvent(e);
        // A hit of 0 means keep waiting.
        if (hit) break;
    }
    if (itemHit) *itemHit = hit;
}
