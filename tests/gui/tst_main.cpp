// The main window: start-up and shutdown, the month view, painting and row sizing.
#include "fixture.h"

#include "core/fileio.h"
#include "gui/endrequest.h"
#include "gui/programicon.h"
#include "gui/widgets/colors.h"

#include "gui/widgets/yearbox.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

// Grabs the grid's viewport afresh on each call, so the colour reflects what is painted at that
// moment. dx and dy are offsets from the cell's top-left corner in viewport coordinates, the same
// coordinates cellRect uses.
QColor pixel(TfrmMain& w, int col, int row, int dx, int dy) {
    const QImage image = w.grdCal->viewport()->grab().toImage();
    const QRect r = w.grdCal->cellRect(col, row);
    return image.pixelColor(r.left() + dx, r.top() + dy);
}

// A colour well inside a date cell, clear of its text.
QColor dateCellColor(TfrmMain& w, int col, int row) {
    // The sample sits two pixels in from the right edge and three up from the bottom. For a 40 by
    // 18 cell that is offset (38, 15), below and right of where the text starts.
    const QRect r = w.grdCal->cellRect(col, row);
    return pixel(w, col, row, r.width() - 2, r.height() - 3);
}

} // namespace

// Every test function shares the one fixture f. Qt Test runs init before each test and cleanup
// after it, so each test starts from f.prepare() however the previous test ended.
class TestMainWindow : public QObject {
    Q_OBJECT
    MainWindowFixture f;

private Q_SLOTS:
    // Runs once, before the first test, so every later measurement of text in the grid uses the
    // substituted fonts.
    void initTestCase() { installFontSubstitutions(); }
    void init() { f.prepare(); }
    void cleanup() { f.finish(); }

    // The windows' icon: the PNGs rendered at build time, one for each size it offers.
    void programIcon() {
        // setProgramIcon sets the application-wide icon, which is read back through
        // QApplication::windowIcon.
        setProgramIcon();
        const QIcon icon = QApplication::windowIcon();
        const QList<QSize> sizes{{16, 16}, {32, 32}, {64, 64}, {128, 128}};
        // Comparing the whole list checks the order too, and that no other size is offered.
        QCOMPARE(icon.availableSizes(), sizes);
        for (const QSize& size : sizes) {
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            // For the 16 by 16 image the sampled pixel is (8, 8).
            QVERIFY2(image.pixelColor(size.width() / 2, size.height() / 2).alpha() == 255,
                     "the icon's middle is drawn");
        }
    }

