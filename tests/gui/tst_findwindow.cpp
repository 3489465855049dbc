#include "core/fileio.h"
#include "fixture.h"
#include "gui/untFind.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// A month file with these day texts, as the program writes it.
void writeMonth(int year, int month, const std::vector<std::pair<int, const char*>>& days) {
    std::vector<std::string> rows(32);
    for (const auto& [day, text] : days)
        rows[static_cast<std::size_t>(day)] = sjis(text);
    QVERIFY(writeBytes(QString::fromStdString(ScheduleFileName(year, month)),
                       QByteArray::fromStdString(FormatSchedule(rows))));
}

// Text as an input method commits it: how Japanese reaches a box.
void commitText(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// "place | line | spans" of every result, in list order.
QStringList shown(const TfrmFind& find) {
    QStringList out;
    for (const FindHit& hit : find.results()) {
        QStringList spans;
        for (const MatchSpan& span : hit.spans)
            spans << u"%1+%2"_s.arg(span.start).arg(span.length);
        out << TfrmFind::placeText(hit) + u" | "_s + hit.line + u" | "_s + spans.join(u',');
    }
    return out;
}

enum class Choose { ReturnInBox, ReturnInList, DoubleClick };
enum class Editing { PaneFocused, Typed, FailedCommit };

// Months to find "nimu" in, written as users write it, beside files that are no months
// or cannot be read, in the data folder made for every test: today's month (June 2019) is the one
// shown at the start.
void writeFindFiles() {
    QVERIFY(writeBytes(u"hollyday.txt"_s, "12 31 " + sjisBytes("大晦日") + "\r\n"));
    writeMonth(2024, 2, {{0, "Nimu の予定"}});
    writeMonth(2023, 12, {{31, "ＮＩＭＵ 大掃除"}, {30, "買い物"}});
    writeMonth(2019, 6, {{3, "nimu"}, {12, "today"}});
    QVERIFY(writeBytes(u"data/202401.cal"_s, "#<@cal>ab\r\nnimu\r\n"));
    QVERIFY(
        writeBytes(u"data/202312 (conflicted copy).cal"_s, "#<@cal>01\r\nnimu\r\n#<@cal>99\r\n"));
}

} // namespace

Q_DECLARE_METATYPE(Choose)
Q_DECLARE_METATYPE(Editing)

class TestFindWindow : public QObject {
    Q_OBJECT

    MainWindowFixture f;
    std::unique_ptr<TfrmFind> find;

    void openFind() {
        find = std::make_unique<TfrmFind>();
        find->open();
        QVERIFY(QTest::qWaitForWindowExposed(find.get()));
    }
    bool settled() const { return !find->searching(); }

    // The find window of the main window, opened by Ctrl+F in the grid and searching text.
    TfrmFind* findFromGrid(const QString& text) {
        f.grid().setFocus();
        QTest::keyClick(&f.grid(), Qt::Key_F, Qt::ControlModifier);
        TfrmFind* opened = f.window->frmFind;
        if (!opened || !opened->isVisible())
            return nullptr;
        opened->edtFind->clear();
        commitText(opened->edtFind, text);
        if (!QTest::qWaitFor([opened] { return !opened->searching(); }))
            return nullptr;
        return opened;
    }

private Q_SLOTS:
    void init() {
        f.prepare();
        QVERIFY(QDir().mkdir(u"data"_s));
    }
    void cleanup() {
        find.reset();
        f.finish();
    }

