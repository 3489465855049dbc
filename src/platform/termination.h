#pragma once

// Requests from outside to end the program: SIGTERM (a session ending, a service manager),
// SIGHUP (its terminal gone) and SIGINT (Ctrl+C in that terminal). Their default action ends
// the program at once, with nothing saved; here they arrive as requested() in the event loop
// instead, where the program can end as a close does. A signal ignored when the program
// started (nohup) stays ignored.

#include <QObject>

#include <vector>

class QSocketNotifier;

class TerminationRequests : public QObject {
    Q_OBJECT

public:
    // One at a time: the signals' handlers are the process's.
    explicit TerminationRequests(QObject* parent = nullptr);
    // The signals' default actions come back.
    ~TerminationRequests() override;

Q_SIGNALS:
    // Once for the signals read together; signal is the first of them.
    void requested(int signal);

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
    std::vector<int> m_handled; // the signals whose handler is ours
};
