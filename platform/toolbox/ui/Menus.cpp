/*
 * Keeps every menu as a heap object in a registry of live menus, plus an ordered menu list of
 * inserted menus, each holding items, per-item byte properties and an optional definition
 * procedure. Every public call checks the menu against the registry first, so null or unknown refs
 * do nothing or return paramErr. Sizing, placing, drawing, hit-testing and highlighting all go
 * through the menu's definition (Def), and StandardMenuDef is the default one, drawing with
 * QuickDraw. PopUpMenuSelect sizes and places a menu, opens it in overlay windows through Tracker,
 * then runs Track on the event layer until a release, Escape, a press outside or an exhausted
 * simulated script. Only one pop-up can be open at a time; gOpenMenu records it.
 */
#include "platform/toolbox/ui/Menus.h"

#include "platform/toolbox/ui/CoreGraphics.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/EventsPrivate.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// One row of a menu. Text "-" makes a separator, which Enabled never reports as selectable. mark
// is a character (noMark, checkMark or any other glyph), key the command-key character, and style
// a face passed to TextFace when drawn.
struct Item {
    std::string text; // Mac Roman, at most 255 bytes
    bool enabled = true;
    uint8_t mark = noMark;
    uint8_t key = 0;
    uint8_t style = 0;
    uint8_t icon = 0;
};

// A property is keyed by item, creator and tag; item 0 is accepted and stands for the menu itself.
// The bytes are a private copy of what the caller passed.
struct Property {
    MenuItemIndex item;
    PropertyCreator creator;
    PropertyTag tag;
    std::vector<uint8_t> bytes;
};

} // namespace

// width and height are written by the definition's size message (or SetMenuWidth/Height) and read
// when a pop-up is placed.
struct OpaqueMenuRef {
    MenuID id = 0;
    std::string title;
    std::vector<Item> items;
    bool enabled = true; // item 0: the whole menu
    SInt16 width = 0;
    SInt16 height = 0;
    MenuDefUPP def = nullptr; // null: the standard definition
    std::vector<Property> properties;
};

