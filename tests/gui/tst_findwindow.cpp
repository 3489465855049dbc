#include "core/fileio.h"
#include "fixture.h"
#include "gui/untFind.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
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

} // namespace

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
};

QTEST_MAIN(TestFindWindow)
#include "tst_findwindow.moc"
