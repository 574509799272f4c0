// Menu Manager: menus of text items, built in code or from 'MENU' resources, shown as pop-up menus.
//
// A menu is drawn and hit-tested by its menu definition procedure: the standard one here (white rows
// of 12-point text, a check mark column, separators, a blue selection) or a custom one given with
// CreateCustomMenu / SetMenuDefinition. The Menu Manager talks to a definition with these messages,
// in this order:
//   kMenuInitMsg (8)      once, when the definition is attached; *whichItem = 0 means it is ready
//   kMenuSizeMsg (2)      before each pop-up: hitPt holds the largest size (h width, v height); the
//                         definition sets the menu's width and height (SetMenuWidth/SetMenuHeight)
//   kMenuPopUpMsg (3)     menuRect holds the area the menu may cover (the desktop), hitPt the anchor
//                         (v top, h left), *whichItem the item to place at the anchor; the definition
//                         returns the menu's rectangle in menuRect
//   kMenuDrawMsg (0)      draw the whole menu into menuRect
//   kMenuFindItemMsg (10) once per tracking turn (each mouse movement, and every tick while the mouse
//                         rests, so a definition can scroll); whichItem points to a MenuTrackingData
//                         that the definition fills: item under the mouse, selected item (0 for none
//                         or a disabled item) and that item's rectangle
//   kMenuHiliteItemMsg (11) when the selected item changes; whichItem points to MDEFHiliteItemData
//   kMenuDisposeMsg (9)   from DisposeMenu, before the menu is freed
// All rectangles and points given to a definition are global (desktop) coordinates, and the port
// that is current while it draws or finds an item addresses the open menu in global coordinates.
//
// PopUpMenuSelect is a modal loop on the one event queue (Events.h): it opens the menu as a window
// at the front of the desktop (so a desktop snapshot shows it), tracks the mouse with
// TrackMouseLocation (timers fire and the tracking idle hook runs on every turn, so a host's idle keeps
// flowing), and returns when the menu is closed. Opened with the button held (from a mouse-down), the
// release chooses the item under the mouse; opened with the button up, the next press outside the
// menu dismisses it and a press inside chooses on its release. Escape dismisses. With the simulated
// clock a script that runs out of mouse events closes the menu (a held button is released where the
// mouse is), so a test never hangs. UI thread only.
#pragma once

#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/ui/QuickDraw.h"

struct OpaqueMenuRef;
using MenuRef = OpaqueMenuRef*;
using MenuHandle = MenuRef;
using MenuID = SInt16;
using MenuItemIndex = UInt16;
using MenuAttributes = UInt32;
using MenuCommand = UInt32;
using PropertyCreator = OSType;
using PropertyTag = OSType;
using CharParameter = SInt16;

enum : OSStatus {
    menuPropertyInvalidErr = -5603,
    menuPropertyNotFoundErr = -5604,
    menuNotFoundErr = -5620,
    menuItemNotFoundErr = -5622,
};

enum : SInt16 {
    kMenuDrawMsg = 0,
    kMenuSizeMsg = 2,
    kMenuPopUpMsg = 3,
    kMenuCalcItemMsg = 5,
    kMenuThemeSavvyMsg = 7,
    kMenuInitMsg = 8,
    kMenuDisposeMsg = 9,
    kMenuFindItemMsg = 10,
    kMenuHiliteItemMsg = 11,
    kMenuDrawItemsMsg = 12,
};

// The check mark character, as SetItemMark and the 'MENU' resource give it.
enum : UInt8 { noMark = 0, checkMark = 0x12 };

struct MenuTrackingData {
    MenuRef menu;
    MenuItemIndex itemSelected;   // 0: nothing would be chosen here
    MenuItemIndex itemUnderMouse; // 0: the mouse is over no item
    Rect itemRect;
    SInt32 virtualMenuTop;
    SInt32 virtualMenuBottom;
};

struct MDEFHiliteItemData {
    MenuItemIndex previousItem;
    MenuItemIndex newItem;
    void* context;
};

// A definition procedure: whichItem is a short for init, pop-up and size, and points to the records
// above for find-item and hilite.
using MenuDefProcPtr = void (*)(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem);
using MenuDefUPP = MenuDefProcPtr;
inline MenuDefUPP NewMenuDefUPP(MenuDefProcPtr p)
{
    return p;
}
inline void DisposeMenuDefUPP(MenuDefUPP) {}
enum : UInt32 { kMenuDefProcPtr = 1 };
struct MenuDefSpec {
    UInt32 defType;
    union {
        MenuDefUPP defProc;
    } u;
};