namespace
{

// Live looks menus up here; MakeMenu adds and FreeMenu removes. A menu can be live without being
// in gMenuList.
std::vector<MenuRef> gMenus;    // every live menu
std::vector<MenuRef> gMenuList; // inserted menus, in order
// Set only while PopUpMenuSelect tracks; it blocks a second pop-up and makes DisposeMenu refuse
// that menu.
MenuRef gOpenMenu = nullptr;
SolvaneMenus::OpenHook gOpenHook = nullptr;
void* gOpenHookData = nullptr;

// Linear search of the registry, so null or any pointer not made by MakeMenu is refused.
bool Live(MenuRef m)
{
    return m && std::find(gMenus.begin(), gMenus.end(), m) != gMenus.end();
}

MenuDefUPP Def(MenuRef m)
{
    return m->def ? m->def : SolvaneMenus::StandardMenuDef;
}

// Items are 1-based: index 0, indexes past the end and non-live menus all give null.
Item* ItemAt(MenuRef m, MenuItemIndex item)
{
    if (!Live(m) || item < 1 || item > m->items.size()) return nullptr;
    return &m->items[item - 1];
}

// A Pascal string is a length byte followed by that many bytes; a null pointer reads as empty
// text.
std::string FromPascal(ConstStr255Param s)
{
    return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// Text longer than 255 bytes is cut: a 300-byte string comes out with length 255 and its first 255
// bytes.
void ToPascal(const std::string& s, Str255 out)
{
    out[0] = uint8_t(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

// There is at most one match, because SetMenuItemProperty overwrites an existing entry instead of
// adding a second.
Property* FindProperty(MenuRef m, MenuItemIndex item, PropertyCreator creator, PropertyTag tag)
{
    for (Property& p : m->properties)
        if (p.item == item && p.creator == creator && p.tag == tag) return &p;
    return nullptr;
}

// Appends one item parsed from the metacharacter text of a single item.
void AppendParsed(MenuRef m, const std::string& spec)
{
    // A leading '(' disables the item. '!' takes the next character as the mark and '/' as the
    // command key; '^' and '<' swallow their next character with no effect. A metacharacter in
    // last place has nothing to take and stays in the text. Example: "(Save/S" gives a disabled
    // item "Save" with key 'S'; "Bold<B" gives "Bold".
    Item item;
    std::string text;
    size_t i = 0;
    if (i < spec.size() && spec[i] == '(') {
        item.enabled = false;
        ++i;
    }
    for (; i < spec.size(); ++i) {
        const char c = spec[i];
        if ((c == '!' || c == '^' || c == '/' || c == '<') && i + 1 < spec.size()) {
            if (c == '!') item.mark = uint8_t(spec[i + 1]);
            if (c == '/') item.key = uint8_t(spec[i + 1]);
            ++i;
            continue;
        }
        text += c;
    }
    // A lone "-" is a separator, so it is disabled even without '('.
    if (text == "-") item.enabled = false;
    item.text = text;
    m->items.push_back(item);
}

// Only registers the menu; no definition message is sent here, callers that need kMenuInitMsg send
// it themselves.
MenuRef MakeMenu(MenuID id)
{
    auto* m = new OpaqueMenuRef;
    m->id = id;
    gMenus.push_back(m);
    return m;
}

// The menu must be live: find must succeed for the erase. It is also dropped from the menu list,
// so no inserted menu is left dangling.
void FreeMenu(MenuRef m)
{
    gMenus.erase(std::find(gMenus.begin(), gMenus.end(), m));
    gMenuList.erase(std::remove(gMenuList.begin(), gMenuList.end(), m), gMenuList.end());
    delete m;
}

// ---- The standard definition -------------------------------------------------------------------

constexpr int16_t kFont = 0; // DejaVu Sans
constexpr int16_t kSize = 12;
// Separators take kSeparatorHeight instead. Example: items A, "-", B give a standard height of 4 +
// 20 + 9 + 20 + 4 = 57.
constexpr int32_t kRowHeight = 20;
constexpr int32_t kSeparatorHeight = 9;
constexpr int32_t kPad = 4;         // above the first and below the last row
constexpr int32_t kMarkColumn = 24; // the check mark's column, left of the text
constexpr int32_t kRightMargin = 20;
constexpr int32_t kMinWidth = 64;

// QuickDraw components run 0..65535.
const RGBColor kMenuBack{63993, 63993, 63993}; // #F9F9F9
const RGBColor kBorder{39321, 39321, 39321};   // #999999
const RGBColor kText{6682, 6682, 6682};        // #1A1A1A
const RGBColor kDimText{38550, 38550, 38550};  // #969696
const RGBColor kRule{55512, 55512, 55512};     // #D8D8D8
const RGBColor kSelect{12336, 28784, 55255};   // #3070D7
const RGBColor kWhite{65535, 65535, 65535};

bool IsSeparator(const Item& item)
{
    return item.text == "-";
}

int32_t RowHeight(const Item& item)
{
    return IsSeparator(item) ? kSeparatorHeight : kRowHeight;
}

// The port the standard definition measures text in when nothing else is at hand.
GWorldPtr MeasurePort()
{
    // Built once on the first call and kept for the life of the process; a 1x1 port is enough
    // since only text widths are taken from it.
    static GWorldPtr world = [] {
        GWorldPtr w = nullptr;
        const Rect r{0, 0, 1, 1};
        NewGWorld(&w, 32, &r, nullptr, nullptr, 0);
        return w;
    }();
    return world;
}

int32_t TextWidthOf(const std::string& text)
{
    // The caller's port is saved and restored, so measuring during drawing leaves the drawing port
    // intact. Font and size match DrawStandardItem so widths agree with drawn text.
    GrafPtr saved = QDCurrentPort();
    SetPort(MeasurePort());
    TextFont(kFont);
    TextSize(kSize);
    Str255 s;
    ToPascal(text, s);
    const int32_t w = StringWidth(s);
    SetPort(saved);
    return w;
}

// Row rectangle of item (1-based) in a menu whose rectangle is r; empty outside.
Rect StandardItemRect(MenuRef m, const Rect& r, MenuItemIndex item)
{
    // Rows are stacked from r.top + kPad, each taking RowHeight. Example: r.top 100 and item 1 a
    // separator put item 2 at 113..133. A row is cut at r.bottom, and a row wholly below it, or an
    // item out of range, gives the empty rect.
    int32_t top = r.top + kPad;
    for (MenuItemIndex i = 1; i <= m->items.size(); ++i) {
        const int32_t h = RowHeight(m->items[i - 1]);
        if (i == item) {
            const int32_t bottom = std::min<int32_t>(top + h, r.bottom);
            if (bottom <= top) break;
            return Rect{int16_t(top), r.left, int16_t(bottom), r.right};
        }
        top += h;
    }
    return Rect{0, 0, 0, 0};
}

// Needs the whole menu enabled, the item enabled and the item not a separator; DrawStandardItem
// and the find-item message rely on this.
bool Enabled(MenuRef m, MenuItemIndex item)
{
    const Item* it = ItemAt(m, item);
    return it && m->enabled && it->enabled && !IsSeparator(*it);
}

void DrawCheck(const Rect& row, const RGBColor& colour)
{
    // Draws through a CoreGraphics context on the current port; if the context cannot be had, no
    // mark is drawn.
    CGrafPtr port = QDCurrentPort();
    CGContextRef cg = nullptr;
    if (QDBeginCGContext(port, &cg) != noErr) return;
    Rect bounds;
    GetPortBounds(port, &bounds);
    // Context y runs up from the port's bottom.
    auto X = [&](int32_t h) { return CGFloat(h - bounds.left); };
    auto Y = [&](int32_t v) { return CGFloat(bounds.bottom - v); };
    // The tick starts 8 pixels in from the row's left and is centred on the row; the half-pixel
    // offsets put the 2-pixel stroke on pixel centres.
    const int32_t cx = row.left + 8, cy = row.top + (row.bottom - row.top) / 2;
    CGContextSetShouldAntialias(cg, true);
    CGContextSetRGBStrokeColor(cg, colour.red / 65535.0f, colour.green / 65535.0f, colour.blue / 65535.0f, 1);
    CGContextSetLineWidth(cg, 2.0f);
    CGContextBeginPath(cg);
    CGContextMoveToPoint(cg, X(cx), Y(cy) + 0.5f);
    CGContextAddLineToPoint(cg, X(cx + 3) + 0.5f, Y(cy + 4));
    CGContextAddLineToPoint(cg, X(cx + 10), Y(cy - 5));
    CGContextStrokePath(cg);
    QDEndCGContext(port, &cg);
}

void DrawStandardItem(MenuRef m, const Rect& menuRect, MenuItemIndex item, bool selected)
{
    const Item* it = ItemAt(m, item);
    if (!it) return;
    Rect row = StandardItemRect(m, menuRect, item);
    if (EmptyRect(&row)) return;
    // The background stops one pixel short of each side so the menu's frame drawn by
    // DrawStandardMenu is not painted over.
    Rect inner = row;
    inner.left = int16_t(inner.left + 1);
    inner.right = int16_t(inner.right - 1);
    RGBForeColor(&kMenuBack);
    PaintRect(&inner);
    if (IsSeparator(*it)) {
        RGBForeColor(&kRule);
        // The rule sits at the separator's vertical middle, inset 8 pixels left and 9 right.
        const int16_t v = int16_t(row.top + kSeparatorHeight / 2);
        MoveTo(int16_t(row.left + 8), v);
        LineTo(int16_t(row.right - 9), v);
        return;
    }
    const bool enabled = Enabled(m, item);
    // A disabled item never shows as selected, even when asked.
    selected = selected && enabled;
    if (selected) {
        Rect band = inner;
        InsetRect(&band, 3, 1);
        RGBForeColor(&kSelect);
        PaintRoundRect(&band, 6, 6);
    }
    const RGBColor& ink = selected ? kWhite : enabled ? kText : kDimText;
    // The check mark is stroked as a vector shape; any other mark is drawn as a character in the
    // same column.
    if (it->mark == checkMark)
        DrawCheck(row, ink);
    else if (it->mark != noMark) {
        RGBForeColor(&ink);
        MoveTo(int16_t(row.left + 8), int16_t(row.bottom - 6));
        DrawChar(it->mark);
    }
    TextFont(kFont);
    TextSize(kSize);
    TextFace(it->style);
    TextMode(srcOr);
    RGBForeColor(&ink);
    Str255 s;
    ToPascal(it->text, s);
    // Text starts at kMarkColumn, baseline 6 pixels above the row's bottom, the same baseline as
    // character marks.
    MoveTo(int16_t(row.left + kMarkColumn), int16_t(row.bottom - 6));
    DrawString(s);
    // The face is put back so later drawing in the port is not left styled.
    TextFace(normal);
}

void DrawStandardMenu(MenuRef m, const Rect& r)
{
    // Fills and frames the whole rectangle, then draws every item unselected.
    RGBForeColor(&kMenuBack);
    PaintRect(&r);
    for (MenuItemIndex i = 1; i <= m->items.size(); ++i)
        DrawStandardItem(m, r, i, false);
    RGBForeColor(&kBorder);
    FrameRect(&r);
}

} // namespace

// ---- Making and freeing ------------------------------------------------------------------------

OSStatus CreateNewMenu(MenuID menuID, MenuAttributes, MenuRef* outMenu)
{
    // The attributes are ignored; the menu gets the standard definition and no init message.
    if (!outMenu) return paramErr;
    *outMenu = MakeMenu(menuID);
    return noErr;
}

MenuRef NewMenu(MenuID menuID, ConstStr255Param title)
{
    // The menu is live but not in the menu list until InsertMenu.
    MenuRef m = MakeMenu(menuID);
    m->title = FromPascal(title);
    return m;
}

OSStatus SetMenuDefinition(MenuRef menu, const MenuDefSpec* def)
{
    if (!Live(menu)) return paramErr;
    if (def && (def->defType != kMenuDefProcPtr || !def->u.defProc)) return paramErr;
    Rect none{0, 0, 0, 0};
    SInt16 which = 0;
    // The current definition gets kMenuDisposeMsg before it is replaced; a null def puts the
    // standard one back.
    Def(menu)(kMenuDisposeMsg, menu, &none, Point{0, 0}, &which);
    menu->def = def ? def->u.defProc : nullptr;
    which = 0;
    Def(menu)(kMenuInitMsg, menu, &none, Point{0, 0}, &which);
    // A nonzero which from the init message means failure: the menu falls back to the standard
    // definition, and a negative value is returned as the status.
    if (which != 0) {
        // The definition could not set itself up: the menu keeps the standard one.
        menu->def = nullptr;
        return which < 0 ? OSStatus(which) : paramErr;
    }
    return noErr;
}

OSStatus CreateCustomMenu(const MenuDefSpec* def, MenuID menuID, MenuAttributes, MenuRef* outMenu)
{
    if (!outMenu) return paramErr;
    *outMenu = nullptr;
    if (!def || def->defType != kMenuDefProcPtr || !def->u.defProc) return paramErr;
    MenuRef m = MakeMenu(menuID);
    m->def = def->u.defProc;
    Rect none{0, 0, 0, 0};
    SInt16 which = 0;
    // The init message runs before the caller sees the menu; on failure the menu is freed and
    // outMenu stays null.
    m->def(kMenuInitMsg, m, &none, Point{0, 0}, &which);
    if (which != 0) {
        FreeMenu(m);
        return which < 0 ? OSStatus(which) : paramErr;
    }
    *outMenu = m;
    return noErr;
}

MenuRef GetMenu(SInt16 resourceID)
{
    Handle h = GetResource(FourCC("MENU"), resourceID);
    if (!h) return nullptr;
    const size_t size = size_t(GetHandleSize(h));
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    // The resource holds a 2-byte ID at 0, 4 enable flags at 10 and the Pascal title at 14, so at
    // least 15 bytes are needed. Both fields are copied as they lie in memory.
    if (size < 15) return nullptr;
    MenuID id;
    std::memcpy(&id, p, 2);
    uint32_t flags;
    std::memcpy(&flags, p + 10, 4);
    size_t at = 14;
    const size_t titleLength = p[at];
    if (at + 1 + titleLength > size) return nullptr;
    MenuRef m = MakeMenu(id);
    m->title.assign(reinterpret_cast<const char*>(p + at + 1), titleLength);
    // Flag bit 0 enables the menu and bit n enables item n; items past 31 have no bit and are
    // always enabled. Example: flags 0b1011 enable the menu and items 1 and 3.
    m->enabled = flags & 1;
    at += 1 + titleLength;
    // Each item is a Pascal string followed by icon, key, mark and style bytes; a zero length byte
    // or the end of data ends the list. A truncated item frees the half-built menu.
    while (at < size && p[at] != 0) {
        const size_t n = p[at];
        if (at + 1 + n + 4 > size) {
            FreeMenu(m);
            return nullptr;
        }
        Item item;
        item.text.assign(reinterpret_cast<const char*>(p + at + 1), n);
        at += 1 + n;
        item.icon = p[at];
        item.key = p[at + 1];
        item.mark = p[at + 2];
        item.style = p[at + 3];
        at += 4;
        const size_t index = m->items.size() + 1;
        item.enabled = index > 31 || (flags >> index) & 1;
        m->items.push_back(item);
    }
    return m;
}

void DisposeMenu(MenuRef menu)
{
    // The open pop-up's menu cannot be disposed while it is tracked.
    if (!Live(menu) || menu == gOpenMenu) return;
    Rect none{0, 0, 0, 0};
    SInt16 which = 0;
    Def(menu)(kMenuDisposeMsg, menu, &none, Point{0, 0}, &which);
    // The dispose message may have freed the menu already, so liveness is checked again before
    // freeing.
    if (Live(menu)) FreeMenu(menu);
}

// ---- The menu list -------------------------------------------------------------------------------

void InsertMenu(MenuRef menu, MenuID beforeID)
{
    // Ignored when any menu with the same ID, itself included, is already in the list.
    if (!Live(menu) || GetMenuHandle(menu->id)) return;
    auto it = gMenuList.end();
    // beforeID 0, hierMenu or an ID not in the list all append at the end, since find_if then
    // returns end.
    if (beforeID != hierMenu && beforeID != 0)
        it = std::find_if(gMenuList.begin(), gMenuList.end(), [&](MenuRef m) { return m->id == beforeID; });
    gMenuList.insert(it, menu);
}

void MacInsertMenu(MenuRef menu, MenuID beforeID)
{
    InsertMenu(menu, beforeID);
}

void DeleteMenu(MenuID menuID)
{
    // Only the first menu with that ID leaves the list; the menu itself stays live.
    auto it = std::find_if(gMenuList.begin(), gMenuList.end(), [&](MenuRef m) { return m->id == menuID; });
    if (it != gMenuList.end()) gMenuList.erase(it);
}

MenuRef GetMenuHandle(MenuID menuID)
{
    // Searches only inserted menus, so a live menu not in the list is not found by ID.
    for (MenuRef m : gMenuList)
        if (m->id == menuID) return m;
    return nullptr;
}

MenuRef GetMenuRef(MenuID menuID)
{
    return GetMenuHandle(menuID);
}

MenuID GetMenuID(MenuRef menu)
{
    return Live(menu) ? menu->id : 0;
}

// ---- Items ----------------------------------------------------------------------------------------

void AppendMenu(MenuRef menu, ConstStr255Param data)
{
    if (!Live(menu) || !data) return;
    const std::string all = FromPascal(data);
    size_t start = 0;
    // The text is split at ';' and '\r', and every piece becomes an item, empty ones too: "A;;B"
    // gives three items, the middle one with empty text.
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == ';' || all[i] == '\r') {
            AppendParsed(menu, all.substr(start, i - start));
            start = i + 1;
        }
    }
}

void MacAppendMenu(MenuRef menu, ConstStr255Param data)
{
    AppendMenu(menu, data);
}

OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text)
{
    // Unlike AppendMenu the text is taken literally, with no metacharacters; a null text gives an
    // empty item.
    if (!Live(menu)) return paramErr;
    Item item;
    item.text = FromPascal(text);
    menu->items.push_back(item);
    return noErr;
}

