// The "Excel" button on the real main window, with the recording backend in
// place of the office: what the click reads, the busy state while the export
// runs, and how its messages and errors reach the user.
#include "../gui/fixture.h"

#include "gui/exportrun.h"
#include "gui/widgets/showmessage.h"
#include "platform/automation_recording.h"

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>

using namespace Qt::StringLiterals;

namespace {

// At its first operation the export runs a check on the GUI thread, then waits
// until the check is done: so the check sees the window while it exports.
class GatedAutomation : public AutomationFactory {
public:
    GatedAutomation(std::shared_ptr<RecordingAutomation::Log> log, std::function<void()> check)
        : m_inner(std::move(log)), m_check(std::move(check)) {}
    AutomationRef create(const QString& progId) override {
        if (m_check) {
            QSemaphore done;
            QMetaObject::invokeMethod(qApp, [&] {
                m_check();
                done.release();
            });
            done.acquire();
        }
        return m_inner.create(progId);
    }

private:
    RecordingAutomation m_inner;
    std::function<void()> m_check;
};

bool officeLibrariesLoaded() {
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libuno_");
}

} // namespace

class TestExportWindow : public QObject {
    Q_OBJECT
    MainWindowFixture f;
    std::shared_ptr<RecordingAutomation::Log> m_log;
    std::function<void()> m_check;
    QStringList m_messages;

    void clickExcel() { QTest::mouseClick(f.window->btnExcel, Qt::LeftButton); }

private Q_SLOTS:
    void init() {
        f.prepare();
        m_log = std::make_shared<RecordingAutomation::Log>();
        m_check = {};
        m_messages.clear();
        setExportAutomationHook(
            [this] { return std::make_unique<GatedAutomation>(m_log, m_check); });
        setShowMessageHook([this](const QString& text) { m_messages << text; });
    }
    void cleanup() {
        f.finish();
        setExportAutomationHook({});
        setShowMessageHook({});
    }

    // The shown month with its stored texts and the Todo note, a pending edit
    // committed first (the click takes the focus from the edit pane).
    void exportsTheShownMonth() {
        QVERIFY(QDir().mkpath(u"data"_s));
        QVERIFY(writeBytes(u"data/200004.cal"_s, "#<@cal>01\r\nfirst\r\n#<@cal>99\r\n"));
        QVERIFY(writeBytes(u"data/todo.txt"_s, sjisBytes("牛乳\r\n本")));
        f.open();
        f.window->SelectDate(2000, 4, 3);
        f.grid().setFocus();
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QTRY_VERIFY(f.window->cMemo->hasFocus());
        QTest::keyClicks(f.window->cMemo, u"new"_s);

        clickExcel();

        QCOMPARE(f.errors, QStringList());
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(readBytes(u"data/200004.cal"_s),
                 QByteArray("#<@cal>01\r\nfirst\r\n#<@cal>03\r\nnew\r\n#<@cal>99\r\n"));
        const auto& cells = m_log->cells;
        QCOMPARE(cells.size(), size_t(1 + 2 * 30 + 1));
        QCOMPARE(cells.at({1, 1}), u"2000年 4月"_s);
        QCOMPARE(cells.at({4, 2}), u"土"_s);
        QCOMPARE(cells.at({4, 3}), u"first"_s);
        QCOMPARE(cells.at({6, 3}), u"new"_s);
        QCOMPARE(cells.at({33, 2}), u"日"_s);
        QCOMPARE(cells.at({35, 3}), u"牛乳\n本"_s);
        QVERIFY(!f.window->findChild<QLabel*>(u"lblExport"_s));
        QVERIFY(!QApplication::overrideCursor());
        // The office is reached through a plugin; the program itself never loads it.
        QVERIFY(!officeLibrariesLoaded());
    }

    // While the export runs the window keeps handling its events, shows that
    // it is busy and takes no input; afterwards it is as before.
    void busyWhileExporting() {
        f.open();
        f.window->SelectDate(2000, 4, 3);
        f.grid().setFocus();
        // What the window is like while the export runs; input it gets is lost.
        bool statusShown = false, busyCursor = false, closed = true, checked = false;
        m_check = [&] {
            const auto* status = f.window->findChild<QLabel*>(u"lblExport"_s);
            statusShown =
                status && status->isVisible() && status->text() == u"Excel に出力しています…"_s;
            busyCursor = QApplication::overrideCursor() &&
                         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            QTest::keyClick(&f.grid(), Qt::Key_Down);
            QTest::mouseClick(f.window->btnToday, Qt::LeftButton);
            closed = f.window->close();
            checked = true;
        };
        clickExcel();

        QVERIFY(checked);
        QVERIFY(statusShown);
        QVERIFY(busyCursor);
        QVERIFY(!closed);
        QCOMPARE(Calendar.Year, 2000);
        QCOMPARE(Calendar.Month, 4);
        QCOMPARE(Calendar.Day, 3);
        QVERIFY(f.window->isVisible());
        QCOMPARE(m_log->cells.at({1, 1}), u"2000年 4月"_s);
        QVERIFY(!f.window->findChild<QLabel*>(u"lblExport"_s));
        QVERIFY(!QApplication::overrideCursor());
        QTest::keyClick(&f.grid(), Qt::Key_Down);
        QCOMPARE(Calendar.Day, 4);
    }

    // The export's own failures are plain messages; any other error goes to
    // the error report. The window is usable again in both cases.
    void failures_data() {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("no office")
            << u"create"_s << QStringList{u"Excelを起動することができません"_s} << QStringList();
        QTest::newRow("no sheet") << u"#4 get Item"_s << QStringList{u"Schedule が見つかりません"_s}
                                  << QStringList();
        QTest::newRow("a cell fails") << u"#5 get Cells 4 3"_s << QStringList()
                                      << QStringList{u"recorded failure: #5 get Cells 4 3."_s};
    }
    void failures() {
        QFETCH(QString, failOn);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, errors);
        f.open();
        f.window->SelectDate(2000, 4, 3);
        m_log->failOn = failOn;
        clickExcel();
        QCOMPARE(m_messages, messages);
        QCOMPARE(f.errors, errors);
        QCOMPARE(m_log->live, 0);
        QVERIFY(!QApplication::overrideCursor());
        f.grid().setFocus();
        QTest::keyClick(&f.grid(), Qt::Key_Down);
        QCOMPARE(Calendar.Day, 4);
    }
};

QTEST_MAIN(TestExportWindow)
#include "tst_export_window.moc"
