// The settings dialog: opening, the colour pairs, OK and Cancel, the keys, the about page.
#include "fixture.h"

#include "gui/endrequest.h"
#include "gui/japanese.h"
#include "gui/untCustom.h"
#include "gui/widgets/colors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

// Hand-edited files: LF line ends, and in the holidays a byte pair that is not CP932.
const QByteArray kHollydayLF = "1 1 " + sjisBytes("元日") + "\n4 29 \x81\xff\n";
const QByteArray kHollydayCRLF = "1 1 " + sjisBytes("元日") + "\r\n4 29 \x81\xff\r\n";
const QByteArray kHolidayValid = "1 1 " + sjisBytes("元日") + "\n";

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
    MainWindowFixture f;
    QList<TColor> pickerOpenedOn;               // the colour the picker opened on, each time
    QList<std::optional<TColor>> pickerAnswers; // what the user confirms next (nothing: cancel)

    TfrmCustom& dlg() { return *frmCustom; }

    // The main window on April 2000 with its settings dialog, which is not open yet.
    void openWindow() {
        f.open();
        new TfrmCustom(*f.window);
        QVERIFY(frmCustom);
        f.window->SelectDate(2000, 4, 1);
    }

    // As the user opens it: the button "設定".
    void openDialog() {
        QTest::mouseClick(f.window->btnCustom, Qt::LeftButton);
        QVERIFY(dlg().isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&dlg()));
    }

    void clickColorRow(int row) {
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet2);
        QListWidget* list = dlg().lstColor;
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        QCOMPARE(dlg().selectedColorRow(), row);
    }

    // A click on a shape, with the user's answer in the picker.
    void pick(TShape* shape, std::optional<TColor> answer) {
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet2);
        pickerAnswers << answer;
        QTest::mouseClick(shape, Qt::LeftButton);
        QVERIFY(pickerAnswers.isEmpty());
    }

    void typeInto(QComboBox* box, const QString& text) {
        box->lineEdit()->selectAll();
        box->lineEdit()->insert(text); // as an input method commits it: any character
    }

    void appendTo(TMemoPane* memo, const QString& text) {
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet1);
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        memo->insertPlainText(text);
    }

    QColor sampleBack() { return dlg().pnlSample->palette().color(QPalette::Window); }
    QColor sampleText() { return dlg().pnlSample->palette().color(QPalette::WindowText); }

    // A colour well inside a date cell of the grid, clear of its text.
    QColor dateCellColor(int row) {
        TStringGrid& grid = f.grid();
        const QRect r = grid.cellRect(0, row);
        return grid.viewport()->grab().toImage().pixelColor(r.right() - 1, r.bottom() - 2);
    }

