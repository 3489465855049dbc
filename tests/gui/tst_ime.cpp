// Input method compositions in edit mode, with a platform input context that behaves as the
// IBus and fcitx5 contexts of Qt do: Qt itself calls its commit() at every focus change.
#include "fixture.h"

#include <QInputMethodEvent>
#include <QPushButton>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatforminputcontextplugin_p.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps its own copy of the preedit as Qt's IBus context does: hiding the preedit (what the
// engine does when the user cancels with Esc) leaves the copy, and commit(), which Qt calls
// when the focus moves or the window is deactivated, sends the copy as a commit string.
class FakeInputContext : public QPlatformInputContext {
public:
    static inline FakeInputContext* instance = nullptr;
    FakeInputContext() { instance = this; }
    ~FakeInputContext() override { instance = nullptr; }
    bool isValid() const override { return true; }

    // What an engine sends, as it arrives from the bus.
    void preedit(const QString& text) {
        m_copy = text;
        send(text, {});
    }
    void hidePreedit() { send({}, {}); }   // IBus: the copy stays
    void clearPreedit() { preedit({}); }   // fcitx5: an empty preedit
    void commitText(const QString& text) { // the engine's commit
        m_copy.clear();
        send({}, text);
    }

    void commit() override {
        if (!m_copy.isEmpty())
            send({}, std::exchange(m_copy, QString()));
    }
    void reset() override { m_copy.clear(); }

private:
    static void send(const QString& preedit, const QString& commit) {
        QObject* target = QGuiApplication::focusObject();
        if (!target)
            return;
        QInputMethodEvent e(preedit, {});
        e.setCommitString(commit);
        QCoreApplication::sendEvent(target, &e);
    }

    QString m_copy;
};

class FakeInputContextPlugin : public QPlatformInputContextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "fakeinputcontext.json")

public:
    QPlatformInputContext* create(const QString& key, const QStringList&) override {
        return key == u"nimufake"_s ? new FakeInputContext : nullptr;
    }
};

// Before the application object, which creates the platform's input context.
const bool kFakeInputMethod = qputenv("QT_IM_MODULE", "nimufake");

const QString kMonthFile = u"data/200004.cal"_s;

enum class Ending { Hide, Clear };
enum class Leave { ShiftReturn, Esc, ClickRow, ClickTodo, Deactivate, HiddenByResize };

} // namespace

Q_IMPORT_PLUGIN(FakeInputContextPlugin)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Leave)

