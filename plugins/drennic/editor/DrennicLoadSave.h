// The load and save button of Drennic's panel ("DrennicFileParam", control 1090): its left half
// loads a sound file into the recording, its right half saves the recording as an AIFF file. The
// action happens on the release, in the half the mouse is then over (none on the middle column).
// Files are chosen through Navigation Services (the desktop's chooser, or a script in tests).
//
// Saving never loses a recording: the file is written under a temporary name in the chosen folder and
// renamed over the chosen name only once it is whole; a name that gets ".aif" appended is not written
// over an existing file of that name (the chooser asked only about the name typed); a failed write is
// reported and nothing is loaded after it. A file that cannot be loaded is reported and the recording
// stays as it was. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"
#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/ui/Navigation.h"

#include <functional>
#include <string>

class DrennicSnapshotBuffer;

class DrennicLoadSave : public virtual PellanControl
{
public:
    enum State : int16_t { kLoadPressed = 0, kSavePressed = 1, kIdle = 2 };

    ~DrennicLoadSave() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    // Loads the path: through the file parameter, then straight into the snapshot; on success tells
    // the process that a file was loaded (flag 21), otherwise reports the failure.
    void MakeValuePublic() override;

    // The halves of the frame: load = left .. mid, save = mid + 1 .. right, mid = right - width / 2;
    // the column mid itself belongs to neither.
    Rect LoadHalf();
    Rect SaveHalf();
    int16_t GetState() const { return fState; }

    // Writes the recording to `path` (through a temporary file in the same folder and a rename). The
    // writer's status; noErr without a process.
    OSErr SaveSnippet(const std::string& path);
    // The dialogs: noErr and the path, or the Navigation Services status (path emptied on a failure).
    static OSStatus ChooseSoundFileToLoad(std::string& path);
    // `appended` tells whether ".aif" was added to the typed name; `replacing` whether the user
    // agreed to replace the typed name.
    static OSStatus ChooseSoundFileToSave(std::string& path, bool* appended, bool* replacing);

    // The name a saved file gets: folder + "/" + name, with ".aif" appended unless ".aif" occurs
    // anywhere in that path.
    static std::string SavePath(const std::string& folder, const std::string& name, bool* appended);
    // The open dialog's filter: folders, files of type 'Sd2f', 'AIFF' or 'AIFC', and paths that
    // contain ".wav", ".Wav", ".WAV", ".aif", ".aiff", ".AIFF", ".AIF", ".aifc" or ".AIFC".
    static bool SoundFileFilter(const std::string& path, const NavFileOrFolderInfo& info, void* userData);

    // How failures are told to the user: by default the plug-in's alert; tests collect them.
    using Reporter = std::function<void(const std::string& message)>;
    static void SetReporter(Reporter reporter);

private:
    DrennicSnapshotBuffer* Snapshot();
    void Report(const std::string& message);

    std::string fPath;
    int16_t fState = kIdle;
    PixMapHandle fIdle = nullptr; // 5120
    PixMapHandle fLoad = nullptr; // 5122
    PixMapHandle fSave = nullptr; // 5121
};
