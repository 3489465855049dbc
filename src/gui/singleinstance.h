#pragma once

#include "platform/localsocket.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QWidget;

// One program per data folder. Two windows on the same folder would overwrite each other's month
// file, Todo note and settings file, so a second start there brings the running window to the
// front and ends. The lock and the socket lie in the user's runtime directory, named after the
// folder's canonical path, so the data folder holds exactly the files it always held.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the working directory. False when another program owns it: that one has been asked
    // to come to the front, or, where that failed, the user has been told; the caller then ends
    // without touching any file. Waits at most answerTimeoutMs for the running program.
    bool claim(int answerTimeoutMs = 5000);

    // The window that a later start brings to the front.
    void setWindow(QWidget* window);

    // Where the lock and the socket of a folder lie (canonical path or not).
    static QString lockPath(const QString& folder);
    static QString socketPath(const QString& folder);

    // The message shown when the running program did not answer.
    static QString notAnsweringMessage(const QString& folder);

private:
    // A later start talking to this one: what it has sent so far.
    struct Caller {
        LocalSocket socket;
        std::unique_ptr<QSocketNotifier> readable;
        std::string received;
    };

    bool askRunningToRaise(const QString& folder, int timeoutMs);
    void listen(const QString& folder);
    void acceptCallers();
    void answer(Caller* caller);
    void raiseWindow();

    std::unique_ptr<QLockFile> m_lock;
    std::string m_socketPath;
    LocalSocket m_listener;
    std::unique_ptr<QSocketNotifier> m_incoming;
    std::vector<std::unique_ptr<Caller>> m_callers;
    QPointer<QWidget> m_window;
};

// Test hook: while set, the message is handed to it instead of shown in a box.
void setSingleInstanceMessageHook(std::function<void(const QString&)> hook);