void InsertMenuItem(MenuRef menu, ConstStr255Param itemString, MenuItemIndex afterItem)
{
    if (!Live(menu)) return;
    // afterItem is clamped to the item count; 0 inserts at the top.
    const size_t at = std::min<size_t>(afterItem, menu->items.size());
    // The text is parsed through a short-lived scratch menu, which is registered and freed again
    // here and never enters the menu list.
    MenuRef scratch = MakeMenu(0);
    AppendMenu(scratch, itemString);
    const size_t added = scratch->items.size();
    menu->items.insert(menu->items.begin() + long(at), scratch->items.begin(), scratch->items.end());
    FreeMenu(scratch);
    // Properties of the items after the insertion move with them: inserting two items after item 2
    // turns a property of item 3 into one of item 5. Menu-level properties (item 0) never move.
    for (Property& p : menu->properties)
        if (p.item > at) p.item = MenuItemIndex(p.item + added);
}

void DeleteMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (!ItemAt(menu, item)) return;
    // Properties of the deleted item go with it, and those of later items are renumbered down by
    // one.
    menu->items.erase(menu->items.begin() + (item - 1));
    auto& props = menu->properties;
    props.erase(std::remove_if(props.begin(), props.end(), [&](const Property& p) { return p.item == item; }),
                props.end());
    for (Property& p : props)
        if (p.item > item) --p.item;
}

