#include "gui/exportrun.h"

#include "gui/widgets/showmessage.h"
#include "platform/automation_office.h"
#include "platform/executable.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QThread>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

AutomationMaker& automationHook() {
    static AutomationMaker hook;
    return hook;
}

std::unique_ptr<AutomationFactory> exportAutomation() {
    if (const auto& hook = automationHook())
        return hook();
    // Without a display the office could show nothing: it runs headless then.
    const QString platform = QGuiApplication::platformName();
    const bool display =
        platform != u"offscreen"_s && platform != u"minimal"_s &&
        (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
    return officeAutomation({.headless = !display, .keepOpen = true});
}

int g_blockers = 0; // blockers alive: an export is running

// Swallows user input to every window of the program, and their closing,
// while it lives; paused while the export shows a message (which is modal and
// so keeps the other windows locked itself).
class InputBlocker : public QObject {
public:
    InputBlocker() {
        qApp->installEventFilter(this);
        ++g_blockers;
    }
    ~InputBlocker() override {
        --g_blockers;
        qApp->removeEventFilter(this);
    }

    bool paused = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (paused)
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                e->ignore(); // an accepted close event would close the window all the same
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

// The busy cursor and the status text, for as long as it lives.
class BusyState {
public:
    explicit BusyState(QWidget* window) : m_status(new QLabel(exportStatusText(), window)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_status->setObjectName(u"lblExport"_s);
        m_status->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_status->setMargin(10);
        m_status->setAutoFillBackground(true);
        m_status->adjustSize();
        m_status->move((window->width() - m_status->width()) / 2,
                       (window->height() - m_status->height()) / 2);
        m_status->raise();
        m_status->show();
    }
    ~BusyState() {
        delete m_status;
        QApplication::restoreOverrideCursor();
    }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    QLabel* m_status;
};

} // namespace

QString exportStatusText() {
    return u"Excel に出力しています…"_s;
}

void setExportAutomationHook(AutomationMaker maker) {
    automationHook() = std::move(maker);
}

bool ExportRunning() {
    return g_blockers > 0;
}

void RunExport(QWidget* window, const ExportMonth& month) {
    const QString templatePath = TemplatePath(ExecutablePath());
    const std::unique_ptr<AutomationFactory> automation = exportAutomation();

    BusyState busy(window);
    InputBlocker blocker;
    // Messages are shown on the GUI thread while the export waits for the OK.
    auto showMessage = [&blocker](const QString& text) {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                blocker.paused = true;
                ShowMessage(text);
                blocker.paused = false;
            },
            Qt::BlockingQueuedConnection);
    };

    std::exception_ptr error;
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            ExportExcel(month, templatePath, *automation, showMessage);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    if (error)
        std::rethrow_exception(error);
}
