// The main window: moving between days, months and years, and the arrangement of the panes.
#include "fixture.h"

#include "gui/widgets/splitter.h"
#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The user actions refusedSteps can perform; its switch turns each value into a key press on the
// grid, a year typed into the box and confirmed with Return, a click on one of the two spinners,
// or a choice in the month box.
enum class Step {
    Left,
    Right,
    ShiftLeft,
    ShiftRight,
    YearBox,
    YearUp,
    YearDown,
    MonthUp,
    MonthBoxMarch
};

// Holidays and month texts that make a stale holiday box or edit pane show.
void writeNavigationFiles() {
    // Each line holds a month, a day and a holiday name, ended with CR LF; the last name goes
    // through sjisBytes, so the file holds it in that encoding. The dates are ones gridKeys lands
    // on, so the holiday box in the expected state shows that the new month's holidays were looked
    // up.
    QVERIFY(writeBytes(u"hollyday.txt"_s, "2 29 Leap\r\n4 30 April30\r\n12 25 Xmas\r\n12 31 " +
                                              sjisBytes("大晦日") + "\r\n"));
    // QDir::mkdir returns false when the directory already exists, so this helper can run only
    // once per test, and never in a test that has made the data directory itself.
    QVERIFY(QDir().mkdir(u"data"_s));
    // Each month file is named by year and month, and each section starts with a marker line
    // carrying a two-digit number. January 2025 is where Right from December lands; April and May
    // 2024 each get a section numbered 30, for the Left row that moves between them.
    QVERIFY(writeBytes(u"data/202501.cal"_s, "#<@cal>00\r\nJanuary goals\r\n#<@cal>99\r\n"));
    QVERIFY(writeBytes(u"data/202404.cal"_s, "#<@cal>30\r\nApril text\r\n#<@cal>99\r\n"));
    QVERIFY(writeBytes(u"data/202405.cal"_s, "#<@cal>30\r\nMay text\r\n#<@cal>99\r\n"));
}

// Selecting all and deleting first makes the typed text replace the whole year instead of merging
// with it. No Return follows, so the shown month does not change; yearBoxReturn checks that
// Calendar.Year stays.
void typeYear(TfrmMain& w, const QString& text) {
    w.cYear->setFocus();
    w.cYear->selectAll();
    QTest::keyClick(w.cYear, Qt::Key_Backspace);
    QTest::keyClicks(w.cYear, text);
}

// Finds the arrow by its object name: "next" for up, "prev" for down. The widget tests show that
// the upper arrow is "next".
QToolButton* spinnerArrow(TUpDown* spinner, bool up) {
    return spinner->findChild<QToolButton*>(up ? u"next"_s : u"prev"_s);
}

// A real drag of a splitter by delta pixels, pressed in its middle.
void dragSplitter(TSplitter* splitter, QPoint delta) {
    // The splitter acts only on the release position, so one move between press and release is
    // enough. Pressing at the centre keeps the press on the 2-pixel bar.
    const QPoint from = splitter->rect().center();
    QTest::mousePress(splitter, Qt::LeftButton, {}, from);
    QTest::mouseMove(splitter, from + delta);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, from + delta);
}

// Where the text column ends, in the grid's viewport.
int textColumnEnd(TStringGrid& grid) {
    // Column 2 is the text column. Its x range is the same in every row, and TopRow is used only
    // because it is a row in view. left() + width() is one past right(), so the fits check, which
    // expects clientWidth() - 1, means the cell's last pixel is clientWidth() - 2 and the final
    // pixel goes to the grid line.
    const QRect r = grid.cellRect(2, grid.TopRow());
    return r.left() + r.width();
}

} // namespace

// Lets Step be stored in QTest's data table, so addColumn<Step> and QFETCH(Step, ...) compile; the
// macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Step)

class TestNavigation : public QObject {
    Q_OBJECT
    MainWindowFixture f;

private Q_SLOTS:
    // Installed once, before the first window is built, so every test lays out its text with the
    // same font substitutions.
    void initTestCase() { installFontSubstitutions(); }
    // One fixture object serves every test function, so init and cleanup bracket each one. Tests
    // that write their own files do so after prepare() and before f.open().
    void init() { f.prepare(); }
    void cleanup() { f.finish(); }

    // ---- keys in the grid ----------------------------------------------------

