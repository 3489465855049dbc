// Kill trials: a saver process writes a big month again and again through the
// month file's save, and is killed with SIGKILL at a random moment. After every
// kill the month file must hold exactly the last save that returned or the one
// after it, byte for byte, and no temporary file may stay behind once a later
// save has run. The saver is a fork of this program: no start-up per trial.
//   killtrials [--trials N] [--dir D] [--bytes-per-day B] [--seed S]
#include "bigmonth.h"

#include "platform/files.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long trials = 1000;
    std::string dir;
    std::size_t bytesPerDay = 64 * 1024;
    unsigned seed = std::random_device{}();
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    std::exit(1);
}

// A folder in memory where there is one: the trials measure the save's steps,
// not the disk, and a thousand syncs of megabytes would take many minutes.
std::string defaultDir() {
    if (access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

// A child process that saves the month as save number first, first + 1, ...
// and writes one byte to the pipe after each save has returned.
class Saver {
public:
    Saver(const BigMonth& month, long long first) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            fail("pipe");
        m_pid = fork();
        if (m_pid < 0)
            fail("fork");
        if (m_pid == 0) {
            close(fds[0]);
            for (long long n = first;; ++n) {
                SaveSchedule(kTrialYear, kTrialMonth, month.rows(n));
                if (write(fds[1], "s", 1) != 1)
                    _exit(2);
            }
        }
        close(fds[1]);
        m_out = fds[0];
    }
    ~Saver() { close(m_out); }

    // The next byte it wrote; 0 when it ended.
    char next() {
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, 60000) != 1)
            fail("the saver does not answer");
        char c = 0;
        return read(m_out, &c, 1) == 1 ? c : 0;
    }

    // Kills it and returns how many saves it reported as done.
    long kill() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        if (!WIFSIGNALED(status))
            fail("the saver ended by itself (status " + std::to_string(status) + ")");
        long saves = 0;
        for (char c; (c = next()) != 0;)
            saves += c == 's';
        return saves;
    }

