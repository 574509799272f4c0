// Stack savers: each saves one piece of QuickDraw port state when made and puts it back when it goes
// out of scope, on every exit path. Non-copyable. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

// Saves the current port and makes the given one (or the window's port) current.
class StPort
{
public:
    explicit StPort(GrafPtr port);
    explicit StPort(WindowRef window);
    virtual ~StPort();
    StPort(const StPort&) = delete;
    StPort& operator=(const StPort&) = delete;

private:
    GrafPtr mSaved = nullptr;
};

class StForeColor
{
public:
    StForeColor(uint16_t r, uint16_t g, uint16_t b);
    explicit StForeColor(const RGBColor& c);
    ~StForeColor();
    StForeColor(const StForeColor&) = delete;
    StForeColor& operator=(const StForeColor&) = delete;

private:
    RGBColor mSaved;
};

class StBackColor
{
public:
    StBackColor(uint16_t r, uint16_t g, uint16_t b);
    ~StBackColor();
    StBackColor(const StBackColor&) = delete;
    StBackColor& operator=(const StBackColor&) = delete;

private:
    RGBColor mSaved;
};

// Saves the current port's text font and size and sets both; restores font, then size.
class StFontSize
{
public:
    StFontSize(int16_t font, int16_t size);
    ~StFontSize();
    StFontSize(const StFontSize&) = delete;
    StFontSize& operator=(const StFontSize&) = delete;

private:
    int16_t mFont;
    int16_t mSize;
};

// Saves the current port's text font, size, face and mode and sets those given, in that order (0 to 4
// of them); restores font, size, face and mode. Push saves the port's style again, replacing what was
// saved; Pop restores the saved style now (the destructor restores it once more).
class StTextStyle
{
public:
    StTextStyle();
    explicit StTextStyle(int16_t font);
    StTextStyle(int16_t font, int16_t size);
    StTextStyle(int16_t font, int16_t size, int16_t face);
    StTextStyle(int16_t font, int16_t size, int16_t face, int16_t mode);
    ~StTextStyle();
    StTextStyle(const StTextStyle&) = delete;
    StTextStyle& operator=(const StTextStyle&) = delete;

    void Push();
    void Pop();

private:
    int16_t mFont = 0;
    int16_t mSize = 0;
    int16_t mFace = 0; // low 8 bits: the Style bits
    int16_t mMode = 0;
};