UInt16 CountMenuItems(MenuRef menu)
{
    // A non-live menu counts as 0 items.
    return Live(menu) ? UInt16(menu->items.size()) : 0;
}

UInt16 CountMItems(MenuRef menu)
{
    return CountMenuItems(menu);
}

void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param text)
{
    if (Item* it = ItemAt(menu, item)) it->text = FromPascal(text);
}

void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 text)
{
    if (!text) return;
    text[0] = 0;
    if (const Item* it = ItemAt(menu, item)) ToPascal(it->text, text);
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked)
{
    // Overwrites any other mark character the item had.
    if (Item* it = ItemAt(menu, item)) it->mark = checked ? checkMark : noMark;
}

void MacCheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked)
{
    CheckMenuItem(menu, item, checked);
}

void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar)
{
    if (Item* it = ItemAt(menu, item)) it->mark = uint8_t(markChar);
}

void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar)
{
    if (!markChar) return;
    const Item* it = ItemAt(menu, item);
    *markChar = it ? it->mark : 0;
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item)
{
    // Item 0 means the whole menu; ItemAt refuses 0, so only one of the two lines acts.
    if (item == 0 && Live(menu)) menu->enabled = true;
    if (Item* it = ItemAt(menu, item)) it->enabled = true;
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (item == 0 && Live(menu)) menu->enabled = false;
    if (Item* it = ItemAt(menu, item)) it->enabled = false;
}

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item)
{
    // A disabled menu makes every item, and item 0, report false. Unlike Enabled, a separator
    // reports its own flag here, which is false unless changed.
    if (!Live(menu) || !menu->enabled) return false;
    if (item == 0) return true;
    const Item* it = ItemAt(menu, item);
    return it && it->enabled;
}

