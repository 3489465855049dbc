#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <sys/types.h>

// One office process of our own: a fresh profile in a temporary folder
// ("nimu-office-XXXXXX"), a private pipe, and a session of its own so that it
// outlives the program.
class OfficeProcess {
public:
    // Starts the office of programDir; throws EAutomationError when it cannot.
    static std::unique_ptr<OfficeProcess> start(const QString& programDir, bool headless);

    // "pipe,name=..." for the connector.
    QString connectDescription() const;
    const QString& profileDir() const { return m_profile; }
    pid_t pid() const { return m_pid; }

    // Some process of the office's session is alive (not merely a zombie).
    bool running() const;

    // Waits up to grace for the office to end, then kills it, and removes its
    // profile. Without it the office and its profile are left as they are.
    void stop(std::chrono::milliseconds grace);

private:
    OfficeProcess(QString profile, QString pipe, pid_t pid)
        : m_profile(std::move(profile)), m_pipe(std::move(pipe)), m_pid(pid) {}

    QString m_profile;
    QString m_pipe;
    pid_t m_pid;
};

// The folder that holds the profiles: the temporary folder of the session.
QString officeProfileBase();

// Removes the profiles of earlier offices that have ended. A profile that no
// running process names, and that is older than a minute, is left over.
void removeStaleProfiles(const QString& base);

// The environment an office starts with: ours, with a UTF-8 character type
// when ours has none, so that paths with Japanese characters load.
QStringList officeEnvironment(const QStringList& environment);