    void firstStartInAnEmptyFolder() {
        // This is a start in an empty folder: the data folder is created by the open, and the
        // settings stay equal to a default-constructed TSettings.
        f.open();
        QVERIFY(QFileInfo(u"data"_s).isDir());
        QVERIFY(f.window->Settings == TSettings{});
        const QDate today = f.today;
        QCOMPARE(Calendar.Year, today.year());
        QCOMPARE(Calendar.Month, today.month());
        QCOMPARE(Calendar.Day, today.day());
        // Row 0 is the memo row, so today's row number is the day itself. A 31-day month has 32
        // rows.
        QCOMPARE(f.grid().Row(), today.day());
        QCOMPARE(f.grid().RowCount(), today.daysInMonth() + 1);
        QVERIFY(f.grid().hasFocus());
        QCOMPARE(f.window->windowTitle(),
                 u"Nimu - %1/%2/%3"_s.arg(today.year()).arg(today.month()).arg(today.day()));
        QCOMPARE(f.window->width(), 470);
        QCOMPARE(f.window->height(), 469);
        QVERIFY(f.window->memoTodo->toPlainText().isEmpty());

        QVERIFY(f.close());
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray());
        const QByteArray ini = readBytes(u"nimu.ini"_s);
        // The settings file has CR LF line ends and opens with the [Nimu] section.
        QVERIFY(ini.startsWith("[Nimu]\r\nLeft="));
        QVERIFY(ini.contains("\r\nWidth=470\r\nHeight=469\r\nTodoHeight=71\r\n"));
        QVERIFY(ini.contains(
            "\r\nfontNameSchedule=\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e\r\n"));
        // The month file name is the year in four digits and the month in two. For March 2024 that
        // is data/202403.cal. A month with nothing entered writes no file.
        QVERIFY(!QFile::exists(u"data/%1%2.cal"_s.arg(today.year(), 4, 10, QChar(u'0'))
                                   .arg(today.month(), 2, 10, QChar(u'0'))));
    }

    void settingsComeBackAtTheNextStart() {
        f.open();
        f.window->resize(600, 500);
        f.window->Settings.colorBToday = 0x123456;
        QVERIFY(f.close());
        // The first window is destroyed before the second open, so the second window's values can
        // only come from the settings file written at the close.
        f.window.reset();
        f.open(false);
        QCOMPARE(f.window->width(), 600);
        QCOMPARE(f.window->height(), 500);
        QCOMPARE(f.window->Settings.colorBToday, 0x123456);
    }

    // Every save of the close runs on its own; each failure is reported, then the user is
    // asked whether to end: Yes keeps what did save and leaves the failed file as it was.
    void failedSavesAtClose_data() {
        QTest::addColumn<QString>("blocked"); // made a directory, so it cannot be written
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("month file, stay") << u"data/200004.cal"_s << false;
        QTest::newRow("month file, end") << u"data/200004.cal"_s << true;
        QTest::newRow("settings, stay") << u"nimu.ini"_s << false;
        QTest::newRow("settings, end") << u"nimu.ini"_s << true;
        QTest::newRow("Todo note, end") << u"data/todo.txt"_s << true;
    }
    void failedSavesAtClose() {
        QFETCH(QString, blocked);
        QFETCH(bool, answerYes);
        f.open();
        // April 2000 gets a text on day 3, so its month file is among the saves of the close.
        f.window->SelectDate(2000, 4, 3);
        f.window->memoTodo->setPlainText(u"note"_s);
        f.window->cMemo->setFocus();
        QTest::keyClicks(f.window->cMemo, u"Dentist"_s);
        // A directory takes the path of the blocked file, so only that one save can fail.
        QVERIFY(QDir().mkdir(blocked));
        f.answerYes = answerYes;
        // Answering No keeps the window open, so close() reports false.
        QCOMPARE(f.close(), answerYes);
        // Exactly one error is reported, naming the blocked file. The other saves went through.
        QCOMPARE(f.errors, QStringList{u"ﾌｧｲﾙ %1 を作成できません."_s.arg(blocked)});
        QCOMPARE(f.questions.size(), 1);
        QCOMPARE(f.window->isVisible(), !answerYes);
        QVERIFY(QFileInfo(blocked).isDir());
        // The expected start of each file: the month file holds day 03's marker, its text, then
        // the closing 99 marker.
        const QMap<QString, QByteArray> saved = {
            {u"data/200004.cal"_s, "#<@cal>03\r\nDentist\r\n#<@cal>99\r\n"},
            {u"data/todo.txt"_s, "note"},
            {u"nimu.ini"_s, "[Nimu]\r\n"},
        };
        // Each file that was not blocked was written in spite of the failure.
        for (auto [file, start] : saved.asKeyValueRange()) {
            if (file != blocked)
                QVERIFY2(readBytes(file).startsWith(start), qPrintable(file));
        }
        if (answerYes)
            return;
        // With the cause gone, the next close saves everything.
        QVERIFY(QDir().rmdir(blocked));
        // Cleared so the next check sees only the errors of the second close.
        f.errors.clear();
        QVERIFY(f.close());
        QVERIFY(f.errors.isEmpty());
        // The text that failed to save was kept in the window, so the second close writes it.
        QVERIFY(readBytes(blocked).startsWith(saved[blocked]));
    }

    void todoNoteLineEnds() {
        QVERIFY(QDir().mkdir(u"data"_s));
        // The file mixes an LF, a lone CR and no final break, and ends with a Shift_JIS-encoded
        // character.
        QVERIFY(writeBytes(u"data/todo.txt"_s, "milk\nbread\rtea" + sjisBytes("表")));
        f.open();
        // A lone LF and a lone CR each read as one line break, and the bytes are decoded from
        // Shift_JIS.
        QCOMPARE(f.window->memoTodo->toPlainText(), u"milk\nbread\ntea表"_s);
        QVERIFY(f.close());
        // Each break is written back as CR LF and the text is re-encoded in Shift_JIS. No final
        // break is added.
        QCOMPARE(readBytes(u"data/todo.txt"_s), "milk\r\nbread\r\ntea" + sjisBytes("表"));
    }

    // What the note cannot store stops the close with the note named. A file's NULs are left
    // out of the note, never the text after them; a close that changed nothing leaves the
    // file as it is.
    void todoNoteNotStorable_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("typed"); // at the end of the note
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("saved");
        // The length must be given because the literal holds NULs: "milk\r\n" is 6 bytes, the two
        // NULs 2 and "tea\r\n" 5, which makes 13.
        const QByteArray withNul("milk\r\n\0\0tea\r\n", 13);
        // Nothing edited, so the file is left as it was, NULs included.
        QTest::newRow("NULs, untouched") << withNul << QString() << QString() << withNul;
        // After an edit the note is written without the NULs, with "x" after the last CR LF.
        QTest::newRow("NULs, edited")
            << withNul << u"x"_s << QString() << QByteArray("milk\r\ntea\r\nx");
        // A NUL typed into the note cannot be stored: the close is refused and the file stays
        // unchanged.
        QTest::newRow("a NUL pasted")
            << QByteArray("milk\r\ntea\r\n") << u"a\u0000b"_s
            << u"NUL 文字は保存できません（Todo）."_s << QByteArray("milk\r\ntea\r\n");
        // The error names the character and its code point, U+1F600 here.
        QTest::newRow("not in Shift_JIS")
            << QByteArray("milk\r\ntea\r\n") << u"x😀y"_s
            << u"次の文字は Shift_JIS で保存できません: 「😀」(U+1F600)（Todo）."_s
            << QByteArray("milk\r\ntea\r\n");
    }
    void todoNoteNotStorable() {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QByteArray, saved);
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(u"data/todo.txt"_s, file));
        f.open();
        // The NULs of the file are already absent from the loaded note, while "tea" after them is
        // kept.
        QCOMPARE(f.window->memoTodo->toPlainText(), u"milk\ntea\n"_s);
        if (!typed.isEmpty()) {
            f.window->memoTodo->setFocus();
            f.window->memoTodo->moveCursor(QTextCursor::End);
            // The typed text goes after the final line break.
            f.window->memoTodo->insertPlainText(typed);
        }
        // The close succeeds only in the rows that expect no error.
        QCOMPARE(f.close(), error.isEmpty());
        QCOMPARE(f.errors, error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(readBytes(u"data/todo.txt"_s), saved);
        // A refused close keeps the typed text in the note, so nothing is lost.
        if (!error.isEmpty())
            QCOMPARE(f.window->memoTodo->toPlainText(), u"milk\ntea\n"_s + typed);
    }

    // Asked from outside to end while a question is open (the user's own close asking, say):
    // the request waits for the answer instead of closing under it, then closes and saves.
    void endRequestWaitsForTheQuestion() {
        f.open();
        f.window->memoTodo->setPlainText(u"typed"_s);
        // A modal box parented to the window becomes the active modal widget, as a question asked
        // by the close would be.
        QMessageBox question(QMessageBox::Question, u"Nimu"_s, u"?"_s,
                             QMessageBox::Yes | QMessageBox::No, f.window.get());
        question.setModal(true);
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        QCOMPARE(QApplication::activeModalWidget(), &question);

        EndRequests ending;
        ending.request();
        // Two requests must still lead to a single close, which the fixture's error and question
        // checks see.
        ending.request(); // the same request
        QTest::qWait(500);
        QVERIFY(f.window->isVisible());
        QVERIFY(question.isVisible());
        QVERIFY(!QFileInfo::exists(u"data/todo.txt"_s));

        // Once the question is answered, QTRY_VERIFY waits for the pending request to close the
        // window, and the close saves the note and the settings.
        question.done(QMessageBox::No);
        QTRY_VERIFY(!f.window->isVisible());
        QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray("typed"));
        QVERIFY(readBytes(u"nimu.ini"_s).startsWith("[Nimu]\r\n"));
    }

    void startUpErrorLeavesTheConstructor() {
        // "x" is not a number, so reading Height fails while the window is being built.
        QVERIFY(
            writeBytes(u"nimu.ini"_s, "[Nimu]\r\nLeft=1\r\nTop=2\r\nWidth=300\r\nHeight=x\r\n"));
        // The holidays are loaded here directly because this window is built without the fixture.
        Hollyday.Load();
        try {
            // The constructor throws EConvertError, so no window exists to save anything.
            TfrmMain window;
            QFAIL("no error");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), u"'x' は数値ではありません"_s);
        }
        // A failed start leaves the settings file byte for byte as it was.
        QCOMPARE(readBytes(u"nimu.ini"_s),
                 QByteArray("[Nimu]\r\nLeft=1\r\nTop=2\r\nWidth=300\r\nHeight=x\r\n"));
    }

    void monthRows_data() {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("firstWeekdays"); // rows 1, 2, ...
        // February 2000 has 29 days, giving 30 rows. Its 1st was a Tuesday (火).
        QTest::newRow("February 2000")
            << 2 << 30 << QStringList{u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s, u"日"_s};
        // January 2000 has 31 days, giving 32 rows. Its 1st was a Saturday (土).
        QTest::newRow("January 2000") << 1 << 32 << QStringList{u"土"_s, u"日"_s, u"月"_s};
    }
    void monthRows() {
        QFETCH(int, month);
        QFETCH(int, rows);
        QFETCH(QStringList, firstWeekdays);
        f.open();
        // Day 0 selects the memo row while the month is changed.
        f.window->SelectDate(2000, month, 0);
        QCOMPARE(f.grid().RowCount(), rows);
        // The header cells hold Cp932 bytes, which are decoded before comparing.
        QCOMPARE(decodeCp932(f.grid().Cell(0, 0)), u"メ"_s);
        QCOMPARE(decodeCp932(f.grid().Cell(1, 0)), u"モ"_s);
        for (int i = 0; i < firstWeekdays.size(); ++i) {
            // Column 0 holds the day number as plain ASCII digits, compared as std::string.
            QCOMPARE(f.grid().Cell(0, i + 1), std::to_string(i + 1));
            QCOMPARE(decodeCp932(f.grid().Cell(1, i + 1)), firstWeekdays[i]);
        }
        // The last row holds the last day of the month.
        QCOMPARE(f.grid().Cell(0, rows - 1), std::to_string(rows - 1));
    }

    void memoRowAndADayBeyondTheMonth() {
        QVERIFY(QDir().mkdir(u"data"_s));
        // Marker 00 is the memo row's text. Marker 30 is past February 2000's 29 days, and 99
        // closes the file.
        QVERIFY(writeBytes(u"data/200002.cal"_s,
                           "#<@cal>00\r\nGoals\r\n#<@cal>30\r\nno such day\r\n#<@cal>99\r\n"));
        f.open();
        f.window->SelectDate(2000, 2, 5);
        QCOMPARE(f.grid().RowCount(), 30);
        // The stored text of a row keeps its CR LF, while the edit pane shows a plain newline.
        QCOMPARE(f.cell(0), "Goals\r\n"s);
        f.grid().setRow(0);
        QCOMPARE(Calendar.Day, 0);
        QCOMPARE(f.window->windowTitle(), u"Nimu - 2000/2/0"_s);
        QCOMPARE(f.window->cMemo->toPlainText(), u"Goals\n"_s);
        // The memo row has no holiday, and the day-30 entry raises no error.
        QVERIFY(f.window->edtHollyday->text().isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    void damagedMonthStaysOnTheShownMonth() {
        QVERIFY(QDir().mkdir(u"data"_s));
        // The marker "ab" is not a number, so reading this file throws.
        QVERIFY(writeBytes(u"data/200003.cal"_s, "#<@cal>01\r\nkept\r\n#<@cal>ab\r\n"));
        f.open();
        f.window->SelectDate(2000, 2, 5);
        try {
            f.window->SelectDate(2000, 3, 0);
            QFAIL("no error");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), u"'ab' は数値ではありません"_s);
        }
        // The failed switch leaves the calendar, the grid and the title on 5 February.
        QCOMPARE(QList<int>({Calendar.Year, Calendar.Month, Calendar.Day}),
                 QList<int>({2000, 2, 5}));
        QCOMPARE(f.grid().RowCount(), 30);
        QCOMPARE(f.window->windowTitle(), u"Nimu - 2000/2/5"_s);
        // A failed read never rewrites the file.
        QCOMPARE(readBytes(u"data/200003.cal"_s), QByteArray("#<@cal>01\r\nkept\r\n#<@cal>ab\r\n"));
    }

    // Today's month file cannot be read: the month is shown without its texts, edits in it
    // are refused, the file is left alone, and "今日" reads it again.
    void unreadableMonthAtStartUp_data() {
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged marker") << false << u"'ab' は数値ではありません."_s;
        // %1 is filled with the month file's path below.
        QTest::newRow("a directory of that name") << true << u"ﾌｧｲﾙ %1 は開けません."_s;
    }
    void unreadableMonthAtStartUp() {
        QFETCH(bool, directory);
        QFETCH(QString, message);
        const QDate today = f.today;
        const QString file = QString::fromStdString(ScheduleFileName(today.year(), today.month()));
        const QByteArray damaged = "#<@cal>01\r\nkept\r\n#<@cal>ab\r\n";
        QVERIFY(QDir().mkdir(u"data"_s));
        // In the directory case a directory has the month file's name, so the file cannot be
        // opened.
        if (directory)
            QVERIFY(QDir().mkdir(file));
        else
            QVERIFY(writeBytes(file, damaged));
        f.open();
        // One error is shown at open, naming the file.
        QCOMPARE(f.errors, QStringList{message.arg(file)});
        // The grid is still built from the calendar alone: the row count, the day numbers and the
        // weekday names.
        QCOMPARE(f.grid().RowCount(), today.daysInMonth() + 1);
        QCOMPARE(f.grid().Row(), today.day());
        QCOMPARE(f.grid().Cell(0, today.day()), std::to_string(today.day()));
        // The weekday of the 1st, as the narrow Japanese day name used in the weekday column.
        QCOMPARE(
            decodeCp932(f.grid().Cell(1, 1)),
            QLocale(QLocale::Japanese)
                .dayName(QDate(today.year(), today.month(), 1).dayOfWeek(), QLocale::NarrowFormat));
        // No text of the file is shown, not even day 01's "kept".
        QCOMPARE(f.cell(1), ""s);
        QCOMPARE(f.window->windowTitle(),
                 u"Nimu - %1/%2/%3"_s.arg(today.year()).arg(today.month()).arg(today.day()));
        QCOMPARE(f.window->cYear->text(), QString::number(today.year()));
        QCOMPARE(f.window->cMonth->currentIndex(), today.month() - 1);
        QVERIFY(f.grid().hasFocus());

        // Edits are refused, by every way in, and name the file.
        const QString refused = u"%1 を読み込めないため、この月は編集できません."_s.arg(file);
        f.errors.clear();
        // Return and Tab each try to start an edit. Each is refused with its own error, which
        // makes two, and the focus returns to the grid.
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QTest::keyClick(&f.grid(), Qt::Key_Tab);
        QTRY_VERIFY(f.grid().hasFocus());
        QCOMPARE(f.errors, (QStringList{refused, refused}));
        // The edit pane stays read-only while the Today button stays usable.
        QVERIFY(f.window->cMemo->isReadOnly());
        QVERIFY(f.window->btnToday->isEnabled());

        // Every way to another month works; coming back reads the file again.
        f.errors.clear();
        // The next month is editable again.
        QTest::keyClick(&f.grid(), Qt::Key_Right);
        QCOMPARE(Calendar.Month, today.addMonths(1).month());
        QVERIFY(!f.window->cMemo->isReadOnly());
        // Coming back reads the file again, fails with the same error, and stays on the month
        // already shown.
        QTest::keyClick(&f.grid(), Qt::Key_Left);
        QCOMPARE(f.errors, QStringList{message.arg(file)});
        QCOMPARE(Calendar.Month, today.addMonths(1).month());
        if (directory)
            QVERIFY(QDir().rmdir(file));
        // With the file repaired, the Today button reads it afresh. The one error counted
        // afterwards is the one from coming back.
        QVERIFY(writeBytes(file, "#<@cal>01\r\nrepaired\r\n#<@cal>99\r\n"));
        QTest::mouseClick(f.window->btnToday, Qt::LeftButton);
        QCOMPARE(Calendar.Month, today.month());
        QCOMPARE(f.cell(1), "repaired\r\n"s);
        QVERIFY(!f.window->cMemo->isReadOnly());
        QCOMPARE(f.errors.size(), 1);
    }

    void unreadableMonthFileIsNeverWritten() {
        const QDate today = f.today;
        const QString file = QString::fromStdString(ScheduleFileName(today.year(), today.month()));
        const QByteArray damaged = "#<@cal>01\r\nkept\r\n#<@cal>ab\r\n";
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(file, damaged));
        f.open();
        // Closing succeeds, and the unreadable month file keeps its bytes.
        QVERIFY(f.close());
        QCOMPARE(readBytes(file), damaged);
    }

    // The holiday box is read-only and is entered without selecting its text.
    void tabIntoTheHolidayBox() {
        const QDate today = f.today;
        // Each holiday line is "month day name". Plain ASCII here, so Latin-1 bytes serve.
        QVERIFY(writeBytes(u"hollyday.txt"_s,
                           u"%1 %2 Holiday"_s.arg(today.month()).arg(today.day()).toLatin1()));
        f.open();
        QCOMPARE(f.window->edtHollyday->text(), u"Holiday"_s);
        // btnExcel comes just before the holiday box in the tab order.
        f.window->btnExcel->setFocus();
        QTest::keyClick(f.window->btnExcel, Qt::Key_Tab);
        QVERIFY(f.window->edtHollyday->hasFocus());
        QVERIFY(!f.window->edtHollyday->hasSelectedText());
        // Typing into the box changes nothing.
        QTest::keyClicks(f.window->edtHollyday, u"x"_s);
        QCOMPARE(f.window->edtHollyday->text(), u"Holiday"_s);
    }

    // Closed maximised, the window stores where and how large it was before: it comes back
    // there, not a frame further down and right each time.
    void maximisedWindowComesBackWhereItWas() {
        QVERIFY(writeBytes(u"nimu.ini"_s,
                           "[Nimu]\r\nLeft=100\r\nTop=80\r\nWidth=500\r\nHeight=400\r\n"));
        // The second run starts from the settings the first run wrote, so any drift in the stored
        // position would show there.
        for (int run = 0; run < 2; ++run) {
            f.open();
            QCOMPARE(f.window->pos(), QPoint(100, 80));
            QCOMPARE(f.window->size(), QSize(500, 400));
            f.window->showMaximized();
            // Maximising completes asynchronously, so the test waits until both the state and the
            // size have changed.
            QTRY_VERIFY(f.window->isMaximized());
            QTRY_VERIFY(f.window->size() != QSize(500, 400));
            QVERIFY(f.close());
            const QByteArray ini = readBytes(u"nimu.ini"_s);
            // The stored geometry is the one from before maximising.
            QVERIFY2(ini.contains("\r\nLeft=100\r\nTop=80\r\nWidth=500\r\nHeight=400\r\n"),
                     ini.constData());
            f.window.reset();
        }
    }

    void dateCellColours() {
        // The holidays are 1 and 3 January, and the special day is 4 January.
        QVERIFY(writeBytes(u"hollyday.txt"_s, "1 1 " + sjisBytes("元日") + "\r\n1 3 x\r\n"));
        QVERIFY(writeBytes(u"sp_day.txt"_s, "1 4 " + sjisBytes("記念日") + "\r\n"));
        f.open();
        // A tall window keeps row 8 on screen.
        f.window->resize(470, 900);
        TSettings& s = f.window->Settings;
        // Each kind of day gets a colour of its own, so each sample identifies which rule painted
        // the cell.
        s.colorBNormal = 0x010101;
        s.colorBSaturday = 0x00FFFF;
        s.colorBSunday = 0x0000FF;
        s.colorBHollyday = 0xFF00FF;
        s.colorBSPday = 0x00FF00;
        // In January 2000, the 2nd is a Sunday, the 5th a plain Wednesday and the 8th a Saturday.
        f.window->SelectDate(2000, 1, 0); // 1 January 2000 is a Saturday
        auto rgb = [](TColor c) {
            return toQColor(c);
        };
        QCOMPARE(dateCellColor(*f.window, 0, 1), rgb(s.colorBHollyday)); // Saturday holiday
        QCOMPARE(dateCellColor(*f.window, 1, 1), rgb(s.colorBHollyday));
        QCOMPARE(dateCellColor(*f.window, 0, 2), rgb(s.colorBSunday));
        QCOMPARE(dateCellColor(*f.window, 0, 3), rgb(s.colorBHollyday)); // Monday holiday
        QCOMPARE(dateCellColor(*f.window, 0, 4), rgb(s.colorBSPday));
        QCOMPARE(dateCellColor(*f.window, 0, 5), rgb(s.colorBNormal));
        QCOMPARE(dateCellColor(*f.window, 0, 8), rgb(s.colorBSaturday));
        QCOMPARE(dateCellColor(*f.window, 0, 0), rgb(s.colorBNormal)); // the memo row

        // Today wins over a holiday.
        const QDate today = f.today;
        // The holiday file is rewritten with today's date and loaded again.
        QVERIFY(writeBytes(u"hollyday.txt"_s,
                           u"%1 %2 today"_s.arg(today.month()).arg(today.day()).toLatin1()));
        Hollyday.Load();
        f.window->SelectDate(today.year(), today.month(), 0);
        // Both the day-number and the weekday column use the today colour.
        QCOMPARE(dateCellColor(*f.window, 0, today.day()), rgb(s.colorBToday));
        QCOMPARE(dateCellColor(*f.window, 1, today.day()), rgb(s.colorBToday));
        // The same date in another year is no longer today, and a holiday still.
        f.window->SelectDate(today.year() - 1, today.month(), 0);
        QCOMPARE(dateCellColor(*f.window, 0, today.day()), rgb(s.colorBHollyday));
    }

    void sundaySeparatorAndRowHeights() {
        QVERIFY(QDir().mkdir(u"data"_s));
        // Day 2 holds "a\r\nb\r\n", day 3 "a\r\n\r\nb" and day 4 four lines.
        QVERIFY(writeBytes(u"data/200001.cal"_s,
                           "#<@cal>02\r\na\r\nb\r\n#<@cal>03\r\na\r\n\r\nb\r\n#<@"
                           "cal>04\r\n1\r\n2\r\n3\r\n4\r\n#<@cal>99\r\n"));
        f.open();
        f.window->resize(470, 900);
        f.window->SelectDate(2000, 1, 0);
        // Each line beyond the first adds one character height of 12 to the 18 of a one-line row:
        // 30, 42 and 54 for two, three and four lines.
        QCOMPARE(f.window->characterHeight(), 12);
        // Row 2 (a Sunday) has two lines as stored: "a", "b" and an empty third after CR LF.
        QCOMPARE(f.grid().RowHeight(1), 18);
        QCOMPARE(f.grid().RowHeight(2), 30);
        QCOMPARE(f.grid().RowHeight(3), 42);
        QCOMPARE(f.grid().RowHeight(4), 54);
        const QColor gray(128, 128, 128);
        for (int col = 0; col < 3; ++col) {
            const QRect r = f.grid().cellRect(col, 2);
            // The bottom pixel row of the Sunday, near the middle of each column, carries the
            // week's gray end line.
            QCOMPARE(pixel(*f.window, col, 2, r.width() / 2 + 3, r.height() - 1), gray);
            if (col < 2) { // unbroken over the grid line between two columns
                // x equal to the cell width lands on the vertical grid line. y equal to the cell
                // height lands one pixel below the cell.
                QCOMPARE(pixel(*f.window, col, 2, r.width(), r.height() - 1), gray);
                QCOMPARE(pixel(*f.window, col, 2, r.width(), r.height()), gray);
            }
            // Neither the memo row nor the Saturday in row 1 has the line. Column widths are the
            // same in every row, so r0's width serves for row 1 too.
            const QRect r0 = f.grid().cellRect(col, 0);
            QVERIFY(pixel(*f.window, col, 0, r0.width() / 2 + 3, r0.height() - 1) != gray);
            QVERIFY(pixel(*f.window, col, 1, r0.width() / 2 + 3, f.grid().RowHeight(1) - 1) !=
                    gray);
        }
    }

    // A day far taller than the grid shows its lines down to the grid's bottom edge.
    void tallRowShowsItsLinesToTheGridsBottom() {
        QVERIFY(QDir().mkdir(u"data"_s));
        QByteArray month = "#<@cal>05\r\n";
        // 300 lines, far more than the grid can show.
        for (int line = 0; line < 300; ++line)
            month += "\x81\xa1\x81\xa1\r\n"; // ■■
        QVERIFY(writeBytes(u"data/200001.cal"_s, month + "#<@cal>99\r\n"));
        f.open();
        f.window->SelectDate(2000, 1, 5);
        // Selecting day 5 scrolls its row to the top.
        QCOMPARE(f.grid().TopRow(), 5);
        const QImage image = f.grid().viewport()->grab().toImage();
        const QRect r = f.grid().cellRect(2, 5);
        const QColor back = toQColor(f.window->Settings.colorBDoc);
        int inked = 0; // pixels of the last line-height band that are not the background
        // The band is the last 12 pixels, one character height, above the grid's bottom edge.
        for (int y = f.grid().clientHeight() - 12; y < f.grid().clientHeight(); ++y) {
            for (int x = r.left() + 6; x < r.left() + 30; ++x) // clear of the frame
                inked += image.pixelColor(x, y) != back;
        }
        // More than 20 inked pixels show that the text is drawn down to the bottom edge.
        QVERIFY(inked > 20);
    }

    // The current cell: a navy frame while the grid has the focus, the highlight colours
    // while the edit pane has it.
    void currentCellMarks() {
        f.open();
        f.window->SelectDate(2000, 1, 5);
        // The window is activated first, so the grid can really take the focus.
        f.window->activateWindow();
        f.grid().setFocus();
        QTRY_VERIFY(f.grid().hasFocus());
        const QRect r = f.grid().cellRect(2, 5);
        // Column 2 may run past the viewport. Taking the smaller of its right edge and the client
        // width keeps the sample on screen.
        const int x = std::min(r.right(), f.grid().clientWidth()) - 10;
        const QColor navy(0, 0, 128);
        // Two pixels in from the left at mid-height lies on the frame.
        QCOMPARE(pixel(*f.window, 2, 5, 2, r.height() / 2), navy);
        // Inside the frame, the cell keeps the document background.
        QCOMPARE(pixel(*f.window, 2, 5, x - r.left(), r.height() - 4),
                 toQColor(f.window->Settings.colorBDoc));
        QVERIFY(pixel(*f.window, 2, 6, 2, r.height() / 2) != navy);

        f.window->cMemo->setFocus();
        QTRY_VERIFY(f.window->cMemo->hasFocus());
        // With the edit pane focused, the cell is filled with the highlight colour and has no navy
        // frame.
        QCOMPARE(pixel(*f.window, 2, 5, x - r.left(), r.height() - 4),
                 f.grid().palette().color(QPalette::Highlight));
        QVERIFY(pixel(*f.window, 2, 5, 2, r.height() / 2) != navy);
    }

    // A commit, a move of the focus or of the selection repaints only the rows it changes:
    // what is on the screen after each is what a full repaint of the grid draws.
    void partialRepaintsLeaveNothingStale() {
        QVERIFY(QDir().mkdir(u"data"_s));
        QVERIFY(writeBytes(u"data/200001.cal"_s,
                           "#<@cal>02\r\na\r\n#<@cal>04\r\n1\r\n2\r\n#<@cal>99\r\n"));
        f.open();
        f.window->SelectDate(2000, 1, 2); // a Sunday: the week's end line runs under it
        f.grid().setFocus();
        QTRY_VERIFY(f.grid().hasFocus());
        QWidget* viewport = f.grid().viewport();
        // This compares the pixels last painted with a fresh full render of the viewport. Any row
        // a partial repaint missed would differ.
        auto shownIsDrawn = [&] {
            // The offscreen screen grabs the window's backing store: the pixels as painted.
            const QPoint at = viewport->mapTo(f.window.get(), QPoint());
            const QImage shown = f.window->screen()
                                     ->grabWindow(f.window->winId(), at.x(), at.y(),
                                                  viewport->width(), viewport->height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            // Both images are converted to RGB32, so a difference of format alone cannot fail the
            // comparison.
            return shown == viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Return enters edit mode and selectAll makes the typed lines replace the old text. Plain
        // Return adds a line break inside the pane, and Shift+Return commits.
        auto commit = [&](const QStringList& lines) {
            QTest::keyClick(&f.grid(), Qt::Key_Return);
            f.window->cMemo->selectAll();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(f.window->cMemo, Qt::Key_Return);
                QTest::keyClicks(f.window->cMemo, lines[i]);
            }
            QTest::keyClick(f.window->cMemo, Qt::Key_Return, Qt::ShiftModifier);
        };
        // The steps run in order, and each relies on the state the previous one left: the cancel
        // needs edit mode, and the shorter text needs the taller one first.
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"edit mode entered",
             [&] {
                 QTest::keyClick(&f.grid(), Qt::Key_Return);
             }},
            {"edit cancelled",
             [&] {
                 QTest::keyClick(f.window->cMemo, Qt::Key_Escape);
             }},
            {"a taller text committed",
             [&] {
                 commit({u"x"_s, u"y"_s, u"z"_s});
             }},
            {"a shorter text committed",
             [&] {
                 commit({u"x"_s});
             }},
            {"the next row",
             [&] {
                 QTest::keyClick(&f.grid(), Qt::Key_Down);
             }},
            {"the same text committed",
             [&] {
                 commit({u"1"_s, u"2"_s});
             }},
        };
        for (const auto& [what, step] : steps) {
            step();
            // Pending paint events are flushed before the screen is compared.
            QCoreApplication::processEvents();
            QVERIFY2(shownIsDrawn(), what);
        }
        // The one-line commit on row 2 is stored as "x" with no CR LF.
        QCOMPARE(f.cell(2), "x"s);
        QVERIFY(f.errors.isEmpty());
    }

    void rowHeightOfTexts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("height");
        // Empty text still takes one line's height of 18.
        QTest::newRow("empty") << QByteArray() << 18;
        QTest::newRow("one line") << QByteArray("a") << 18;
        QTest::newRow("only CR LF") << QByteArray("\r\n") << 18;
        QTest::newRow("two lines, ending CR LF") << QByteArray("a\r\nb\r\n") << 30;
        // Three lines, the middle one empty: 18 + 2 × 12 = 42.
        QTest::newRow("blank middle line") << QByteArray("a\r\n\r\nb") << 42;
        QTest::newRow("four lines") << QByteArray("1\r\n2\r\n3\r\n4") << 54;
        // Only CR LF counts as a break, so a lone CR or LF leaves this one line.
        QTest::newRow("lone CR and LF are no breaks") << QByteArray("a\rb\nc") << 18;
    }
    void rowHeightOfTexts() {
        QFETCH(QByteArray, text);
        QFETCH(int, height);
        f.open();
        // The cell is written directly, and SetRowHeight recomputes row 1 from that text alone.
        f.grid().setCell(2, 1, text.toStdString());
        f.window->SetRowHeight(1);
        QCOMPARE(f.grid().RowHeight(1), height);
    }

    void columnWidths() {
        f.open();
        const QFontMetrics m(f.grid().font(), &f.grid());
        // Each of the first two columns is its sample text's width plus half of it, rounded down.
        // If "33" were 15 pixels wide, w0 would be 15 + 7 = 22.
        int w0 = m.horizontalAdvance(u"33"_s);
        w0 += w0 / 2;
        int w1 = m.horizontalAdvance(u"モ"_s);
        w1 += w1 / 2;
        QCOMPARE(f.grid().ColWidth(0), w0);
        QCOMPARE(f.grid().ColWidth(1), w1);
        // Column 2 takes the rest of the 470-pixel width, less 2.
        QCOMPARE(f.grid().ColWidth(2), 470 - w0 - w1 - 2);
    }

    void scrollPosition_data() {
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("topRow");
        // The selected day is brought to the top unless that would leave space below the last row.
        // With 195 pixels, the grid then scrolls only as far as row 22.
        QTest::newRow("195, day 28") << 195 << 28 << 22;
        QTest::newRow("195, day 5") << 195 << 5 << 5;
        // Five pixels less lets fewer rows fit, so that limit moves on to row 23.
        QTest::newRow("190, day 28") << 190 << 28 << 23;
        QTest::newRow("195, memo row") << 195 << 0 << 0;
    }
    void scrollPosition() {
        QFETCH(int, clientHeight);
        QFETCH(int, day);
        QFETCH(int, topRow);
        f.open();
        f.window->SelectDate(2024, 3, 1);    // 31 days, every row one line: 18 pixels
        f.window->Settings.EditHeight = 100; // so the grid takes all of a change of height
        f.window->ApplyLayout();
        // The window's height changes by the difference, so the grid's client height becomes
        // exactly the wanted value. For a grid 300 pixels high and a target of 195, the window
        // shrinks by 105.
        f.window->resize(470, f.window->height() + clientHeight - f.grid().clientHeight());
        QCOMPARE(f.grid().clientHeight(), clientHeight);
        f.window->SelectDate(2024, 3, day);
        QCOMPARE(f.grid().TopRow(), topRow);
        QCOMPARE(f.grid().Row(), day);
    }
};

// QTEST_MAIN builds the application and runs every private slot as a test. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_main.moc"