void GetMenuTitle(MenuRef menu, Str255 title)
{
    if (!title) return;
    title[0] = 0;
    if (Live(menu)) ToPascal(menu->title, title);
}

// ---- Properties -----------------------------------------------------------------------------------

OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             UInt32 size, const void* data)
{
    // Data may be null only when size is 0, which stores an empty property.
    if (!Live(menu) || (size && !data)) return paramErr;
    // Item 0 passes this check and stores a menu-level property.
    if (item > menu->items.size()) return menuItemNotFoundErr;
    if (creator == 0) return menuPropertyInvalidErr;
    Property* p = FindProperty(menu, item, creator, tag);
    if (!p) {
        // A new key appends an entry; an existing one has its bytes replaced below.
        menu->properties.push_back(Property{item, creator, tag, {}});
        p = &menu->properties.back();
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    p->bytes.assign(bytes, bytes + size);
    return noErr;
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             UInt32 bufferSize, UInt32* actualSize, void* buffer)
{
    if (!Live(menu)) return paramErr;
    if (item > menu->items.size()) return menuItemNotFoundErr;
    const Property* p = FindProperty(menu, item, creator, tag);
    if (!p) return menuPropertyNotFoundErr;
    if (actualSize) *actualSize = UInt32(p->bytes.size());
    // At most bufferSize bytes are copied; actualSize always gets the full stored size, so a call
    // with no buffer asks for the size only.
    if (buffer) std::memcpy(buffer, p->bytes.data(), std::min<size_t>(bufferSize, p->bytes.size()));
    return noErr;
}

OSStatus GetMenuItemPropertySize(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                                 UInt32* size)
{
    return GetMenuItemProperty(menu, item, creator, tag, 0, size, nullptr);
}

OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag)
{
    // No item range check here: a missing key of any item gives menuPropertyNotFoundErr.
    if (!Live(menu)) return paramErr;
    auto& props = menu->properties;
    auto it = std::find_if(props.begin(), props.end(), [&](const Property& p) {
        return p.item == item && p.creator == creator && p.tag == tag;
    });
    if (it == props.end()) return menuPropertyNotFoundErr;
    props.erase(it);
    return noErr;
}

