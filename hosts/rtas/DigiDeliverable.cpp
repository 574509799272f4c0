// Compiled into every RTAS deliverable beside the library's entry: marks the build as a Digidesign
// one, so the plug-ins' descriptions make their control-surface page tables.
extern "C" void SolvaneDigidesignBuild() {}