private:
    pid_t m_pid = 0;
    int m_out = -1;
};

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d)
        fail("cannot list " + dir);
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc)
            fail("usage: killtrials [--trials N] [--dir D] [--bytes-per-day B] [--seed S]");
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--trials")
            o.trials = std::atol(value);
        else if (key == "--dir")
            o.dir = value;
        else if (key == "--bytes-per-day")
            o.bytesPerDay = static_cast<std::size_t>(std::atoll(value));
        else if (key == "--seed")
            o.seed = static_cast<unsigned>(std::atoll(value));
        else
            fail("unknown option " + key);
    }
    if (o.dir.empty())
        o.dir = defaultDir();
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::string work = options.dir + "/nimu-kill-XXXXXX";
    if (!mkdtemp(work.data()) || chdir(work.c_str()) != 0 || !CreateDir(kDataDirName))
        fail("cannot make a folder in " + options.dir);
    const std::string monthFile = ScheduleFileName(kTrialYear, kTrialMonth);
    const std::string monthName = monthFile.substr(monthFile.rfind('/') + 1);
    const std::string temporaryPrefix = "." + monthName + ".nimu-";

    const BigMonth month(options.bytesPerDay);
    long long onDisk = 0; // the number of the save the file holds
    SaveSchedule(kTrialYear, kTrialMonth, month.rows(onDisk));
    const std::size_t fileSize = month.file(0).size();
    for (long long n : {0, 1}) {
        if (month.file(n) != FormatSchedule(month.rows(n)))
            fail("the expected files are not what the month file's writer writes");
    }

    std::set<std::string> temporaries; // left in data/ by earlier kills
    long leftTemporary = 0, newerThanReported = 0, killedBeforeFirstSave = 0;
    // Checks the folder after a kill of the saver that started at save `first`
    // and reported `saves` saves as done.
    auto check = [&](long trial, long long first, long saves) {
        const std::string where = "trial " + std::to_string(trial) + " (seed " +
                                  std::to_string(options.seed) + ", kept in " + work + "): ";
        // Exactly the last save that returned, or the one it was writing.
        const long long returned = saves > 0 ? first + saves - 1 : onDisk;
        const std::string bytes = ReadFile(monthFile);
        if (bytes == month.file(returned)) {
            onDisk = returned;
        } else if (bytes == month.file(returned + 1)) {
            onDisk = returned + 1;
            ++newerThanReported;
        } else {
            fail(where + "the month file holds " + std::to_string(bytes.size()) +
                 " bytes, neither save " + std::to_string(returned) + " nor the next");
        }
        // Besides the month file only temporary files, which the reader never takes
        // for a month: at most one from this kill, none from earlier ones once a
        // save has run.
        std::set<std::string> now;
        for (const std::string& name : entries(kDataDirName)) {
            if (name == monthName)
                continue;
            if (name.rfind(temporaryPrefix, 0) != 0 || name.size() != temporaryPrefix.size() + 6)
                fail(where + "unexpected file data/" + name);
            now.insert(name);
        }
        std::size_t fresh = 0;
        for (const std::string& name : now) {
            if (!temporaries.contains(name))
                ++fresh;
            else if (saves > 0)
                fail(where + "data/" + name + " of an earlier kill survived a save");
        }
        if (fresh > 1)
            fail(where + std::to_string(fresh) + " temporary files from one kill");
        leftTemporary += static_cast<long>(fresh);
        killedBeforeFirstSave += saves == 0;
        temporaries = std::move(now);
    };

    // How long one save takes here, so that the kills spread over whole saves.
    Clock::duration saveTime;
    {
        const long long first = onDisk + 1;
        Saver saver(month, first);
        const auto start = Clock::now();
        for (int i = 0; i < 4; ++i) {
            if (saver.next() != 's')
                fail("the saver stopped");
        }
        saveTime = (Clock::now() - start) / 4;
        check(0, first, 4 + saver.kill());
    }

    // Every other kill is aimed at the few milliseconds that matter: it comes a
    // random moment up to 2 ms after the save has created its temporary file.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, kDataDirName, IN_CREATE) < 0)
        fail("cannot watch data/");
    auto drain = [watch] {
        alignas(inotify_event) char buf[4096];
        while (read(watch, buf, sizeof buf) > 0) {
        }
    };
    std::mt19937 random(options.seed);
    std::uniform_int_distribution<long long> anyMoment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 3 / 2);
    std::uniform_int_distribution<long long> afterCreate(0, 2000);
    leftTemporary = newerThanReported = killedBeforeFirstSave = 0;
    long aimed = 0;
    const auto started = Clock::now();
    for (long trial = 1; trial <= options.trials; ++trial) {
        const long long first = onDisk + 1;
        drain();
        Saver saver(month, first);
        if (trial % 2 == 0) {
            pollfd p{watch, POLLIN, 0};
            if (poll(&p, 1, 60000) != 1)
                fail("the saver creates no temporary file");
            std::this_thread::sleep_for(std::chrono::microseconds(afterCreate(random)));
            ++aimed;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(anyMoment(random)));
        }
        check(trial, first, saver.kill());
    }
    close(watch);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    // The next save removes what the last kill left.
    SaveSchedule(kTrialYear, kTrialMonth, month.rows(onDisk + 1));
    if (entries(kDataDirName) != std::vector<std::string>{monthName})
        fail("temporary files survive a save");
    if (ReadFile(monthFile) != month.file(onDisk + 1))
        fail("the last save did not write its bytes");

    std::string cleanup = "rm -rf '" + work + "'";
    if (std::system(cleanup.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", work.c_str());
    std::printf("kill trials: %ld (%ld aimed at the write) in %.1f s (seed %u), month file %zu "
                "bytes, one save %.1f ms\n",
                options.trials, aimed, seconds, options.seed, fileSize,
                std::chrono::duration<double, std::milli>(saveTime).count());
    std::printf("  killed with a temporary file written in part: %ld; after the rename, before "
                "the save returned: %ld; before the first save: %ld\n",
                leftTemporary, newerThanReported, killedBeforeFirstSave);
    std::printf("  bytes lost: 0\n");
    return 0;
}