// ---- Size -------------------------------------------------------------------------------------------

SInt16 GetMenuWidth(MenuRef menu)
{
    return Live(menu) ? menu->width : 0;
}

SInt16 GetMenuHeight(MenuRef menu)
{
    return Live(menu) ? menu->height : 0;
}

void SetMenuWidth(MenuRef menu, SInt16 width)
{
    if (Live(menu)) menu->width = width;
}

void SetMenuHeight(MenuRef menu, SInt16 height)
{
    if (Live(menu)) menu->height = height;
}

void CalcMenuSize(MenuRef menu)
{
    if (!Live(menu)) return;
    Rect screen;
    // The limit is the desktop's height in v and width in h, which the standard definition uses as
    // caps on the size.
    GetRegionBounds(GetGrayRgn(), &screen);
    const Point limit{int16_t(screen.bottom - screen.top), int16_t(screen.right - screen.left)};
    SInt16 which = 0;
    Def(menu)(kMenuSizeMsg, menu, &screen, limit, &which);
}

// ---- Showing -----------------------------------------------------------------------------------------

namespace
{

// One open pop-up: its window (whose port addresses the desktop in global coordinates), its rectangle
// and the selected item.
class Tracker
{
public:
    // Owns up to three windows, all disposed by the destructor, including after a failed Open.
    Tracker(MenuRef menu, const Rect& bounds) : fMenu(menu), fBounds(bounds) {}
    ~Tracker()
    {
        if (fWindow) DisposeWindow(fWindow);
        for (WindowRef shadow : fShadows)
            if (shadow) DisposeWindow(shadow);
    }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    bool Open()
    {
        // A soft shadow below and right of the menu: two black layers of low opacity behind it.
        static const struct {
            int16_t dh, dv;
            float alpha;
        } kShadows[2] = {{3, 4, 0.07f}, {1, 2, 0.12f}};
        for (size_t i = 0; i < 2; ++i) {
            Rect r = fBounds;
            OffsetRect(&r, kShadows[i].dh, kShadows[i].dv);
            if (CreateNewWindow(kOverlayWindowClass,
                                kWindowNoActivatesAttribute | kWindowIgnoreClicksAttribute, &r,
                                &fShadows[i]) != noErr) {
                fShadows[i] = nullptr;
                continue;
            }
            SetPort(GetWindowPort(fShadows[i]));
            const RGBColor black{0, 0, 0};
            RGBBackColor(&black);
            Rect all;
            GetPortBounds(GetWindowPort(fShadows[i]), &all);
            EraseRect(&all);
            SetWindowAlpha(fShadows[i], kShadows[i].alpha);
            BringToFront(fShadows[i]);
            ShowWindow(fShadows[i]);
        }
        // The menu window is made after the shadows, so BringToFront leaves it above them. Failure
        // returns false and PopUpMenuSelect returns 0.
        if (CreateNewWindow(kOverlayWindowClass, kWindowNoActivatesAttribute | kWindowIgnoreClicksAttribute,
                            &fBounds, &fWindow) != noErr) {
            fWindow = nullptr;
            return false;
        }
        fPort = GetWindowPort(fWindow);
        SetPort(fPort);
        // The port's local coordinates become global ones, so fBounds, the definition's rectangle
        // and mouse points from TrackMouseLocation all share one space.
        SetOrigin(fBounds.left, fBounds.top);
        Send(kMenuDrawMsg, Point{fBounds.top, fBounds.left}, nullptr);
        BringToFront(fWindow);
        ShowWindow(fWindow);
        return true;
    }

