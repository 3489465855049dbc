/*
 * Starts a private office instance and manages its lifetime on Linux. start writes a fresh profile
 * with first-run settings, picks a random pipe name and builds a UTF-8 environment with
 * officeEnvironment. It then forks twice, so the office runs in a session of its own whose group
 * id equals its pid. running and stop find that group by scanning /proc through forEachProcess. A
 * profile outlives start and is removed by stop, or later by removeStaleProfiles once no live
 * process names it.
 */
#include "platform/office/process.h"

#include "platform/automation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Used both in the temporary-folder template in start and in the name filter of
// removeStaleProfiles, so cleanup looks only at folders whose names begin with it.
constexpr auto kProfilePrefix = "nimu-office-"_L1;

// A first start with a fresh profile would greet the user with a tip of the
// day and a "what's new" bar in every exported document.
constexpr char kFirstStartSettings[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.0</value></prop></item>
</oor:items>
)";

// True when the codeset after the first dot, cut at any "@" modifier and compared without case or
// hyphens, is utf8: "en_US.UTF-8@euro" gives "UTF-8", then "utf8". A name with no dot, such as
// "C", gives an empty codeset and false.
bool isUtf8Locale(const QString& name) {
    const QString codeset = name.section(u'.', 1).section(u'@', 0, 0).toLower().remove(u'-');
    return codeset == u"utf8"_s;
}

// Value of the first KEY=value entry; empty both when the key is missing and when it is set to
// nothing.
QString valueOf(const QStringList& environment, const QString& key) {
    for (const QString& entry : environment)
        if (entry.startsWith(key + u'='))
            return entry.mid(key.size() + 1);
    return {};
}

// Every process whose state is not a zombie, by its /proc entry.
template <class F> void forEachProcess(F&& f) {
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // Fields start after the last ")" and the blank that follows it, so fields[0] is the state
        // and fields[2] the process group, which is what f receives.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[0] == "Z")
            continue;
        f(entry, fields[2].toInt());
    }
}

QByteArray readAllOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QStringList officeEnvironment(const QStringList& environment) {
    // The effective character-type locale in POSIX order: LC_ALL wins over LC_CTYPE, which wins
    // over LANG.
    QString effective = valueOf(environment, u"LC_ALL"_s);
    if (effective.isEmpty())
        effective = valueOf(environment, u"LC_CTYPE"_s);
    if (effective.isEmpty())
        effective = valueOf(environment, u"LANG"_s);
    if (isUtf8Locale(effective))
        return environment;

    // The same language in UTF-8 where that locale exists, else C.UTF-8.
    const QString language = effective.section(u'.', 0, 0).section(u'@', 0, 0);
    QString utf8 = u"C.UTF-8"_s;
    if (!language.isEmpty() && language != u"C"_s && language != u"POSIX"_s) {
        const QString candidate = language + u".UTF-8"_s;
        // The probe locale only tests that the locale exists and is freed at once.
        if (locale_t probe = newlocale(LC_CTYPE_MASK, candidate.toLatin1().constData(), nullptr)) {
            freelocale(probe);
            utf8 = candidate;
        }
    }

    QStringList result;
    const QString all = valueOf(environment, u"LC_ALL"_s);
    // Earlier LC_CTYPE and LC_ALL entries are dropped so nothing overrides the appended LC_CTYPE.
    // When LC_ALL was set, the other LC_ variables and LANG go too and its value becomes LANG, so
    // every other category resolves as before and only the character type changes.
    for (const QString& entry : environment) {
        if (entry.startsWith(u"LC_CTYPE="_s) || entry.startsWith(u"LC_ALL="_s))
            continue;
        if (!all.isEmpty() && (entry.startsWith(u"LC_"_s) || entry.startsWith(u"LANG="_s)))
            continue; // LC_ALL ruled them; it now speaks through LANG
        result << entry;
    }
    if (!all.isEmpty())
        result << u"LANG="_s + all;
    result << u"LC_CTYPE="_s + utf8;
    return result;
}

QString officeProfileBase() {
    return QDir::tempPath();
}

