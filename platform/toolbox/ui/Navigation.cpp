/*
 * Implements the open and save dialogs on top of Ask. Ask uses the script set through SetScript
 * when there is one. Otherwise it finds zenity or kdialog in PATH, builds its argument vector and
 * runs it through RunChooser, reading the chosen path from the program's standard output.
 * NavGetFile puts that path to the caller's filter and stores it as the selection. NavPutFile
 * splits it at the last slash into folder and name and records whether the file exists. gScript
 * and gLastMessage are shared by every dialog; each Ask clears the message, and Say records why no
 * chooser could be shown.
 */
#include "platform/toolbox/ui/Navigation.h"

#include "platform/toolbox/Files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

// Passed to posix_spawn so the chooser inherits this process's environment, DISPLAY and
// WAYLAND_DISPLAY included.
extern char** environ;

namespace
{

// Empty until SetScript, so Ask falls through to the desktop chooser.
SolvaneNavigation::Script gScript;
// Cleared at the start of each Ask; holds the last text given to Say.
std::string gLastMessage;

void Say(const std::string& message)
{
    gLastMessage = message;
    // The precision caps what is printed at 1000 characters; gLastMessage keeps the whole text.
    std::fprintf(stderr, "%.1000s\n", message.c_str());
}

// The window title, or the client name when the title is empty, followed by the message. For
// example, title "", client "Editor" and message "Open a sound" give "Editor - Open a sound".
std::string Title(const NavDialogCreationOptions& o)
{
    std::string title = o.windowTitle.empty() ? o.clientName : o.windowTitle;
    if (!o.message.empty()) title += title.empty() ? o.message : " - " + o.message;
    return title;
}

// For example, "/usr/bin/kdialog" gives "kdialog"; a name without a slash is returned whole.
std::string BaseName(const std::string& program)
{
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

// Runs the program with the arguments, without a shell, and returns what it printed when it ended
// with status 0 (the chosen path, its final newline taken off); nothing when it was cancelled, failed
// or could not be started.
std::optional<std::string> RunChooser(const std::string& program, const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The chooser reads end of file instead of sharing this process's standard input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never see end of file after the child
    // exits.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        Say("The file chooser " + program + " could not be started.");
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            // Reading goes on past the cap so the child never blocks on a full pipe; the extra
            // bytes are dropped.
            if (out.size() < 65536) out.append(buffer, size_t(n)); // a path, not a stream
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child, retrying when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // For example, "/home/a/x.wav\n" becomes "/home/a/x.wav".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    // One absolute path of at most the File Manager's length, without a line break inside.
    if (out.empty() || out[0] != '/' || out.size() >= kSolvanePathMax || out.find('\n') != std::string::npos)
        return std::nullopt;
    return out;
}

// The answer of the script or of the desktop's chooser.
SolvaneNavigation::Answer Ask(SolvaneNavigation::Dialog dialog, const NavDialogCreationOptions& options)
{
    gLastMessage.clear();
    // A script answers before any display check, so scripted dialogs work without a display.
    if (gScript) return gScript(dialog, options);
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A dialog can be shown only when at least one of the two variables is set and non-empty.
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        Say("No display: the file chooser cannot be shown.");
        // A default Answer is cancelled, which the Nav calls turn into userCanceledErr.
        return {};
    }
    const std::string program = SolvaneNavigation::FindChooser();
    if (program.empty()) {
        Say("No file chooser found: install zenity or kdialog to choose files.");
        return {};
    }
    const auto path = RunChooser(program, SolvaneNavigation::ChooserArguments(program, dialog, options));
    if (!path) return {};
    return SolvaneNavigation::Answer{false, *path};
}

// True for any kind of file that stat can reach.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

OSStatus NavGetFile(const NavDialogCreationOptions* options, NavObjectFilterProcPtr filter, void* userData,
                    NavReplyRecord* reply)
{
    if (!options || !reply) return paramErr;
    *reply = NavReplyRecord{};
    const SolvaneNavigation::Answer answer = Ask(SolvaneNavigation::Dialog::Open, *options);
    // A path that is empty counts as cancelled.
    if (answer.cancelled || answer.path.empty()) return userCanceledErr;
    if (filter) {
        NavFileOrFolderInfo info;
        struct stat st;
        // isFolder is true only when stat succeeds and the path is a directory.
        info.isFolder = stat(answer.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        OSType creator = 0;
        if (GetFinderTypeOfPath(answer.path.c_str(), &info.fileType, &creator) != noErr) info.fileType = 0;
        // A folder is refused without asking the filter; a refusal leaves the reply invalid and
        // returns paramErr.
        if (info.isFolder || !filter(answer.path, info, userData)) return paramErr;
    }
    reply->validRecord = true;
    reply->selection.push_back(answer.path);
    return noErr;
}

// The file type and creator are ignored.
OSStatus NavPutFile(const NavDialogCreationOptions* options, OSType, OSType, NavReplyRecord* reply)
{
    if (!options || !reply) return paramErr;
    *reply = NavReplyRecord{};
    const SolvaneNavigation::Answer answer = Ask(SolvaneNavigation::Dialog::Save, *options);
    if (answer.cancelled || answer.path.empty()) return userCanceledErr;
    const size_t slash = answer.path.rfind('/');
    // There must be a slash with a name after it. For example, "/home/a/take.wav" gives folder
    // "/home/a" and name "take.wav", while "/x.wav" gives folder "/".
    if (slash == std::string::npos || slash + 1 == answer.path.size()) return paramErr;
    reply->validRecord = true;
    reply->selection.push_back(slash == 0 ? "/" : answer.path.substr(0, slash));
    reply->saveFileName = answer.path.substr(slash + 1);
    reply->replacing = Exists(answer.path);
    return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord* reply)
{
    if (!reply) return paramErr;
    *reply = NavReplyRecord{};
    return noErr;
}

namespace SolvaneNavigation
{

void SetScript(Script script)
{
    gScript = std::move(script);
}

const std::string& LastMessage()
{
    return gLastMessage;
}

// Each name is searched for across all of PATH in turn. With PATH "/opt/bin:/usr/bin", kdialog in
// /opt/bin and zenity in /usr/bin, the result is "/usr/bin/zenity".
std::string FindChooser()
{
    const char* path = std::getenv("PATH");
    // Used when PATH is unset or empty.
    const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const char* name : {"zenity", "kdialog"}) {
        size_t start = 0;
        // Using <= lets an empty final entry be reached; empty entries are skipped.
        while (start <= dirs.size()) {
            const size_t end = dirs.find(':', start);
            const std::string dir =
                dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty() && dir[0] == '/') { // relative PATH entries are not trusted
                const std::string candidate = dir + "/" + name;
                if (access(candidate.c_str(), X_OK) == 0) return candidate;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return "";
}

std::vector<std::string> ChooserArguments(const std::string& program, Dialog dialog,
                                          const NavDialogCreationOptions& options)
{
    const std::string name = BaseName(program);
    std::string patterns;
    for (const std::string& p : options.namePatterns)
        patterns += (patterns.empty() ? "" : " ") + p;
    std::vector<std::string> args{name};
    // Only the exact name "kdialog" gets kdialog's syntax; any other program is given zenity's.
    if (name == "kdialog") {
        args.insert(args.end(), {"--title", Title(options)});
        if (dialog == Dialog::Open) {
            args.insert(args.end(), {"--getopenfilename", "."});
            if (!patterns.empty()) args.push_back("Sound files (" + patterns + ")");
        } else {
            // "." is the starting folder when no name is proposed.
            args.insert(args.end(),
                        {"--getsavefilename", options.saveFileName.empty() ? "." : options.saveFileName});
        }
        return args;
    }
    args.insert(args.end(), {"--file-selection", "--title=" + Title(options)});
    if (dialog == Dialog::Open) {
        if (!patterns.empty()) {
            args.push_back("--file-filter=Sound files | " + patterns);
            // A second filter keeps all files reachable.
            args.push_back("--file-filter=All files | *");
        }
    } else {
        // With --confirm-overwrite the chooser asks before it returns an existing name.
        args.insert(args.end(), {"--save", "--confirm-overwrite"});
        if (!options.saveFileName.empty()) args.push_back("--filename=" + options.saveFileName);
    }
    return args;
}

} // namespace SolvaneNavigation
