#include "gui/endrequest.h"

#include "gui/exportrun.h"
#include "gui/untCustom.h"
#include "gui/untMain.h"

#include <QApplication>

namespace {

// How often a waiting request looks whether the program is free again: soon enough for a
// session that waits some seconds, seldom enough to cost nothing.
constexpr int kLookAgainMs = 200;

// Something holds the user: a question or a message (a close running asks one), or the export.
bool busy() {
    const QWidget* modal = QApplication::activeModalWidget();
    return (modal && modal != frmCustom) || ExportRunning();
}

} // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
    m_waiting.setInterval(kLookAgainMs);
    connect(&m_waiting, &QTimer::timeout, this, &EndRequests::take);
}

void EndRequests::request() {
    if (!m_waiting.isActive())
        take();
}

void EndRequests::take() {
    if (!frmMain || !frmMain->isVisible()) {
        // No window yet (a start-up error may be on the screen) or none any more: nothing
        // typed to save. Every event loop ends, a message's too.
        m_waiting.stop();
        QCoreApplication::exit();
        return;
    }
    if (busy()) {
        m_waiting.start();
        return;
    }
    m_waiting.stop();
    if (frmCustom && frmCustom->isVisible())
        frmCustom->reject();
    frmMain->close();
}