    void gridKeys_data() {
        QTest::addColumn<QDate>("start"); // an invalid date's day part is not used
        // startDay is a grid row: 0 is the memo row and 1 to 31 are days. It cannot be taken from
        // the QDate, which has no day 0.
        QTest::addColumn<int>("startDay");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("holiday");

        const Qt::KeyboardModifiers none;
        // Both dates are built on day 1 so that they hold any month. d and ed carry the rows, and
        // holiday is what the holiday box must show afterwards, empty for none.
        const auto row = [](const char* name, int y, int m, int d, int key,
                            Qt::KeyboardModifiers mods, int ey, int em, int ed,
                            const QString& holiday = {}) {
            QTest::newRow(name) << QDate(y, m, 1) << d << key << mods << QDate(ey, em, 1) << ed
                                << holiday;
        };
        // Left lands on the previous month's last day, not on the previous day: 1 March 2024 goes
        // to 29 February, which exists because 2024 is a leap year.
        row("Left on 1 March", 2024, 3, 1, Qt::Key_Left, none, 2024, 2, 29, u"Leap"_s);
        // From the 15th, Left still goes to the last day of the previous month, here 31 December
        // of the year before.
        row("Left in January", 2024, 1, 15, Qt::Key_Left, none, 2023, 12, 31, u"大晦日"_s);
        // The row from 30 May ends on 30 April, the last day of that 30-day month.
        row("Left from the 30th to a 30-day month", 2024, 5, 30, Qt::Key_Left, none, 2024, 4, 30,
            u"April30"_s);
        // Right opens the next month on its memo row, day 0, whatever the starting day; from
        // December it crosses into January 2025.
        row("Right in December", 2024, 12, 25, Qt::Key_Right, none, 2025, 1, 0);
        row("Right on December's memo row", 2024, 12, 0, Qt::Key_Right, none, 2025, 1, 0);
        // Shift moves by a year and also lands on the memo row, so 29 February needs no
        // counterpart in 2025 or 2023.
        row("Shift+Right on 29 February", 2024, 2, 29, Qt::Key_Right, Qt::ShiftModifier, 2025, 2,
            0);
        row("Shift+Left on 29 February", 2024, 2, 29, Qt::Key_Left, Qt::ShiftModifier, 2023, 2, 0);
        // Ctrl is ignored, both alone and together with Shift.
        row("Ctrl+Left acts as Left", 2024, 3, 1, Qt::Key_Left, Qt::ControlModifier, 2024, 2, 29,
            u"Leap"_s);
        row("Shift+Ctrl+Right acts as Shift+Right", 2024, 2, 29, Qt::Key_Right,
            Qt::ShiftModifier | Qt::ControlModifier, 2025, 2, 0);
        // Up and Down stop at the memo row and at the last day; they never change the month.
        row("Up on the memo row", 2024, 5, 0, Qt::Key_Up, none, 2024, 5, 0);
        row("Down on the last day", 2024, 12, 31, Qt::Key_Down, none, 2024, 12, 31, u"大晦日"_s);
        row("Down from the memo row", 2024, 12, 0, Qt::Key_Down, none, 2024, 12, 1);
        row("Up to the memo row", 2024, 12, 1, Qt::Key_Up, none, 2024, 12, 0);
        // Page Down from the 27th cannot move a whole page, so it stops on the last day, 29. Page
        // Up from the 2nd stops on the memo row.
        row("Page Down near the end", 2024, 2, 27, Qt::Key_PageDown, none, 2024, 2, 29, u"Leap"_s);
        row("End", 2024, 2, 3, Qt::Key_End, none, 2024, 2, 29, u"Leap"_s);
        row("Page Up near the start", 2024, 2, 2, Qt::Key_PageUp, none, 2024, 2, 0);
        row("Home", 2024, 12, 25, Qt::Key_Home, none, 2024, 12, 0);
    }
    void gridKeys() {
        QFETCH(QDate, start);
        QFETCH(int, startDay);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QDate, month);
        QFETCH(int, day);
        QFETCH(QString, holiday);
        writeNavigationFiles();
        f.open();
        // SelectDate takes a grid row as its day, so a startDay of 0 opens the month on its memo
        // row.
        f.window->SelectDate(start.year(), start.month(), startDay);
        // The key must reach the grid as a user's key would, so the test first checks that the
        // grid has the focus after SelectDate.
        QVERIFY(f.grid().hasFocus());

