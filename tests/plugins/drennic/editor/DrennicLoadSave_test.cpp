// Drennic's load and save button with a scripted chooser: loading, cancelling, a broken file, saving,
// saving over an existing file (the recording survives every failure), the halves of the button; and
// the Navigation Services stand-in running a desktop chooser program without a shell.
#include "DrennicPanelRig.h"

#include "platform/toolbox/ui/Navigation.h"
#include "plugins/drennic/editor/DrennicLoadSave.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using dnctest::PanelRig;
using dnctest::Pt;

namespace
{

// The load and save button's control ID in the compiled layout; the rig looks the control up by
// it.
constexpr int32_t kLoadSaveID = 1090;

// Returns a path inside the build tree's snapshots/drennic-loadsave folder, making the parent
// before the child because mkdir makes one level; a folder that already exists only fails the
// call, which is ignored. Scratch("") gives the folder itself with a trailing slash.
std::string Scratch(const std::string& name)
{
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots/drennic-loadsave";
    mkdir((std::string(SOLVANE_BINARY_DIR) + "/snapshots").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name;
}

std::string ReadAll(const std::string& path)
{
    // The file's bytes as they are; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    // True for anything at the path, folder or file.
    return stat(path.c_str(), &st) == 0;
}

// A mono 16-bit WAV of a sine at `hz`.
void WriteWav(const std::string& path, int frames, double hz)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // In a void helper a failed assertion returns here, before anything is written.
    ASSERT_NE(f, nullptr);
    const auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    const auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after this field: 36 bytes for "WAVE", the fmt chunk and the
    // data header, plus 2 bytes a frame; 24000 frames give 36 + 48000 = 48036.
    u32(36 + uint32_t(frames) * 2);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    // Format 1 (integer PCM), then one channel.
    u16(1);
    u16(1);
    u32(48000);
    // Byte rate 48000 frames × 2 bytes, then a 2-byte block and 16 bits a sample.
    u32(96000);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(uint32_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(20000.0 * std::sin(2.0 * M_PI * hz * i / 48000.0))));
    std::fclose(f);
}

std::vector<float> Recording(DrennicProcess* process)
{
    // Room for five seconds at 48000; GetSnippet's count trims the vector, so an empty recording
    // gives an empty vector.
    std::vector<float> snippet(48000 * 5);
    snippet.resize(process->GetSnippet(snippet.data(), uint32_t(snippet.size())));
    return snippet;
}

double Energy(const std::vector<float>& v)
{
    // Sum of squares in double; an empty vector gives 0, which the cancelling test relies on.
    double e = 0;
    for (float x : v)
        e += double(x) * x;
    return e;
}