    // The find-item message at p, and the hilite message when the selection changed.
    void Find(Point p)
    {
        MenuTrackingData data{fMenu, 0, 0, Rect{0, 0, 0, 0}, fBounds.top, fBounds.bottom};
        Send(kMenuFindItemMsg, p, reinterpret_cast<SInt16*>(&data));
        // The hilite message is sent only on a change, so holding the mouse over one row redraws
        // nothing.
        if (data.itemSelected == fSelected) return;
        MDEFHiliteItemData hilite{fSelected, data.itemSelected, nullptr};
        fSelected = data.itemSelected;
        Send(kMenuHiliteItemMsg, p, reinterpret_cast<SInt16*>(&hilite));
    }

    bool Contains(Point p) const { return PtInRect(p, &fBounds); }
    MenuItemIndex Selected() const { return fSelected; }
    CGrafPtr Port() const { return fPort; }
    const Rect& Bounds() const { return fBounds; }

private:
    void Send(SInt16 message, Point p, SInt16* which)
    {
        SInt16 none = 0;
        // The port is set before every message because the event loop and window updates between
        // calls may change it.
        SetPort(fPort);
        Def(fMenu)(message, fMenu, &fBounds, p, which ? which : &none);
    }

    MenuRef fMenu;
    Rect fBounds;
    WindowRef fWindow = nullptr;
    WindowRef fShadows[2] = {nullptr, nullptr};
    CGrafPtr fPort = nullptr;
    MenuItemIndex fSelected = 0;
};

bool EscapePressed()
{
    // Drains every queued key-down, not just the first; other keys are read and discarded, and any
    // Escape (27) in the batch dismisses the menu.
    static const EventTypeSpec keys[] = {{kEventClassKeyboard, kEventRawKeyDown}};
    bool escape = false;
    EventRef e = nullptr;
    while (ReceiveNextEvent(1, keys, kEventDurationNoWait, true, &e) == noErr && e) {
        char c = 0;
        GetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &c);
        escape = escape || c == 27;
        ReleaseEvent(e);
        e = nullptr;
    }
    return escape;
}

MenuItemIndex Track(Tracker& tracker)
{
    static const EventTypeSpec mouse[] = {{kEventClassMouse, kEventMouseDown},
                                          {kEventClassMouse, kEventMouseUp},
                                          {kEventClassMouse, kEventMouseMoved},
                                          {kEventClassMouse, kEventMouseDragged}};
    // A menu opened with the button held works in press mode: the next release anywhere chooses.
    // Opened by a click, it waits for a press; a press outside dismisses and a release after a
    // press inside chooses.
    const bool pressMode = Button();
    bool pressedInside = false;
    Point p;
    SetPort(tracker.Port());
    GetMouse(&p);
    tracker.Find(p);
    for (;;) {
        SolvaneUpdateWindows();
        if (EscapePressed()) return 0;
        // With the simulated clock and no button or mouse event left, nothing can end the
        // tracking, so the menu is dismissed.
        if (SolvaneClock::IsSimulated() && !Button() && !solvane_events::HasQueued(4, mouse))
            return 0; // a finished script with the menu open: dismissed
        MouseTrackingResult result = 0;
        TrackMouseLocation(tracker.Port(), &p, &result);
        // TrackMouseLocation runs the idle hook itself only while the button is held, so in click
        // mode it is run here.
        if (result == kMouseTrackingTimedOut && !Button()) solvane_events::RunTrackingIdleHook();
        // Every result, a timeout too, updates the selection; Selected is 0 over a disabled row, a
        // separator or outside the menu.
        tracker.Find(p);
        if (result == kMouseTrackingMouseUp && (pressMode || pressedInside)) return tracker.Selected();
        if (result == kMouseTrackingMouseDown && !pressMode) {
            if (!tracker.Contains(p)) return 0;
            pressedInside = true;
        }
    }
}

} // namespace

SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem)
{
    if (!Live(menu) || gOpenMenu) return 0;
    GrafPtr saved = QDCurrentPort();
    Rect screen;
    GetRegionBounds(GetGrayRgn(), &screen);
    const Point limit{int16_t(screen.bottom - screen.top), int16_t(screen.right - screen.left)};
    SInt16 which = 0;
    Rect area = screen;
    // The size message may write to its rectangle, so area is reset to the screen before the
    // pop-up message.
    Def(menu)(kMenuSizeMsg, menu, &area, limit, &which);
    SInt32 result = 0;
    // The definition may have freed the menu, so Live is checked after each message; a zero size
    // means nothing to show.
    if (Live(menu) && menu->width > 0 && menu->height > 0) {
        area = screen;
        which = popUpItem;
        // whichItem carries popUpItem, the item the definition should place at the given point.
        Def(menu)(kMenuPopUpMsg, menu, &area, Point{top, left}, &which);
        if (Live(menu) && !EmptyRect(&area)) {
            // Set before tracking so DisposeMenu and nested PopUpMenuSelect calls refuse this
            // menu.
            gOpenMenu = menu;
            Tracker tracker(menu, area);
            if (tracker.Open()) {
                // The hook sees the final bounds once the windows are shown.
                if (gOpenHook) gOpenHook(menu, &tracker.Bounds(), gOpenHookData);
                const MenuItemIndex chosen = Track(tracker);
                // The menu ID goes in the high word and the item in the low one: ID 128, item 3
                // gives 8388611. Dismissal leaves 0.
                if (chosen) result = SInt32(uint32_t(uint16_t(menu->id)) << 16 | chosen);
            }
            gOpenMenu = nullptr;
        }
    }
    // The caller's port is restored whatever happened.
    SetPort(saved);
    return result;
}

