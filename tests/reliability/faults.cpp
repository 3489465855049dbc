/*
 * Runs part of a fault test in a forked child under a restricted setup and brings the child's
 * answer back over a pipe. The child first writes one line, the note from prepare, where a leading
 * '!' marks a setup impossible here, and then the body's result. The parent reads until the pipe
 * ends, waits for the child, and splits the output at the first newline into note and text.
 */
#include "faults.h"

#include <csignal>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr std::size_t kSmallDisk = 64 * 1024;

void put(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// In the child: prepares the setup; "!reason" when it cannot, else a note.
std::string prepare(ChildSetup setup, const std::string& folder) {
    switch (setup) {
    case ChildSetup::Unprivileged:
        if (geteuid() != 0)
            return "run as the user the tests run as";
        // Groups and gid change before the uid, because once the uid is nobody the process may no
        // longer change its gids.
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            return "!cannot become the user nobody";
        return "run as the user nobody";
    // Making "/" recursively private after unshare keeps the tmpfs mount from propagating to the
    // parent's namespace.
    case ChildSetup::SmallDisk:
        // A mount of our own, gone with the child.
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("nimu-full", folder.c_str(), "tmpfs", 0,
                  ("size=" + std::to_string(kSmallDisk)).c_str()) == 0)
            return "a 64 KiB tmpfs";
        {
            // Not allowed here: a file size limit fails the writes the same way.
            signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past this limit fails with EFBIG instead of ending the
            // child.
            const rlimit limit{kSmallDisk, kSmallDisk};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return "!neither a tmpfs nor a file size limit";
        }
        return "a file size limit of 64 KiB (no tmpfs allowed here)";
    }
    return "!unknown setup";
}

} // namespace

std::optional<ChildResult> runInChild(ChildSetup setup, const std::string& folder,
                                      const std::function<std::string()>& body,
                                      std::string* whyNot) {
    int fds[2];
    if (pipe(fds) != 0) {
        *whyNot = "no pipe";
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        *whyNot = "cannot fork";
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string note = prepare(setup, folder);
        put(fds[1], note + '\n');
        // The body is skipped, and the parent turns the '!' note into whyNot.
        if (note.starts_with('!'))
            _exit(0);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("unexpected error: ") + e.what();
        }
        put(fds[1], result);
        _exit(0);
    }
    // Without closing this write end, the read loop below would never see end of file.
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto newline = out.find('\n');
    // A signal, a non-zero exit or a missing newline all come back as a crash text rather than an
    // empty optional.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos)
        return ChildResult{"the child crashed (status " + std::to_string(status) + "): " + out, {}};
    ChildResult result{out.substr(newline + 1), out.substr(0, newline)};
    if (result.note.starts_with('!')) {
        *whyNot = result.note.substr(1);
        return std::nullopt;
    }
    return result;
}