class TestInputMethod : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    TMemoPane* pane() { return f.window->cMemo; }
    FakeInputContext& im() { return *FakeInputContext::instance; }

    // April 2000, day 3 in edit mode with the cursor at the end; the file holds `stored`.
    void editDay3(const QByteArray& stored = {}) {
        if (!stored.isEmpty()) {
            QVERIFY(QDir().mkdir(u"data"_s));
            QVERIFY(writeBytes(kMonthFile, stored));
        }
        f.open();
        f.window->SelectDate(2000, 4, 3);
        f.window->activateWindow();
        f.grid().setFocus();
        QTRY_VERIFY(f.grid().hasFocus());
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QTRY_VERIFY(pane()->hasFocus());
        QTest::keyClick(pane(), Qt::Key_End, Qt::ControlModifier);
    }

    void clickRow(int row) {
        QTest::mouseClick(f.grid().viewport(), Qt::LeftButton, {},
                          f.grid().cellRect(2, row).center());
    }

    // Shift+Return, after the pane has handled everything before it.
    void commitWithShiftReturn() {
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(kFakeInputMethod);
        QVERIFY(FakeInputContext::instance);
        installFontSubstitutions();
    }
    void init() { f.prepare(); }
    void cleanup() { f.finish(); }

    // A composition the user cancelled is never saved, whichever way the edit then ends.
    void cancelledCompositionIsNotSaved_data() {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<Leave>("leave");
        const struct {
            const char* name;
            Leave leave;
        } ways[] = {
            {"Shift+Return", Leave::ShiftReturn},
            {"Esc", Leave::Esc},
            {"click on another day", Leave::ClickRow},
            {"click on the Todo pane", Leave::ClickTodo},
            {"window deactivated, then Shift+Return", Leave::Deactivate},
            {"pane hidden by a resize", Leave::HiddenByResize},
        };
        for (const auto& way : ways) {
            QTest::addRow("hidden (IBus), %s", way.name) << Ending::Hide << way.leave;
            QTest::addRow("emptied (fcitx5), %s", way.name) << Ending::Clear << way.leave;
        }
    }
    void cancelledCompositionIsNotSaved() {
        QFETCH(Ending, ending);
        QFETCH(Leave, leave);
        const QByteArray stored = "#<@cal>03\r\n" + sjisBytes("予定") + "\r\n#<@cal>99\r\n";
        editDay3(stored);
        im().preedit(u"かいぎ"_s);
        QVERIFY(pane()->composing());
        ending == Ending::Hide ? im().hidePreedit() : im().clearPreedit();
        QVERIFY(!pane()->composing());
        QCOMPARE(pane()->toPlainText(), u"予定\n"_s);
        QVERIFY(pane()->hasFocus()); // the Esc that cancels a composition is the input method's

        QWidget other;
        switch (leave) {
        case Leave::ShiftReturn:
            commitWithShiftReturn();
            break;
        case Leave::Esc:
            QTest::keyClick(pane(), Qt::Key_Escape);
            QTRY_VERIFY(f.grid().hasFocus());
            break;
        case Leave::ClickRow:
            clickRow(5);
            QTRY_COMPARE(f.grid().Row(), 5);
            break;
        case Leave::ClickTodo:
            QTest::mouseClick(f.window->memoTodo->viewport(), Qt::LeftButton);
            QTRY_VERIFY(f.window->memoTodo->hasFocus());
            QVERIFY(f.window->memoTodo->toPlainText().isEmpty());
            break;
        case Leave::HiddenByResize: // the pane shows only in edit mode
            f.window->Settings.optionHideEdit = true;
            f.window->resize(f.window->width() + 40, f.window->height());
            QTRY_VERIFY(pane()->isHidden());
            break;
        case Leave::Deactivate:
            other.show();
            other.activateWindow();
            QTRY_VERIFY(other.isActiveWindow());
            f.window->activateWindow();
            QTRY_VERIFY(pane()->hasFocus());
            QCOMPARE(pane()->toPlainText(), u"予定\n"_s);
            QVERIFY(!pane()->Modified());
            commitWithShiftReturn();
            break;
        }
        QCOMPARE(readBytes(kMonthFile), stored);
        QCOMPARE(f.cell(3), sjis("予定\r\n"));
        QVERIFY(f.errors.isEmpty());
    }

    // Everything the user confirmed or was still composing is kept, also when the engine
    // hides its preedit before it commits, and a composition right after a cancel works.
    void typedTextIsKept_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray yotei = sjisBytes("予定");
        QTest::newRow("confirmed") << u"preedit よてい, commit 予定"_s << yotei;
        QTest::newRow("hidden before the commit")
            << u"preedit よてい, hide, commit よてい"_s << sjisBytes("よてい");
        QTest::newRow("hidden before the commit, then Shift+Return at once")
            << u"preedit よてい, hide, commit よてい, Shift+Return"_s << sjisBytes("よてい");
        QTest::newRow("hidden before the commit, then a new composition")
            << u"preedit よてい, hide, commit よてい, preedit かいぎ, commit 会議"_s
            << sjisBytes("よてい会議");
        QTest::newRow("new composition after a cancel")
            << u"preedit よてい, hide, preedit か, preedit かいぎ, commit 会議"_s
            << sjisBytes("会議");
        QTest::newRow("same text again after a cancel")
            << u"preedit よてい, hide, preedit よてい, commit よてい"_s << sjisBytes("よてい");
        QTest::newRow("composing at a click on another day")
            << u"preedit よてい, click"_s << sjisBytes("よてい");
    }
    void typedTextIsKept() {
        QFETCH(QString, steps);
        QFETCH(QByteArray, saved);
        editDay3();
        for (const QString& step : steps.split(u", "_s)) {
            const QString text = step.section(u' ', 1);
            if (step.startsWith(u"preedit"_s)) {
                im().preedit(text);
            } else if (step == u"hide"_s) {
                im().hidePreedit();
            } else if (step.startsWith(u"commit"_s)) {
                im().commitText(text);
            } else if (step == u"click"_s) {
                clickRow(5);
                QTRY_COMPARE(f.grid().Row(), 5);
            } else {
                commitWithShiftReturn();
            }
        }
        if (pane()->hasFocus()) {
            QTRY_COMPARE(pane()->toPlainText(), decodeCp932(saved.toStdString()));
            commitWithShiftReturn();
        }
        QCOMPARE(readBytes(kMonthFile), "#<@cal>03\r\n" + saved + "\r\n#<@cal>99\r\n");
    }
};

QTEST_MAIN(TestInputMethod)
#include "tst_ime.moc"
