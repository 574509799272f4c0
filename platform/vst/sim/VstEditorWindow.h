// The VST host's editor window on a real X display: a top-level X window sized from the plug-in's
// effEditGetRect, handed to effEditOpen as a Linux host does (its XID), given idle (effEditIdle), read
// back pixel by pixel (XGetImage) and played with synthetic pointer input (XTest). Used by the tests
// (under Xvfb) and by tools/solvane-host edit and snapshot. Main thread only.
#pragma once

#include "platform/vst/sim/VstHost.h"

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

class VstEditorWindow
{
public:
    VstEditorWindow() = default;
    ~VstEditorWindow();
    VstEditorWindow(const VstEditorWindow&) = delete;
    VstEditorWindow& operator=(const VstEditorWindow&) = delete;

    // Opens the display (DISPLAY), asks the editor's size, makes and maps the parent window and opens
    // the editor in it, then gives it one idle unless `idle` is false. False with an error when there
    // is no display or the plug-in has no editor.
    bool Open(VstHost& host, const std::string& title, std::string* error, bool idle = true);
    // effEditClose, then the parent window goes. Safe to call twice.
    void Close();
    // The parent window goes while the editor is still open (a host closing its window first).
    void DestroyParent();
    // effEditIdle once, and the host's own X events read.
    void Idle();

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    unsigned long Parent() const { return fParent; }
    // The windows the plug-in made in the parent (normally one).
    std::vector<unsigned long> Children() const;
    // Position and size of a window relative to its parent; false when it is no window.
    bool Geometry(unsigned long window, int* x, int* y, int* width, int* height) const;
    // The pixels the parent shows, as 0x00RRGGBB, row by row (Width() x Height()); empty on failure.
    std::vector<uint32_t> ReadPixels() const;
    bool WritePNG(const std::string& path, std::string* error) const;

    // Synthetic input at a point of the parent window (XTest). Alt held for the click when `option`.
    bool HasXTest() const;
    void MoveTo(int x, int y);
    void Press(bool option = false);
    void Release(bool option = false);
    // Waits until the server has taken every request sent so far.
    void Sync();
    // True while the window is not closed by the window manager or the user (WM_DELETE_WINDOW).
    bool WantsToStay();

    _XDisplay* Display() const { return fDisplay; }

private:
    VstHost* fHost = nullptr;
    _XDisplay* fDisplay = nullptr;
    unsigned long fParent = 0;
    unsigned long fDeleteAtom = 0;
    bool fEditorOpen = false;
    bool fCloseAsked = false;
    int fWidth = 0, fHeight = 0;
};
