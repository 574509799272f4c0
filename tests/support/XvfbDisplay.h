// A private X server for tests labelled x11: starts Xvfb on a display number it picks itself
// (-displayfd), points DISPLAY at it, and stops it again. Every wait is bounded.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Owns one Xvfb child process. Start forks it and reads its display number through a pipe, and
// Stop or the destructor ends it; DISPLAY is not put back by Stop.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay() { Stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // The Xvfb program on PATH, or empty.
    static std::string FindXvfb()
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t at = 0;
        // The `<=` also tries an empty entry after a trailing colon, and empty entries mean the
        // current directory: "/a::/b" tries /a/Xvfb, ./Xvfb and /b/Xvfb.
        while (at <= dirs.size()) {
            const size_t end = dirs.find(':', at);
            const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return {};
    }

    // False with the reason when Xvfb is missing or does not come up within ten seconds.
    bool Start(std::string* why)
    {
        const std::string program = FindXvfb();
        if (program.empty()) {
            *why = "Xvfb is not installed (scripts/setup installs the xvfb package)";
            return false;
        }
        // Xvfb writes its display number, ended by a newline, to the write end named by
        // -displayfd.
        int fds[2];
        if (pipe(fds) != 0) {
            *why = "pipe failed";
            return false;
        }
        fPid = fork();
        if (fPid == 0) {
            close(fds[0]);
            // The server's own output goes to /dev/null rather than into the test's output.
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            // Reached only if execl failed; _exit skips the atexit handlers and buffers copied
            // from the parent.
            _exit(127);
        }
        // The parent drops its write end at once, so read returns end of file if Xvfb exits
        // without writing instead of waiting for the deadline.
        close(fds[1]);
        if (fPid < 0) {
            close(fds[0]);
            *why = "fork failed";
            return false;
        }
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            // The 100 ms poll timeout rechecks the deadline at least ten times a second.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break; // Xvfb ended without a display
            number.append(buffer, size_t(n));
        }
        close(fds[0]);
        // Covers the deadline passing, an early exit and a partial line; fPid is still set, so
        // Stop ends the child.
        if (number.empty() || number.find('\n') == std::string::npos) {
            *why = "Xvfb did not start";
            Stop();
            return false;
        }
        // The line "99\n" gives ":99".
        fDisplay = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", fDisplay.c_str(), 1);
        return true;
    }

    void Stop()
    {
        // A non-positive fPid means never started, fork failed or already stopped.
        if (fPid <= 0) return;
        kill(fPid, SIGTERM);
        for (int i = 0; i < 100; ++i) { // up to five seconds, then no more asking
            if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
                fPid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // SIGKILL cannot be caught, so the blocking waitpid returns and reaps the child.
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
        fPid = -1;
    }

    const std::string& Name() const { return fDisplay; }

private:
    pid_t fPid = -1;
    std::string fDisplay;
};
