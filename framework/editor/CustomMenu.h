// A custom-drawn pop-up menu: a column of equal rows, one per item, placed so that a chosen item lies
// under the pointer, cut to the screen, and scrolled when the pointer rests on or passes its top or
// bottom edge, with "^" and "v" arrow rows.
//
// The Menu Manager drives it through CustomMenuDefProc (Menus.h gives the order of the messages):
// init creates the object and keeps its pointer, pointer-sized, as the property ('me  ', 'menu') of
// item 0; size, pop-up, draw and find-item go to it; dispose deletes it. A menu whose item height is
// below 1 (a row picture that did not load, for a subclass) fails at init: the Menu Manager makes no
// menu of it, and no size ever divides by it.
//
// Subclasses (the Drennic envelope menu) override the drawing, IsItemEnabled and the row size, and
// install their own definition that calls HandleCustomMenuMessage with a factory of their class.
// Every rectangle and point is global (desktop) coordinates. UI thread only.
#pragma once

#include "platform/toolbox/ui/Menus.h"

class CustomMenu
{
public:
    explicit CustomMenu(MenuRef menu);
    virtual ~CustomMenu();
    CustomMenu(const CustomMenu&) = delete;
    CustomMenu& operator=(const CustomMenu&) = delete;

    virtual void Draw(Rect* r);
    virtual void DrawItem(Rect* r, int16_t item);
    virtual void DrawBlank(Rect* r);
    virtual void DrawEnabled(Rect* r, int16_t item);
    virtual void DrawDisabled(Rect* r, int16_t item);
    virtual void DrawHilite(int16_t item, Rect* r);
    virtual void DrawUpArrow(Rect* r);
    virtual void DrawDownArrow(Rect* r);
    virtual void Choose(Point where, int16_t* item);
    virtual void Size(Point maxSize);
    virtual void Pop(Rect* bounds, Point where, int16_t item);
    virtual bool IsItemEnabled(int16_t item); // false in the base
    virtual void Item2Rect(int16_t item, Rect* r);
    virtual int16_t Rect2Item(Rect* r); // 0 in the base
    virtual int16_t Point2Item(Point where);
    virtual int16_t GetItemHeight(); // 15
    virtual int16_t GetItemWidth();  // 100
    virtual void GetScreenRect(Rect* r);
    virtual void ClipRectToScreen(Rect* r);
    virtual void GetDeviceRect(Point where, Rect* r);

    // Reads the item count and height; false (a failed menu) when the height is below 1.
    bool Init();
    // The item of the row under where when it lies inside the visible rows (any item, enabled or
    // not, without scrolling); 0 elsewhere or over a blank row.
    int16_t RowItem(Point where) const;

    int16_t GetFirstVisible() const { return fFirst; }
    void GetFullRect(Rect* r) const { *r = fFull; }
    void GetVisibleRect(Rect* r) const { *r = fVisible; }
    int16_t GetChosenItem() const { return fChosen; }
    MenuRef GetMenu() const { return fMenu; }
    int16_t VisibleRows() const;

protected:
    void Scroll(int32_t rows); // positive: later items come into view
    void GetItemText(int16_t item, Str255 text);

    int16_t fFirst = 1;
    MenuRef fMenu;
    Rect fFull{0, 0, 0, 0};
    Rect fVisible{0, 0, 0, 0};
    int16_t fItemHeight = 15;
    int16_t fItemCount = 0;
    int16_t fChosen = -1;
};

// The property under which a menu keeps its CustomMenu.
constexpr PropertyCreator kCustomMenuCreator = FourCC("me  ");
constexpr PropertyTag kCustomMenuTag = FourCC("menu");

// The CustomMenu of a menu, or null.
CustomMenu* GetCustomMenu(MenuRef menu);
// The menu definition of the base class.
void CustomMenuDefProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem);
// The work of a definition procedure, with the class made by factory at init.
using CustomMenuFactory = CustomMenu* (*)(MenuRef menu);
void HandleCustomMenuMessage(CustomMenuFactory factory, SInt16 message, MenuRef menu, Rect* menuRect,
                             Point hitPt, SInt16* whichItem);
