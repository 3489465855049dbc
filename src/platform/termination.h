#pragma once

// Requests from outside to end the program: SIGTERM (a session ending, a service manager),
// SIGHUP (its terminal gone) and SIGINT (Ctrl+C in that terminal). Their default action ends
// the program at once, with nothing saved; here each one arrives as requested() in the event
// loop instead, where the program can end as a close does.

#include <QObject>

class QSocketNotifier;

class TerminationRequests : public QObject {
    Q_OBJECT

public:
    // One at a time: the signals' handlers are the process's.
    explicit TerminationRequests(QObject* parent = nullptr);
    // The signals' default actions come back.
    ~TerminationRequests() override;

Q_SIGNALS:
    void requested(int signal);

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
};