// The command lines of all live processes are gathered into one buffer. A profile is removed only
// when we own it, it is older than a minute, and its name appears in no command line. An office
// from start carries that name in its UserInstallation argument.
void removeStaleProfiles(const QString& base) {
    const QStringList profiles =
        QDir(base).entryList({kProfilePrefix + u'*'}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    if (profiles.isEmpty())
        return;
    QByteArray commandLines;
    forEachProcess([&](const QString& pid, int) {
        commandLines += readAllOf(u"/proc/"_s + pid + u"/cmdline"_s);
    });
    // The minute keeps a profile created moments ago whose office may not appear in /proc yet.
    const QDateTime aMinuteAgo = QDateTime::currentDateTime().addSecs(-60);
    for (const QString& name : profiles) {
        const QString path = base + u'/' + name;
        const QFileInfo info(path);
        if (info.ownerId() != getuid() || info.lastModified() > aMinuteAgo ||
            commandLines.contains(name.toUtf8()))
            continue;
        QDir(path).removeRecursively();
    }
}

std::unique_ptr<OfficeProcess> OfficeProcess::start(const QString& programDir, bool headless) {
    // QTemporaryDir fills in the XXXXXX and removes the folder when destroyed, so each throw below
    // leaves no profile behind until setAutoRemove(false) at the end.
    QTemporaryDir profileDir(officeProfileBase() + u'/' + kProfilePrefix + u"XXXXXX"_s);
    if (!profileDir.isValid())
        throw EAutomationError(profileDir.errorString());
    QDir(profileDir.path()).mkpath(u"user"_s);
    QFile settings(profileDir.path() + u"/user/registrymodifications.xcu"_s);
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write(kFirstStartSettings, sizeof kFirstStartSettings - 1) < 0)
        throw EAutomationError(settings.errorString());
    settings.close();

    // 64 random bits in hex keep the pipe name unlikely to collide; connectDescription hands the
    // same name to the connector.
    const QString pipe = u"nimu-"_s + QString::number(QRandomGenerator::system()->generate64(), 16);
    QStringList args = {
        programDir + u"/soffice"_s,
        u"-env:UserInstallation="_s +
            QUrl::fromLocalFile(profileDir.path()).toString(QUrl::FullyEncoded),
        u"--accept=pipe,name="_s + pipe + u";urp;"_s,
        u"--norestore"_s,
        u"--nologo"_s,
        u"--nodefault"_s,
    };
    if (headless)
        args << u"--headless"_s;

    // Everything the child needs is prepared here: between fork and exec only
    // async-signal-safe calls are allowed.
    QStringList environment;
    for (char** e = environ; *e; ++e)
        environment << QString::fromLocal8Bit(*e);
    environment = officeEnvironment(environment);
    std::vector<QByteArray> storage;
    auto cStrings = [&storage](const QStringList& list) {
        std::vector<char*> out;
        for (const QString& s : list) {
            storage.push_back(s.toLocal8Bit());
            out.push_back(storage.back().data());
        }
        out.push_back(nullptr);
        return out;
    };
    // Reserved for exactly one entry per argument and environment string, so storage never
    // reallocates while cStrings holds pointers into its elements. Each list ends with the nullptr
    // that execve needs.
    storage.reserve(static_cast<size_t>(args.size() + environment.size()));
    std::vector<char*> argv = cStrings(args);
    std::vector<char*> envp = cStrings(environment);

    // The grandchild runs the office in a session of its own, so it outlives
    // us and is nobody's zombie; the child reports its pid through the pipe.
    int report[2];
    // O_CLOEXEC closes the write end in the grandchild when execve succeeds. The parent's second
    // read then sees end of file on success and an errno value on failure.
    if (pipe2(report, O_CLOEXEC) != 0)
        throw EAutomationError(QString::fromLocal8Bit(strerror(errno)));
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        throw EAutomationError(QString::fromLocal8Bit(strerror(errno)));
    }
    if (child == 0) {
        const pid_t office = fork();
        if (office == 0) {
            // stdin, stdout and stderr go to /dev/null. close_range only marks descriptors from 3
            // upward close-on-exec, so report[1] stays open for the error write if execve fails.
            setsid(); // its own session and process group, named by its pid
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            execve(argv[0], argv.data(), envp.data());
            int error = errno;
            [[maybe_unused]] ssize_t reported = write(report[1], &error, sizeof error);
            _exit(127);
        }
        // The child sends the office pid, or -1 when the inner fork failed, and exits at once, so
        // the office is left orphaned rather than as its child.
        [[maybe_unused]] ssize_t reported = write(report[1], &office, sizeof office);
        _exit(0);
    }
    close(report[1]);
    // Reaps the child, retrying on EINTR; its exit also closes its copy of the write end.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_t office = -1;
    int execError = 0;
    ssize_t got = read(report[0], &office, sizeof office);
    // The second read runs only after a full pid arrives. It blocks until the grandchild either
    // execs, giving end of file and 0 bytes, or writes its errno.
    ssize_t gotError = got == sizeof office ? read(report[0], &execError, sizeof execError) : 0;
    close(report[0]);
    // A short read means the child died before reporting; a pid of -1 means its fork failed.
    if (got != sizeof office || office <= 0)
        throw EAutomationError(u"soffice could not be started"_s);
    if (gotError == sizeof execError)
        throw EAutomationError(args[0] + u": "_s + QString::fromLocal8Bit(strerror(execError)));

    // From here the profile belongs to the OfficeProcess, and stop removes it.
    profileDir.setAutoRemove(false);
    return std::unique_ptr<OfficeProcess>(new OfficeProcess(profileDir.path(), pipe, office));
}

QString OfficeProcess::connectDescription() const {
    return u"pipe,name="_s + m_pipe;
}

bool OfficeProcess::running() const {
    bool alive = false;
    // A process counts when its group is m_pid, which setsid made the grandchild's group id;
    // processes the office starts in that group count too.
    forEachProcess([&](const QString&, int group) { alive = alive || group == m_pid; });
    return alive;
}

void OfficeProcess::stop(std::chrono::milliseconds grace) {
    // Polls running every 20 ms until nothing of the group is left or the limit passes, and
    // returns whether the group is gone.
    auto waitGone = [this](std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            QThread::msleep(20);
        }
        return true;
    };
    if (!waitGone(grace)) {
        // A negative pid sends SIGKILL to every process of the group. The profile is removed
        // afterwards even if the five further seconds do not see the group gone.
        kill(-m_pid, SIGKILL);
        waitGone(std::chrono::seconds(5));
    }
    QDir(m_profile).removeRecursively();
}