namespace SolvaneMenus
{

void SetOpenMenuHook(OpenHook hook, void* data)
{
    gOpenHook = hook;
    gOpenHookData = data;
}

MenuRef OpenMenu()
{
    return gOpenMenu;
}

int CountMenus()
{
    // Counts all live menus, inserted or not, scratch menus included while they exist.
    return int(gMenus.size());
}

void StandardMenuDef(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem)
{
    if (!Live(menu)) return;
    switch (message) {
    case kMenuInitMsg:
        // Zero in whichItem reports a successful setup to SetMenuDefinition and CreateCustomMenu.
        if (whichItem) *whichItem = 0;
        break;
    case kMenuSizeMsg: {
        // Width is the widest mark column plus text plus margin, at least kMinWidth; height is the
        // padding plus every row. Example: widest text 100 gives width 24 + 100 + 20 = 144. A
        // positive hitPt.h or hitPt.v caps the width or height.
        int32_t width = kMinWidth, height = 2 * kPad;
        for (const Item& item : menu->items) {
            width = std::max(width, kMarkColumn + TextWidthOf(item.text) + kRightMargin);
            height += RowHeight(item);
        }
        SetMenuWidth(menu, int16_t(std::min<int32_t>(width, hitPt.h > 0 ? hitPt.h : width)));
        SetMenuHeight(menu, int16_t(std::min<int32_t>(height, hitPt.v > 0 ? hitPt.v : height)));
        break;
    }
    case kMenuPopUpMsg: {
        if (!menuRect || !whichItem) break;
        const Rect area = *menuRect;
        int32_t itemTop = kPad;
        // itemTop is the offset of popUpItem's row from the menu's top, so that row lands at
        // hitPt.v. Example: rows of 20 and popUpItem 3 give itemTop 44, so hitPt.v 200 puts the
        // top at 156.
        for (int32_t i = 1; i < *whichItem && size_t(i) <= menu->items.size(); ++i)
            itemTop += RowHeight(menu->items[size_t(i) - 1]);
        const int32_t w = menu->width, h = menu->height;
        int32_t top = hitPt.v - itemTop, left = hitPt.h;
        // Top and left are kept inside the area; if the menu is larger than the area it starts at
        // the area's edge and is cut there.
        top = std::clamp<int32_t>(top, area.top, std::max<int32_t>(area.top, area.bottom - h));
        left = std::clamp<int32_t>(left, area.left, std::max<int32_t>(area.left, area.right - w));
        *menuRect = Rect{int16_t(top), int16_t(left), int16_t(std::min<int32_t>(top + h, area.bottom)),
                         int16_t(std::min<int32_t>(left + w, area.right))};
        break;
    }
    case kMenuDrawMsg:
        if (menuRect) DrawStandardMenu(menu, *menuRect);
        break;
    case kMenuFindItemMsg: {
        auto* data = reinterpret_cast<MenuTrackingData*>(whichItem);
        if (!data || !menuRect) break;
        data->itemUnderMouse = 0;
        data->itemSelected = 0;
        data->itemRect = Rect{0, 0, 0, 0};
        // The first row containing the point wins; a disabled row or separator sets itemUnderMouse
        // but leaves itemSelected 0.
        for (MenuItemIndex i = 1; i <= menu->items.size(); ++i) {
            const Rect row = StandardItemRect(menu, *menuRect, i);
            if (!PtInRect(hitPt, &row)) continue;
            data->itemUnderMouse = i;
            data->itemSelected = Enabled(menu, i) ? i : 0;
            data->itemRect = row;
            break;
        }
        break;
    }
    case kMenuHiliteItemMsg: {
        const auto* data = reinterpret_cast<const MDEFHiliteItemData*>(whichItem);
        if (!data || !menuRect) break;
        // Item 0 on either side draws nothing, because ItemAt refuses it; the frame is drawn again
        // so it stays on top of the repainted rows.
        DrawStandardItem(menu, *menuRect, data->previousItem, false);
        DrawStandardItem(menu, *menuRect, data->newItem, true);
        RGBForeColor(&kBorder);
        FrameRect(menuRect);
        break;
    }
    default:
        break;
    }
}

} // namespace SolvaneMenus
