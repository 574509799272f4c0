// Navigation Services: the two file dialogs the editors use, choosing a file to open (with a filter
// asked about each item) and choosing a name to save under (the reply says whether an existing file
// is to be replaced).
//
// Who answers: a script set by a test or a tool (SolvaneNavigation::SetScript); otherwise, with a
// display, the desktop's own file chooser run as a separate program, as Linux plug-ins do: zenity or
// kdialog, whichever is found first in PATH, started with posix_spawn and an argument vector (never a
// shell), its answer read from its standard output. Without a display or without either program the
// dialogs say so (SolvaneNavigation::LastMessage, and standard error) and return userCanceledErr, as
// if the user had cancelled. A path that comes back is only ever used as a path.
//
// The open dialog shows what the filter accepts; the desktop choosers cannot ask the filter about
// each item, so they list the name patterns of the options (all files when none) and the chosen file
// is put to the filter afterwards: a refused file gives paramErr. UI thread only; the dialogs are
// modal and block until answered.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <functional>
#include <string>
#include <vector>

enum : UInt32 {
    kNavNoTypePopup = 0x00000001, // no file-type pop-up in the dialog
};

struct NavDialogCreationOptions {
    UInt32 optionFlags = 0;
    std::string clientName;   // the application the dialog is for
    std::string windowTitle;  // the dialog's title
    std::string message;      // the prompt
    std::string saveFileName; // save dialog: the name proposed
    // Open dialog: the name patterns ("*.wav") a desktop chooser lists; all files when empty.
    std::vector<std::string> namePatterns;
};

// An item offered to the open dialog's filter.
struct NavFileOrFolderInfo {
    bool isFolder = false;
    OSType fileType = 0; // the Finder type, 0 when the file has none
};
// True shows the item (and lets it be chosen).
using NavObjectFilterProcPtr = bool (*)(const std::string& path, const NavFileOrFolderInfo& info,
                                        void* userData);

struct NavReplyRecord {
    Boolean validRecord = false;
    // Save: the chosen name names an existing file, which the user agreed to replace.
    Boolean replacing = false;
    // Open: the chosen files. Save: the folder to save in.
    std::vector<std::string> selection;
    // Save: the name typed (no folder).
    std::string saveFileName;
};

// noErr with a valid reply; userCanceledErr when cancelled (or when no chooser could be shown);
// paramErr when the filter refuses the chosen file or an argument is null.
OSStatus NavGetFile(const NavDialogCreationOptions* options, NavObjectFilterProcPtr filter, void* userData,
                    NavReplyRecord* reply);
OSStatus NavPutFile(const NavDialogCreationOptions* options, OSType fileType, OSType creator,
                    NavReplyRecord* reply);
OSStatus NavDisposeReply(NavReplyRecord* reply);

namespace SolvaneNavigation
{
enum class Dialog { Open, Save };

// A scripted answer: cancelled, or a path (open: the file; save: the folder + "/" + the name).
struct Answer {
    bool cancelled = true;
    std::string path;
};
using Script = std::function<Answer(Dialog dialog, const NavDialogCreationOptions& options)>;
// Answers every dialog from now on; an empty function goes back to the desktop's chooser.
void SetScript(Script script);

// The desktop chooser: the full path of zenity or kdialog (the first found in PATH), or "".
std::string FindChooser();
// The argument vector a chooser program gets for a dialog (argv[0] is the program's name).
std::vector<std::string> ChooserArguments(const std::string& program, Dialog dialog,
                                          const NavDialogCreationOptions& options);
// What the last dialog had to say when it could not be shown ("" when it could).
const std::string& LastMessage();
} // namespace SolvaneNavigation