    // Full-width and half-width forms and Latin case are one; the option
    // makes hiragana and katakana one; the list follows every keystroke.
    void variants() {
        writeMonth(2024, 3, {{2, "ＡＢＣ商事 打合せ"}, {9, "ｶﾀﾛｸﾞ 発送"}});
        writeMonth(2023, 1, {{0, "abc商事の年間予定"}, {20, "Abc 商事"}});
        writeMonth(2019, 7, {{4, "カタログ請求"}, {5, "かたろぐ"}});
        openFind();

        QTest::keyClicks(find->edtFind, u"ab"_s);
        QTRY_VERIFY(settled());
        QTest::keyClicks(find->edtFind, u"C"_s);
        QTRY_VERIFY(settled());
        QCOMPARE(shown(*find), (QStringList{
                                   u"2024/3/2（土） | ＡＢＣ商事 打合せ | 0+3"_s,
                                   u"2023/1/20（金） | Abc 商事 | 0+3"_s,
                                   u"2023/1 メモ | abc商事の年間予定 | 0+3"_s,
                               }));

        find->edtFind->clear();
        commitText(find->edtFind, u"ａｂｃ商事"_s);
        QTRY_VERIFY(settled());
        QCOMPARE(find->results().size(), 2u);
        QCOMPARE(find->lblStatus->text(), u"2 件"_s);

        find->edtFind->clear();
        commitText(find->edtFind, u"カタログ"_s);
        QTRY_VERIFY(settled());
        QCOMPARE(shown(*find), (QStringList{
                                   u"2024/3/9（土） | ｶﾀﾛｸﾞ 発送 | 0+5"_s,
                                   u"2019/7/4（木） | カタログ請求 | 0+4"_s,
                               }));
        find->chkKana->click();
        QTRY_VERIFY(settled());
        QCOMPARE(find->results().size(), 3u);
        QCOMPARE(TfrmFind::placeText(find->results().at(1)), u"2019/7/5（金）"_s);

        find->edtFind->clear();
        QTRY_VERIFY(settled());
        QVERIFY(find->results().empty());
        QCOMPARE(find->lblStatus->text(), QString());
        QVERIFY(f.errors.isEmpty());
    }

    // Only YYYYMM.cal files count; a damaged one is named in the window, with
    // no error box, and the others are still searched.
    void damagedAndConflictCopies() {
        writeMonth(2024, 2, {{14, "歯医者"}});
        QVERIFY(writeBytes(u"data/202401.cal"_s, "#<@cal>ab\r\n" + sjisBytes("歯医者\r\n")));
        QVERIFY(writeBytes(u"data/202402 (conflicted copy).cal"_s,
                           "#<@cal>15\r\n" + sjisBytes("歯医者\r\n") + "#<@cal>99\r\n"));
        QVERIFY(writeBytes(u"data/202312.cal"_s,
                           "#<@cal>05\r\n\x82\xFF" + sjisBytes("歯医者") + "\r\n#<@cal>99\r\n"));
        openFind();
        commitText(find->edtFind, u"歯医者"_s);
        QTRY_VERIFY(settled());
        QCOMPARE(shown(*find), (QStringList{
                                   u"2024/2/14（水） | 歯医者 | 0+3"_s,
                                   u"2023/12/5（火） | \uFFFD\uFFFD歯医者 | 2+3"_s,
                               }));
        QCOMPARE(find->problems().size(), 1u);
        QCOMPARE(find->lblStatus->text(),
                 u"2 件\n読めないファイル data/202401.cal：'ab' は数値ではありません"_s);
        QVERIFY(f.errors.isEmpty());
    }

    // The Todo note as the pane holds it is its own result, first.
    void todoNote() {
        writeMonth(2024, 5, {{1, "牛乳"}});
        find = std::make_unique<TfrmFind>();
        find->todoText = [] {
            return u"パンを買う\n牛乳を買う"_s;
        };
        find->open();
        commitText(find->edtFind, u"牛乳"_s);
        QTRY_VERIFY(settled());
        QCOMPARE(shown(*find),
                 (QStringList{u"Todo | 牛乳を買う | 0+2"_s, u"2024/5/1（水） | 牛乳 | 0+2"_s}));
    }

