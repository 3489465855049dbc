/*
 * Checks the Japanese national holiday computation four ways: against a published fixture list,
 * against hand-written years outside that list, against the astronomical equinox computation, and
 * through single-date lookup and the merge with the user's holiday files. computed() and
 * published() both reduce a year to ordered "MM-DD name" lines, so each year compares as one
 * joined text. Holiday names cross the interface as CP932 bytes and are decoded before any
 * comparison.
 */
#include "core/holidays_jp.h"
#include "core/hollyday.h"
#include "platform/codec.h"

#include <QFile>
#include <QMap>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// "MM-DD name" lines of the year's computed holidays.
QStringList computed(int year) {
    QStringList out;
    for (const NationalHoliday& holiday : NationalHolidays(year)) {
        // Month and day are zero-padded to two digits, so 1 May becomes "05-01" and matches the
        // fixture's date text. The list keeps the order NationalHolidays returns, and the
        // comparison depends on that order.
        out << u"%1-%2 %3"_s.arg(holiday.month, 2, 10, QChar(u'0'))
                   .arg(holiday.day, 2, 10, QChar(u'0'))
                   .arg(decodeCp932(holiday.name));
    }
    return out;
}

// The published list, "YYYY-MM-DD,name" lines, by year.
QMap<int, QStringList> published() {
    QFile file(QString::fromUtf8(NIMU_TEST_DATA "/holidays/national.csv"));
    // Without the fixture there is nothing to compare, and firstKey() on an empty map would not be
    // allowed.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture national.csv");
    QMap<int, QStringList> years;
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // mid(1) skips the header line.
    for (const QString& raw : lines.mid(1)) {
        // trimmed() also removes the '\r' of a CRLF line ending.
        const QString line = raw.trimmed();
        const int year = line.left(4).toInt();
        // Character 10 is the comma, so "2024-02-23,天皇誕生日" becomes "02-23 天皇誕生日".
        years[year] << line.mid(5, 5) + u' ' + line.mid(11);
    }
    return years;
}

} // namespace

