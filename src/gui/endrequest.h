#pragma once

// Asked from outside to end (the session ending, a terminal closed): the main window is closed
// as by the user, so the pending edit, the settings and the Todo note are saved, and a save
// that fails is reported with the window kept open. While the user is being asked or told
// something (a close already running asks), or an export runs, the request waits, and is
// taken once when that is over. The settings dialog, whose changes are not confirmed, is
// cancelled first, as its Cancel would.

#include <QObject>
#include <QTimer>

class EndRequests : public QObject {
    Q_OBJECT

public:
    explicit EndRequests(QObject* parent = nullptr);

    // One request; more before it is taken are the same one.
    void request();

private:
    void take();

    QTimer m_waiting;
};