    // Return in the box or the list, or a double click, chooses a result;
    // Esc closes the window.
    void keys() {
        writeMonth(2024, 6, {{1, "会議"}, {2, "会議"}});
        openFind();
        QSignalSpy chosen(find.get(), &TfrmFind::resultChosen);
        commitText(find->edtFind, u"会議"_s);
        QTRY_VERIFY(settled());

        QTest::keyClick(find->edtFind, Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<FindHit>().day, 2);

        QTest::keyClick(find->edtFind, Qt::Key_Down);
        QTest::keyClick(find->edtFind, Qt::Key_Return);
        QCOMPARE(chosen.at(1).at(0).value<FindHit>().day, 1);

        QTreeView* list = find->lstResult;
        const QRect first = list->visualRect(list->model()->index(0, 1));
        // A double click is a press and release, then a second press that
        // arrives as the double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(chosen.size(), 3);
        QCOMPARE(chosen.at(2).at(0).value<FindHit>().day, 2);

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!find->isVisible());
    }

    // ---- from the main window -------------------------------------------------

    // Ctrl+F in the grid and the grid's menu entry open the find window with the box ready.
    void openedFromTheGrid() {
        f.open();
        QTest::keyClick(&f.grid(), Qt::Key_F, Qt::ControlModifier);
        TfrmFind* opened = f.window->frmFind;
        QVERIFY(opened && opened->isVisible());
        QTRY_VERIFY(opened->edtFind->hasFocus());
        QTest::keyClicks(opened->edtFind, u"abc"_s);
        QTest::keyClick(opened->edtFind, Qt::Key_Escape);
        QVERIFY(!opened->isVisible());

        // A right click: the menu holds the entry, and choosing it opens the same window
        // with the last text selected, to be typed over.
        QStringList entries;
        QTimer::singleShot(0, this, [&entries] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (const QAction* action : menu->actions())
                entries << action->text();
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QWidget* viewport = f.grid().viewport();
        const QPoint at = viewport->rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        QCOMPARE(entries, QStringList{u"検索..."_s});
        QCOMPARE(f.window->frmFind, opened);
        QVERIFY(opened->isVisible());
        QCOMPARE(opened->edtFind->selectedText(), u"abc"_s);
        QVERIFY(f.errors.isEmpty());
    }

    // Width and case variants are found across the months, a damaged file is named in the
    // window and a conflict copy is no month; the chosen result is shown as the navigation
    // controls show a date, whichever month is shown.
    void chosenResultIsShown_data() {
        QTest::addColumn<Choose>("choose");
        QTest::addColumn<int>("result");
        QTest::addColumn<QDate>("date"); // day 0: the month memo row
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("holiday");
        QTest::newRow("Return in the box: a day of another year")
            << Choose::ReturnInBox << 1 << QDate(2023, 12, 1) << 31 << u"大晦日"_s;
        QTest::newRow("double click: a month memo")
            << Choose::DoubleClick << 0 << QDate(2024, 2, 1) << 0 << QString();
        QTest::newRow("Return in the list: a day of the month shown")
            << Choose::ReturnInList << 2 << QDate(2019, 6, 1) << 3 << QString();
    }
    void chosenResultIsShown() {
        QFETCH(Choose, choose);
        QFETCH(int, result);
        QFETCH(QDate, date);
        QFETCH(int, day);
        QFETCH(QString, holiday);
        writeFindFiles();
        f.open();
        QCOMPARE(shownState(*f.window), expectedState(2019, 6, 12));

        TfrmFind* found = findFromGrid(u"ｎｉｍｕ"_s);
        QVERIFY(found);
        QCOMPARE(shown(*found), (QStringList{
                                    u"2024/2 メモ | Nimu の予定 | 0+4"_s,
                                    u"2023/12/31（日） | ＮＩＭＵ 大掃除 | 0+4"_s,
                                    u"2019/6/3（月） | nimu | 0+4"_s,
                                }));
        QCOMPARE(found->lblStatus->text(),
                 u"3 件\n読めないファイル data/202401.cal：'ab' は数値ではありません"_s);

        QTreeView* list = found->lstResult;
        const QModelIndex target = list->model()->index(result, 1);
        switch (choose) {
        case Choose::ReturnInBox:
            for (int i = 0; i < result; ++i)
                QTest::keyClick(found->edtFind, Qt::Key_Down);
            QTest::keyClick(found->edtFind, Qt::Key_Return);
            break;
        case Choose::ReturnInList:
            list->setFocus();
            list->setCurrentIndex(target);
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case Choose::DoubleClick: {
            const QPoint at = list->visualRect(target).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            break;
        }
        }
        QCOMPARE(shownState(*f.window), expectedState(date.year(), date.month(), day, holiday));
        QTRY_VERIFY(f.window->isActiveWindow());
        QVERIFY(f.grid().hasFocus());
        QVERIFY(found->isVisible()); // open for the next result
        QVERIFY(f.errors.isEmpty());

        // The month shown is the one the next edit goes to.
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QTest::keyClicks(f.window->cMemo, u"!"_s);
        QTest::keyClick(f.window->cMemo, Qt::Key_Return, Qt::ShiftModifier);
        const QString file =
            u"data/%1%2.cal"_s.arg(date.year()).arg(date.month(), 2, 10, QChar(u'0'));
        QVERIFY(readBytes(file).contains("\r\n!"));
    }

    // A day saved while the window is open is among the results at once, and the result
    // that was selected stays selected.
    void resultsFollowASave() {
        writeFindFiles();
        f.open();
        TfrmFind* found = findFromGrid(u"nimu"_s);
        QVERIFY(found);
        // Below where the new result comes: it must be found again by its place, not its row.
        found->lstResult->setCurrentIndex(found->lstResult->model()->index(2, 0));

        f.window->activateWindow(); // as by a click: the window open beside it
        QTRY_VERIFY(f.window->isActiveWindow());
        f.grid().setFocus(); // today, 2019/6/12
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        f.window->cMemo->selectAll();
        QTest::keyClicks(f.window->cMemo, u"nimu day"_s);
        QTest::keyClick(f.window->cMemo, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(found->searching());
        QVERIFY(QTest::qWaitFor([found] { return !found->searching(); }));
        QCOMPARE(shown(*found), (QStringList{
                                    u"2024/2 メモ | Nimu の予定 | 0+4"_s,
                                    u"2023/12/31（日） | ＮＩＭＵ 大掃除 | 0+4"_s,
                                    u"2019/6/12（水） | nimu day | 0+4"_s,
                                    u"2019/6/3（月） | nimu | 0+4"_s,
                                }));
        QCOMPARE(found->lstResult->currentIndex().row(), 3);
        QVERIFY(f.errors.isEmpty());
    }

    // The Todo note's result, as its pane holds it unsaved, selects the match in the pane.
    void todoResultSelectsTheMatch() {
        writeFindFiles();
        f.open();
        f.window->memoTodo->setPlainText(u"パン\n牛乳とnimuの本"_s);
        TfrmFind* found = findFromGrid(u"NIMU"_s);
        QVERIFY(found);
        QCOMPARE(TfrmFind::placeText(found->results().front()), u"Todo"_s);
        QTest::keyClick(found->edtFind, Qt::Key_Return);
        QTRY_VERIFY(f.window->memoTodo->hasFocus());
        QCOMPARE(f.window->memoTodo->textCursor().selectedText(), u"nimu"_s);
        QCOMPARE(shownState(*f.window), expectedState(2019, 6, 12));
    }

    // While an edit is in progress a chosen result moves nothing: the user is taken back to
    // the edit pane, its text kept, as the disabled navigation controls keep them there.
    void refusedWhileEditing_data() {
        QTest::addColumn<Editing>("editing");
        QTest::newRow("pane entered") << Editing::PaneFocused;
        QTest::newRow("text typed") << Editing::Typed;
        QTest::newRow("commit failed") << Editing::FailedCommit;
    }
    void refusedWhileEditing() {
        QFETCH(Editing, editing);
        writeFindFiles();
        f.open();
        TfrmFind* found = findFromGrid(u"nimu"_s);
        QVERIFY(found);
        const QByteArray june = readBytes(u"data/201906.cal"_s);

        f.window->activateWindow();
        QTRY_VERIFY(f.window->isActiveWindow());
        TMemoPane* pane = f.window->cMemo;
        QTest::keyClick(&f.grid(), Qt::Key_Return);
        QVERIFY(pane->hasFocus());
        QString text = pane->toPlainText();
        QString caption = u"Nimu - 2019/6/12"_s;
        QStringList errors;
        if (editing != Editing::PaneFocused) {
            const QString typed = editing == Editing::Typed ? u"more "_s : u"😀 "_s;
            commitText(pane, typed);
            text.prepend(typed);
            caption += u" （更新）"_s;
        }
        if (editing == Editing::FailedCommit) {
            QTest::keyClick(pane, Qt::Key_Return, Qt::ShiftModifier);
            QCOMPARE(f.errors.size(), 1);
            QTRY_VERIFY(pane->hasFocus());
        }
        errors = f.errors;

        found->activateWindow();
        QTRY_VERIFY(found->isActiveWindow());
        QTest::keyClick(found->edtFind, Qt::Key_Return);
        QTRY_VERIFY(f.window->isActiveWindow());
        QVERIFY(pane->hasFocus());
        QCOMPARE(pane->toPlainText(), text);
        QCOMPARE(f.window->windowTitle(), caption);
        QCOMPARE(Calendar.Month, 6);
        QCOMPARE(f.grid().Row(), 12);
        QVERIFY(!f.window->cMonth->isEnabled());
        QCOMPARE(f.errors, errors);
        QCOMPARE(readBytes(u"data/201906.cal"_s), june);

        // Out of the edit, the same result is shown.
        QTest::keyClick(pane, Qt::Key_Escape);
        found->activateWindow();
        QTRY_VERIFY(found->isActiveWindow());
        QTest::keyClick(found->edtFind, Qt::Key_Return);
        QCOMPARE(shownState(*f.window), expectedState(2024, 2, 0));
        QVERIFY(f.window->cMonth->isEnabled());
        QCOMPARE(readBytes(u"data/201906.cal"_s), june);
    }
};

QTEST_MAIN(TestFindWindow)
#include "tst_findwindow.moc"
