// Japan's national holidays on the real windows: on at a first start, off for a settings file
// from before the option, painted and named beside the user's own entries, and the check box
// of the settings dialog.
#include "fixture.h"
#include "gui/untCustom.h"
#include "gui/widgets/colors.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { Normal, Holiday, SPday };

// The colours of the settings, each one different, so a cell tells which pair painted it.
void setDistinctColours(TSettings& s) {
    s.colorFNormal = 0x000001;
    s.colorBNormal = 0xFFFFFE;
    s.colorFSaturday = 0x800000;
    s.colorFSunday = 0x000080;
    s.colorFHollyday = 0x0000C0;
    s.colorBHollyday = 0xFF00FF;
    s.colorFSPday = 0x00C000;
    s.colorBSPday = 0x00FF00;
}

int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The background of a date cell (clear of its text), and of the settings' font colours the
// one nearest to its text: the pixel that differs most from the background, as text is
// drawn smoothed.
QString cellColours(TfrmMain& w, int col, int row) {
    const QImage image = w.grdCal->viewport()->grab().toImage();
    const QRect r = w.grdCal->cellRect(col, row);
    const QColor back = image.pixelColor(r.right() - 1, r.bottom() - 2);
    QColor text = back;
    for (int y = r.top(); y < r.bottom(); ++y) {
        for (int x = r.left(); x < r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, back) > distance(text, back))
                text = c;
        }
    }
    const TSettings& s = w.Settings;
    TColor nearest = s.colorFNormal;
    for (TColor font : {s.colorFSaturday, s.colorFSunday, s.colorFHollyday, s.colorFSPday})
        if (distance(toQColor(font), text) < distance(toQColor(nearest), text))
            nearest = font;
    return back.name() + u" text "_s + toQColor(nearest).name();
}

QString expectedColours(const TSettings& s, Kind kind) {
    const auto pair = [](TColor font, TColor back) {
        return toQColor(back).name() + u" text "_s + toQColor(font).name();
    };
    switch (kind) {
    case Kind::Holiday:
        return pair(s.colorFHollyday, s.colorBHollyday);
    case Kind::SPday:
        return pair(s.colorFSPday, s.colorBSPday);
    case Kind::Normal:
        break;
    }
    return pair(s.colorFNormal, s.colorBNormal);
}

// What the window shows for a date: the holiday box, the date cells' colours.
QString shownHoliday(TfrmMain& w, int year, int month, int day) {
    w.SelectDate(year, month, day);
    return w.edtHollyday->text() + u" | "_s + cellColours(w, 0, day) + u" | "_s +
           cellColours(w, 1, day);
}

