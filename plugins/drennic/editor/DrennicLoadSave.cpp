/*
 * Runs the panel's load and save button: a press is tracked to show which half is held, and on
 * release the half under the mouse opens a Navigation Services chooser. A load goes through
 * MakeValuePublic, which stores the path in the file parameter and loads it into the snapshot
 * buffer reached through the settings' pointer parameter, putting the old path back on failure. A
 * save checks the chosen name, writes through SaveSnippet's temporary file and rename, then stores
 * the new path. Failures are logged and passed to the reporter set by SetReporter, or shown in a
 * modal dialog when none is set.
 */
#include "plugins/drennic/editor/DrennicLoadSave.h"

#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"
#include "framework/editor/ToolboxUtils.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace
{

// Shared by every instance. It stays empty until SetReporter is called, and while it is empty
// Report falls back to the dialog.
DrennicLoadSave::Reporter gReporter;

// Saves the current port and its origin; puts both back when it goes (the dialogs may move them).
class StPortAndOrigin : public StPort
{
public:
    StPortAndOrigin() : StPort(QDCurrentPort()) { GetPortOrigin(&fH, &fV); }
    ~StPortAndOrigin() override { SetOrigin(fH, fV); }

private:
    // The origin captured at construction, which the destructor puts back.
    int16_t fH = 0, fV = 0;
};

// The plug-in's name for the dialogs' titles.
std::string PlugInName()
{
    // Zeroed so the name stays empty when no description can be created.
    char name[kKorrinTextSize] = {};
    if (KorrinPlugInInfo* info = CreatePlugInDescription()) {
        info->GetName(name);
        delete info;
    }
    return name;
}

NavDialogCreationOptions DialogOptions(const char* message)
{
    NavDialogCreationOptions options;
    // The type pop-up is hidden, and the plug-in's name serves as both client name and window
    // title.
    options.optionFlags |= kNavNoTypePopup;
    options.clientName = PlugInName();
    options.windowTitle = options.clientName;
    options.message = message;
    return options;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a link counts as existing, even a broken one.
    return lstat(path.c_str(), &st) == 0;
}

std::string FileName(const std::string& path)
{
    // "/snd/take.aif" gives "take.aif"; a path without a slash comes back whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

DrennicLoadSave::~DrennicLoadSave()
{
    DisposePixMapAndBits(fIdle);
    DisposePixMapAndBits(fLoad);
    DisposePixMapAndBits(fSave);
}

int16_t DrennicLoadSave::ParseExtraParams(char*)
{
    // Pictures are 5120 for idle, 5122 for load held and 5121 for save held. The parameter is read
    // last, so a path stored earlier is known from the start.
    fPath.clear();
    fReceivesClick = true;
    fState = kIdle;
    fIdle = LoadPict(5120);
    fLoad = LoadPict(5122);
    fSave = LoadPict(5121);
    GetPublicValue();
    return 0;
}

void DrennicLoadSave::GetPublicValue()
{
    if (!fPanel) return;
    char text[kKorrinTextSize] = {};
    // The zeroed buffer leaves fPath empty if nothing is written into it.
    fPanel->GetParamCStr(fPublicParamID, text);
    fPath = text;
}

void DrennicLoadSave::Draw()
{
    StartOffscreen();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fState == kLoadPressed ? fLoad : fState == kSavePressed ? fSave : fIdle, frame);
    StopOffscreen();
}

Rect DrennicLoadSave::LoadHalf()
{
    Rect frame;
    GetFrame(&frame);
    // Width 40 from left 0 gives mid 20. PtInRect leaves out the right edge, so load takes h
    // 0..19, save takes 21..39, and column 20 belongs to neither.
    const int16_t mid = int16_t(frame.right - (frame.right - frame.left) / 2);
    return Rect{frame.top, frame.left, frame.bottom, mid};
}

Rect DrennicLoadSave::SaveHalf()
{
    Rect frame;
    GetFrame(&frame);
    const int16_t mid = int16_t(frame.right - (frame.right - frame.left) / 2);
    return Rect{frame.top, int16_t(mid + 1), frame.bottom, frame.right};
}

DrennicSnapshotBuffer* DrennicLoadSave::Snapshot()
{
    KorrinSettings* settings = fPanel ? fPanel->GetSettings() : nullptr;
    // Any link in the chain may be missing: no panel, no settings, or a parameter that is not a
    // PtrParm each yield null.
    auto* p = settings ? dynamic_cast<PtrParm*>(settings->GetParameter(kDrennicCyclicSnap)) : nullptr;
    return p ? static_cast<DrennicSnapshotBuffer*>(p->GetPtrValue()) : nullptr;
}

void DrennicLoadSave::SetReporter(Reporter reporter)
{
    gReporter = std::move(reporter);
}

void DrennicLoadSave::Report(const std::string& message)
{
    // The log copy is capped at 900 characters; the reporter or dialog gets the whole message.
    _Log("DrennicLoadSave: %.900s", message.c_str());
    if (gReporter) {
        gReporter(message);
        return;
    }
    WithShLibRes scope;
    ShowModalDialog(7001, 2, message.c_str());
}

void DrennicLoadSave::MakeValuePublic()
{
    // Nothing happens for an empty path.
    if (!fPanel || fPath.empty()) return;
    // The previous path is kept so that a failed load can put it back.
    char old[kKorrinTextSize] = {};
    fPanel->GetParamCStr(fPublicParamID, old);
    fPanel->SetParamCStr(fPublicParamID, fPath.c_str());
    DrennicSnapshotBuffer* snapshot = Snapshot();
    // Without a snapshot buffer the new path stays in the parameter and nothing is loaded.
    if (!snapshot) return;
    const OSErr result = snapshot->LoadSnippet(fPath);
    if (result == noErr) {
        fPanel->SetParamLong(kDrennicLoadPerformedFlag, 1);
    } else {
        fPanel->SetParamCStr(fPublicParamID, old);
        Report("\"" + FileName(fPath) + "\" could not be loaded (error " + std::to_string(result) +
               "). The recording is unchanged.");
    }
}

std::string DrennicLoadSave::SavePath(const std::string& folder, const std::string& name, bool* appended)
{
    // A root folder gives "/take" rather than "//take".
    std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    // The search covers the whole path, folder included: "take" in "/snd" becomes "/snd/take.aif"
    // with appended true, while "take.aiff" is kept as typed.
    const bool append = path.find(".aif") == std::string::npos;
    if (append) path += ".aif";
    if (appended) *appended = append;
    return path;
}

bool DrennicLoadSave::SoundFileFilter(const std::string& path, const NavFileOrFolderInfo& info, void*)
{
    // Folders stay visible so the user can move through them.
    if (info.isFolder) return true;
    if (info.fileType == FourCC("Sd2f") || info.fileType == FourCC("AIFF") || info.fileType == FourCC("AIFC"))
        return true;
    // A pattern may match anywhere in the path, not only at its end, so "a.wav.txt" also passes.
    for (const char* ext : {".wav", ".Wav", ".WAV", ".aif", ".aiff", ".AIFF", ".AIF", ".aifc", ".AIFC"})
        if (path.find(ext) != std::string::npos) return true;
    return false;
}

OSStatus DrennicLoadSave::ChooseSoundFileToLoad(std::string& path)
{
    NavDialogCreationOptions options = DialogOptions("Choose a file to load:");
    options.namePatterns = {"*.wav",  "*.Wav", "*.WAV",  "*.aif", "*.aiff",
                            "*.AIFF", "*.AIF", "*.aifc", "*.AIFC"};
    NavReplyRecord reply;
    OSStatus err = NavGetFile(&options, SoundFileFilter, nullptr, &reply);
    // A reply without a valid record or a selection counts as a cancel. On any failure path is
    // left as it was, and the reply is disposed in every case.
    if (err == noErr && reply.validRecord && !reply.selection.empty())
        path = reply.selection.front();
    else if (err == noErr)
        err = userCanceledErr;
    NavDisposeReply(&reply);
    return err;
}

OSStatus DrennicLoadSave::ChooseSoundFileToSave(std::string& path, bool* appended, bool* replacing)
{
    NavDialogCreationOptions options = DialogOptions("Choose a name to save the file under");
    NavReplyRecord reply;
    OSStatus err = NavPutFile(&options, FourCC("Sd2f"), FourCC("Sd2a"), &reply);
    if (err == noErr && reply.validRecord && !reply.selection.empty()) {
        // The first selection is the folder and saveFileName is the typed name; replacing is the
        // dialog's confirmation for that typed name only.
        path = SavePath(reply.selection.front(), reply.saveFileName, appended);
        if (replacing) *replacing = reply.replacing;
    } else {
        path.clear();
        if (err == noErr) err = userCanceledErr;
    }
    NavDisposeReply(&reply);
    return err;
}

OSErr DrennicLoadSave::SaveSnippet(const std::string& path)
{
    DrennicSnapshotBuffer* snapshot = Snapshot();
    // Without a buffer nothing is written and noErr comes back.
    if (!snapshot) return noErr;
    // A name of our own beside the target: the writer never writes over a file, and the target is
    // replaced only by a whole new file.
    const size_t slash = path.rfind('/');
    // The temporary file sits in the target's folder, so the final rename stays within one file
    // system.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    static std::atomic<unsigned> counter{0};
    std::string temp;
    // The process id plus a counter shared by all instances; the loop skips any name that is
    // already present.
    do {
        temp =
            folder + ".drennic-save-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    } while (Exists(temp));
    // After a failed write the partial temporary file is removed and the target is untouched.
    const OSErr err = snapshot->SaveSnippet(temp);
    if (err != noErr) {
        std::remove(temp.c_str());
        return err;
    }
    // rename replaces an existing target in one step, so the target is either the old file or the
    // whole new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return ioErr;
    }
    return noErr;
}

void DrennicLoadSave::DoClick(Point* where, int32_t)
{
    if (!where) return;
    const Rect load = LoadHalf(), save = SaveHalf();
    // Maps a point to the half it lies in, or to kIdle on the middle column or outside the frame.
    const auto stateAt = [&](Point p) {
        return PtInRect(p, &load) ? kLoadPressed : PtInRect(p, &save) ? kSavePressed : kIdle;
    };
    Point p = *where;
    fState = stateAt(p);
    Draw();
    // Redraws only when the held half changes, so dragging between halves updates the look.
    while (StillDown()) {
        GetMouse(&p);
        const int16_t now = stateAt(p);
        if (now != fState) {
            fState = now;
            Draw();
        }
    }
    // The action follows where the mouse is on release, not where it went down. The idle look is
    // drawn before any dialog opens.
    GetMouse(&p);
    fState = kIdle;
    Draw();
    if (PtInRect(p, &load)) {
        std::string chosen;
        OSStatus err;
        {
            // Port and origin are restored as soon as the dialog returns, before anything is drawn
            // or loaded.
            StPortAndOrigin saved;
            err = ChooseSoundFileToLoad(chosen);
        }
        if (err == noErr) {
            fPath = chosen;
            MakeValuePublic();
        } else if (err != userCanceledErr) {
            Report("That file cannot be loaded: choose an AIFF, AIFF-C, WAV or Sound Designer II file.");
        }
    } else if (PtInRect(p, &save)) {
        std::string chosen;
        bool appended = false, replacing = false;
        OSStatus err;
        {
            StPortAndOrigin saved;
            err = ChooseSoundFileToSave(chosen, &appended, &replacing);
        }
        // A cancel and a chooser error both end here without a message.
        if (err != noErr) return;
        // Only the name the user confirmed may be written over.
        if (Exists(chosen) && (appended || !replacing)) {
            Report("A file named \"" + FileName(chosen) + "\" already exists. Nothing was saved.");
            return;
        }
        const OSErr written = SaveSnippet(chosen);
        if (written != noErr) {
            Report("The recording could not be saved as \"" + FileName(chosen) + "\" (error " +
                   std::to_string(written) + ").");
            return;
        }
        // The control keeps the new path only after a successful write.
        fPath = chosen;
        // The file parameter takes the path of the file just written and loads it back.
        if (fPanel && Snapshot()) fPanel->SetParamCStr(fPublicParamID, fPath.c_str());
    }
}
