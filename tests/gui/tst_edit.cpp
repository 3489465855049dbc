// Edit mode: entering, committing, cancelling, the locked navigation and failed saves.
#include "fixture.h"

#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"

#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

// Path of the April 2000 month file. Tests that seed it create "data" first. The failed-commit
// tests replace this path with a directory so that the save fails.
const QString kMonthFile = u"data/200004.cal"_s;
// Window title while day 3 is shown and the pane matches what is saved. kModified is the same
// title once the pane text differs, so comparing titles tells whether a change is pending.
const QString kPlain = u"Nimu - 2000/4/3"_s;
const QString kModified = u"Nimu - 2000/4/3 （更新）"_s;
// Day 3 as a file from elsewhere has it: LF line ends, which any write turns into CR LF.
const QByteArray kStored = "#<@cal>03\nold\n#<@cal>99\n";

// Ways into edit mode tried by entering(). Click targets the pane's viewport directly, so it is
// only used with the pane shown.
enum class Enter { Return, DoubleClick, Tab, Click };
// Ways out of the pane tried by leaving(). In its data table Esc is the only one marked as not
// committing.
enum class Leave { ShiftReturn, CtrlShiftReturn, Esc, ClickRow, ClickTodo, ClickExcel };
// How failedCommitKeepsTheText makes the save fail: the month path becomes a directory, an emoji
// arrives as a commit string, or a typed line starts with the day marker.
enum class Cause { FileIsDirectory, Emoji, MarkerLine };
// What is active when text is dropped in droppedTextEntersEditMode. OtherWindow activates a
// separate top-level QWidget first.
enum class Origin { Grid, Todo, OtherWindow };
// Which pane receives Ctrl+Return in ctrlReturnTypesALineBreak.
enum class Pane { Edit, Todo };
// Whose vertical scroll bar is clicked in scrollBarsLeaveTheFocus.
enum class Bar { Grid, Edit, Todo };

// Drags text in from outside and drops it at pos: enter, move, drop, as a drag does.
bool dropText(QWidget* target, QPoint pos, const QString& text, Qt::DropAction action) {
    // The mime data lives on this stack frame. The three events only point at it, so it must
    // outlive all three sends, which it does by being declared first.
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(pos, action, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter ends the drag here, so no move or drop event reaches the target. The false
    // result lets pasteWaysNeedEditMode assert that the holiday box refuses drops.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, action, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // QDropEvent is built from a QPointF, unlike the enter and move events above, hence the
    // conversion.
    QDropEvent drop(QPointF(pos), action, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Only the drop's acceptance is reported. An accepted enter followed by a refused drop still
    // gives false.
    return drop.isAccepted();
}

} // namespace

// Registering the enums lets QTest::addColumn and QFETCH carry them as columns of the data-driven
// tests below.
Q_DECLARE_METATYPE(Enter)
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Cause)
Q_DECLARE_METATYPE(Origin)
Q_DECLARE_METATYPE(Pane)
Q_DECLARE_METATYPE(Bar)

class TestEditMode : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    // cMemo is the edit pane under test. Every test reads its focus, text and Modified state
    // through this accessor.
    TMemoPane* pane() { return f.window->cMemo; }

    // April 2000 with day 3 selected and the grid focused; files put there first are read.
    void openOnDay3(bool hideEdit = false, int day = 3) {
        // The option is set after open and then applied with ApplyLayout. This makes the pane's
        // visibility follow hideEdit before a date is selected, which entering() checks with
        // isVisible.
        f.open();
        f.window->Settings.optionHideEdit = hideEdit;
        f.window->ApplyLayout();
        f.window->SelectDate(2000, 4, day);
        f.window->activateWindow();
        f.grid().setFocus();
        // Focus changes arrive through the event loop, so this polls. Without the wait, the first
        // simulated key could reach whatever held the focus before.
        QTRY_VERIFY(f.grid().hasFocus());
    }

    // Return in the grid is the usual entry into edit mode. Waiting here for the pane's focus lets
    // callers type into it at once.
    void pressReturnInGrid() {
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QTRY_VERIFY(pane()->hasFocus());
    }

    // Column 2 is the day-text column, the same one read by CellText(2, 3) and double-clicked in
    // entering(). The row is the day number, and row 0 is the memo row, as the typedKeys data
    // shows.
    void clickRow(int row) {
        QTest::mouseClick(f.grid().viewport(), Qt::LeftButton, {},
                          f.grid().cellRect(2, row).center());
    }

    // The year box, year spinner, month box, month spinner, "今日", "設定".
    QList<bool> navigationEnabled() {
        // The order matches the comment above. Tests compare the result with all(), so the list
        // must keep exactly six entries.
        TfrmMain& w = *f.window;
        return {w.cYear->isEnabled(),   w.udYear->isEnabled(),   w.cMonth->isEnabled(),
                w.udMonth->isEnabled(), w.btnToday->isEnabled(), w.btnCustom->isEnabled()};
    }
    // Six entries, one per widget listed by navigationEnabled. Adding a widget there means
    // changing this count too.
    static QList<bool> all(bool enabled) { return QList<bool>(6, enabled); }

    // A commit string, as an input method or a character picker sends it.
    void commitText(const QString& text) {
        // An empty preedit string and no attributes, so only the commit string lands in the pane.
        // This is how the emoji reaches the pane without key events.
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(text);
        QCoreApplication::sendEvent(pane(), &commit);
    }

