// The Carbon view component of the -au deliverables: builds the plug-in's editor panel inside one
// custom toolbox control in the host's window, feeds it draw, click, idle, cursor and activation
// events, and carries its parameter changes, touches and releases to the AU host. It finds its effect's
// host object through the effect's private property 64000 and does not listen to parameter events:
// changes made by the host reach the screen through the panel's idle redraw. The first view's idle
// also tells the AU host what the effect's renders changed (AUKorrinHost::TellRenderChanges).
//
// Everything here runs on the host's main (event-loop) thread.
//
// The view survives its effect: when the effect closes first, its host object calls EffectGone, the
// view deletes its panel and stops its timer, and every later call finds no host and does nothing.
#pragma once

#include "framework/core/Transceiver.h"
#include "platform/audiounit/AUCarbonViewBase.h"

class AUKorrinHost;
class KorrinControl;

class KorrinControlRefClass : public AUCarbonViewBase, public Transceiver
{
public:
    explicit KorrinControlRefClass(ComponentInstance instance);
    ~KorrinControlRefClass() override;

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    virtual OSStatus HandleControlEvent(EventRef event);
    virtual void HandleIdle();

    // The effect's host object; null (with the console line "KorrinAUBase seems to be gone") when the
    // effect is closed or answers no host object of this deliverable.
    AUKorrinHost* GetHost();
    void Focus();
    void Unfocus();
    // Called by the host object: a touch or release, and an edit (the editor's, or one a render made).
    void Override(uint32_t id, bool on);
    void PutFloat(uint32_t id, float value);
    // Called by the host object: a value the process set past the AU host. One value-change event;
    // nothing is set, the host's listeners read the value back from the unit.
    void TellValueChanged(uint32_t id);
    // Called by the host object's destructor.
    void EffectGone(AUKorrinHost* host);

    KorrinControl* GetPanel() const { return fPanel; }
    ControlRef GetControl() const { return fControl; }
    bool InClick() const { return fInClick; }

    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, KorrinControlRefClass* view);

private:
    AudioUnitParameter Parameter(uint32_t id) const;

    KorrinControl* fPanel = nullptr;
    ControlRef fControl = nullptr;
    EventLoopTimerRef fTimer = nullptr;
    EventHandlerRef fWindowHandler = nullptr;
    bool fInClick = false;
    bool fFocused = false;
    bool fDetached = false;
    GrafPtr fSavedPort = nullptr;
    Point fSavedOrigin{0, 0};
};

// The deliverable's toolbox object class for the view's control and the controls made of it.
extern ToolboxObjectClassRef gClassRef;
extern int32_t gClassRefCount;
extern bool gToolboxClassInited;

// The exported entry; storage is the view of the instance (null for the open selector).
extern "C" ComponentResult KorrinControlRefClassEntry(ComponentParameters* params, void* storage);
