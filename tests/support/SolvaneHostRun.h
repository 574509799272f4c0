// Runs the command-line host (tools/solvane-host) as a person would and captures what it prints.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct SolvaneHostRun {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out; // standard output, with standard error in it unless kept apart
    std::string err; // standard error when kept apart, empty otherwise
};

enum class SolvaneHostStreams { kMerged, kApart };

// `host` is the executable, `args` its command line as the shell reads it. Each run writes its output
// into a folder of its own under the temporary directory, removed afterwards.
inline SolvaneHostRun RunSolvaneHost(const std::string& host, const std::string& args,
                                     SolvaneHostStreams streams = SolvaneHostStreams::kMerged)
{
    namespace fs = std::filesystem;
    static std::atomic<int> runs{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("solvane-host-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    fs::create_directories(dir);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string command = host + " " + args + " > " + (dir / "out").string();
    command += streams == SolvaneHostStreams::kMerged ? " 2>&1" : " 2> " + (dir / "err").string();
    SolvaneHostRun run;
    const int status = std::system(command.c_str());
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read(dir / "out");
    if (streams == SolvaneHostStreams::kApart) run.err = read(dir / "err");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return run;
}