class TestHolidaysJp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every date and name of the government's list, year by year.
    void publishedList() {
        const QMap<int, QStringList> years = published();
        // The fixture must start in 1955 and reach at least 2026; only years present in it are
        // compared.
        QCOMPARE(years.firstKey(), 1955);
        QVERIFY(years.lastKey() >= 2026);
        // Comparing joined text puts a whole year's difference into one failure message.
        for (auto it = years.cbegin(); it != years.cend(); ++it)
            QCOMPARE(computed(it.key()).join(u'\n'), it.value().join(u'\n'));
    }

    // Years the list does not cover: the start of the law, the rules carried
    // forward, and years far out.
    void beyondTheList_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("before the law") << 1947 << QStringList();
        QTest::newRow("law from 20 July 1948")
            << 1948
            << QStringList{u"09-23 秋分の日"_s, u"11-03 文化の日"_s, u"11-23 勤労感謝の日"_s};
        QTest::newRow("first full year")
            << 1949
            << QStringList{u"01-01 元日"_s,       u"01-15 成人の日"_s,   u"03-21 春分の日"_s,
                           u"04-29 天皇誕生日"_s, u"05-03 憲法記念日"_s, u"05-05 こどもの日"_s,
                           u"09-23 秋分の日"_s,   u"11-03 文化の日"_s,   u"11-23 勤労感謝の日"_s};
        // Respect for the Aged Day on Monday 20 September, the equinox on
        // Wednesday: the Tuesday between is the citizens' holiday.
        QTest::newRow("citizens' holiday in September")
            << 2032
            << QStringList{u"01-01 元日"_s,       u"01-12 成人の日"_s,    u"02-11 建国記念の日"_s,
                           u"02-23 天皇誕生日"_s, u"03-20 春分の日"_s,    u"04-29 昭和の日"_s,
                           u"05-03 憲法記念日"_s, u"05-04 みどりの日"_s,  u"05-05 こどもの日"_s,
                           u"07-19 海の日"_s,     u"08-11 山の日"_s,      u"09-20 敬老の日"_s,
                           u"09-21 休日"_s,       u"09-22 秋分の日"_s,    u"10-11 スポーツの日"_s,
                           u"11-03 文化の日"_s,   u"11-23 勤労感謝の日"_s};
        // Constitution Day on a Sunday: the substitute skips the two holidays
        // after it and lands on Wednesday 6 May.
        QTest::newRow("substitute after a run of holidays")
            << 2037
            << QStringList{u"01-01 元日"_s,         u"01-12 成人の日"_s,   u"02-11 建国記念の日"_s,
                           u"02-23 天皇誕生日"_s,   u"03-20 春分の日"_s,   u"04-29 昭和の日"_s,
                           u"05-03 憲法記念日"_s,   u"05-04 みどりの日"_s, u"05-05 こどもの日"_s,
                           u"05-06 休日"_s,         u"07-20 海の日"_s,     u"08-11 山の日"_s,
                           u"09-21 敬老の日"_s,     u"09-22 休日"_s,       u"09-23 秋分の日"_s,
                           u"10-12 スポーツの日"_s, u"11-03 文化の日"_s,   u"11-23 勤労感謝の日"_s};
    }
    void beyondTheList() {
        QFETCH(int, year);
        QFETCH(QStringList, expected);
        QCOMPARE(computed(year), expected);
    }

    // The formulas stop at 2150; after that the astronomical computation takes
    // over, and past 3000 the days of 400 years earlier. Where both apply they
    // differ only when the equinox falls within minutes of midnight.
    void equinoxes() {
        // Counts the comparisons where formula and astronomy disagree; two equinoxes in each of
        // 251 years give 502 comparisons, and at most 2 may differ.
        int differences = 0;
        for (int year = 1900; year <= 2150; ++year) {
            for (const bool vernal : {true, false}) {
                const int formula = vernal ? VernalEquinoxDay(year) : AutumnalEquinoxDay(year);
                const int astronomy = EquinoxDayByAstronomy(year, vernal);
                // A disagreement of more than one day fails and names the year.
                QVERIFY2(std::abs(formula - astronomy) <= 1, qPrintable(QString::number(year)));
                differences += formula != astronomy;
            }
        }
        QVERIFY(differences <= 2);
        // Past 2150 there is no formula to compare against, so only the plausible ranges are
        // checked: 19–22 March and 21–24 September.
        for (int year = 2151; year <= 9999; ++year) {
            const int vernal = VernalEquinoxDay(year);
            const int autumnal = AutumnalEquinoxDay(year);
            QVERIFY2(vernal >= 19 && vernal <= 22, qPrintable(QString::number(year)));
            QVERIFY2(autumnal >= 21 && autumnal <= 24, qPrintable(QString::number(year)));
        }
        // Past 3000 the 400-year step repeats until the year is at most 3000. 9999 minus 18 × 400
        // gives 2799, as the next line checks.
        QCOMPARE(VernalEquinoxDay(3001), VernalEquinoxDay(2601));
        QCOMPARE(AutumnalEquinoxDay(9999), AutumnalEquinoxDay(2799));
        QCOMPARE(NationalHolidays(9999).size(), NationalHolidays(2799).size());
        // Year 10000 is beyond the supported range and yields an empty list.
        QCOMPARE(NationalHolidays(10000).size(), std::size_t(0));
    }

    void nameOfADate() {
        QCOMPARE(decodeCp932(NationalHolidayName(2019, 5, 1)), u"休日（祝日扱い）"_s);
        QCOMPARE(decodeCp932(NationalHolidayName(2024, 2, 23)), u"天皇誕生日"_s);
        // The same date gives a name in 2018 but nothing in 2019.
        QCOMPARE(NationalHolidayName(2019, 12, 23), std::string());
        QCOMPARE(decodeCp932(NationalHolidayName(2018, 12, 23)), u"天皇誕生日"_s);
        QCOMPARE(NationalHolidayName(2024, 1, 2), std::string());
        // An impossible date gives an empty name, not a failure.
        QCOMPARE(NationalHolidayName(2024, 0, 0), std::string());
        // 1947 comes before the holidays start.
        QCOMPARE(NationalHolidayName(1947, 1, 1), std::string());
    }

    // The user's files win; the national name joins only when it is not there.
    void holidayBox_data() {
        QTest::addColumn<QString>("hollyday");
        QTest::addColumn<QString>("spday");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("national only") << QString() << QString() << 1 << u"元日"_s;
        QTest::newRow("neither") << QString() << QString() << 2 << QString();
        // Row "1 0 x" has day 0; asking for day 0 returns nothing.
        QTest::newRow("memo row") << u"1 0 x"_s << QString() << 0 << QString();
        QTest::newRow("same name") << u"1 1 元日"_s << QString() << 1 << u"元日"_s;
        // When the names differ, the user's name comes first and the national name follows after
        // "、".
        QTest::newRow("user's own name") << u"1 1 正月"_s << QString() << 1 << u"正月、元日"_s;
        QTest::newRow("anniversary") << QString() << u"1 1 誕生日"_s << 1 << u"誕生日、元日"_s;
        QTest::newRow("national among the user's names")
            << u"1 1 元日"_s << u"1 1 誕生日"_s << 1 << u"元日、誕生日"_s;
        QTest::newRow("user's day that is no holiday")
            << QString() << u"1 2 書き初め"_s << 2 << u"書き初め"_s;
    }
    void holidayBox() {
        QFETCH(QString, hollyday);
        QFETCH(QString, spday);
        QFETCH(int, day);
        QFETCH(QString, expected);
        THollyday table;
        // LoadFrom receives CP932 bytes, so the test texts are encoded first; all lookups are in
        // January 2024.
        table.LoadFrom(encodeCp932(hollyday), encodeCp932(spday));
        QCOMPARE(decodeCp932(HolidayBoxName(table, 2024, 1, day)), expected);
    }
};

QTEST_GUILESS_MAIN(TestHolidaysJp)
#include "tst_holidays_jp.moc"