QString expectedHoliday(const TSettings& s, const QString& box, Kind kind) {
    return box + u" | "_s + expectedColours(s, kind) + u" | "_s + expectedColours(s, kind);
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestNationalHolidays : public QObject {
    Q_OBJECT
    MainWindowFixture f;

private Q_SLOTS:
    void initTestCase() { installFontSubstitutions(); }
    void init() { f.prepare(); }
    void cleanup() { f.finish(); }

    // Without a settings file the national holidays are on, and the file written at the end
    // says so after the designed keys.
    void onAtAFirstStart() {
        f.open();
        f.window->resize(470, 900);
        QVERIFY(f.window->Settings.optionAutoHoliday);
        setDistinctColours(f.window->Settings);
        QCOMPARE(shownHoliday(*f.window, 2024, 1, 8),
                 expectedHoliday(f.window->Settings, u"成人の日"_s, Kind::Holiday));
        QVERIFY(f.close());
        const QByteArray ini = readBytes(u"nimu.ini"_s);
        QVERIFY2(ini.endsWith("\r\nfontSizeDate=9\r\noptionAutoHoliday=true\r\n"), ini.constData());
        QCOMPARE(ini.count("\r\n"), 1 + 37 + 1); // [Nimu], the designed keys, the new one
    }

    // A settings file from before the option keeps them off: the same colours and box as
    // before, and the same file bytes at the end.
    void offForAnOlderSettingsFile() {
        const QByteArray old = testData("core/default.ini");
        QVERIFY(writeBytes(u"nimu.ini"_s, old));
        f.open();
        QVERIFY(!f.window->Settings.optionAutoHoliday);
        setDistinctColours(f.window->Settings);
        QCOMPARE(shownHoliday(*f.window, 2024, 1, 8),
                 expectedHoliday(f.window->Settings, QString(), Kind::Normal));
        f.window->Settings = TSettings{.optionAutoHoliday = false};
        QVERIFY(f.close());
        QCOMPARE(readBytes(u"nimu.ini"_s), old);
    }

    // The user's files win: their kind paints the date, their name comes first, and the
    // national name is added only when it differs.
    void userEntriesOnTheSameDay_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QByteArray>("hollyday");
        QTest::addColumn<QByteArray>("spday");
        QTest::addColumn<QString>("box");
        QTest::addColumn<Kind>("kind");
        const QByteArray none;
        const QByteArray birthday = "1 8 " + sjisBytes("誕生日") + "\r\n";
        const QByteArray sameName = "1 8 " + sjisBytes("成人の日") + "\r\n";
        const QByteArray anniversary = "1 8 " + sjisBytes("結婚記念日") + "\r\n";
        QTest::newRow("national only") << true << none << none << u"成人の日"_s << Kind::Holiday;
        QTest::newRow("user holiday of another name")
            << true << birthday << none << u"誕生日、成人の日"_s << Kind::Holiday;
        QTest::newRow("user holiday of the same name")
            << true << sameName << none << u"成人の日"_s << Kind::Holiday;
        QTest::newRow("user anniversary")
            << true << none << anniversary << u"結婚記念日、成人の日"_s << Kind::SPday;
        QTest::newRow("user holiday and anniversary naming it")
            << true << birthday << "1 8 " + sjisBytes("成人の日") + "\r\n"
            << u"誕生日、成人の日"_s << Kind::Holiday;
        QTest::newRow("off: user anniversary")
            << false << none << anniversary << u"結婚記念日"_s << Kind::SPday;
        QTest::newRow("off: nothing") << false << none << none << QString() << Kind::Normal;
    }
    void userEntriesOnTheSameDay() {
        QFETCH(bool, on);
        QFETCH(QByteArray, hollyday);
        QFETCH(QByteArray, spday);
        QFETCH(QString, box);
        QFETCH(Kind, kind);
        QVERIFY(writeBytes(u"hollyday.txt"_s, hollyday));
        QVERIFY(writeBytes(u"sp_day.txt"_s, spday));
        f.open();
        f.window->resize(470, 900);
        f.window->Settings.optionAutoHoliday = on;
        setDistinctColours(f.window->Settings);
        QCOMPARE(shownHoliday(*f.window, 2024, 1, 8),
                 expectedHoliday(f.window->Settings, box, kind));
        // The same date in another year is no holiday (成人の日 moves) and keeps the user's.
        QCOMPARE(shownHoliday(*f.window, 2025, 1, 8).section(u" | "_s, 0, 0),
                 decodeCp932(Hollyday.GetName(1, 8)));
        // The memo row is no date.
        f.window->SelectDate(2024, 1, 0);
        QCOMPARE(f.window->edtHollyday->text(), QString());
    }

    // The check box on the page "表示": off after OK, the table and the box follow at once
    // and the file at the end has no key; on again writes it.
    void settingsDialogCheckBox() {
        f.open();
        f.window->resize(470, 900);
        new TfrmCustom(*f.window);
        setDistinctColours(f.window->Settings);
        f.window->SelectDate(2024, 1, 8);
        QCOMPARE(f.window->edtHollyday->text(), u"成人の日"_s);

        QTest::mouseClick(f.window->btnCustom, Qt::LeftButton);
        TfrmCustom& d = *frmCustom;
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.cPageControl->currentWidget(), d.TabSheet2);
        QCOMPARE(d.chkAutoHoliday->text(), u"国民の祝日を自動で表示する"_s);
        QVERIFY(d.chkAutoHoliday->isChecked());
        QTest::mouseClick(d.chkAutoHoliday, Qt::LeftButton);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QVERIFY(!f.window->Settings.optionAutoHoliday);
        QCOMPARE(f.window->edtHollyday->text(), QString());
        QCOMPARE(cellColours(*f.window, 0, 8), expectedColours(f.window->Settings, Kind::Normal));
        QVERIFY(f.close());
        QVERIFY(!readBytes(u"nimu.ini"_s).contains("optionAutoHoliday"));

        // The next start reads it off; turned on again, the key comes back.
        f.window.reset();
        f.open();
        new TfrmCustom(*f.window);
        QVERIFY(!f.window->Settings.optionAutoHoliday);
        f.window->SelectDate(2024, 1, 8);
        QTest::mouseClick(f.window->btnCustom, Qt::LeftButton);
        QVERIFY(!frmCustom->chkAutoHoliday->isChecked());
        QTest::mouseClick(frmCustom->chkAutoHoliday, Qt::LeftButton);
        QTest::mouseClick(frmCustom->btnOK, Qt::LeftButton);
        QCOMPARE(f.window->edtHollyday->text(), u"成人の日"_s);
        QVERIFY(f.close());
        QVERIFY(readBytes(u"nimu.ini"_s).endsWith("\r\noptionAutoHoliday=true\r\n"));
    }
};

QTEST_MAIN(TestNationalHolidays)
#include "tst_holidays.moc"
