// What the build says about the deliverable this copy of the core is linked into: its bundle
// identifier, its plug-in, its format, and whether it is a Digidesign build (the RTAS/AS deliverables,
// which carry the control-surface page tables and the Digidesign resource scope).
//
// The build generates one source per deliverable (solvane_deliverable in cmake/Solvane.cmake) that
// registers these facts when the module loads, before any host call. Each deliverable links its own
// copy of the core, so each sees only its own facts. Outside a deliverable (tests, tools) nothing is
// registered: every field is null or false, and a test may register facts of its own.
#pragma once

struct KorrinDeliverableFacts {
    const char* identifier = nullptr; // the bundle identifier and folder name, e.g. "quintavel-vst"
    const char* plugin = nullptr;     // the plug-in folder's name, e.g. "quintavel"
    const char* format = nullptr;     // the format: "vst", "rtas", "au", "mas"
    bool digidesign = false;          // built for Digidesign hosts
};

// The registered facts. Any thread (they are set before any host call and never change after).
const KorrinDeliverableFacts& GetKorrinDeliverable();

// Registers `facts` (copied; the strings must live as long as the module: string literals) and the
// bundle identifier with the toolbox's bundle look-up. Called by the generated source at load time,
// and by tests that stand for a deliverable (nullptr forgets the facts).
void SetKorrinDeliverable(const KorrinDeliverableFacts* facts);