        // The column stores an int, so it is cast back to Qt::Key; the modifiers pass through
        // unchanged.
        QTest::keyClick(&f.grid(), Qt::Key(key), modifiers);
        // One comparison of the window's rendered state with the state expected for that year,
        // month, row and holiday text covers the whole outcome of the key.
        QCOMPARE(shownState(*f.window), expectedState(month.year(), month.month(), day, holiday));
        // A step, even one into another month, must leave the focus in the grid.
        QVERIFY(f.grid().hasFocus());
        // f.errors collects reported errors; an allowed step may raise none.
        QVERIFY(f.errors.isEmpty());
    }

    // A step the view cannot take leaves everything on the month shown.
    void refusedSteps_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("typed"); // into the year box, a blank for a gap
        QTest::addColumn<QString>("error");
        // Reported when a step would leave the years 1 to 9999, including a year of 0 typed into
        // the box or reached with the spinner.
        const QString badYear = u"日付に変換できない値が渡されました."_s;
        // Reported when data/202403.cal is loaded, because its second marker has "ab" where a
        // number belongs.
        const QString damaged = u"'ab' は数値ではありません."_s;
        const auto row = [](const char* name, QDate start, Step step, const QString& error,
                            const QString& typed = {}) {
            QTest::newRow(name) << start << step << typed << error;
        };
        // The first four rows step past year 1 and year 9999, by month with Left and Right and by
        // year with Shift.
        row("Left in January of year 1", QDate(1, 1, 5), Step::Left, badYear);
        row("Shift+Left in year 1", QDate(1, 6, 5), Step::ShiftLeft, badYear);
        row("Right in December 9999", QDate(9999, 12, 5), Step::Right, badYear);
        row("Shift+Right in 9999", QDate(9999, 6, 5), Step::ShiftRight, badYear);
        row("year box 0", QDate(2024, 2, 5), Step::YearBox, badYear, u"0"_s);
        // Starting in year 1, the year spinner steps to 0, which gets the date error and not a
        // range stop.
        row("year spinner down to 0", QDate(1, 2, 5), Step::YearDown, badYear);
        // An empty box is not a number, so it gets the not-a-number error quoting '' rather than
        // the date error.
        row("empty year box", QDate(2024, 2, 5), Step::YearBox, u"'' は数値ではありません."_s,
            u""_s);
        // The error quotes the masked text, with its gap shown as a blank.
        row("year box with a gap", QDate(2024, 2, 5), Step::YearBox,
            u"'2 3' は数値ではありません."_s, u"2 3"_s);
        // Each of these routes reaches March 2024 from an adjacent month: Right, the month box and
        // the month spinner from February, and the year spinner from March 2023.
        row("Right into a damaged month", QDate(2024, 2, 5), Step::Right, damaged);
        row("month box to a damaged month", QDate(2024, 2, 5), Step::MonthBoxMarch, damaged);
        row("month spinner to a damaged month", QDate(2024, 2, 5), Step::MonthUp, damaged);
        row("year spinner to a damaged month", QDate(2023, 3, 5), Step::YearUp, damaged);
    }
    void refusedSteps() {
        QFETCH(QDate, start);
        QFETCH(Step, step);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        // No holiday file and no other month files are written here; March 2024 is the only month
        // with data, and it is damaged.
        QVERIFY(QDir().mkdir(u"data"_s));
        // The first section is valid and the second marker's number is not, so the file holds good
        // text ahead of the damage.
        const QByteArray damagedFile = "#<@cal>01\r\nkept\r\n#<@cal>ab\r\n";
        QVERIFY(writeBytes(u"data/202403.cal"_s, damagedFile));
        f.open();
        f.window->SelectDate(start.year(), start.month(), start.day());
        // Taken before the step so that it can be compared with the state after the refusal; the
        // check below first makes sure the start itself loaded cleanly.
        const QString before = shownState(*f.window);
        QCOMPARE(before, expectedState(start.year(), start.month(), start.day()));

        // The widget that must still have the focus after the refused step. Only the year box row
        // changes it, because its Return is typed into the box.
        QWidget* focused = &f.grid();
        switch (step) {
        case Step::Left:
        case Step::Right:
            QTest::keyClick(&f.grid(), step == Step::Left ? Qt::Key_Left : Qt::Key_Right);
            break;
        case Step::ShiftLeft:
        case Step::ShiftRight:
            QTest::keyClick(&f.grid(), step == Step::ShiftLeft ? Qt::Key_Left : Qt::Key_Right,
                            Qt::ShiftModifier);
            break;
        case Step::YearBox:
            f.window->cYear->setFocus();
            f.window->cYear->selectAll();
            QTest::keyClick(f.window->cYear, Qt::Key_Backspace);
            // A blank stands for a position left unfilled: step over it.
            for (QChar c : typed) {
                // In the masked year box, Right steps over a position and leaves it blank, as
                // yearBoxMaskedText shows with "2>3".
                if (c == u' ')
                    QTest::keyClick(f.window->cYear, Qt::Key_Right);
                else
                    QTest::keyClick(f.window->cYear, c.toLatin1());
            }
            // The box must hold exactly the intended text, blanks included, before Return tries to
            // apply it.
            QCOMPARE(f.window->cYear->maskedText(), typed);
            focused = f.window->cYear;
            QTest::keyClick(f.window->cYear, Qt::Key_Return);
            break;
        case Step::YearUp:
        case Step::YearDown:
            // spinnerArrow with true is the upper arrow, which counts up.
            QTest::mouseClick(spinnerArrow(f.window->udYear, step == Step::YearUp), Qt::LeftButton);
            break;
        case Step::MonthUp:
            QTest::mouseClick(spinnerArrow(f.window->udMonth, true), Qt::LeftButton);
            break;
        case Step::MonthBoxMarch:
            // setCurrentIndex alone does not emit activated, which Qt sends only for a user's
            // choice, so the signal is emitted by hand; index 2 is March.
            f.window->cMonth->setCurrentIndex(2);
            Q_EMIT f.window->cMonth->activated(2);
            break;
        }

        // Exactly one error is reported, and it is the expected one.
        QCOMPARE(f.errors, QStringList{error});
        QString expected = before;
        // This applies only to the empty and gapped rows. A typed 0 is a number, and because the
        // state then equals before, the box has been set back to the shown year.
        if (step == Step::YearBox && error != u"日付に変換できない値が渡されました."_s) {
            // A text that is no number changes nothing, not even the box: the user corrects it.
            QCOMPARE(f.window->cYear->maskedText(), typed);
            // text() drops the blanks ("2 3" becomes "23", as yearBoxMaskedText shows), and that
            // is the form shownState gives for the box.
            expected.replace(u"controls %1/"_s.arg(start.year()),
                             u"controls %1/"_s.arg(f.window->cYear->text()));
        }
        // Apart from the box, the state is exactly what it was before the step.
        QCOMPARE(shownState(*f.window), expected);
        QVERIFY(focused->hasFocus());
        // A refused load leaves the damaged file byte for byte as it was written.
        QCOMPARE(readBytes(u"data/202403.cal"_s), damagedFile);
        // The month on screen still works: the next step starts from it.
        f.grid().setFocus();
        // Every row starts on day 5, so Down lands on day 6 of the same month; this proves the
        // grid still holds the month shown before the refusal.
        QTest::keyClick(&f.grid(), Qt::Key_Down);
        QCOMPARE(f.window->windowTitle(),
                 u"Nimu - %1/%2/%3"_s.arg(start.year()).arg(start.month()).arg(start.day() + 1));
        QCOMPARE(f.grid().Row(), start.day() + 1);
    }

    void escapeClosesTheWindow() {
        f.open();
        f.window->memoTodo->setPlainText(u"note"_s);
        // Esc pressed in the grid closes the main window.
        QTest::keyClick(&f.grid(), Qt::Key_Escape);
        QVERIFY(!f.window->isVisible());
        QVERIFY(f.errors.isEmpty());
        // Closing writes the settings file, which begins with its section header and CR LF.
        QVERIFY(readBytes(u"nimu.ini"_s).startsWith("[Nimu]\r\n"));
        QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray("note"));
    }

    // ---- the top bar ---------------------------------------------------------

    void monthControls() {
        writeNavigationFiles();
        f.open();
        f.window->SelectDate(2024, 1, 15);
        // As in refusedSteps, activated is emitted by hand. Choosing a month opens it on its memo
        // row.
        f.window->cMonth->setCurrentIndex(2);
        Q_EMIT f.window->cMonth->activated(2);
        QCOMPARE(shownState(*f.window), expectedState(2024, 3, 0));
        QVERIFY(f.grid().hasFocus());

        // The up arrow moves from March to April, again on the memo row, and leaves the focus in
        // the grid.
        QTest::mouseClick(spinnerArrow(f.window->udMonth, true), Qt::LeftButton);
        QCOMPARE(shownState(*f.window), expectedState(2024, 4, 0));
        QVERIFY(f.grid().hasFocus());

        // The spinner stops at December and January and never changes the year.
        f.window->SelectDate(2024, 12, 25);
        // At December the up arrow changes nothing, not even the selected day or the holiday box.
        QTest::mouseClick(spinnerArrow(f.window->udMonth, true), Qt::LeftButton);
        QCOMPARE(shownState(*f.window), expectedState(2024, 12, 25, u"Xmas"_s));
        f.window->SelectDate(2024, 1, 15);
        QTest::mouseClick(spinnerArrow(f.window->udMonth, false), Qt::LeftButton);
        QCOMPARE(shownState(*f.window), expectedState(2024, 1, 15));
        QVERIFY(f.errors.isEmpty());
    }

    void yearBoxReturn() {
        f.open();
        f.window->SelectDate(2024, 5, 10);
        typeYear(*f.window, u"2030"_s);
        QCOMPARE(Calendar.Year, 2024); // typed, not applied
        // Return applies the typed year, keeps the month, moves to the memo row and gives the
        // focus to the grid.
        QTest::keyClick(f.window->cYear, Qt::Key_Return);
        QCOMPARE(shownState(*f.window), expectedState(2030, 5, 0));
        QVERIFY(f.grid().hasFocus());
        QVERIFY(f.errors.isEmpty());
    }

    void yearSpinner_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("typed"); // left in the box without Return
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("year"); // shown afterwards
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("box");
        // A year step opens the same month of the new year on its memo row, and the box shows the
        // new year.
        QTest::newRow("up") << QDate(2024, 5, 10) << QString() << true << 2025 << 0 << u"2025"_s;
        QTest::newRow("down") << QDate(2024, 5, 10) << QString() << false << 2023 << 0 << u"2023"_s;
        // The spinner counts from the text in the box, 2030, not from the year shown, 2024.
        QTest::newRow("up from a typed year")
            << QDate(2024, 5, 10) << u"2030"_s << true << 2031 << 0 << u"2031"_s;
        QTest::newRow("down from a typed year")
            << QDate(2024, 5, 10) << u"2030"_s << false << 2029 << 0 << u"2029"_s;
        // At 9999 the up arrow does nothing, so day 10 stays selected.
        QTest::newRow("up at 9999")
            << QDate(9999, 5, 10) << QString() << true << 9999 << 10 << u"9999"_s;
        // The spinner does not go below 0, so the box keeps the typed 0 and the year shown stays
        // 2024 with day 10.
        QTest::newRow("down at a typed 0")
            << QDate(2024, 5, 10) << u"0"_s << false << 2024 << 10 << u"0"_s;
    }
    void yearSpinner() {
        QFETCH(QDate, start);
        QFETCH(QString, typed);
        QFETCH(bool, up);
        QFETCH(int, year);
        QFETCH(int, day);
        QFETCH(QString, box);
        f.open();
        f.window->SelectDate(start.year(), start.month(), start.day());
        // Only rows that give a text type it; the others step from the box as SelectDate left it.
        if (!typed.isEmpty())
            typeYear(*f.window, typed);
        QTest::mouseClick(spinnerArrow(f.window->udYear, up), Qt::LeftButton);
        // Calendar holds the program's current year, month and day; the grid row, the title and
        // the box are checked against the same values below.
        QCOMPARE(QList<int>({Calendar.Year, Calendar.Month, Calendar.Day}),
                 QList<int>({year, start.month(), day}));
        QCOMPARE(f.grid().Row(), day);
        QCOMPARE(f.window->windowTitle(),
                 u"Nimu - %1/%2/%3"_s.arg(year).arg(start.month()).arg(day));
        QCOMPARE(f.window->cYear->text(), box);
        QVERIFY(f.errors.isEmpty());
        // Rows where nothing moved do not check the focus.
        if (year != start.year())
            QVERIFY(f.grid().hasFocus());
    }

    void todayButton() {
        // f.today is the fixture's current date. The holiday file gives exactly that month and day
        // a holiday, so the holiday box shows whether today is selected.
        const QDate today = f.today;
        QVERIFY(writeBytes(u"hollyday.txt"_s,
                           u"%1 %2 "_s.arg(today.month()).arg(today.day()).toLatin1() +
                               sjisBytes("今日の祝日") + "\r\n"));
        f.open();
        // The window opens on today, as the holiday box shows.
        QCOMPARE(f.window->edtHollyday->text(), u"今日の祝日"_s);

        // Another month with today's day number selected: the row does not change.
        const int otherMonth = today.month() == 1 ? 3 : 1;
        // otherMonth is January, or March when today is in January. Both have 31 days, so today's
        // day number is a valid row in either.
        f.window->SelectDate(2000, otherMonth, today.day());
        QVERIFY(f.window->edtHollyday->text().isEmpty());
        // The button goes to today's month even though the selected row number would not change.
        QTest::mouseClick(f.window->btnToday, Qt::LeftButton);
        QCOMPARE(shownState(*f.window),
                 expectedState(today.year(), today.month(), today.day(), u"今日の祝日"_s));
        QVERIFY(f.grid().hasFocus());

        // From the memo row as well, the button lands on today's row.
        f.window->SelectDate(2000, otherMonth, 0);
        QTest::mouseClick(f.window->btnToday, Qt::LeftButton);
        QCOMPARE(shownState(*f.window),
                 expectedState(today.year(), today.month(), today.day(), u"今日の祝日"_s));
        QVERIFY(f.grid().hasFocus());

        // Pressed after midnight, it selects the new day.
        const QDate tomorrow = today.addDays(1);
        // SetCurrentDate moves the program's idea of today. The button reads it at the press, so
        // it now lands on tomorrow, where the file lists no holiday.
        SetCurrentDate(EncodeDate(tomorrow.year(), tomorrow.month(), tomorrow.day()));
        QTest::mouseClick(f.window->btnToday, Qt::LeftButton);
        QCOMPARE(shownState(*f.window),
                 expectedState(tomorrow.year(), tomorrow.month(), tomorrow.day()));
        QVERIFY(f.errors.isEmpty());
    }

    // ---- layout ----------------------------------------------------------------

    void defaultStackedLayout() {
        f.open();
        TfrmMain& w = *f.window;
        // The default client area is 470 by 469.
        QCOMPARE(w.size(), QSize(470, 469));
        // The edit pane fills the bottom 234 pixels, half of 469 rounded down;
        // tooLargeEditHeightComesBack gets 266 the same way from 533.
        QCOMPARE(w.cMemo->geometry(), QRect(0, 469 - 234, 470, 234));
        // Its splitter is the 2 pixels directly above it, starting at 233.
        QCOMPARE(w.cSplitter->geometry(), QRect(0, 469 - 234 - 2, 470, 2));
        QCOMPARE(w.grdCal->geometry(), QRect(0, 33 + 71 + 2, 470, 469 - 234 - 2 - 106));
        QCOMPARE(w.memoTodo->geometry(), QRect(0, 33, 470, 71));
        QCOMPARE(w.Splitter1->geometry(), QRect(0, 104, 470, 2));
    }

    void rememberedEditHeight_data() {
        QTest::addColumn<int>("editHeight");
        QTest::addColumn<int>("paneHeight");
        // A stored height is used only when it is above 0 and less than the client height minus
        // 33; otherwise the pane takes the default 234. With 469, 435 is kept and 436 is not.
        QTest::newRow("not set") << 0 << 234;
        QTest::newRow("negative") << -5 << 234;
        QTest::newRow("fits") << 100 << 100;
        QTest::newRow("client height - 34") << 469 - 34 << 469 - 34;
        QTest::newRow("client height - 33") << 469 - 33 << 234;
        QTest::newRow("larger than the window") << 500 << 234;
    }
    void rememberedEditHeight() {
        QFETCH(int, editHeight);
        QFETCH(int, paneHeight);
        f.open();
        f.window->Settings.EditHeight = editHeight;
        f.window->ApplyLayout();
        QCOMPARE(f.window->cMemo->height(), paneHeight);
        // Whatever its height, the pane ends on the client's last row, 468.
        QCOMPARE(f.window->cMemo->geometry().bottom(), 468);
        QCOMPARE(f.window->Settings.EditHeight, editHeight); // the layout never rewrites it
    }

    void tooLargeEditHeightComesBack() {
        f.open();
        TfrmMain& w = *f.window;
        // 500 cannot fit in 469, so the default applies, but the setting keeps 500.
        w.Settings.EditHeight = 500;
        w.ApplyLayout();
        QCOMPARE(w.cMemo->height(), 234);
        w.resize(470, 533); // 500 is not less than 533 - 33
        // The pane therefore takes half of 533 rounded down, 266.
        QCOMPARE(w.cMemo->height(), 266);
        w.resize(470, 534);
        // At 534 the limit is 501, 500 is below it, and the stored height comes back.
        QCOMPARE(w.cMemo->height(), 500);
        w.resize(470, 600);
        QCOMPARE(w.cMemo->height(), 500);
        QCOMPARE(w.cMemo->geometry().bottom(), 599);
        // Shrunk again, the window puts the pane back on the default.
        w.resize(470, 469);
        QCOMPARE(w.cMemo->height(), 234);
    }

    void rememberedEditWidth() {
        f.open();
        TfrmMain& w = *f.window;
        w.Settings.optionViewUpDown = false;
        // Each pair is a stored width and the width shown: 0 and -1 give half of 470, 235; 200 and
        // 400 are kept; 470, the whole width, is refused.
        const std::pair<int, int> cases[] = {
            {0, 235}, {-1, 235}, {200, 200}, {400, 400}, {470, 235}};
        for (auto [editWidth, paneWidth] : cases) {
            w.Settings.EditWidth = editWidth;
            w.ApplyLayout();
            // The pane hugs the right edge, the 2-pixel splitter is left of it, and the grid gets
            // the rest.
            QCOMPARE(w.cMemo->geometry(), QRect(470 - paneWidth, 106, paneWidth, 469 - 106));
            QCOMPARE(w.cSplitter->geometry(), QRect(470 - paneWidth - 2, 106, 2, 469 - 106));
            QCOMPARE(w.grdCal->geometry(), QRect(0, 106, 470 - paneWidth - 2, 469 - 106));
        }
    }

    void splitterKeepsOneSizePerArrangement() {
        f.open();
        TfrmMain& w = *f.window;
        // Dragging the stacked splitter 50 pixels up grows the pane from 234 to 284, and only
        // EditHeight stores it.
        dragSplitter(w.cSplitter, QPoint(0, -50));
        QCOMPARE(w.cMemo->height(), 284);
        QCOMPARE(w.cSplitter->y(), 469 - 284 - 2);
        QCOMPARE(w.Settings.EditHeight, 284);
        QCOMPARE(w.Settings.EditWidth, 0);

        w.Settings.optionViewUpDown = false;
        w.ApplyLayout();
        // The side-by-side arrangement starts from its own default, half of 470, and not from the
        // stored height.
        QCOMPARE(w.cMemo->width(), 235);
        // 40 pixels left gives 235 + 40 = 275, which is stored as EditWidth while EditHeight keeps
        // 284.
        dragSplitter(w.cSplitter, QPoint(-40, 0));
        QCOMPARE(w.cMemo->width(), 275);
        QCOMPARE(w.Settings.EditWidth, 275);
        QCOMPARE(w.Settings.EditHeight, 284);

        w.Settings.optionViewUpDown = true;
        w.ApplyLayout();
        // Back in the stacked arrangement, the stored 284 applies again.
        QCOMPARE(w.cMemo->height(), 284);
        w.resize(470, 500); // the dragged size outlives a change of the window's size
        // 284 is under 500 - 33, so it stays valid at the new height.
        QCOMPARE(w.cMemo->height(), 284);
        QCOMPARE(w.Settings.EditHeight, 284);
        QCOMPARE(w.Settings.EditWidth, 275);
    }

    void hiddenEditPaneKeepsTheSplitter() {
        f.open();
        TfrmMain& w = *f.window;
        // With the pane hidden, its splitter stays at the bottom edge, at 469 - 2 = 467, and the
        // grid stretches down to it.
        w.Settings.optionHideEdit = true;
        w.ApplyLayout();
        QVERIFY(w.cMemo->isHidden());
        QVERIFY(w.cSplitter->isVisible());
        QCOMPARE(w.cSplitter->geometry(), QRect(0, 467, 470, 2));
        QCOMPARE(w.grdCal->geometry(), QRect(0, 106, 470, 467 - 106));

        w.Settings.optionViewUpDown = false;
        w.ApplyLayout();
        QVERIFY(w.cMemo->isHidden());
        QVERIFY(w.cSplitter->isVisible());
        // Side by side, the splitter sits at the right edge, at 470 - 2 = 468.
        QCOMPARE(w.cSplitter->geometry(), QRect(468, 106, 2, 469 - 106));
        QCOMPARE(w.grdCal->geometry(), QRect(0, 106, 468, 469 - 106));
    }

    void holidayBoxFollowsTheTopBar() {
        f.open();
        TfrmMain& w = *f.window;
        // The box's left edge stays at 307 and its right edge 8 pixels short of the top bar's, so
        // its width is the window width minus 315: 155 at 470, 485 at 800, 85 at 400.
        for (int width : {470, 800, 400}) {
            w.resize(width, 469);
            QCOMPARE(w.pnlTop->width(), width);
            QCOMPARE(w.edtHollyday->x(), 307);
            QCOMPARE(w.edtHollyday->x() + w.edtHollyday->width(), width - 8);
        }
    }

    void editFontAppliesAtOnce() {
        f.open();
        TfrmMain& w = *f.window;
        const QFont todoFont = w.memoTodo->font();
        QCOMPARE(todoFont.pixelSize(), 12);
        w.Settings.fontNameEdit = "DejaVu Serif";
        w.Settings.fontSizeEdit = 14;
        w.Settings.fontNameSchedule = "DejaVu Sans";
        w.Settings.fontSizeSchedule = 11;
        // ApplyAppearance applies the settings at once: the edit pane takes the edit family and
        // its size in points.
        w.ApplyAppearance();
        QCOMPARE(w.cMemo->font().family(), u"DejaVu Serif"_s);
        QCOMPARE(w.cMemo->font().pointSize(), 14);
        QCOMPARE(w.memoTodo->font(), todoFont);
        QCOMPARE(w.memoTodo->font().pixelSize(), 12);
    }

    // Side by side the text column fills the grid's own client width (its grid line last),
    // whatever changes that width.
    void sideBySideTextColumnFitsTheGrid() {
        // Long texts make the month overflow the grid only after it has been shown empty.
        QVERIFY(QDir().mkdir(u"data"_s));
        // Three sections of eight lines each, for days 1 to 3 of March 2024.
        QByteArray lines;
        for (int i = 0; i < 8; ++i)
            lines += "line\r\n";
        QVERIFY(writeBytes(u"data/202403.cal"_s, "#<@cal>01\r\n" + lines + "#<@cal>02\r\n" + lines +
                                                     "#<@cal>03\r\n" + lines + "#<@cal>99\r\n"));
        f.open();
        TfrmMain& w = *f.window;
        TStringGrid& grid = f.grid();
        // Pending events are processed first, so the check sees the grid after any work the last
        // step queued.
        const auto fits = [&] {
            QCoreApplication::processEvents();
            return textColumnEnd(grid) == grid.clientWidth() - 1;
        };
        // Side by side in a tall window: first February, shown empty, then March, whose long rows
        // overflow the grid. The column must fit in both.
        w.Settings.optionViewUpDown = false;
        w.resize(470, 900);
        w.SelectDate(2024, 2, 0);
        QVERIFY(fits());
        w.SelectDate(2024, 3, 0);
        QVERIFY(fits());
        w.resize(600, 469);
        QVERIFY(fits());

        // 40 pixels left of the default, half of 600, gives 300 + 40 = 340.
        dragSplitter(w.cSplitter, QPoint(-40, 0));
        QCOMPARE(w.Settings.EditWidth, 340);
        QVERIFY(fits());

        // The pane comes and goes with edit mode.
        w.Settings.optionHideEdit = true;
        // Hiding the pane widens the grid; ArrangeGrid after ApplyLayout fits the column to the
        // new width.
        w.ApplyLayout();
        w.ArrangeGrid();
        QVERIFY(fits());
        grid.setFocus();
        // Return in the grid shows the edit pane even while it is set to hidden, and Shift+Return
        // in the pane hides it again.
        QTest::keyClick(&grid, Qt::Key_Return);
        QVERIFY(w.cMemo->isVisible());
        QVERIFY(fits());
        QTest::keyClick(w.cMemo, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(w.cMemo->isHidden());
        QVERIFY(fits());
    }
};

// Generates main() with an application object and runs each private slot as a test; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
