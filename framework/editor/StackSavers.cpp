/*
 * Each saver reads the current port state in its constructor, installs the new value, and writes
 * the saved value back in its destructor, so nested savers unwind in reverse order.
 */
#include "framework/editor/StackSavers.h"

#include "platform/toolbox/ui/Windows.h"

StPort::StPort(GrafPtr port)
{
    GetPort(&mSaved);
    SetPort(port);
}

StPort::StPort(WindowRef window)
{
    GetPort(&mSaved);
    SetPortWindowPort(window);
}

StPort::~StPort()
{
    SetPort(mSaved);
}

// Delegates to the RGBColor form so both forms save the colour the same way.
StForeColor::StForeColor(uint16_t r, uint16_t g, uint16_t b) : StForeColor(RGBColor{r, g, b}) {}

StForeColor::StForeColor(const RGBColor& c)
{
    GetForeColor(&mSaved);
    RGBForeColor(&c);
}

StForeColor::~StForeColor()
{
    RGBForeColor(&mSaved);
}

StBackColor::StBackColor(uint16_t r, uint16_t g, uint16_t b)
{
    GetBackColor(&mSaved);
    const RGBColor c{r, g, b};
    RGBBackColor(&c);
}

StBackColor::~StBackColor()
{
    RGBBackColor(&mSaved);
}

StFontSize::StFontSize(int16_t font, int16_t size)
{
    // Font and size are both read before either is set, so the destructor restores the values from
    // before construction.
    GrafPtr port = QDCurrentPort();
    mFont = GetPortTextFont(port);
    mSize = GetPortTextSize(port);
    TextFont(font);
    TextSize(size);
}

StFontSize::~StFontSize()
{
    TextFont(mFont);
    TextSize(mSize);
}

StTextStyle::StTextStyle()
{
    Push();
}

// Each wider constructor delegates to the narrower one, so Push records the port's style before
// any setter runs.
StTextStyle::StTextStyle(int16_t font) : StTextStyle()
{
    TextFont(font);
}

StTextStyle::StTextStyle(int16_t font, int16_t size) : StTextStyle(font)
{
    TextSize(size);
}

StTextStyle::StTextStyle(int16_t font, int16_t size, int16_t face) : StTextStyle(font, size)
{
    TextFace(Style(face & 0xFF));
}

StTextStyle::StTextStyle(int16_t font, int16_t size, int16_t face, int16_t mode)
    : StTextStyle(font, size, face)
{
    TextMode(mode);
}

StTextStyle::~StTextStyle()
{
    Pop();
}

void StTextStyle::Push()
{
    GrafPtr port = QDCurrentPort();
    mFont = GetPortTextFont(port);
    mSize = GetPortTextSize(port);
    // Only the low 8 bits are kept, the Style bits that Pop writes back.
    mFace = int16_t(GetPortTextFace(port) & 0xFF);
    mMode = GetPortTextMode(port);
}

void StTextStyle::Pop()
{
    TextFont(mFont);
    TextSize(mSize);
    TextFace(Style(mFace & 0xFF));
    TextMode(mMode);
}