private Q_SLOTS:
    void initTestCase() {
        installFontSubstitutions();
        QVERIFY(installJapaneseTranslations());
    }

    void init() {
        f.prepare();
        pickerOpenedOn.clear();
        pickerAnswers.clear();
        TColorDialog::setHook([this](TColor initial) -> std::optional<TColor> {
            pickerOpenedOn << initial;
            if (pickerAnswers.isEmpty())
                return std::nullopt;
            return pickerAnswers.takeFirst();
        });
    }

    void cleanup() {
        TColorDialog::setHook({});
        f.finish();
        QVERIFY(!frmCustom); // owned by the main window
    }

    // The dialog is made at its first opening, not at start-up, and kept with what it holds.
    void madeAtItsFirstOpeningAndKept() {
        f.open();
        QVERIFY(!frmCustom);
        openDialog();
        TfrmCustom* first = frmCustom;
        QVERIFY(first);
        dlg().close();
        openDialog();
        QCOMPARE(frmCustom, first);
    }

    void controlsAsDesigned() {
        openWindow();
        openDialog();
        TfrmCustom& d = dlg();
        QCOMPARE(d.windowTitle(), u"設定"_s);
        QCOMPARE(d.windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), &d);

        // The 120-dpi design at the test screen's 96 dpi: times 0.8, edges rounded.
        QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96.0);
        QCOMPARE(d.size(), QSize(455, 431));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(d.btnOK->geometry(), QRect(288, 397, 71, 26));
        QCOMPARE(d.btnCancel->geometry(), QRect(371, 397, 71, 26));
        QCOMPARE(d.memoHollyday->geometry(), QRect(77, 19, 327, 142));
        QCOMPARE(d.cmbSize4->geometry(), QRect(282, 83, 45, 17));
        QCOMPARE(d.pnlHint->geometry(), QRect(13, 378, 263, 45));

        // Every control a test or the user reaches has its design name.
        for (const char* name :
             {"cPageControl", "memoHollyday", "memoSPday",   "pnlHint",   "cmbFont1",
              "cmbFont2",     "cmbFont3",     "cmbFont4",    "cmbSize1",  "cmbSize2",
              "cmbSize3",     "cmbSize4",     "lstColor",    "shpColorF", "shpColorB",
              "pnlSample",    "rgView",       "chkHideEdit", "btnOK",     "btnCancel"})
            QVERIFY2(d.findChild<QWidget*>(QString::fromLatin1(name)), name);

        QCOMPARE(d.cPageControl->count(), 3);
        QCOMPARE(d.cPageControl->tabText(0), u"祝祭日"_s);
        QCOMPARE(d.cPageControl->tabText(1), u"表示"_s);
        QCOMPARE(d.cPageControl->tabText(2), u"バージョン情報"_s);
        QCOMPARE(d.cPageControl->currentWidget(), d.TabSheet2);

        QStringList sizes;
        for (int i = 0; i < d.cmbSize1->count(); ++i)
            sizes << d.cmbSize1->itemText(i);
        QCOMPARE(sizes.join(u' '), u"6 8 9 10 11 12 13 14 16 18 20 22 24 26 28 30 32 34 36"_s);
        // Installed families, and the Windows names that are shown in one of them.
        QVERIFY(d.cmbFont2->findText(u"IPAGothic"_s) >= 0);
        QVERIFY(d.cmbFont2->findText(u"ＭＳ Ｐ明朝"_s) >= 0);
        QCOMPARE(d.cmbFont1->currentText(), u"ＭＳ ゴシック"_s);
        QCOMPARE(d.cmbSize3->currentText(), u"9"_s);

        QCOMPARE(d.lstColor->count(), 10);
        QCOMPARE(d.lstColor->item(5)->text(), u"スケジュール表：日付（今　日）"_s);
        QCOMPARE(d.lstColor->item(9)->text(), u"Ｔｏｄｏ"_s);
        QCOMPARE(d.selectedColorRow(), -1);
        QCOMPARE(d.shpColorF->brushColor(), clWhite);
        QCOMPARE(d.shpColorB->brushColor(), clNavy);
        QCOMPARE(sampleBack(), QColor(0, 0, 128));
        QCOMPARE(sampleText(), QColor(Qt::white));
        QCOMPARE(d.rgView->ItemIndex(), 0);
        QVERIFY(!d.chkHideEdit->isChecked());

        // The dialog's face is a Japanese one.
        const QString face = QFontInfo(d.lstColor->font()).family();
        QVERIFY2(face.contains(u"IPA"_s) || face.contains(u"CJK"_s), qPrintable(face));
    }

    void openedOverTheMainWindow() {
        openWindow();
        f.window->move(40, 30);
        openDialog();
        const QPoint offset = dlg().frameGeometry().center() - f.window->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(u"%1,%2"_s.arg(offset.x()).arg(offset.y())));
        QCOMPARE(QApplication::activeModalWidget(), &dlg());
    }

    void okWithoutChangeRewritesBothFiles() {
        QVERIFY(writeBytes(u"hollyday.txt"_s, kHollydayLF));
        openWindow();
        const TSettings before = f.window->Settings;
        openDialog();
        QCOMPARE(dlg().memoHollyday->toPlainText(),
                 u"1 1 元日\n4 29 "_s + QChar(QChar::ReplacementCharacter) +
                     QChar(QChar::ReplacementCharacter) + u"\n"_s);
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);
        QVERIFY(f.errors.isEmpty());
        QVERIFY(!dlg().isVisible());
        // CR LF line ends; the bytes that are not CP932 stay as they were; the missing
        // anniversaries file is made, empty.
        QCOMPARE(readBytes(u"hollyday.txt"_s), kHollydayCRLF);
        QCOMPARE(readBytes(u"sp_day.txt"_s), QByteArray());
        QVERIFY(f.window->Settings == before);
    }

    void okAppliesTheTableAndTheColoursAtOnce() {
        QVERIFY(writeBytes(u"sp_day.txt"_s, "4 7 old\r\n"));
        openWindow();
        QCOMPARE(Hollyday.GetKind(4, 7), dkSPday);
        openDialog();
        appendTo(dlg().memoHollyday, u"4 5 新しい祝日"_s);
        dlg().memoSPday->selectAll();
        dlg().memoSPday->cut(); // the anniversaries emptied
        clickColorRow(3);
        pick(dlg().shpColorB, 0x00FFFF); // yellow behind holidays
        typeInto(dlg().cmbSize1, u"12"_s);
        dlg().rgView->setItemIndex(1);
        dlg().chkHideEdit->setChecked(true);
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);
        QVERIFY(f.errors.isEmpty());
        QVERIFY(!dlg().isVisible());

        QCOMPARE(readBytes(u"hollyday.txt"_s), sjisBytes("4 5 新しい祝日"));
        QCOMPARE(readBytes(u"sp_day.txt"_s), QByteArray());
        QCOMPARE(Hollyday.GetName(4, 5), sjis("新しい祝日"));
        QCOMPARE(Hollyday.GetKind(4, 7), dkNone);

        const TSettings& s = f.window->Settings;
        QCOMPARE(s.colorBHollyday, 0x00FFFF);
        QCOMPARE(s.colorFHollyday, clRed); // the pair: the foreground row 3 had
        QCOMPARE(s.fontSizeSchedule, 12);
        QVERIFY(!s.optionViewUpDown);
        QVERIFY(s.optionHideEdit);
        QVERIFY(!f.window->cMemo->isVisible());
        QCOMPARE(f.window->grdCal->font().pointSize(), 12);
        QCOMPARE(dateCellColor(5), QColor(255, 255, 0));
        QCOMPARE(dateCellColor(6), toQColor(clBtnFace));
        QVERIFY(!QFile::exists(u"nimu.ini"_s)); // the settings file is written at close only
    }

    void cancelAndTheNextOpening() {
        QVERIFY(writeBytes(u"hollyday.txt"_s, kHollydayLF));
        openWindow();
        const TSettings before = f.window->Settings;
        openDialog();
        appendTo(dlg().memoHollyday, u"5 5 cancelled"_s);
        appendTo(dlg().memoSPday, u"6 6 kept"_s);
        clickColorRow(2);
        pick(dlg().shpColorF, 0x00AA00);
        typeInto(dlg().cmbFont3, u"Typed"_s);
        typeInto(dlg().cmbSize3, u"20"_s);
        dlg().rgView->setItemIndex(1);
        dlg().chkHideEdit->setChecked(true);
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet1);
        QTest::mouseClick(dlg().btnCancel, Qt::LeftButton);
        QVERIFY(!dlg().isVisible());
        QVERIFY(f.window->Settings == before);
        QCOMPARE(readBytes(u"hollyday.txt"_s), kHollydayLF);
        QVERIFY(!QFile::exists(u"sp_day.txt"_s));

        openDialog();
        // The files and the settings again, but the memo whose file is missing keeps its
        // text, and the page, the row, the shapes and the sample stay as they were left.
        QVERIFY(!dlg().memoHollyday->toPlainText().contains(u"cancelled"_s));
        QCOMPARE(dlg().memoSPday->toPlainText(), u"6 6 kept"_s);
        QCOMPARE(dlg().workColorF[2], before.colorFSunday);
        QCOMPARE(dlg().cmbFont3->currentText(), u"ＭＳ ゴシック"_s);
        QCOMPARE(dlg().cmbSize3->currentText(), u"9"_s);
        QCOMPARE(dlg().rgView->ItemIndex(), 0);
        QVERIFY(!dlg().chkHideEdit->isChecked());
        QCOMPARE(dlg().cPageControl->currentWidget(), dlg().TabSheet1);
        QVERIFY(dlg().pnlHint->isVisible());
        QCOMPARE(dlg().selectedColorRow(), 2);
        QCOMPARE(dlg().shpColorF->brushColor(), 0x00AA00);
        QCOMPARE(sampleText(), QColor(0, 0xAA, 0));

        // OK now writes the memo that kept its text.
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);
        QCOMPARE(readBytes(u"sp_day.txt"_s), QByteArray("6 6 kept"));
        QCOMPARE(f.window->Settings.colorFSunday, before.colorFSunday);
    }

    void colourWithNoRowSelectedAndThePickerCancelled() {
        openWindow();
        const TSettings before = f.window->Settings;
        openDialog();
        pick(dlg().shpColorF, 0x00FF00);
        QCOMPARE(dlg().shpColorF->brushColor(), 0x00FF00);
        QCOMPARE(sampleText(), QColor(0, 255, 0));
        QCOMPARE(sampleBack(), QColor(0, 0, 128));
        pick(dlg().shpColorB, std::nullopt); // cancelled: the shape stays
        QCOMPARE(dlg().shpColorB->brushColor(), clNavy);
        QCOMPARE(sampleText(), QColor(0, 255, 0));
        // The picker opens on the colour last confirmed in it, black at first.
        QCOMPARE(pickerOpenedOn, (QList<TColor>{clBlack, 0x00FF00}));
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);
        QVERIFY(f.window->Settings == before);
    }

    void pairOfRow3IsWhatTheShapesShow() {
        openWindow();
        openDialog();
        clickColorRow(3);
        QCOMPARE(dlg().shpColorF->brushColor(), clRed);
        QCOMPARE(dlg().shpColorB->brushColor(), clBtnFace); // a system colour stays one
        QCOMPARE(sampleBack(), toQColor(clBtnFace));
        pick(dlg().shpColorB, 0x123456);
        QTest::mouseClick(dlg().btnCancel, Qt::LeftButton);

        // The working copy is the settings again, but shpColorB still shows the cancelled
        // colour, and a new foreground stores the two shapes as row 3's pair.
        openDialog();
        QCOMPARE(dlg().workColorB[3], clBtnFace);
        QCOMPARE(dlg().shpColorB->brushColor(), 0x123456);
        pick(dlg().shpColorF, 0x00AA00);
        QCOMPARE(pickerOpenedOn.last(), 0x123456);
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);
        QCOMPARE(f.window->Settings.colorFHollyday, 0x00AA00);
        QCOMPARE(f.window->Settings.colorBHollyday, 0x123456);
        QCOMPARE(f.window->Settings.colorFSunday, clRed);
    }

    void fontNamesAndSizesAsTyped() {
        openWindow();
        // A name from a settings file that is not valid CP932 comes back unchanged.
        f.window->Settings.fontNameEdit = "\x82\x6c\xff"s;
        openDialog();
        typeInto(dlg().cmbFont1, u"どこにもない書体"_s);
        typeInto(dlg().cmbSize1, u"0"_s);
        typeInto(dlg().cmbSize3, u"-3"_s);
        typeInto(dlg().cmbSize4, u" $10"_s);
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);
        QVERIFY(f.errors.isEmpty());
        const TSettings& s = f.window->Settings;
        QCOMPARE(s.fontNameSchedule, sjis("どこにもない書体"));
        QCOMPARE(s.fontNameEdit, "\x82\x6c\xff"s);
        QCOMPARE(s.fontSizeSchedule, 0);
        QCOMPARE(s.fontSizeEdit, 9);
        QCOMPARE(s.fontSizeSubView, -3);
        QCOMPARE(s.fontSizeDate, 16);
        QCOMPARE(f.window->grdCal->font().family(), u"どこにもない書体"_s);
    }

    void badValueChangesNothing_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString notEncodable = u"次の文字は Shift_JIS で保存できません: 「😀」(U+1F600)"_s;
        QTest::newRow("letters") << u"cmbSize2"_s << u"abc"_s << u"'abc' は数値ではありません."_s;
        QTest::newRow("empty") << u"cmbSize4"_s << QString() << u"'' は数値ではありません."_s;
        QTest::newRow("fraction") << u"cmbSize3"_s << u"10.5"_s
                                  << u"'10.5' は数値ではありません."_s;
        QTest::newRow("full-width digits")
            << u"cmbSize2"_s << u"１０"_s << u"'１０' は数値ではありません."_s;
        QTest::newRow("emoji size") << u"cmbSize2"_s << u"1😀"_s << u"'1😀' は数値ではありません."_s;
        QTest::newRow("emoji font") << u"cmbFont4"_s << u"A😀"_s << notEncodable;
        QTest::newRow("emoji holiday") << u"memoSPday"_s << u"7 7 😀"_s << notEncodable;
    }

    void badValueChangesNothing() {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QVERIFY(writeBytes(u"hollyday.txt"_s, kHolidayValid));
        openWindow();
        const TSettings before = f.window->Settings;
        openDialog();
        // Values that would be applied, before and after the bad one.
        appendTo(dlg().memoHollyday, u"4 5 new"_s);
        clickColorRow(0);
        pick(dlg().shpColorB, 0x00FFFF);
        typeInto(dlg().cmbFont1, u"Typed"_s);
        typeInto(dlg().cmbSize1, u"20"_s);
        dlg().rgView->setItemIndex(1);

        QWidget* offending = dlg().findChild<QWidget*>(control);
        if (auto* box = qobject_cast<QComboBox*>(offending))
            typeInto(box, typed);
        else
            appendTo(qobject_cast<TMemoPane*>(offending), typed);
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet3);
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);

        QCOMPARE(f.errors, QStringList{message});
        QVERIFY(dlg().isVisible());
        QVERIFY(f.window->Settings == before);
        QCOMPARE(readBytes(u"hollyday.txt"_s), kHolidayValid);
        QVERIFY(!QFile::exists(u"sp_day.txt"_s));
        QVERIFY(Hollyday.GetName(4, 5).empty());
        // The offending box or memo is selected, on its page, with what the user typed.
        QVERIFY(offending->isVisible());
        QTRY_VERIFY(offending->hasFocus() || offending->isAncestorOf(QApplication::focusWidget()));
        if (auto* box = qobject_cast<QComboBox*>(offending))
            QCOMPARE(box->lineEdit()->selectedText(), box->currentText());
        QCOMPARE(dlg().cmbFont1->currentText(), u"Typed"_s);
    }

    void secondFileFailureKeepsTheTable() {
        QVERIFY(writeBytes(u"hollyday.txt"_s, "4 3 old\r\n"));
        // Where the anniversaries go, nothing can be made (also for root).
        QVERIFY(QFile::link(u"missing/sp_day.txt"_s, u"sp_day.txt"_s));
        openWindow();
        const TSettings before = f.window->Settings;
        openDialog();
        appendTo(dlg().memoHollyday, u"4 5 new"_s);
        clickColorRow(3);
        pick(dlg().shpColorB, 0x00FFFF);
        QTest::mouseClick(dlg().btnOK, Qt::LeftButton);
        QCOMPARE(f.errors, QStringList{u"ﾌｧｲﾙ sp_day.txt を作成できません."_s});
        QVERIFY(dlg().isVisible());
        QCOMPARE(readBytes(u"hollyday.txt"_s), QByteArray("4 3 old\r\n4 5 new"));
        QVERIFY(Hollyday.GetName(4, 5).empty());
        QCOMPARE(Hollyday.GetName(4, 3), "old"s);
        QVERIFY(f.window->Settings == before);
        QCOMPARE(dateCellColor(3), toQColor(clBtnFace));
    }

    void unreadableHolidayFileKeepsTheDialogClosed() {
        QVERIFY(QDir().mkdir(u"hollyday.txt"_s));
        openWindow();
        QTest::mouseClick(f.window->btnCustom, Qt::LeftButton);
        QCOMPARE(f.errors, QStringList{u"ﾌｧｲﾙ hollyday.txt は開けません."_s});
        QVERIFY(!dlg().isVisible());
    }

    void hintPanelFollowsThePage() {
        openWindow();
        openDialog();
        QVERIFY(!dlg().pnlHint->isVisible());
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet1);
        QVERIFY(dlg().pnlHint->isVisible());
        QCOMPARE(
            dlg().pnlHint->findChild<QLabel*>()->text(),
            u"※　月と日は、必ず「半角」で記入してください。区切り文字はＴＡＢでもスペースでも構いません。"_s);
        QCOMPARE(dlg().pnlHint->palette().color(QPalette::Window), QColor(128, 0, 128));
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet3);
        QVERIFY(!dlg().pnlHint->isVisible());
    }

    // Changing the page moves the focus into the holiday list while the pages' updates are
    // held off; the list must draw again once they are back on, and show what is typed.
    void holidayListDrawsAfterThePageChange() {
        openWindow();
        openDialog();
        QVERIFY(QTest::qWaitForWindowActive(&dlg()));
        dlg().cmbSize1->setFocus();
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet1);
        TMemoPane* list = dlg().memoHollyday;
        QCOMPARE(QApplication::focusWidget(), list);
        for (QWidget* w : {static_cast<QWidget*>(list), list->viewport()})
            QVERIFY(w->updatesEnabled());
        const QImage before = list->viewport()->grab().toImage();
        QTest::keyClicks(list, u"1 1 X"_s);
        QVERIFY(list->viewport()->grab().toImage() != before);
    }

    // Asked from outside to end with the dialog open: its changes, never confirmed, are
    // dropped as by Cancel, and the main window closes and saves.
    void endRequestCancelsTheDialog() {
        QVERIFY(writeBytes(u"hollyday.txt"_s, kHollydayLF));
        openWindow();
        openDialog();
        appendTo(dlg().memoHollyday, u"5 5 mine"_s);
        EndRequests ending;
        ending.request();
        QVERIFY(!dlg().isVisible());
        QVERIFY(!f.window->isVisible());
        QCOMPARE(readBytes(u"hollyday.txt"_s), kHollydayLF);
        QVERIFY(readBytes(u"nimu.ini"_s).startsWith("[Nimu]\r\n"));
    }

    void keys() {
        openWindow();
        const TSettings before = f.window->Settings;
        openDialog();
        dlg().rgView->setItemIndex(1);
        // Esc and Return press nothing outside a button.
        dlg().cmbSize1->setFocus();
        QTest::keyClick(dlg().cmbSize1, Qt::Key_Escape);
        QTest::keyClick(dlg().cmbSize1, Qt::Key_Return);
        QVERIFY(dlg().isVisible());
        QVERIFY(f.window->Settings == before);
        QCOMPARE(dlg().cmbSize1->count(), 19); // nothing added to the list either

        // In the memos Tab and Return type.
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet1);
        dlg().memoHollyday->setFocus();
        QTest::keyClick(dlg().memoHollyday, Qt::Key_Tab);
        QTest::keyClick(dlg().memoHollyday, Qt::Key_Return);
        QTest::keyClick(dlg().memoHollyday, Qt::Key_Escape);
        QCOMPARE(dlg().memoHollyday->toPlainText(), u"\t\n"_s);
        QVERIFY(dlg().isVisible());

        // Return presses the button that has the focus.
        dlg().btnCancel->setFocus();
        QTest::keyClick(dlg().btnCancel, Qt::Key_Return);
        QVERIFY(!dlg().isVisible());
        QVERIFY(f.window->Settings == before);
        QCOMPARE(f.window->focusWidget(), &f.grid()); // the days, not the button "設定"
        openDialog();
        dlg().rgView->setItemIndex(1);
        dlg().btnOK->setFocus();
        QTest::keyClick(dlg().btnOK, Qt::Key_Return);
        QVERIFY(!dlg().isVisible());
        QVERIFY(!f.window->Settings.optionViewUpDown);
        QCOMPARE(f.window->focusWidget(), &f.grid());
    }

    void titleBarCloseIsCancel() {
        openWindow();
        const TSettings before = f.window->Settings;
        openDialog();
        dlg().chkHideEdit->setChecked(true);
        appendTo(dlg().memoHollyday, u"1 2 x"_s);
        QVERIFY(dlg().close());
        QVERIFY(!dlg().isVisible());
        QCOMPARE(dlg().result(), int(QDialog::Rejected));
        QVERIFY(f.window->Settings == before);
        QVERIFY(!QFile::exists(u"hollyday.txt"_s));
    }

    void aboutPage() {
        openWindow();
        openDialog();
        dlg().cPageControl->setCurrentWidget(dlg().TabSheet3);
        QStringList labels;
        for (const QLabel* label : dlg().TabSheet3->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                labels << label->text();
        }
        for (const QString& expected :
             {u"Nimu"_s, u"Ver 1.20"_s, u"RETURN　キー"_s, u"編集内容保存"_s,
              u"SHIFT + RETURN　キー"_s, u"編集内容取り消し"_s, u"ESC　キー"_s,
              u"前日へ移動　：　↑"_s, u"次日へ移動　：　↓"_s, u"前月へ移動　：　←"_s,
              u"次月へ移動　：　→"_s, u"前年へ移動　：　SHIFT + ←"_s,
              u"次年へ移動　：　SHIFT + →"_s})
            QVERIFY2(labels.contains(expected), qPrintable(expected));
        QStringList groups;
        for (const QGroupBox* box : dlg().TabSheet3->findChildren<QGroupBox*>())
            groups << box->title();
        QCOMPARE(groups,
                 (QStringList{u"編集モードに入る"_s, u"編集モードを抜ける"_s, u"年月日の移動"_s}));

        // The icon, and the design's faces mapped to installed ones.
        const auto* icon = dlg().findChild<QLabel*>(u"imgIcon"_s);
        QVERIFY(!icon->pixmap().isNull());
        QVERIFY(icon->isVisible());
        const QString mincho = QFontInfo(dlg().findChild<QLabel*>(u"lblTitle"_s)->font()).family();
        QVERIFY2(mincho.contains(u"Mincho"_s) || mincho.contains(u"Serif"_s), qPrintable(mincho));
        const QString century = QFontInfo(dlg().findChild<QLabel*>(u"lblName"_s)->font()).family();
        QVERIFY2(QFont::substitutes(u"Century"_s).contains(century, Qt::CaseInsensitive),
                 qPrintable(century));
    }

    void qtSpeaksJapanese() {
        setJapaneseUiFont();
        QColorDialog picker;
        const QString face = QFontInfo(picker.font()).family();
        QVERIFY2(face.contains(u"IPA"_s) || face.contains(u"CJK JP"_s), qPrintable(face));
        QStringList buttons;
        for (const QPushButton* button :
             picker.findChildren<QDialogButtonBox*>().value(0)->findChildren<QPushButton*>())
            buttons << button->text();
        QVERIFY2(buttons.contains(u"キャンセル"_s), qPrintable(buttons.join(u',')));
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QVERIFY(menu->actions().first()->text().startsWith(u"元に戻す"_s));
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_custom.moc"