private Q_SLOTS:
    // Runs once for the whole run, unlike init and cleanup, which run around every data row.
    void initTestCase() { installFontSubstitutions(); }
    // Each data row starts from f.prepare and ends with f.finish, so rows do not share files or
    // window state.
    void init() { f.prepare(); }
    void cleanup() { f.finish(); }

    void entering_data() {
        QTest::addColumn<Enter>("way");
        QTest::addColumn<bool>("hideEdit");
        QTest::newRow("Return") << Enter::Return << false;
        QTest::newRow("double click") << Enter::DoubleClick << false;
        QTest::newRow("Tab") << Enter::Tab << false;
        QTest::newRow("click into the pane") << Enter::Click << false;
        QTest::newRow("Return, pane hidden") << Enter::Return << true;
        QTest::newRow("double click, pane hidden") << Enter::DoubleClick << true;
    }
    void entering() {
        QFETCH(Enter, way);
        QFETCH(bool, hideEdit);
        openOnDay3(hideEdit);
        // With hideEdit the pane is not visible while browsing. Every way in must make it visible,
        // as checked further down.
        QCOMPARE(pane()->isVisible(), !hideEdit);
        switch (way) {
        case Enter::Return:
            QTest::keyClick(&f.grid(), Qt::Key_Return);
            break;
        case Enter::DoubleClick:
            QTest::mouseDClick(f.grid().viewport(), Qt::LeftButton, {},
                               f.grid().cellRect(2, 3).center());
            break;
        case Enter::Tab:
            QTest::keyClick(&f.grid(), Qt::Key_Tab);
            break;
        case Enter::Click:
            // (5, 5) lies inside the viewport. This way is only listed with the pane shown, since
            // a hidden pane cannot be clicked.
            QTest::mouseClick(pane()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        QTRY_VERIFY(pane()->hasFocus());
        QVERIFY(pane()->isVisible());
        // When entering edit mode, the pane is laid out beside the grid, not over it, including
        // when it was hidden before.
        QVERIFY(!f.grid().geometry().intersects(pane()->geometry()));
        QCOMPARE(f.grid().Row(), 3);
        QCOMPARE(navigationEnabled(), all(false));
        QVERIFY(f.window->btnExcel->isEnabled());
        QVERIFY(f.window->memoTodo->isEnabled());
        QVERIFY(f.grid().isEnabled());
        QCOMPARE(f.window->windowTitle(), kPlain);
        QVERIFY(pane()->toPlainText().isEmpty()); // Tab and Return typed nothing

        // A single typed character is enough to switch the title to kModified and set Modified.
        QTest::keyClicks(pane(), u"x"_s);
        QCOMPARE(f.window->windowTitle(), kModified);
        QVERIFY(pane()->Modified());
    }

    // Every way out of the pane, with the pane always shown and hidden outside edit mode.
    void leaving_data() {
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<bool>("hideEdit");
        QTest::addColumn<bool>("commits");
        const struct {
            const char* name;
            Leave leave;
            bool commits;
        } ways[] = {
            {"Shift+Return", Leave::ShiftReturn, true},
            {"Ctrl+Shift+Return", Leave::CtrlShiftReturn, true},
            {"Esc", Leave::Esc, false},
            {"click on the grid", Leave::ClickRow, true},
            {"click on the Todo pane", Leave::ClickTodo, true},
            {"click on Excel", Leave::ClickExcel, true},
        };
        // Every way out runs once with the pane shown and once with it hidden, so the six ways
        // give twelve rows.
        for (bool hide : {false, true}) {
            for (const auto& way : ways) {
                QTest::addRow("%s%s", way.name, hide ? ", pane hidden" : "")
                    << way.leave << hide << way.commits;
            }
        }
    }
    void leaving() {
        QFETCH(Leave, leave);
        QFETCH(bool, hideEdit);
        QFETCH(bool, commits);
        // QDir::mkdir fails when the directory already exists, so this also asserts that the row
        // starts without a data directory.
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(kMonthFile, kStored));
        openOnDay3(hideEdit);
        pressReturnInGrid();
        // On entry the cursor sits at the start of the saved text, so the pane ends up holding
        // "new old".
        QTest::keyClicks(pane(), u"new "_s); // the cursor starts before "old"
        QCOMPARE(f.window->windowTitle(), kModified);

        switch (leave) {
        case Leave::ShiftReturn:
            QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
            break;
        case Leave::CtrlShiftReturn:
            QTest::keyClick(pane(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case Leave::Esc:
            QTest::keyClick(pane(), Qt::Key_Escape);
            break;
        case Leave::ClickRow:
            clickRow(3);
            break;
        case Leave::ClickTodo:
            QTest::mouseClick(f.window->memoTodo->viewport(), Qt::LeftButton);
            break;
        case Leave::ClickExcel:
            QTest::mouseClick(f.window->btnExcel, Qt::LeftButton);
            break;
        }
        QTRY_VERIFY(!pane()->hasFocus());
        // Lets any queued focus change run, so the following check sees the settled state rather
        // than a moment in between.
        QCoreApplication::processEvents();
        QVERIFY(!pane()->hasFocus()); // nothing pulls the focus back after a good commit

        // A commit rewrites the whole file with CR LF, so even the untouched marker lines gain CR.
        // Esc leaves the LF file exactly as stored.
        QCOMPARE(readBytes(kMonthFile),
                 commits ? QByteArray("#<@cal>03\r\nnew old\r\n#<@cal>99\r\n") : kStored);
        // Grid cells hold the stored bytes, CR LF included, and the pane's Text must match the
        // cell after leaving.
        QCOMPARE(f.cell(3), commits ? "new old\r\n"s : "old\r\n"s);
        QCOMPARE(pane()->Text(), f.cell(3));
        QVERIFY(!pane()->Modified());
        QCOMPARE(navigationEnabled(), all(true));
        QCOMPARE(f.window->windowTitle(), kPlain);
        // A pane hidden by the option is hidden again after leaving, whether the edit committed or
        // was cancelled.
        QCOMPARE(pane()->isHidden(), hideEdit);
        QCOMPARE(f.grid().Row(), 3);
        QCOMPARE(Calendar.Day, 3);
        QVERIFY(f.errors.isEmpty());

        // Edit mode can be entered again, and a second commit writes again.
        if (leave == Leave::ClickTodo || leave == Leave::ClickExcel) {
            f.grid().setFocus();
            QTRY_VERIFY(f.grid().hasFocus());
        }
        pressReturnInGrid();
        QCOMPARE(navigationEnabled(), all(false));
        // Ctrl+A selects everything and X replaces it, so the second commit writes a day holding
        // only "x".
        QTest::keyClick(pane(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pane(), Qt::Key_X);
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(readBytes(kMonthFile), QByteArray("#<@cal>03\r\nx\r\n#<@cal>99\r\n"));
    }

    // Leaving without a change writes nothing; a change typed back still counts as one.
    void unchangedAndTypedBack_data() {
        QTest::addColumn<bool>("typeBack");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("unchanged") << false << kStored;
        QTest::newRow("typed back") << true << QByteArray("#<@cal>03\r\nold\r\n#<@cal>99\r\n");
    }
    void unchangedAndTypedBack() {
        QFETCH(bool, typeBack);
        QFETCH(QByteArray, file);
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(kMonthFile, kStored));
        openOnDay3(true);
        // A hand-set height, to show whether entering edit mode keeps it and leaving recomputes
        // it.
        f.grid().setRowHeight(3, 70); // as if dragged by hand
        pressReturnInGrid();
        QCOMPARE(f.grid().RowHeight(3), 70);
        if (typeBack) {
            QTest::keyClick(pane(), Qt::Key_X);
            QTest::keyClick(pane(), Qt::Key_Backspace);
            // "x" then Backspace restores the text, yet the title still reads modified. The change
            // is tracked, not compared with the saved text.
            QCOMPARE(pane()->toPlainText(), u"old\n"_s);
            QCOMPARE(f.window->windowTitle(), kModified);
        }
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        // The unchanged row expects the LF bytes, so nothing was written. The typed-back row
        // expects CR LF, so a write happened although the text equals what was saved.
        QCOMPARE(readBytes(kMonthFile), file);
        // The height is recomputed on leaving in both rows, even when nothing was written.
        QCOMPARE(f.grid().RowHeight(3), 18); // one line of height 12, plus half
        QVERIFY(pane()->isHidden());
        QVERIFY(!pane()->Modified());
        QCOMPARE(f.window->windowTitle(), kPlain);
    }

    void nothingUnchangedIsWritten() {
        openOnDay3();
        pressReturnInGrid();
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        // With no month file and an untouched empty pane, leaving creates no file at all.
        QVERIFY(!QFile::exists(kMonthFile));
        QVERIFY(!pane()->Modified());
    }

    // After a commit the grid shows the text as it reads back from the file: a character
    // CP932 holds as another one shows as that one, as it will once the month is read again.
    void committedTextShowsAsSaved_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        // Typed and shown text differ where the encoding maps a character to another one. U+301C
        // comes back as U+FF5E, U+00A5 as a backslash, and a typed line break as CR LF.
        QTest::newRow("as typed") << u"予定 ﾒﾓ\n二行目"_s
                                  << QByteArray("#<@cal>03\r\n\x97\x5C\x92\xE8 \xD2\xD3\r\n"
                                                "\x93\xF1\x8D\x73\x96\xDA\r\n#<@cal>99\r\n")
                                  << u"予定 ﾒﾓ\r\n二行目"_s;
        QTest::newRow("wave dash") << u"1\u301C2"_s
                                   << QByteArray("#<@cal>03\r\n1\x81\x60"
                                                 "2\r\n#<@cal>99\r\n")
                                   << u"1\uFF5E2"_s;
        QTest::newRow("yen sign") << u"\u00A5100"_s
                                  << QByteArray("#<@cal>03\r\n\\100\r\n#<@cal>99\r\n")
                                  << u"\\100"_s;
    }
    void committedTextShowsAsSaved() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        openOnDay3();
        pressReturnInGrid();
        // Inserted as a whole rather than key by key, so characters that have no key reach the
        // pane.
        pane()->insertPlainText(typed);
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(readBytes(kMonthFile), file);
        QCOMPARE(f.grid().CellText(2, 3), shown);
        // The grid shows exactly the decoding of the cell's stored CP932 bytes, not the characters
        // that were typed.
        QCOMPARE(f.grid().CellText(2, 3), decodeCp932(f.cell(3)));
    }

    // What the keys type reaches the file byte for byte; the committing Return adds nothing.
    void typedKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("day");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("Return") << int(Qt::Key_Return) << 3
                                << QByteArray("#<@cal>03\r\na\r\nb\r\n#<@cal>99\r\n");
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << 3 << QByteArray("#<@cal>03\r\na\r\nb\r\n#<@cal>99\r\n");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 3
                             << QByteArray("#<@cal>03\r\na\tb\r\n#<@cal>99\r\n");
        QTest::newRow("memo row") << int(Qt::Key_Return) << 0
                                  << QByteArray("#<@cal>00\r\na\r\nb\r\n#<@cal>99\r\n");
    }
    void typedKeys() {
        QFETCH(int, key);
        QFETCH(int, day);
        QFETCH(QByteArray, file);
        // Opens without openOnDay3 so that day 0, the memo row, can be selected too.
        f.open();
        f.window->SelectDate(2000, 4, day);
        f.window->activateWindow();
        f.grid().setFocus();
        QTRY_VERIFY(f.grid().hasFocus());
        pressReturnInGrid();
        QTest::keyClick(pane(), Qt::Key_A);
        QTest::keyClick(pane(), Qt::Key(key));
        // Return, keypad Enter and Tab type into the text instead of leaving, so the pane keeps
        // the focus.
        QVERIFY(pane()->hasFocus()); // Return and Tab stay in the text
        QTest::keyClick(pane(), Qt::Key_B);
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(readBytes(kMonthFile), file);
        // The cell is the file minus the 11-byte "#<@cal>03\r\n" header and 13 trailing bytes: the
        // final CR LF plus the 11-byte end marker. For the Return row the file is 28 bytes, and
        // mid(11, 4) gives "a\r\nb".
        QCOMPARE(f.cell(day), file.mid(11, file.size() - 11 - 13).toStdString());
        QVERIFY(!pane()->Modified());
        QCOMPARE(pane()->Text(), f.cell(day));
        // Back to the plain title for the chosen day. The day is not zero-padded, so day 0 reads
        // "2000/4/0".
        QCOMPARE(f.window->windowTitle(), u"Nimu - 2000/4/%1"_s.arg(day));
    }

    void clickOnAnotherRowCommitsTheEditedRowFirst() {
        QVERIFY(QDir().mkdir(u"data"_s));
        // Only day 5 is stored, so committing day 3 must add a section before it.
        QVERIFY(writeBytes(kMonthFile, "#<@cal>05\r\nfive\r\n#<@cal>99\r\n"));
        openOnDay3();
        pressReturnInGrid();
        QTest::keyClicks(pane(), u"three"_s);
        clickRow(5);
        QTRY_VERIFY(f.grid().hasFocus());
        // Day 3's section is written before day 5's, in day order, so the click commits before the
        // selection moves.
        QCOMPARE(readBytes(kMonthFile),
                 QByteArray("#<@cal>03\r\nthree\r\n#<@cal>05\r\nfive\r\n#<@cal>99\r\n"));
        // A committed cell has no final line break, while day 5, read from the file, keeps its
        // trailing CR LF.
        QCOMPARE(f.cell(3), "three"s);
        QCOMPARE(f.grid().Row(), 5);
        QCOMPARE(Calendar.Day, 5);
        QCOMPARE(pane()->Text(), "five\r\n"s);
        QVERIFY(!pane()->Modified());
        QCOMPARE(f.window->windowTitle(), u"Nimu - 2000/4/5"_s);
        QCOMPARE(navigationEnabled(), all(true));
    }

    void closingWhileEditing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("closes");
        QTest::newRow("saved") << u"Dentist"_s << true;
        QTest::newRow("unsavable character") << u"Dentist 😀"_s << false;
    }
    void closingWhileEditing() {
        QFETCH(QString, typed);
        QFETCH(bool, closes);
        openOnDay3();
        pressReturnInGrid();
        // Sent as a commit string so that the emoji arrives as one piece, as an input method would
        // send it.
        commitText(typed);
        // f.close reports whether the window actually closed. Here that depends on whether the
        // typed text could be saved.
        QCOMPARE(f.close(), closes);
        if (closes) {
            QCOMPARE(readBytes(kMonthFile), QByteArray("#<@cal>03\r\nDentist\r\n#<@cal>99\r\n"));
            // The settings file is written on closing in both rows, as the failing row below also
            // checks.
            QVERIFY(QFile::exists(u"nimu.ini"_s));
            QVERIFY(f.errors.isEmpty());
            return;
        }
        // Asked whether to end without saving, answered no: the month file stays as it was,
        // the text in the pane; the other files are saved all the same.
        QCOMPARE(f.errors.size(), 1);
        QCOMPARE(f.questions.size(), 1);
        QVERIFY(f.window->isVisible());
        QVERIFY(!QFile::exists(kMonthFile));
        QVERIFY(QFile::exists(u"nimu.ini"_s));
        QCOMPARE(pane()->toPlainText(), typed);
        QVERIFY(pane()->Modified());
        // Destroying the window with the pane focused and changed runs none of its handlers.
        f.window.reset();
        QVERIFY(!QFile::exists(kMonthFile));
        QCOMPARE(f.errors.size(), 1);
    }

    // A commit whose save fails keeps the user in the pane with every character typed.
    void failedCommitKeepsTheText_data() {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("message"); // its beginning
        QTest::newRow("month file is a directory")
            << Cause::FileIsDirectory << u"ﾌｧｲﾙ data/200004.cal を作成できません."_s;
        QTest::newRow("emoji") << Cause::Emoji << u"次の文字は Shift_JIS で保存できません"_s;
        QTest::newRow("marker line")
            << Cause::MarkerLine << u"「#<@cal>」で始まる行は保存できません"_s;
    }
    void failedCommitKeepsTheText() {
        QFETCH(Cause, cause);
        QFETCH(QString, message);
        QVERIFY(QDir().mkdir(u"data"_s));
        // Only day 5 is stored, so it can be checked that failed commits of day 3 leave it alone.
        QVERIFY(writeBytes(kMonthFile, "#<@cal>05\r\nfive\r\n#<@cal>99\r\n"));
        openOnDay3();
        pressReturnInGrid();
        QTest::keyClicks(pane(), u"keep"_s);
        // The path becomes a directory only after entering edit mode, so the file was still read
        // normally when the edit began.
        if (cause == Cause::FileIsDirectory) {
            QVERIFY(QFile::remove(kMonthFile));
            QVERIFY(QDir().mkdir(kMonthFile));
        } else if (cause == Cause::Emoji) {
            commitText(u" 😀"_s);
        } else {
            // Plain Return types a line break in the pane, so the marker begins a line of its own.
            QTest::keyClick(pane(), Qt::Key_Return);
            QTest::keyClicks(pane(), u"#<@cal>05"_s);
        }
        // The full pane text just before the first failed commit, compared after each later
        // attempt.
        const QString typed = pane()->toPlainText();
        // The count passed in is cumulative. Each failed attempt, by Shift+Return or by clicking
        // another row, adds one error.
        auto checkKept = [&](int errorCount) {
            QTRY_VERIFY(pane()->hasFocus());
            QCOMPARE(f.errors.size(), errorCount);
            QVERIFY2(f.errors.last().startsWith(message), qPrintable(f.errors.last()));
            QCOMPARE(pane()->toPlainText(), typed);
            QVERIFY(pane()->Modified());
            QCOMPARE(navigationEnabled(), all(false));
            QCOMPARE(f.window->windowTitle(), kModified);
            QCOMPARE(f.grid().Row(), 3);
            QCOMPARE(Calendar.Day, 3);
            // Day 3 had no entry in the file, so after failed saves its cell stays empty.
            QCOMPARE(f.cell(3), ""s); // the grid keeps what the file holds
        };

        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        checkKept(1);
        // Clicking day 5 tries to commit first. That commit fails too, so the selection stays on
        // day 3, as checkKept verifies.
        clickRow(5);
        checkKept(2);
        QCOMPARE(f.cell(5), "five\r\n"s);
        // A failed save leaves the path as it was: still a directory, or still the original bytes.
        if (cause == Cause::FileIsDirectory)
            QVERIFY(QFileInfo(kMonthFile).isDir());
        else
            QCOMPARE(readBytes(kMonthFile), QByteArray("#<@cal>05\r\nfive\r\n#<@cal>99\r\n"));

        // With the cause gone the same text, still in the pane, is saved.
        if (cause == Cause::FileIsDirectory) {
            QVERIFY(QDir().rmdir(kMonthFile));
        } else {
            // For the emoji and marker causes, everything is selected and "keep" is retyped, which
            // removes the offending text.
            QTest::keyClick(pane(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(pane(), u"keep"_s);
        }
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(readBytes(kMonthFile),
                 QByteArray("#<@cal>03\r\nkeep\r\n#<@cal>05\r\nfive\r\n#<@cal>99\r\n"));
        QCOMPARE(navigationEnabled(), all(true));
        QCOMPARE(f.window->windowTitle(), kPlain);
        QVERIFY(!pane()->Modified());
    }

    // Esc after a failed commit goes back to the saved text, as any cancel does.
    void escAfterAFailedCommit() {
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(kMonthFile, "#<@cal>03\r\nold\r\n#<@cal>99\r\n"));
        openOnDay3();
        pressReturnInGrid();
        // Typed at the start, so the first line begins with the marker and the commit fails.
        QTest::keyClicks(pane(), u"#<@cal>05 "_s); // before "old"
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        // Waits for the failed save's error before pressing Esc.
        QTRY_COMPARE(f.errors.size(), 1);
        QTRY_VERIFY(pane()->hasFocus());
        QTest::keyClick(pane(), Qt::Key_Escape);
        QTRY_VERIFY(f.grid().hasFocus());
        // Cancelling after the failure reports nothing new and restores the saved text and the
        // unlocked navigation.
        QCOMPARE(f.errors.size(), 1);
        QCOMPARE(f.cell(3), "old\r\n"s);
        QCOMPARE(pane()->Text(), "old\r\n"s);
        QVERIFY(!pane()->Modified());
        QCOMPARE(navigationEnabled(), all(true));
        QCOMPARE(f.window->windowTitle(), kPlain);
        QCOMPARE(readBytes(kMonthFile), QByteArray("#<@cal>03\r\nold\r\n#<@cal>99\r\n"));
    }

    // A pane hidden outside edit mode that got hidden under a failed commit comes back.
    void hiddenPaneComesBackAfterAFailedCommit() {
        openOnDay3(true);
        pressReturnInGrid();
        QTest::keyClicks(pane(), u"keep"_s);
        // The month path is a directory, so the commit below fails.
        QVERIFY(QDir().mkdir(kMonthFile));
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(pane()->hasFocus());
        // Although the option hides the pane while browsing, it stays shown and focused while its
        // commit is failing.
        QVERIFY(pane()->isVisible());
        // A new size lays the panes out again. The double click that follows has to bring the pane
        // back with the kept text.
        f.window->resize(500, 500); // lays the panes out again
        QCoreApplication::processEvents();
        QTest::mouseDClick(f.grid().viewport(), Qt::LeftButton, {},
                           f.grid().cellRect(2, 3).center());
        QTRY_VERIFY(pane()->isVisible() && pane()->hasFocus());
        QCOMPARE(pane()->toPlainText(), u"keep"_s);
        QVERIFY(pane()->Modified());

        QVERIFY(QDir().rmdir(kMonthFile));
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(readBytes(kMonthFile), QByteArray("#<@cal>03\r\nkeep\r\n#<@cal>99\r\n"));
        // Once the commit succeeds, the option's hiding applies again.
        QVERIFY(pane()->isHidden());
        QCOMPARE(navigationEnabled(), all(true));
    }

    // Text dropped on the edit pane while browsing arrives as typed text: edit mode starts
    // first, so the navigation is locked until the text is saved or cancelled.
    void droppedTextEntersEditMode_data() {
        QTest::addColumn<Origin>("focus");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("grid focused, saved") << Origin::Grid << false;
        QTest::newRow("Todo pane focused, saved") << Origin::Todo << false;
        QTest::newRow("grid focused, cancelled") << Origin::Grid << true;
        QTest::newRow("from another window, saved") << Origin::OtherWindow << false;
    }
    void droppedTextEntersEditMode() {
        QFETCH(Origin, focus);
        QFETCH(bool, cancel);
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(kMonthFile, kStored));
        openOnDay3();
        if (focus == Origin::Todo) {
            f.window->memoTodo->setFocus();
            QTRY_VERIFY(f.window->memoTodo->hasFocus());
        }
        // A separate top-level window, shown only in the OtherWindow row, to take activation away
        // from the main window.
        QWidget other;
        if (focus == Origin::OtherWindow) {
            other.show();
            other.activateWindow();
            QTRY_VERIFY(other.isActiveWindow());
        }
        // Dropped at (3, 3), at the start of the pane's text. A true result means the pane
        // accepted the move.
        QVERIFY(dropText(pane()->viewport(), QPoint(3, 3), u"dropped "_s, Qt::MoveAction));
        if (focus == Origin::OtherWindow) {
            // The pane is entered as the window comes back; until then nothing may move to
            // another month under the dropped text.
            QVERIFY(!f.window->isActiveWindow());
            // A click on the today button while the window is inactive must not change the pane's
            // text, which the next line checks.
            QTest::mouseClick(f.window->btnToday, Qt::LeftButton);
            QCOMPARE(pane()->toPlainText(), u"dropped old\n"_s);
            f.window->activateWindow();
            QTRY_VERIFY(f.window->isActiveWindow());
        }
        QVERIFY(pane()->hasFocus());
        QCOMPARE(navigationEnabled(), all(false));
        // The dropped text lands before the saved "old", as typed text would.
        QCOMPARE(pane()->toPlainText(), u"dropped old\n"_s);
        QVERIFY(pane()->Modified());
        QCOMPARE(f.window->windowTitle(), kModified);

        // Esc cancels and Shift+Return commits. The file then holds either the original LF bytes
        // or the rewritten CR LF text.
        QTest::keyClick(pane(), cancel ? Qt::Key_Escape : Qt::Key_Return,
                        cancel ? Qt::NoModifier : Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(readBytes(kMonthFile),
                 cancel ? kStored : QByteArray("#<@cal>03\r\ndropped old\r\n#<@cal>99\r\n"));
        QCOMPARE(navigationEnabled(), all(true));
        QCOMPARE(f.window->windowTitle(), kPlain);
    }

    // Every other way text gets into the pane gives it the focus first; the holiday box,
    // being read-only, takes text in none of them.
    void pasteWaysNeedEditMode() {
        openOnDay3();
        // A right or middle press both focus the pane and lock the navigation. Moving the focus to
        // the grid without typing unlocks it again.
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mousePress(pane()->viewport(), button, {}, QPoint(5, 5));
            QVERIFY(pane()->hasFocus());
            QCOMPARE(navigationEnabled(), all(false));
            QTest::mouseRelease(pane()->viewport(), button, {}, QPoint(5, 5));
            f.grid().setFocus();
            QTRY_VERIFY(f.grid().hasFocus());
            QCOMPARE(navigationEnabled(), all(true));
        }

        QLineEdit* holiday = f.window->edtHollyday;
        const QString shown = holiday->text();
        QVERIFY(!dropText(holiday, QPoint(3, 3), u"dropped"_s, Qt::CopyAction));
        // Both the clipboard and the selection are filled, so a middle click could paste from
        // either.
        QGuiApplication::clipboard()->setText(u"pasted"_s);
        QGuiApplication::clipboard()->setText(u"pasted"_s, QClipboard::Selection);
        QTest::mouseClick(holiday, Qt::MiddleButton, {}, QPoint(3, 3));
        // The standard menu is built only to inspect its paste action. The unique_ptr deletes it
        // when the test ends.
        std::unique_ptr<QMenu> menu(holiday->createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            if (action->objectName() == u"edit-paste"_s)
                QVERIFY(!action->isEnabled());
        }
        // None of the drop, the middle click or the menu changed the holiday text.
        QCOMPARE(holiday->text(), shown);
    }

    // Return with Ctrl (and without Shift) types a line break, as a plain multi-line box does.
    void ctrlReturnTypesALineBreak_data() {
        QTest::addColumn<Pane>("which");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        // Keypad Enter carries KeypadModifier alongside Ctrl, as a real keypad key does.
        const Qt::KeyboardModifiers keypad = Qt::ControlModifier | Qt::KeypadModifier;
        QTest::newRow("edit pane, Ctrl+Return") << Pane::Edit << int(Qt::Key_Return) << ctrl;
        QTest::newRow("edit pane, Ctrl+Enter") << Pane::Edit << int(Qt::Key_Enter) << keypad;
        QTest::newRow("Todo pane, Ctrl+Return") << Pane::Todo << int(Qt::Key_Return) << ctrl;
        QTest::newRow("Todo pane, Ctrl+Enter") << Pane::Todo << int(Qt::Key_Enter) << keypad;
    }
    void ctrlReturnTypesALineBreak() {
        QFETCH(Pane, which);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        openOnDay3();
        TMemoPane* target = which == Pane::Edit ? pane() : f.window->memoTodo;
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_A);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QTest::keyClick(target, Qt::Key_B);
        QVERIFY(target->hasFocus());
        // Text reports the line break as CR LF.
        QCOMPARE(target->Text(), "a\r\nb"s);
        if (which == Pane::Edit) {
            QTest::keyClick(target, Qt::Key_Return, Qt::ShiftModifier);
            QTRY_VERIFY(f.grid().hasFocus());
            QCOMPARE(readBytes(kMonthFile), QByteArray("#<@cal>03\r\na\r\nb\r\n#<@cal>99\r\n"));
        }
    }

    // A scroll bar scrolls without taking the focus: it neither ends nor starts edit mode.
    void scrollBarsLeaveTheFocus_data() {
        QTest::addColumn<Bar>("bar");
        QTest::addColumn<bool>("editing");
        QTest::newRow("grid, editing") << Bar::Grid << true;
        QTest::newRow("edit pane, browsing") << Bar::Edit << false;
        QTest::newRow("Todo pane, editing") << Bar::Todo << true;
        QTest::newRow("Todo pane, browsing") << Bar::Todo << false;
    }
    void scrollBarsLeaveTheFocus() {
        QFETCH(Bar, bar);
        QFETCH(bool, editing);
        QByteArray lines;
        // Thirty lines, so that every pane shows a vertical scroll bar.
        for (int i = 0; i < 30; ++i)
            lines += "line\r\n";
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(u"data/todo.txt"_s, lines));
        QVERIFY(writeBytes(kMonthFile, "#<@cal>01\r\n" + lines + "#<@cal>99\r\n"));
        // Day 1 is selected because it holds the thirty lines.
        openOnDay3(false, 1);
        if (editing) {
            pressReturnInGrid();
            QTest::keyClicks(pane(), u"typed"_s);
        }
        QWidget* focused = QApplication::focusWidget();
        QScrollBar* scroll = bar == Bar::Grid   ? f.grid().verticalScrollBar()
                             : bar == Bar::Edit ? pane()->verticalScrollBar()
                                                : f.window->memoTodo->verticalScrollBar();
        QVERIFY(scroll->isVisible());
        const int before = scroll->value();
        // Clicks 20 pixels above the bottom end of the bar, so the bar scrolls down, which the
        // next check requires.
        QTest::mouseClick(scroll, Qt::LeftButton, {},
                          QPoint(scroll->width() / 2, scroll->height() - 20));
        QVERIFY(scroll->value() > before);
        // The focus stays where it was, so an edit neither ends nor begins.
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(navigationEnabled(), all(!editing));
        QCOMPARE(f.window->windowTitle(),
                 editing ? u"Nimu - 2000/4/1 （更新）"_s : u"Nimu - 2000/4/1"_s);
        // Scrolling writes nothing, even while typed text is pending.
        QCOMPARE(readBytes(kMonthFile), "#<@cal>01\r\n" + lines + "#<@cal>99\r\n");
    }

    // With the pane hidden outside edit mode, a change of the window's size hides it:
    // the edit ends as if the user had left, and the change is saved.
    void resizeWhileEditingCommits() {
        openOnDay3(true);
        pressReturnInGrid();
        QTest::keyClicks(pane(), u"new"_s);
        // Grows the window by 40 pixels each way. With the pane hidden outside edit mode, this
        // relayout ends the edit.
        f.window->resize(f.window->width() + 40, f.window->height() + 40);
        QTRY_VERIFY(!pane()->hasFocus());
        QVERIFY(pane()->isHidden());
        QVERIFY(!pane()->Modified());
        QCOMPARE(readBytes(kMonthFile), QByteArray("#<@cal>03\r\nnew\r\n#<@cal>99\r\n"));
        QCOMPARE(navigationEnabled(), all(true));
        QCOMPARE(f.window->windowTitle(), kPlain);
    }

    // While an input method composes, Return and Esc belong to it.
    void inputMethodComposition() {
        openOnDay3();
        pressReturnInGrid();
        // A preedit string only: the pane is composing, but its document holds no text yet.
        QInputMethodEvent preedit(u"にほん"_s, {});
        QCoreApplication::sendEvent(pane(), &preedit);
        QVERIFY(pane()->composing());
        QVERIFY(!pane()->Modified());
        QCOMPARE(f.window->windowTitle(), kPlain);

        // Shift+Return, Return and Esc all go to the composition: none of them commits, types a
        // line break or cancels the edit.
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(pane(), Qt::Key_Return);
        QTest::keyClick(pane(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(pane()->hasFocus());
        QVERIFY(pane()->composing());
        QVERIFY(pane()->document()->toRawText().isEmpty()); // no line break typed
        QCOMPARE(navigationEnabled(), all(false));
        QVERIFY(!QFile::exists(kMonthFile));

        // The commit string ends the composition, inserts the text and marks the pane modified.
        commitText(u"日本"_s);
        QVERIFY(!pane()->composing());
        QCOMPARE(pane()->toPlainText(), u"日本"_s);
        QVERIFY(pane()->Modified());
        QCOMPARE(f.window->windowTitle(), kModified);
        QTest::keyClick(pane(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(f.grid().hasFocus());
        // The committed text is written in Shift_JIS, as sjisBytes produces it.
        QCOMPARE(readBytes(kMonthFile), "#<@cal>03\r\n" + sjisBytes("日本") + "\r\n#<@cal>99\r\n");
    }
};

// QTEST_MAIN provides main, which creates the application object and runs the private slots. The
// moc include that follows is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestEditMode)
#include "tst_edit.moc"
