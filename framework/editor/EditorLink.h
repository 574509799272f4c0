// The editor library's side of the core's editor link (framework/core/KorrinEditorLink.h): how the
// host idles, measures and deletes panels and deletes the extra window, and how the descriptions'
// knob pictures are loaded (SolvaneKnobPictures.h).
#pragma once

// Installs the editor library's link with the core. A deliverable that carries the editor calls it when
// it loads (the source solvane_deliverable generates); panels and windows call it when they are made,
// so programs that are not deliverables need not. Idempotent; UI thread.
void InstallKorrinEditorLink();