// The scripted chooser: the answers in order, and the dialogs asked.
struct Chooser {
    // Queued answers, taken front first; asked and messages grow by one for each dialog shown.
    std::vector<SolvaneNavigation::Answer> answers;
    std::vector<SolvaneNavigation::Dialog> asked;
    std::vector<std::string> messages;
    Chooser()
    {
        // The script captures this, so a Chooser must stay where it was built and outlive every
        // press it answers.
        SolvaneNavigation::SetScript([this](SolvaneNavigation::Dialog d, const NavDialogCreationOptions& o) {
            asked.push_back(d);
            messages.push_back(o.message);
            // With nothing queued the dialog gets a default Answer, which the loading test expects
            // to act as a cancel.
            if (answers.empty()) return SolvaneNavigation::Answer{};
            SolvaneNavigation::Answer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    // Clears the script so no later test calls into a destroyed Chooser.
    ~Chooser() { SolvaneNavigation::SetScript(nullptr); }
};

struct Reports {
    // Each message DrennicLoadSave reports; the tests expect one per failed load or save.
    std::vector<std::string> seen;
    Reports()
    {
        DrennicLoadSave::SetReporter([this](const std::string& m) { seen.push_back(m); });
    }
    // The reporter captures this too, so it is cleared before the object goes.
    ~Reports() { DrennicLoadSave::SetReporter(nullptr); }
};

struct LoadSaveRig : PanelRig {
    LoadSaveRig()
    {
        // Null when the ID is missing or the control has another type; the press points then stay
        // at 0, 0.
        control = dynamic_cast<DrennicLoadSave*>(Find(kLoadSaveID));
        if (control) {
            const Rect l = control->LoadHalf(), s = control->SaveHalf();
            // Ten pixels inside the outer edge of each half, at its vertical middle, clear of the
            // column between the halves.
            load = Pt(l.left + 10, (l.top + l.bottom) / 2);
            save = Pt(s.right - 10, (s.top + s.bottom) / 2);
        }
        Render(std::vector<float>(512, 0.0f)); // the process takes its start-up flags
    }
    // No drag points, so the release comes at the press point.
    void Press(Point p) { Drag(p, {}); }
    // Records a sine for a second.
    void RecordSine()
    {
        // Record on, then one second of a 330 Hz sine at half level; Render drops the last partial
        // block, so 93 blocks of 512, 47616 frames, reach the process.
        SetLong(kDrennicRecord, 1);
        std::vector<float> s(48000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.5f * float(std::sin(2.0 * M_PI * 330.0 * double(i) / 48000.0));
        Render(s);
        SetLong(kDrennicRecord, 0);
        // Record off, then a silent block so the process takes the change before the snippet is
        // read.
        Render(std::vector<float>(512, 0.0f));
    }
    DrennicLoadSave* control = nullptr;
    Point load{0, 0}, save{0, 0};
};

} // namespace

TEST(DrennicLoadSave, TheOpenFilterAndTheSaveNames)
{
    struct Filter {
        const char* path;
        bool folder;
        OSType type;
        bool shown;
    };
    // Each row is a path, whether it is a folder, its file type, and whether the open dialog lists
    // it: a sound extension anywhere in the path or an AIFF, AIFC or Sd2f type passes, while .mp3
    // and TEXT do not.
    const Filter filters[] = {
        {"/a/take.WAV", false, 0, true},           {"/a/take.aifc", false, 0, true},
        {"/a/take.Wav", false, 0, true},           {"/a/x.aif/take", false, 0, true}, // anywhere in the path
        {"/a/take.mp3", false, 0, false},          {"/a/take", false, FourCC("Sd2f"), true},
        {"/a/take", false, FourCC("AIFF"), true},  {"/a/take", false, FourCC("AIFC"), true},
        {"/a/take", false, FourCC("TEXT"), false}, {"/a/folder", true, 0, true},
        {"/a/take.wave", false, 0, true},          {"/a/take.WaV", false, 0, false},
    };
    for (const Filter& f : filters)
        EXPECT_EQ(DrennicLoadSave::SoundFileFilter(f.path, NavFileOrFolderInfo{f.folder, f.type}, nullptr),
                  f.shown)
            << f.path;
    struct Name {
        const char *folder, *name, *path;
        bool appended;
    };
    // Each row is the chosen folder and typed name, the expected path, and whether ".aif" was
    // added.
    const Name names[] = {
        {"/s", "x", "/s/x.aif", true},
        {"/s", "x.aiff", "/s/x.aiff", false},
        {"/s", "x.aif.bak", "/s/x.aif.bak", false},
        {"/s", "x.AIF", "/s/x.AIF.aif", true}, // only ".aif" as written counts
        {"/", "x", "/x.aif", true},
        {"/my.aif.folder", "x", "/my.aif.folder/x", false}, // anywhere in the path
    };
    for (const Name& n : names) {
        // Starts opposite to the expectation, so each row proves SavePath writes the flag rather
        // than leaving it.
        bool appended = !n.appended;
        EXPECT_EQ(DrennicLoadSave::SavePath(n.folder, n.name, &appended), n.path) << n.name;
        EXPECT_EQ(appended, n.appended) << n.name;
    }
}

TEST(DrennicLoadSave, LoadingAFileAndCancelling)
{
    LoadSaveRig rig;
    ASSERT_TRUE(rig.Ok());
    ASSERT_NE(rig.control, nullptr);
    Chooser chooser;
    Reports reports;
    const std::string wav = Scratch("load.wav");
    // Half a second of 440 Hz: 24000 frames at 48000.
    WriteWav(wav, 24000, 440.0);

    // Cancelled: nothing happens.
    rig.Press(rig.load);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0], SolvaneNavigation::Dialog::Open);
    EXPECT_EQ(chooser.messages[0], "Choose a file to load:");
    EXPECT_EQ(rig.GetLong(kDrennicLoadPerformedFlag), 0);
    EXPECT_EQ(Energy(Recording(rig.process)), 0.0);
    EXPECT_TRUE(reports.seen.empty());

    // A file: loaded, and the process told (flag 21).
    chooser.answers.push_back({false, wav});
    rig.Press(rig.load);
    EXPECT_EQ(rig.GetLong(kDrennicLoadPerformedFlag), 1);
    // A silent block lets the process take the loaded file before the snippet is read.
    rig.Render(std::vector<float>(512, 0.0f));
    EXPECT_GT(Energy(Recording(rig.process)), 1000.0);
    EXPECT_TRUE(reports.seen.empty());
    EXPECT_EQ(rig.control->GetState(), DrennicLoadSave::kIdle);
}

TEST(DrennicLoadSave, ABrokenFileIsReportedAndTheRecordingStays)
{
    LoadSaveRig rig;
    ASSERT_TRUE(rig.Ok());
    Chooser chooser;
    Reports reports;
    // A recording first, so the test can prove that failed loads leave it bit for bit.
    rig.RecordSine();
    const std::vector<float> before = Recording(rig.process);
    ASSERT_GT(Energy(before), 1000.0);
    const std::string broken = Scratch("broken.wav");
    {
        // A file that begins with a RIFF tag yet is no readable sound file.
        std::ofstream out(broken, std::ios::binary);
        out << "RIFF\x10\0\0\0WAVEfmt garbage that is not a sound file";
    }
    const std::string folder = Scratch("");
    const std::string notSound = Scratch("notes.txt");
    std::ofstream(notSound) << "text";
    // Three failures, unreadable, missing and not a sound; each must bring exactly one report and
    // an unchanged recording.
    for (const std::string& path : {broken, Scratch("missing.wav"), notSound}) {
        reports.seen.clear();
        chooser.answers.push_back({false, path});
        rig.Press(rig.load);
        // Rendered before comparing, so a load the process took late would still show.
        rig.Render(std::vector<float>(512, 0.0f));
        EXPECT_EQ(reports.seen.size(), 1u) << path;
        EXPECT_EQ(Recording(rig.process), before) << path;
    }
    // The flag can be cleared through the host and reads back 0.
    rig.SetLong(kDrennicLoadPerformedFlag, 0);
    EXPECT_EQ(rig.GetLong(kDrennicLoadPerformedFlag), 0);
}

TEST(DrennicLoadSave, SavingWritesAReadableAiffAndNeverLosesTheRecording)
{
    LoadSaveRig rig;
    ASSERT_TRUE(rig.Ok());
    Chooser chooser;
    Reports reports;
    rig.RecordSine();
    const std::vector<float> recorded = Recording(rig.process);
    const std::string take = Scratch("take.aif");
    // Removed so the first save creates a new file.
    std::remove(take.c_str());

    // A new name typed without ".aif": written as take.aif, an AIFF the loader reads back.
    chooser.answers.push_back({false, Scratch("take")});
    rig.Press(rig.save);
    ASSERT_EQ(chooser.asked.back(), SolvaneNavigation::Dialog::Save);
    EXPECT_EQ(chooser.messages.back(), "Choose a name to save the file under");
    EXPECT_TRUE(reports.seen.empty());
    const std::string first = ReadAll(take);
    // An AIFF with no samples is 54 bytes: the 12-byte FORM header, the 26-byte COMM chunk and the
    // 16-byte SSND header, so anything more is sample data.
    ASSERT_GT(first.size(), 54u);
    EXPECT_EQ(first.substr(0, 4), "FORM");
    // The form type sits at byte 8, after the FORM tag and its size.
    EXPECT_EQ(first.substr(8, 4), "AIFF");
    rig.Render(std::vector<float>(512, 0.0f));
    // The saved file is loaded back, so at least half the recorded energy must return.
    EXPECT_GT(Energy(Recording(rig.process)), 0.5 * Energy(recorded)); // reloaded from the file

    // The same name typed again ("take" + ".aif" exists): refused, the file and the recording stay.
    chooser.answers.push_back({false, Scratch("take")});
    rig.Press(rig.save);
    EXPECT_EQ(reports.seen.size(), 1u);
    EXPECT_TRUE(ReadAll(take) == first);

    // The full name, which the chooser confirmed replacing: written over through a new file.
    {
        // Junk in the way, so a matching size below shows a whole new file was written.
        std::ofstream(take, std::ios::binary | std::ios::trunc) << "an old file in the way";
    }
    reports.seen.clear();
    // The full name, which the save dialog confirmed replacing, may be overwritten.
    chooser.answers.push_back({false, take});
    rig.Press(rig.save);
    EXPECT_TRUE(reports.seen.empty());
    const std::string second = ReadAll(take);
    // The same recording, so the same length as the first save.
    EXPECT_EQ(second.size(), first.size()); // a whole new AIFF of the recording, not the old file
    EXPECT_EQ(second.substr(0, 4), "FORM");
    rig.Render(std::vector<float>(512, 0.0f));
    EXPECT_GT(Energy(Recording(rig.process)), 0.5 * Energy(recorded));

    // A folder that does not exist: reported, nothing loaded, the recording stays.
    const std::vector<float> now = Recording(rig.process);
    chooser.answers.push_back({false, Scratch("no-such-folder/take")});
    rig.Press(rig.save);
    EXPECT_EQ(reports.seen.size(), 1u);
    rig.Render(std::vector<float>(512, 0.0f));
    EXPECT_EQ(Recording(rig.process), now);
    // No temporary file is left behind.
    DIR* dir = opendir(Scratch("").c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* e = readdir(dir))
        EXPECT_EQ(std::string(e->d_name).find(".drennic-save-"), std::string::npos) << e->d_name;
    closedir(dir);
}

TEST(DrennicLoadSave, TheReleaseDecidesAndTheMiddleColumnDoesNothing)
{
    LoadSaveRig rig;
    ASSERT_TRUE(rig.Ok());
    Chooser chooser;
    Reports reports;
    const Rect l = rig.control->LoadHalf(), s = rig.control->SaveHalf();
    // The halves share no column: save starts one past load's right edge.
    EXPECT_EQ(s.left, l.right + 1);
    // QuickDraw rects exclude their right edge, so column l.right belongs to neither half.
    const int mid = l.right, v = (l.top + l.bottom) / 2;
    // Pressed in load, released in save: the save dialog.
    rig.Drag(rig.load, {rig.save});
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0], SolvaneNavigation::Dialog::Save);
    // Released on the middle column, or outside: no dialog.
    rig.Drag(rig.load, {Pt(mid, v)});
    // Released 30 pixels right of save's frame.
    rig.Drag(rig.save, {Pt(s.right + 30, v)});
    EXPECT_EQ(chooser.asked.size(), 1u);
}