// ---- Making and freeing ------------------------------------------------------------------------
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
MenuRef NewMenu(MenuID menuID, ConstStr255Param title);
// A menu with a custom definition; the definition gets kMenuInitMsg before this returns.
OSStatus CreateCustomMenu(const MenuDefSpec* def, MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
// Replaces the definition (the old one gets kMenuDisposeMsg, the new one kMenuInitMsg); null restores
// the standard one.
OSStatus SetMenuDefinition(MenuRef menu, const MenuDefSpec* def);
// The menu of 'MENU' resource resourceID of the current resource chain (its stored menu ID, title,
// items, marks and enable flags); null when the resource is missing or malformed.
MenuRef GetMenu(SInt16 resourceID);
// Sends kMenuDisposeMsg to the definition, takes the menu out of the menu list and frees it.
void DisposeMenu(MenuRef menu);

// ---- The menu list -------------------------------------------------------------------------------
// beforeID -1 (hierMenu) inserts it as a pop-up or submenu; other values insert it in the menu bar
// list (which is only a list here). A menu whose ID is already in the list is not inserted again.
enum : MenuID { hierMenu = -1 };
void InsertMenu(MenuRef menu, MenuID beforeID);
void MacInsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
MenuRef GetMenuHandle(MenuID menuID); // a menu in the list, or null
MenuRef GetMenuRef(MenuID menuID);
MenuID GetMenuID(MenuRef menu);

// ---- Items ----------------------------------------------------------------------------------------
// Appends items from text with the classic metacharacters: ';' (or a return) separates items, a
// leading '(' disables an item, "-" alone (or "(-") is a separator, and "!c" puts mark c on the item
// (other metacharacters '^', '/', '<' take their following character and are otherwise ignored).
void AppendMenu(MenuRef menu, ConstStr255Param data);
void MacAppendMenu(MenuRef menu, ConstStr255Param data);
// Appends one item with the text as given (no metacharacters).
OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text);
void InsertMenuItem(MenuRef menu, ConstStr255Param itemString, MenuItemIndex afterItem);
void DeleteMenuItem(MenuRef menu, MenuItemIndex item);
UInt16 CountMenuItems(MenuRef menu);
UInt16 CountMItems(MenuRef menu);
void SetMenuItemText(MenuRef menu, MenuItemIndex item, ConstStr255Param text);
void GetMenuItemText(MenuRef menu, MenuItemIndex item, Str255 text); // empty outside 1..count
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
void MacCheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar);
void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar);
// Item 0 is the menu itself: disabling it disables every item.
void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
void GetMenuTitle(MenuRef menu, Str255 title);

// Item properties: any bytes under (creator, tag), per item; item 0 belongs to the menu. Pointers are
// stored with their full size (sizeof(void*)).
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             UInt32 size, const void* data);
OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             UInt32 bufferSize, UInt32* actualSize, void* buffer);
OSStatus GetMenuItemPropertySize(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                                 UInt32* size);
OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag);

// ---- Size -------------------------------------------------------------------------------------------
SInt16 GetMenuWidth(MenuRef menu);
SInt16 GetMenuHeight(MenuRef menu);
void SetMenuWidth(MenuRef menu, SInt16 width);
void SetMenuHeight(MenuRef menu, SInt16 height);
// Asks the definition for the size (kMenuSizeMsg with the desktop's size as the limit).
void CalcMenuSize(MenuRef menu);

// ---- Showing -----------------------------------------------------------------------------------------
// Pops the menu up with item popUpItem's row at (top, left), global coordinates, and tracks it (see
// above). Returns menuID << 16 | item for a chosen item, 0 when the menu was dismissed. The current
// port is the same afterwards.
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem);

namespace SolvaneMenus
{
// Called once per PopUpMenuSelect, right after the menu was first drawn and shown, with the menu and
// its window's place (global). A tool takes a desktop snapshot here; a bench stops its clock here.
// The hook may post events (to choose or dismiss). Null removes it.
using OpenHook = void (*)(MenuRef menu, const Rect* bounds, void* data);
void SetOpenMenuHook(OpenHook hook, void* data);
// The menu PopUpMenuSelect is tracking, or null.
MenuRef OpenMenu();
// The standard definition, for custom definitions that handle only some messages themselves.
void StandardMenuDef(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem);
// Live menus (tests check that nothing leaks).
int CountMenus();
} // namespace SolvaneMenus
