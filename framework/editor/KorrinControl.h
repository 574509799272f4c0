// The editor panel of one plug-in instance: a fixed-size panel of picture-based controls over a
// background picture, drawn into a port that the host adapter's view supplies.
//
// What a view does, in order (every call on the host's UI thread):
//   1. construct, then IKorrinControl(host, GetMainDLOG_ID(variant), GetBackgroundPictID(variant)),
//      with the plug-in's resource file current (the layout comes from its 'DLOG' and 'DITL');
//   2. SetWindow(port), then GetFrame to size its area (0, 0, height, width);
//   3. then, in any order: Draw, DoClick (where in the port's local coordinates, modifiers as in an
//      EventRecord; always returns '____'), DoKey (true when the in-place editor took the key),
//      Idle followed by AdjustCursor, Activate, KeyboardFocusChanged;
//   4. delete it; the destructor unregisters it from the host.
// A control's drag runs inside DoClick and calls the host's Idle through MasSystemTask on every
// turn, so Idle may run inside DoClick; Idle never runs inside itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/Transceiver.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/ui/TextEdit.h"

class KorrinHost;
class KorrinSettings;
class PellanControl;
class PictBitmap;
class Offscreen;

// One item of a 'DITL' resource as the Resource Manager delivers it (16-bit fields in native order).
// Items start at even offsets, hence the 2-byte packing.
#pragma pack(push, 2)
struct DITLStruct {
    uint32_t placeholder;
    Rect displayRect;
    uint8_t itemType;
    uint8_t dataLength;
    char data[1];
};
#pragma pack(pop)
static_assert(offsetof(DITLStruct, displayRect) == 4 && offsetof(DITLStruct, data) == 14);

// Splits an item's text (keyword, control ID, rest); keyword and rest take 256 bytes each.
void ParseDITLItem(const DITLStruct* item, char* keyword, int32_t* controlID, char* rest);

extern Point gLastClickPos;
extern uint32_t gLastClickTime;
extern const RGBColor gSelectColor;   // 40000 x 3: highlight of selected text
extern const RGBColor gGrayBackColor; // 65535 x 3: the background left in the port

class KorrinControl : public virtual Transceiver
{
public:
    KorrinControl();
    ~KorrinControl() override;

    virtual void CreationDuMonde();
    virtual int16_t AddPellanFromDITL(DITLStruct* item);
    virtual void MakePaneValuesPublic();
    virtual void Idle();
    virtual void Draw(Rect* area);
    virtual void DrawBackPict();
    virtual uint32_t DoClick(Point* where, int32_t modifiers);
    virtual bool DoKey(EventRecord* event);
    virtual void MakePellanKeyFocus(PellanControl* control);
    virtual void EndPellanKeyFocus();
    virtual void StartTextEdit(PellanControl* control);
    virtual void StopTextEdit();
    virtual void KeyboardFocusChanged(bool gained);
    virtual void Activate(bool active);
    virtual void AdjustCursor(Point* where);
    virtual void SetHelp(int32_t mode);
    virtual int32_t GetHelp();
    virtual void GetFrame(Rect* frame);
    virtual void SetFrame(Rect* frame);
    virtual void MasSystemTask();

    void IKorrinControl(KorrinHost* host, int16_t dialogID, int16_t pictID);
    void SetWindow(GrafPtr port) { fWindow = port; }
    GrafPtr GetWindow() const { return fWindow; }
    KorrinHost* GetHost() const { return fHost; }
    KorrinSettings* GetSettings() const { return fSettings; }
    // The bound parameter ID of the first control whose frame holds pt; -1 when there is none or it
    // is not bound.
    int32_t FindParmID(Point pt);
    PellanControl* FindPellanFromID(int32_t pellanID);
    void GetPartOfBackground(Rect* r, Offscreen* off);
    void IdleTasks();
    void Override(uint32_t id, bool on);

    // Parameter access for the controls (neutral values without settings).
    int32_t GetParamLong(uint32_t id);
    void SetParamLong(uint32_t id, int32_t value);
    float GetParamFloat(uint32_t id);
    void SetParamFloat(uint32_t id, float value);
    void GetParamCStr(uint32_t id, char* buffer); // kKorrinTextSize bytes
    void SetParamCStr(uint32_t id, const char* text);
    void GetParamFSSpec(uint32_t id, FSSpec* spec);
    void SetParamFSSpec(uint32_t id, const FSSpec* spec);
    int32_t GetParamLongDefault(uint32_t id);
    int32_t GetParamLongMin(uint32_t id);
    int32_t GetParamLongMax(uint32_t id);
    int32_t GetParamLongCenter(uint32_t id);
    float GetParamFloatDefault(uint32_t id);
    float GetParamFloatMin(uint32_t id);
    float GetParamFloatMax(uint32_t id);
    float GetParamFloatCenter(uint32_t id);

    // State for views and tests.
    bool IsReady() const { return fReady != 0; }
    bool IsIdleEnabled() const { return fIdleEnabled; }
    int16_t GetDialogID() const { return fDialogID; }
    int32_t CountPellans() const { return int32_t(fControls.size()); }
    PellanControl* GetPellan(int32_t index) const;
    PellanControl* GetEditControl() const { return fEditControl; }
    TEHandle GetTextEdit() const { return fTextEdit; }
    PellanControl* GetHelpControl() const { return fHelpControl; }
    // Forgets the click history (gLastClickPos, gLastClickTime), as at load.
    static void ResetClickHistory();

protected:
    KorrinSettings* fSettings = nullptr;
    KorrinHost* fHost = nullptr;
    int16_t fDialogID = 0;
    int16_t fBackgroundPictID = 0;
    PellanControl* fEditControl = nullptr;
    TEHandle fTextEdit = nullptr;
    Rect fFrame{0, 0, 10, 10};
    PictBitmap* fBackground = nullptr;
    bool fIdleEnabled = false;
    std::vector<PellanControl*> fControls;
    GrafPtr fWindow = nullptr;
    int32_t fReady = 0;
    int32_t fHelpMode = 0;
    PellanControl* fHelpControl = nullptr;
};