TEST(Navigation, TheDesktopChooserRunsWithoutAShellAndNoChooserCancels)
{
    // No script, so the desktop chooser path runs.
    SolvaneNavigation::SetScript(nullptr);
    const char* oldPath = std::getenv("PATH");
    const char* oldDisplay = std::getenv("DISPLAY");
    // Unset variables are kept as empty strings; DISPLAY is restored only if it was set.
    const std::string savedPath = oldPath ? oldPath : "", savedDisplay = oldDisplay ? oldDisplay : "";
    const std::string bin = Scratch("bin");
    mkdir(bin.c_str(), 0755);
    const std::string argsFile = Scratch("zenity-args.txt");
    // Shell syntax in the chosen path must come back as plain text; the touch it spells must never
    // run.
    const std::string answer = Scratch("chosen; $(touch pwned) take.wav");
    // A stand-in zenity that writes its arguments one a line and prints a path.
    {
        std::ofstream z(bin + "/zenity");
        z << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argsFile
          << "'\nprintf '%s\\n' '" << answer << "'\n";
    }
    chmod((bin + "/zenity").c_str(), 0755);
    setenv("PATH", bin.c_str(), 1);
    setenv("DISPLAY", ":77", 1);
    EXPECT_EQ(SolvaneNavigation::FindChooser(), bin + "/zenity");

    NavDialogCreationOptions options;
    options.windowTitle = "Drennic's \"loader\"";
    options.message = "Choose a file to load:";
    options.namePatterns = {"*.wav"};
    NavReplyRecord reply;
    ASSERT_EQ(NavGetFile(&options, nullptr, nullptr, &reply), noErr);
    ASSERT_EQ(reply.selection.size(), 1u);
    EXPECT_EQ(reply.selection[0], answer); // a path, never run
    // Neither the scratch folder nor the current folder may hold the file the touch would make.
    EXPECT_FALSE(Exists(Scratch("pwned")));
    EXPECT_FALSE(Exists("pwned"));
    const std::string args = ReadAll(argsFile);
    EXPECT_NE(args.find("--file-selection\n"), std::string::npos);
    // Title and message are joined with " - " into one argument, quotes kept as written.
    EXPECT_NE(args.find("--title=Drennic's \"loader\" - Choose a file to load:\n"), std::string::npos)
        << args;
    EXPECT_NE(args.find("--file-filter=Sound files | *.wav\n"), std::string::npos) << args;
    // A filter that refuses the chosen file.
    EXPECT_EQ(NavGetFile(
                  &options, [](const std::string&, const NavFileOrFolderInfo&, void*) { return false; },
                  nullptr, &reply),
              paramErr);

    // The save dialog's arguments.
    const auto save =
        SolvaneNavigation::ChooserArguments("/usr/bin/zenity", SolvaneNavigation::Dialog::Save, options);
    // The first argument is the program's base name, not its full path.
    EXPECT_EQ(save[0], "zenity");
    EXPECT_NE(std::find(save.begin(), save.end(), "--save"), save.end());
    EXPECT_NE(std::find(save.begin(), save.end(), "--confirm-overwrite"), save.end());
    const auto kd =
        SolvaneNavigation::ChooserArguments("/usr/bin/kdialog", SolvaneNavigation::Dialog::Open, options);
    EXPECT_EQ(kd[0], "kdialog");
    EXPECT_NE(std::find(kd.begin(), kd.end(), "--getopenfilename"), kd.end());

    // No chooser in PATH: said so, cancelled.
    setenv("PATH", Scratch("empty").c_str(), 1);
    EXPECT_EQ(NavGetFile(&options, nullptr, nullptr, &reply), userCanceledErr);
    EXPECT_NE(SolvaneNavigation::LastMessage().find("zenity or kdialog"), std::string::npos);
    // No display: said so, cancelled.
    setenv("PATH", bin.c_str(), 1);
    unsetenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland ? wayland : "";
    // With neither display variable set, the save dialog is cancelled with a message.
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(NavPutFile(&options, 0, 0, &reply), userCanceledErr);
    EXPECT_FALSE(SolvaneNavigation::LastMessage().empty());

    // PATH goes back as it was, or empty if it was unset.
    setenv("PATH", savedPath.c_str(), 1);
    if (oldDisplay) setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (!savedWayland.empty()) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}
