// The view the Digidesign host shows in its plug-in window: a library dialog view with no subviews of
// its own that forwards drawing, clicks, keys and idle time to the framework's editor panel (the host
// object's first panel), drawn into the port the host gives it.
//
// Threads: host main thread only.
#pragma once

#include "framework/core/Transceiver.h"
#include "platform/digidesign/CDialogView.h"

class DigiKorrinHost;
class KorrinControl;

class DigiKorrinView : public CDialogView, public Transceiver
{
public:
    DigiKorrinView() = default;
    ~DigiKorrinView() override; // deletes the host's first panel

    void SetViewPort(GrafPtr port) override;
    Rect GetNeededRectSize() override;
    ComponentResult DoKeyCommand(EventRecord* event, bool* handled) override;
    ComponentResult DoMouseCommand(EventRecord* event) override;
    void Draw(Rect* area) override;
    void DoIdle(EventRecord* event) override;
    void CreateSubViews() override {}

    // The host object (not owned); the process clears it before it deletes the host.
    void SetHost(DigiKorrinHost* host) { fHost = host; }
    DigiKorrinHost* GetHost() const { return fHost; }

    // A new panel for the host, from the variant's layout and background picture, inside the
    // plug-in's resource scope. It registers itself with the host.
    static KorrinControl* MakePanel(DigiKorrinHost* host);

private:
    KorrinControl* Panel() const;

    DigiKorrinHost* fHost = nullptr;
    GrafPtr fPort = nullptr;
};
