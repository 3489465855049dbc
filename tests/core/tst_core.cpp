#include "helpers.h"

#include "core/calendar.h"
#include "core/fileio.h"
#include "core/hollyday.h"
#include "core/settings.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/stringlist.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <map>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

// ---- helpers --------------------------------------------------------------

// A fresh working directory with a "data" folder, for one test function or data row.
class DataDir : public WorkDir {
public:
    // Runs after the WorkDir base constructor, so "data" is made relative to the current directory
    // that leaves; qFatal aborts the whole run rather than letting every later check fail for the
    // missing folder.
    DataDir() {
        if (!QDir().mkdir(u"data"_s))
            qFatal("cannot make the data folder");
    }
};

// The name is joined to "core/" as a std::string before testData gets a C string, e.g. "feb30.cal"
// becomes "core/feb30.cal".
QByteArray fixture(const char* name) {
    return testData((std::string("core/") + name).c_str());
}

// On failure QVERIFY returns only from this helper, so the calling test records the failure but
// goes on with its next steps.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeBytes(path, bytes));
}

// "row=text|" for every row, in row order.
QByteArray describe(const ScheduleTexts& texts) {
    // Worked: {0: "memo\r\n", 3: "x\r\n"} gives "0=memo\r\n|3=x\r\n|"; an empty map gives an empty
    // array, which rows expecting no texts compare against.
    QByteArray out;
    for (const auto& [row, text] : texts)
        out += QByteArray::number(row) + '=' + qbytes(text) + '|';
    return out;
}

// Each record becomes "month day name|", e.g. {1, 1, "A"} gives "1 1 A|"; out-of-range and
// saturated numbers print as stored, which the parse rows rely on.
QByteArray describe(const std::vector<HolidayRecord>& records) {
    QByteArray out;
    for (const HolidayRecord& record : records)
        out += QByteArray::number(record.month) + ' ' + QByteArray::number(record.day) + ' ' +
               qbytes(record.name) + '|';
    return out;
}

// One std::string per row, in the same order, so the index stays the row number FormatSchedule
// sees.
std::vector<std::string> toRows(const QList<QByteArray>& list) {
    std::vector<std::string> rows;
    for (const QByteArray& row : list)
        rows.push_back(sbytes(row));
    return rows;
}

// Rows 0..count-1, all empty but the ones given.
QList<QByteArray> rowsWith(int count, const std::map<int, QByteArray>& texts) {
    // Every key must be below count, since QList's operator[] does not grow the list; e.g.
    // rowsWith(3, {{2, "x"}}) gives {"", "", "x"}.
    QList<QByteArray> rows(count);
    for (const auto& [row, text] : texts)
        rows[row] = text;
    return rows;
}

// Keeps what the month build hands over; it is handed over whole, once per build.
class RecordingView : public MonthView {
public:
    // Counts calls to showMonth, so a test can tell one build from none after a refused change.
    int builds = 0;
    int year = 0;
    int month = 0;
    int day = -1;
    std::vector<MonthRow> rows;

    // Each call overwrites every field, so after several builds only the last is visible and
    // builds is the only running total.
    void showMonth(int y, int m, int d, std::vector<MonthRow> r) override {
        ++builds;
        year = y;
        month = m;
        day = d;
        rows = std::move(r);
    }
    // Cell 2 of a row is its text; cell 0 holds the day number (the memo mark in row 0) and cell 1
    // the weekday. at() throws std::out_of_range for a row the build did not hand over.
    QByteArray text(int row) const { return qbytes(rows.at(static_cast<std::size_t>(row))[2]); }
};

// Indexed by the weekday numbers WeekdayOfFirst returns, 0 for a month whose first day is a Sunday
// (March 2020) up to 6 for a Saturday (January 2000); the bytes are compared as they stand.
const char* const kWeekdays[7] = {"\x93\xfa", "\x8c\x8e", "\x89\xce", "\x90\x85",
                                  "\x96\xd8", "\x8b\xe0", "\x93\x79"};
// Cells 0 and 1 of row 0, the memo row, standing where a day row has its number and weekday.
const char* const kMemoCells[2] = {"\x83\x81", "\x83\x82"}; // メ, モ

} // namespace

// Lets QTest::addColumn and QFETCH carry these two types through parseIni's rows.
Q_DECLARE_METATYPE(TSettings)
Q_DECLARE_METATYPE(WindowGeometry)

class TestCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- calendar ----
    void daysPerMonth_data();
    // Each X_data slot fills a table of rows; QtTest then runs X once per row, and X reads that
    // row's cells by column name with QFETCH.
    void daysPerMonth();
    void isLeapYear_data();
    void isLeapYear();
    void weekdayOfFirst_data();
    void weekdayOfFirst();
    void weekdayOfFirstRefused_data();
    void weekdayOfFirstRefused();
    void getToday();
    void showMonthHandsTheMonthToTheView();
    void showMonthWeekdays_data();
    void showMonthWeekdays();
    void showMonthClampsTheDay();
    void showMonthRefused_data();
    void showMonthRefused();
    void selectDateShowsMonth();

    // ---- holidays ----
    void parseHolidays_data();
    void parseHolidays();
    void holidayLookups_data();
    void holidayLookups();
    void holidayOutOfRangeRecords();
    void holidayReloadStartsEmpty();
    void holidayLoadFromWorkingDirectory();
    void globalsAtStaticStart();

    // ---- month file ----
    void scheduleFileName_data();
    void scheduleFileName();
    void formatSchedule_data();
    void formatSchedule();
    void formatScheduleRefuses_data();
    void formatScheduleRefuses();
    void parseSchedule_data();
    void parseSchedule();
    void parseScheduleErrors_data();
    void parseScheduleErrors();
    void scheduleRoundTrip_data();
    void scheduleRoundTrip();
    void saveAndLoadSchedule();
    void saveScheduleDeletesEmptyMonth();
    void saveScheduleRefusedKeepsFile();
    void loadScheduleDamagedChangesNothing();
    void dayBeyondMonthGoneAfterSave();

    // ---- settings file ----
    void parseIni_data();
    void parseIni();
    void parseIniErrors_data();
    void parseIniErrors();
    void saveIniDefaults();
    void iniRoundTrip();
    void loadIniMissingOrBad();

    // ---- Todo note ----
    void normalizeLineEnds_data();
    void normalizeLineEnds();
    void todoFile();
};

// ---- calendar -------------------------------------------------------------

void TestCore::daysPerMonth_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    // Gregorian rule: divisible by 4, except by 100 unless also by 400, so 2000 gives 29 days and
    // 1900 gives 28.
    QTest::newRow("2000/2 leap by 400") << 2000 << 2 << 29;
    QTest::newRow("1900/2 not leap by 100") << 1900 << 2 << 28;
    QTest::newRow("2004/2") << 2004 << 2 << 29;
    QTest::newRow("2001/2") << 2001 << 2 << 28;
    QTest::newRow("January") << 2001 << 1 << 31;
    QTest::newRow("April") << 2001 << 4 << 30;
    QTest::newRow("July") << 2001 << 7 << 31;
    QTest::newRow("August") << 2001 << 8 << 31;
    QTest::newRow("November") << 2001 << 11 << 30;
    QTest::newRow("December") << 2001 << 12 << 31;
    // Months outside 1..12 yield 0 days instead of an exception, unlike WeekdayOfFirst below.
    QTest::newRow("month 0") << 2000 << 0 << 0;
    QTest::newRow("month 13") << 2000 << 13 << 0;
    QTest::newRow("month -1") << 2000 << -1 << 0;
}

void TestCore::daysPerMonth() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    QCOMPARE(TCalendar::DaysPerMonth(year, month), days);
}

void TestCore::isLeapYear_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("leap");
    // Year 0 and negative years follow the same rule with no range check: 0 and -400 divide by
    // 400, -4 by 4, while -100 divides by 100 only.
    QTest::newRow("0") << 0 << true;
    QTest::newRow("2100") << 2100 << false;
    QTest::newRow("2000") << 2000 << true;
    QTest::newRow("1900") << 1900 << false;
    QTest::newRow("2024") << 2024 << true;
    QTest::newRow("2023") << 2023 << false;
    QTest::newRow("-4") << -4 << true;
    QTest::newRow("-100") << -100 << false;
    QTest::newRow("-400") << -400 << true;
}

void TestCore::isLeapYear() {
    QFETCH(int, year);
    QFETCH(bool, leap);
    QCOMPARE(TCalendar::IsLeapYear(year), leap);
}

void TestCore::weekdayOfFirst_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("weekday");
    // Weekdays run 0 (Sunday) to 6 (Saturday). Worked: January 2000 starts on 6, its 31 days add
    // 31 % 7 = 3, so February starts on (6 + 3) % 7 = 2.
    QTest::newRow("January 2000 Saturday") << 2000 << 1 << 6;
    QTest::newRow("February 2000 Tuesday") << 2000 << 2 << 2;
    // Year 1 and year 9999 are the ends of the accepted range.
    QTest::newRow("January 1 Monday") << 1 << 1 << 1;
    QTest::newRow("December 9999 Wednesday") << 9999 << 12 << 3;
    QTest::newRow("March 2020 Sunday") << 2020 << 3 << 0;
}

void TestCore::weekdayOfFirst() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, weekday);
    QCOMPARE(TCalendar::WeekdayOfFirst(year, month), weekday);
}

void TestCore::weekdayOfFirstRefused_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    // Years outside 1..9999 and months outside 1..12 throw EDateError, even year 0, which
    // IsLeapYear answers.
    QTest::newRow("year 0") << 0 << 1;
    QTest::newRow("year 10000") << 10000 << 1;
    QTest::newRow("year -1") << -1 << 6;
    QTest::newRow("month 0") << 2000 << 0;
    QTest::newRow("month 13") << 2000 << 13;
}

void TestCore::weekdayOfFirstRefused() {
    QFETCH(int, year);
    QFETCH(int, month);
    QVERIFY_THROWS_EXCEPTION(EDateError, TCalendar::WeekdayOfFirst(year, month));
}

void TestCore::getToday() {
    TCalendar calendar;
    // A fixed date for GetToday; February 29 shows a leap day comes through.
    SetCurrentDate(EncodeDate(2024, 2, 29));
    calendar.GetToday();
    // Put back before any QCOMPARE, because a failed QCOMPARE returns at once and would leave the
    // fixed date for every later test.
    SetCurrentDate(std::nullopt);
    QCOMPARE(QList<int>({calendar.TodayYear, calendar.TodayMonth, calendar.TodayDay}),
             QList<int>({2024, 2, 29}));
    // GetToday fills only the Today fields; the selected Year keeps its default of 0.
    QCOMPARE(calendar.Year, 0); // today is not selected by GetToday
}

// The view gets the month's rows with the file's texts, and the selected day, in one go.
void TestCore::showMonthHandsTheMonthToTheView() {
    DataDir dir;
    // The file also holds a text for day 30, which February 2000 does not have.
    writeFile(u"data/200002.cal"_s, fixture("feb30.cal"));
    TCalendar calendar;
    calendar.Year = 2000;
    calendar.Month = 2;
    calendar.Day = 5;
    RecordingView view;
    // One call lays out the month, reads its file and hands everything to the view in a single
    // showMonth.
    calendar.ShowMonth(view);

    QCOMPARE(view.builds, 1);
    QCOMPARE(QList<int>({view.year, view.month, view.day}), QList<int>({2000, 2, 5}));
    // February 2000 starts on Tuesday, 2, and has 29 days, being in a leap year.
    QCOMPARE(calendar.FirstWeekday, 2);
    QCOMPARE(calendar.DaysInMonth, 29);
    QCOMPARE(calendar.Day, 5);
    // No date was fixed here, so ShowMonth filled the Today fields from the real clock.
    QVERIFY(calendar.TodayYear > 2000);
    // Rows 0..29; day 30 was read but lies past the month's end.
    QCOMPARE(view.rows.size(), std::size_t(30));
    // Texts arrive as read from the file, each line ended by CR LF.
    QCOMPARE(view.rows[0], (MonthRow{kMemoCells[0], kMemoCells[1], "memo\r\n"}));
    // Row d's weekday is (FirstWeekday + d - 1) % 7: row 1 gives 2, row 5 gives 6, row 6 gives 0
    // and row 29 gives (2 + 28) % 7 = 2.
    QCOMPARE(view.rows[1], (MonthRow{"1", kWeekdays[2], ""}));         // 火
    QCOMPARE(view.rows[5], (MonthRow{"5", kWeekdays[6], "five\r\n"})); // 土
    QCOMPARE(view.rows[6], (MonthRow{"6", kWeekdays[0], ""}));         // 日
    QCOMPARE(view.rows[29], (MonthRow{"29", kWeekdays[2], ""}));
}

void TestCore::showMonthWeekdays_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QList<int>>("weekdays"); // of rows 1, 2 and the last
    // Worked: January 2000's rows 1 and 2 give 6 and 0, its row 31 (6 + 30) % 7 = 1; February
    // 2000's row 29 gives (2 + 28) % 7 = 2; January of year 1's row 31 gives (1 + 30) % 7 = 3.
    QTest::newRow("January 2000") << 2000 << 1 << QList<int>{6, 0, 1};
    QTest::newRow("February 2000") << 2000 << 2 << QList<int>{2, 3, 2};
    QTest::newRow("January of year 1") << 1 << 1 << QList<int>{1, 2, 3};
}

void TestCore::showMonthWeekdays() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QList<int>, weekdays);
    DataDir dir;
    TCalendar calendar;
    calendar.Year = year;
    calendar.Month = month;
    RecordingView view;
    calendar.ShowMonth(view);
    // Row 0 is the memo row, so the row count is the number of days plus one and the last index
    // equals DaysPerMonth.
    const std::size_t last = view.rows.size() - 1;
    QCOMPARE(last, std::size_t(TCalendar::DaysPerMonth(year, month)));
    QCOMPARE(qbytes(view.rows[1][1]), QByteArray(kWeekdays[weekdays[0]]));
    QCOMPARE(qbytes(view.rows[2][1]), QByteArray(kWeekdays[weekdays[1]]));
    QCOMPARE(qbytes(view.rows[last][1]), QByteArray(kWeekdays[weekdays[2]]));
}

// A day past the month's end becomes its last day before the view sees anything.
void TestCore::showMonthClampsTheDay() {
    DataDir dir;
    // February 2001 has 28 days, so the block for day 31 lies past the end; "#<@cal>99" closes the
    // file.
    writeFile(u"data/200102.cal"_s, "#<@cal>28\r\nlast\r\n#<@cal>31\r\ngone\r\n#<@cal>99\r\n");
    TCalendar calendar;
    calendar.Year = 2001;
    calendar.Month = 2;
    calendar.Day = 31;
    RecordingView view;
    // The clamp comes before the build, so the view gets day 28 and no row for day 31: 28 days
    // plus the memo row make 29 rows.
    calendar.ShowMonth(view);
    QCOMPARE(calendar.Day, 28);
    QCOMPARE(view.day, 28);
    QCOMPARE(view.text(28), QByteArray("last\r\n"));
    QCOMPARE(view.rows.size(), std::size_t(29));
}

void TestCore::showMonthRefused_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QByteArray>("fileBytes"); // data/YYYYMM.cal, none when empty
    // When true, the month's file name is made a directory so that opening it fails.
    QTest::addColumn<bool>("fileIsDirectory");
    QTest::addColumn<QString>("message");
    const QString dateError = u"日付に変換できない値が渡されました"_s;
    // Dates WeekdayOfFirst refuses; each message is compared exactly, Japanese text included.
    QTest::newRow("year 0") << 0 << 3 << QByteArray() << false << dateError;
    QTest::newRow("year 10000") << 10000 << 3 << QByteArray() << false << dateError;
    QTest::newRow("month 13") << 2001 << 13 << QByteArray() << false << dateError;
    // The marker's number does not convert, and the message quotes the characters ParseSchedule
    // read for it.
    QTest::newRow("damaged marker")
        << 2001 << 3 << fixture("badmarker.cal") << false << u"'ab' は数値ではありません"_s;
    QTest::newRow("unreadable file")
        << 2001 << 3 << QByteArray() << true << u"ﾌｧｲﾙ data/200103.cal は開けません"_s;
}

void TestCore::showMonthRefused() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QByteArray, fileBytes);
    QFETCH(bool, fileIsDirectory);
    QFETCH(QString, message);

    DataDir dir;
    // Same pattern as ScheduleFileName, e.g. 2001 and 3 give "data/200103.cal"; the date rows make
    // no file, so their refusal cannot come from reading.
    const QString fileName = QString::asprintf("data/%04d%02d.cal", year, month);
    if (fileIsDirectory)
        QVERIFY(QDir().mkdir(fileName));
    else if (!fileBytes.isEmpty())
        writeFile(fileName, fileBytes);
    // A readable January 2000 is shown first, giving a known state to check refusals against: one
    // build, first weekday 6, 31 days, day 2.
    writeFile(u"data/200001.cal"_s, "#<@cal>02\r\nshown\r\n#<@cal>99\r\n");

    TCalendar calendar;
    calendar.Year = 2000;
    calendar.Month = 1;
    calendar.Day = 2;
    RecordingView view;
    calendar.ShowMonth(view);

    // SelectDate refuses and puts the date of the shown month back.
    QCOMPARE(errorMessage([&] { calendar.SelectDate(year, month, 4, view); }), message);
    QCOMPARE(calendar.Year, 2000);
    QCOMPARE(calendar.Month, 1);
    QCOMPARE(calendar.Day, 2);

    // ShowMonth itself leaves the view and the month fields alone.
    calendar.Year = year;
    calendar.Month = month;
    calendar.Day = 4;
    QCOMPARE(errorMessage([&] { calendar.ShowMonth(view); }), message);
    // The view is never called on a refusal; Day keeps the 4 set above, and FirstWeekday and
    // DaysInMonth still describe January 2000, so nothing was stored before the error.
    QCOMPARE(view.builds, 1);
    QCOMPARE(calendar.Day, 4);
    QCOMPARE(calendar.FirstWeekday, 6);
    QCOMPARE(calendar.DaysInMonth, 31);
}

void TestCore::selectDateShowsMonth() {
    DataDir dir;
    writeFile(u"data/200004.cal"_s, fixture("200004.cal"));
    TCalendar calendar;
    RecordingView view;
    // Stores the date and builds its month from the file in one call.
    calendar.SelectDate(2000, 4, 3, view);

    QCOMPARE(calendar.Year, 2000);
    QCOMPARE(calendar.Month, 4);
    QCOMPARE(calendar.Day, 3);
    QCOMPARE(calendar.DaysInMonth, 30);
    // April 2000 starts on Saturday: January's first is 6, and 31, 29 and 31 days move it by 3, 1
    // and 3 to 2, 3 and then 6.
    QCOMPARE(calendar.FirstWeekday, 6);
    // Each text ends in CR LF as read from the file, though the saved text had none at its end.
    QCOMPARE(view.text(0), QByteArray("Quarter goals\r\n"));
    QCOMPARE(view.text(3), QByteArray("Dentist 10:00\r\nbring the card\r\n"));
    QCOMPARE(view.day, 3);

    // A month whose file cannot be read is shown without texts.
    QVERIFY(QDir().mkdir(u"data/200005.cal"_s));
    calendar.Month = 5;
    // Month is set directly; the rows still come with empty texts: May's 31 days plus the memo row
    // make 32.
    calendar.ShowMonthWithoutTexts(view);
    QCOMPARE(view.month, 5);
    QCOMPARE(view.rows.size(), std::size_t(32));
    QCOMPARE(view.text(3), QByteArray());
}

// ---- holidays -------------------------------------------------------------

void TestCore::parseHolidays_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("records");
    // Records are month, day and name taken as blank-separated tokens; a line break counts as a
    // blank, so a record may span lines or share one.
    QTest::newRow("one per line") << QByteArray("1 1 A\r\n2 11 B\r\n")
                                  << QByteArray("1 1 A|2 11 B|");
    QTest::newRow("record across lines") << QByteArray("3\n21\nC\n") << QByteArray("3 21 C|");
    QTest::newRow("two on one line") << QByteArray("1 1 A 2 2 B\n") << QByteArray("1 1 A|2 2 B|");
    QTest::newRow("tabs and lone CR")
        << QByteArray("4\t29\tD\r5 5 E") << QByteArray("4 29 D|5 5 E|");
    // The digits end the day's number, so the name may follow it without a blank.
    QTest::newRow("name right after day")
        << QByteArray("1 1\x8c\xb3\x93\xfa\n") << QByteArray("1 1 \x8c\xb3\x93\xfa|");
    // The name ends only at an ASCII blank, so two-byte characters with a 0x5C second byte and the
    // full-width blank stay whole inside it.
    QTest::newRow("0x5C and full-width blank kept") << QByteArray("1 2 \x95\x5c\x81\x40\x83\x5c\n")
                                                    << QByteArray("1 2 \x95\x5c\x81\x40\x83\x5c|");
    // A leading sign is taken with the number: "+1" gives 1 and "-1" stays -1.
    QTest::newRow("signs") << QByteArray("+1 -1 F") << QByteArray("1 -1 F|");
    // Range checks belong to the table load; parsing returns these records as they are.
    QTest::newRow("out of range kept as records")
        << QByteArray("0 1 a\n13 1 b\n1 0 c\n1 32 d\n") << QByteArray("0 1 a|13 1 b|1 0 c|1 32 d|");
    // A month token that is not a number drops the rest of its line, so "1 1 a" after "x" is lost
    // and parsing resumes at "2 2 b".
    QTest::newRow("word as month skips its line")
        << QByteArray("x 1 1 a\n2 2 b") << QByteArray("2 2 b|");
    // A full-width digit is not a digit to the parser, so its line is dropped like a word's.
    QTest::newRow("full-width digit as month")
        << QByteArray("\x82\x50 1 a\n3 3 c") << QByteArray("3 3 c|");
    QTest::newRow("word as day") << QByteArray("1 foo 9 9 z\n4 4 d") << QByteArray("4 4 d|");
    // The failing day token is on the second line, so that line is dropped: month 1 and "5 5 e"
    // both vanish.
    QTest::newRow("word as day on the next line")
        << QByteArray("1\nfoo 5 5 e\n6 6 f") << QByteArray("6 6 f|");
    QTest::newRow("lone sign") << QByteArray("- 1 x\n7 7 y") << QByteArray("7 7 y|");
    // A name is one token, so "Year" is taken as the next month, fails as a number and drops the
    // rest of its line.
    QTest::newRow("name with a blank")
        << QByteArray("1 1 New Year\n8 8 z") << QByteArray("1 1 New|8 8 z|");
    // A record missing its day or name at the end is dropped, not kept half filled.
    QTest::newRow("cut short after the day") << QByteArray("5 5 a\n6 6") << QByteArray("5 5 a|");
    QTest::newRow("cut short after the month") << QByteArray("5 5 a\n7\n") << QByteArray("5 5 a|");
    QTest::newRow("word at the end") << QByteArray("5 5 a x") << QByteArray("5 5 a|");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("blanks only") << QByteArray(" \r\n\t\v\f") << QByteArray();
    // Numbers past 32 bits stick at the int limits: 99999999999 becomes 2147483647 and -4294967297
    // becomes -2147483648, with no wrapping.
    QTest::newRow("overflow saturates") << QByteArray("99999999999 1 x\n1 -4294967297 y")
                                        << QByteArray("2147483647 1 x|1 -2147483648 y|");
    // 300 bytes shows no length limit applies to a name.
    const QByteArray longName(300, 'n');
    QTest::newRow("name over 255 bytes kept whole") << QByteArray("12 31 " + longName + "\n1 1 A")
                                                    << QByteArray("12 31 " + longName + "|1 1 A|");
}

void TestCore::parseHolidays() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, records);
    QCOMPARE(describe(ParseHolidays(sbytes(input))), records);
}

void TestCore::holidayLookups_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("kind");
    const QByteArray sep = "\x81\x41"; // 、
    // On one day the holiday names come first, then the anniversaries, joined by sep; any holiday
    // makes the whole day dkHollyday.
    QTest::newRow("holiday and anniversaries")
        << 1 << 1 << "A" + sep + "B" + sep + "C" << int(dkHollyday);
    // Two holidays on 2/11: the later, Y, replaces X instead of being joined to it.
    QTest::newRow("last holiday wins") << 2 << 11 << QByteArray("Y") << int(dkHollyday);
    // Anniversaries on one day are joined in file order, and the day is dkSPday when no holiday
    // shares it.
    QTest::newRow("two anniversaries") << 3 << 3 << "D" + sep + "E" << int(dkSPday);
    QTest::newRow("one anniversary") << 4 << 4 << QByteArray("F") << int(dkSPday);
    // The table has 31 days for every month, so February 31 is stored and looked up like any other
    // day.
    QTest::newRow("day 31 of February stored") << 2 << 31 << QByteArray("G") << int(dkHollyday);
    QTest::newRow("ordinary day") << 6 << 6 << QByteArray() << int(dkNone);
    // Day 0 is the memo row and holds nothing; months and days outside 1..12 and 1..31 answer
    // dkNone and an empty name.
    QTest::newRow("memo row") << 1 << 0 << QByteArray() << int(dkNone);
    QTest::newRow("month 13") << 13 << 1 << QByteArray() << int(dkNone);
    QTest::newRow("month 0") << 0 << 1 << QByteArray() << int(dkNone);
    QTest::newRow("day 32") << 1 << 32 << QByteArray() << int(dkNone);
    QTest::newRow("negative") << -1 << -1 << QByteArray() << int(dkNone);
}

void TestCore::holidayLookups() {
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QByteArray, name);
    QFETCH(int, kind);

    THollyday table;
    // The holiday text comes first, the anniversary text second, both in ParseHolidays' format.
    table.LoadFrom("1 1 A\n2 11 X\n2 11 Y\n2 31 G\n", "1 1 B\n1 1 C\n3 3 D\n3 3 E\n4 4 F\n");

    TSettings settings;
    // Six different colours, so a getter that picks the wrong kind or swaps font and background
    // fails.
    settings.colorFHollyday = 1;
    settings.colorBHollyday = 2;
    settings.colorFSPday = 3;
    settings.colorBSPday = 4;
    settings.colorFNormal = 5;
    settings.colorBNormal = 6;
    // The expected font and background colour for each kind; ordinary days get the Normal pair.
    const std::map<int, std::pair<TColor, TColor>> colors = {
        {dkHollyday, {1, 2}}, {dkSPday, {3, 4}}, {dkNone, {5, 6}}};

    QCOMPARE(qbytes(table.GetName(month, day)), name);
    QCOMPARE(int(table.GetKind(month, day)), kind);
    QCOMPARE(table.GetFontColor(month, day, settings), colors.at(kind).first);
    QCOMPARE(table.GetBackColor(month, day, settings), colors.at(kind).second);
}

void TestCore::holidayOutOfRangeRecords() {
    // Each record misses the table: month 0 or 13, day 0 or 32, negatives and saturated values;
    // 4294967297 is 2^32 + 1 and would land on 1 if cut to 32 bits instead of saturating.
    const std::string records = "0 1 a\n13 1 b\n1 0 c\n1 32 d\n-1 -1 e\n"
                                "99999999999 1 f\n1 4294967297 g\n4294967297 1 h\n";
    THollyday table;
    // The same text is given as holidays and as anniversaries, so neither loader may store any of
    // it.
    table.LoadFrom(records, records);
    // Names and Kinds are indexed from 0, so [m][d] is month m + 1, day d + 1.
    for (int m = 0; m < 12; ++m) {
        for (int d = 0; d < 31; ++d) {
            QVERIFY2(table.Names[m][d].empty(), qPrintable(u"%1/%2"_s.arg(m + 1).arg(d + 1)));
            QCOMPARE(int(table.Kinds[m][d]), int(dkNone));
        }
    }
}

void TestCore::holidayReloadStartsEmpty() {
    THollyday table;
    table.LoadFrom("5 5 X\n", "5 5 Y\n7 7 Z\n");
    QCOMPARE(int(table.GetKind(7, 7)), int(dkSPday));
    // A load clears what the one before stored; otherwise 5/5's Y and 7/7's Z would stay
    // anniversaries.
    table.LoadFrom("5 5 X\n", "");
    QCOMPARE(qbytes(table.GetName(5, 5)), QByteArray("X"));
    for (int m = 0; m < 12; ++m) {
        for (int d = 0; d < 31; ++d)
            QVERIFY(table.Kinds[m][d] != dkSPday);
    }
}

void TestCore::holidayLoadFromWorkingDirectory() {
    DataDir dir;
    // The files go in the current directory, beside the data folder, not inside it.
    writeFile(u"hollyday.txt"_s, fixture("hollyday.txt"));
    writeFile(u"sp_day.txt"_s, fixture("sp_day.txt"));

    THollyday table; // the constructor reads both files
    // 1/1 holds a holiday name, the separator bytes \x81\x41 and an anniversary name.
    QCOMPARE(qbytes(table.GetName(1, 1)), QByteArray("\x8c\xb3\x93\xfa\x81\x41\x8f\x89\x96\xb2"));
    QCOMPARE(int(table.GetKind(1, 1)), int(dkHollyday));
    QCOMPARE(qbytes(table.GetName(2, 11)),
             QByteArray("\x8c\x9a\x8d\x91\x8b\x4c\x94\x4f\x82\xcc\x93\xfa"));
    QCOMPARE(qbytes(table.GetName(5, 5)), QByteArray("\x95\x5c"));
    QCOMPARE(qbytes(table.GetName(3, 3)), QByteArray("\x82\xd0\x82\xc8\x81\x41\x83\x5c\x81\x40x"));
    QCOMPARE(int(table.GetKind(3, 3)), int(dkSPday));

    QVERIFY(QFile::remove(u"sp_day.txt"_s));
    // Load reads both files again; with sp_day.txt gone only the holiday part of 1/1 remains and
    // 3/3 is empty.
    table.Load();
    QCOMPARE(qbytes(table.GetName(1, 1)), QByteArray("\x8c\xb3\x93\xfa"));
    QCOMPARE(qbytes(table.GetName(3, 3)), QByteArray());

    // An unreadable holiday file counts as empty, without an error.
    QVERIFY(QFile::remove(u"hollyday.txt"_s));
    // A directory under the file's name cannot be read as a file.
    QVERIFY(QDir().mkdir(u"hollyday.txt"_s));
    writeFile(u"sp_day.txt"_s, "9 9 S\n");
    // The anniversary file is still read although the holiday file failed.
    table.Load();
    QCOMPARE(qbytes(table.GetName(1, 1)), QByteArray());
    QCOMPARE(qbytes(table.GetName(9, 9)), QByteArray("S"));
}

// The global table is filled while the program starts, before main(): run
// this test program again in a directory with holiday files and let it check
// its own globals.
void TestCore::globalsAtStaticStart() {
    // Set only for the child started below, whose globals were built before main in the directory
    // holding the holiday files.
    if (qEnvironmentVariableIsSet("NIMU_CHECK_GLOBALS")) {
        // At startup no month is selected or laid out yet.
        QCOMPARE(Calendar.Year, 0);
        QCOMPARE(Calendar.DaysInMonth, 0);
        QCOMPARE(qbytes(Hollyday.GetName(1, 1)),
                 QByteArray("\x8c\xb3\x93\xfa\x81\x41\x8f\x89\x96\xb2"));
        QCOMPARE(int(Hollyday.GetKind(3, 3)), int(dkSPday));
        return;
    }
    // The files are written in this working directory, which the child gets as its own.
    DataDir dir;
    writeFile(u"hollyday.txt"_s, fixture("hollyday.txt"));
    writeFile(u"sp_day.txt"_s, fixture("sp_day.txt"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NIMU_CHECK_GLOBALS"_s, u"1"_s);
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(QDir::currentPath());
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child runs only this test function, with the environment variable set.
    child.start(QCoreApplication::applicationFilePath(), {u"globalsAtStaticStart"_s});
    // -1 waits without a timeout; the merged output becomes the failure message if the child fails
    // a check or crashes.
    QVERIFY(child.waitForFinished(-1));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAll().constData());
}

// ---- month file -----------------------------------------------------------

void TestCore::scheduleFileName_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QByteArray>("name");
    // The year is padded to four digits and the month to two: year 5, January gives
    // "data/000501.cal".
    QTest::newRow("April 2000") << 2000 << 4 << QByteArray("data/200004.cal");
    QTest::newRow("January of year 5") << 5 << 1 << QByteArray("data/000501.cal");
    QTest::newRow("December 9999") << 9999 << 12 << QByteArray("data/999912.cal");
}

void TestCore::scheduleFileName() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QByteArray, name);
    QCOMPARE(qbytes(ScheduleFileName(year, month)), name);
}

void TestCore::formatSchedule_data() {
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<QByteArray>("bytes");
    // 31 rows are April's 30 days plus the memo row.
    QTest::newRow("April 2000 example")
        << rowsWith(31,
                    {{0, "Quarter goals"}, {3, "Dentist 10:00\r\nbring the card"}, {29, "Trip"}})
        << fixture("200004.cal");
    // Each non-blank row is written as "#<@cal>NN\r\n", its text with blanks and control bytes
    // trimmed at both ends, then "\r\n"; "#<@cal>99\r\n" closes the file.
    QTest::newRow("memo only is three lines")
        << rowsWith(30, {{0, " \tmemo \r\n"}}) << QByteArray("#<@cal>00\r\nmemo\r\n#<@cal>99\r\n");
    // Rows that trim to nothing are left out, and when every row does the output is empty, without
    // even the closing marker.
    QTest::newRow("blanks and line breaks only")
        << rowsWith(32, {{0, " \r\n"}, {5, "\t\r\n\r\n "}, {31, QByteArray("\0\x1f", 2)}})
        << QByteArray();
    QTest::newRow("no rows") << QList<QByteArray>() << QByteArray();
    // Trimming touches only the ends: the leading and trailing CR LF go, inner blank lines and
    // blanks stay.
    QTest::newRow("inner blank line and blanks stay")
        << rowsWith(2, {{1, "\r\na\r\n\r\n b  c\r\n"}})
        << QByteArray("#<@cal>01\r\na\r\n\r\n b  c\r\n#<@cal>99\r\n");
    // Lone CR and LF inside a text are written as they are; only reading turns them into CR LF.
    QTest::newRow("lone CR and LF written unchanged")
        << rowsWith(2, {{1, "a\rb\nc"}}) << QByteArray("#<@cal>01\r\na\rb\nc\r\n#<@cal>99\r\n");
    // Two-digit day: row 12 is written as "#<@cal>12", and its bytes pass through unchanged.
    QTest::newRow("full-width blank and 0x5C bytes kept")
        << rowsWith(13, {{12, "\x81\x40\x95\x5c\x83\x5c\x81\x40"}})
        << QByteArray("#<@cal>12\r\n\x81\x40\x95\x5c\x83\x5c\x81\x40\r\n#<@cal>99\r\n");
    // Only a line starting with "#<@cal>" is refused: "#<@cal" lacks the ">" and "x#<@cal>01" does
    // not start its line.
    QTest::newRow("marker look-alikes are text")
        << rowsWith(2, {{1, "#<@cal\r\nx#<@cal>01"}})
        << QByteArray("#<@cal>01\r\n#<@cal\r\nx#<@cal>01\r\n#<@cal>99\r\n");
}

void TestCore::formatSchedule() {
    QFETCH(QList<QByteArray>, rows);
    QFETCH(QByteArray, bytes);
    QCOMPARE(qbytes(FormatSchedule(toRows(rows))), bytes);
}

void TestCore::formatScheduleRefuses_data() {
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<QString>("message");
    // The refusal names its row: the memo, or a day by its number.
    const QString marker = u"「#<@cal>」で始まる行は保存できません"_s;
    // A text line that would read back as a marker could overwrite another day's block, so it is
    // refused.
    QTest::newRow("day text is a marker")
        << rowsWith(6, {{1, "fine"}, {5, "#<@cal>05"}}) << marker + u"（5日）"_s;
    // A line after CR LF counts, even one matching the closing marker.
    QTest::newRow("memo line after CR LF")
        << rowsWith(1, {{0, "a\r\n#<@cal>99"}}) << marker + u"（メモ）"_s;
    // A lone CR also starts a new line, as does a lone LF below.
    QTest::newRow("after lone CR") << rowsWith(3, {{2, "a\r#<@cal>x"}}) << marker + u"（2日）"_s;
    QTest::newRow("after lone LF") << rowsWith(32, {{31, "a\n#<@cal>"}}) << marker + u"（31日）"_s;
    // The look-alike on the first line is text, but the line after it is a real marker.
    QTest::newRow("after a look-alike")
        << rowsWith(2, {{1, "x#<@cal>01\r\n#<@cal>02"}}) << marker + u"（1日）"_s;
    // The check runs on the trimmed text, where "#<@cal>01" starts the first line.
    QTest::newRow("after trimming") << rowsWith(2, {{1, "  #<@cal>01"}}) << marker + u"（1日）"_s;
    // A NUL is refused with its own message, naming the day.
    QTest::newRow("NUL inside") << rowsWith(4, {{3, QByteArray("a\0b", 3)}})
                                << u"NUL 文字は保存できません（3日）"_s;
    // rowsWith(33) makes rows 0..32, and row 32 is refused by its number though its text is plain.
    QTest::newRow("row past 31") << rowsWith(33, {{32, "x"}}) << u"32 行目は保存できません"_s;
}

void TestCore::formatScheduleRefuses() {
    QFETCH(QList<QByteArray>, rows);
    QFETCH(QString, message);
    // Called twice: once for the exception type, once through errorMessage for the exact message.
    QVERIFY_THROWS_EXCEPTION(EFormatError, FormatSchedule(toRows(rows)));
    QCOMPARE(errorMessage([&] { FormatSchedule(toRows(rows)); }), message);
}

void TestCore::parseSchedule_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("texts");
    // Read texts end every line in CR LF, so each block's text ends in "\r\n".
    QTest::newRow("April 2000 example")
        << fixture("200004.cal")
        << QByteArray("0=Quarter goals\r\n|3=Dentist 10:00\r\nbring the card\r\n|29=Trip\r\n|");
    // Memo before any marker, CR LF / lone CR / lone LF, 0x5C second bytes and
    // a NUL that hides the rest.
    QTest::newRow("line ends, 0x5C and NUL")
        << fixture("lineends.cal")
        << QByteArray("0=memo\x95\x5c\r\n|1=A\r\nB\r\nC\r\n|2=\x83\x5c\r\n\r\n|");
    // A block is kept only when a following marker closes it; a file cut before "#<@cal>99" loses
    // its last block.
    QTest::newRow("last block without marker dropped")
        << fixture("noend.cal") << QByteArray("1=kept\r\n|");
    // #<@cal>7 and #<@cal>07x both name 7 (the later wins), -1 and 45 are
    // dropped, #<@cal>123 names 12.
    QTest::newRow("marker forms") << fixture("markers.cal")
                                  << QByteArray("7=seven again\r\n|12=twelve\r\n|");
    // A block of a single empty line is kept as "\r\n", not dropped.
    QTest::newRow("single empty line block")
        << QByteArray("#<@cal>04\r\n\r\n#<@cal>99\r\n") << QByteArray("4=\r\n|");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    // Text with no marker at all belongs to no row and is dropped.
    QTest::newRow("text without any marker") << QByteArray("text\r\n") << QByteArray();
    // Day 1's block is empty between two markers and is not kept.
    QTest::newRow("marker right after marker")
        << QByteArray("#<@cal>01\r\n#<@cal>02\r\nx\r\n#<@cal>99\r\n") << QByteArray("2=x\r\n|");
    // Nothing after "#<@cal>99" is read.
    QTest::newRow("text after the end marker")
        << QByteArray("#<@cal>01\r\na\r\n#<@cal>99\r\nb\r\n") << QByteArray("1=a\r\n|");
    // Row 31 is the highest kept; the block for 32 is read past and dropped.
    QTest::newRow("row 31 kept, 32 dropped")
        << QByteArray("#<@cal>31\r\na\r\n#<@cal>32\r\nb\r\n#<@cal>99\r\n")
        << QByteArray("31=a\r\n|");
    // A lone CR ends a line too; each line comes back ended in CR LF.
    QTest::newRow("lone CR file") << QByteArray("#<@cal>01\ra\rb\r#<@cal>99\r")
                                  << QByteArray("1=a\r\nb\r\n|");
    // Each line end is judged on its own, so CR LF and lone LF can mix in one block.
    QTest::newRow("line ends mixed within a block")
        << QByteArray("#<@cal>01\r\na\r\nb\nc\r\n#<@cal>02\r\nd\r\n#<@cal>99\r\n")
        << QByteArray("1=a\r\nb\r\nc\r\n|2=d\r\n|");
    // The final marker closes the block even without a line end after it.
    QTest::newRow("lone LF file, no final line end")
        << QByteArray("#<@cal>00\na\n\nb\n#<@cal>99") << QByteArray("0=a\r\n\r\nb\r\n|");
}

void TestCore::parseSchedule() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, texts);
    // ParseSchedule maps row to text; describe turns the map into one line to compare.
    QCOMPARE(describe(ParseSchedule(sbytes(bytes))), texts);
}

void TestCore::parseScheduleErrors_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The number is read from at most two characters after "#<@cal>": "#<@cal>1x9" reports '1x',
    // and StrToInt's message quotes what it got.
    QTest::newRow("letters") << fixture("badmarker.cal") << u"'ab' は数値ではありません"_s;
    // Nothing follows the prefix, so the empty string is what fails to convert.
    QTest::newRow("prefix alone") << QByteArray("#<@cal>\r\nx\r\n") << u"'' は数値ではありません"_s;
    QTest::newRow("sign alone") << QByteArray("#<@cal>-\r\n") << u"'-' は数値ではありません"_s;
    QTest::newRow("digit and letter")
        << QByteArray("#<@cal>1x9\r\n") << u"'1x' は数値ではありません"_s;
}

void TestCore::parseScheduleErrors() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QVERIFY_THROWS_EXCEPTION(EConvertError, ParseSchedule(sbytes(bytes)));
    QCOMPARE(errorMessage([&] { ParseSchedule(sbytes(bytes)); }), message);
}

void TestCore::scheduleRoundTrip_data() {
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<QByteArray>("readBack");
    QTest::addColumn<bool>("resavedUnchanged"); // the first save already had CR LF only
    // Worked: "  memo\t" trims to "memo", row 1 loses its trailing " \r\n" but keeps its inner
    // blank line, and row 31 trims to "last"; read back, each ends in CR LF.
    QTest::newRow("CR LF texts with blanks")
        << rowsWith(32, {{0, "  memo\t"},
                         {1, "a\r\n\r\n b\r\n \r\n"},
                         {15, "\x95\x5c\r\n\x81\x40\x83\x5c"},
                         {31, "\r\n last \r\n"}})
        << QByteArray("0=memo\r\n|1=a\r\n\r\n b\r\n|15=\x95\x5c\r\n\x81\x40\x83\x5c\r\n|"
                      "31=last\r\n|")
        << true;
    // Row 1's lone CR and LF are written raw and read back as CR LF, so the second save differs
    // from the first; "d  " loses its blanks to trimming.
    QTest::newRow("lone CR and LF breaks")
        << rowsWith(3, {{1, "a\rb\nc\r\n\r\nd  \r\n"}, {2, "x\n\ny"}})
        << QByteArray("1=a\r\nb\r\nc\r\n\r\nd\r\n|2=x\r\n\r\ny\r\n|") << false;
}

void TestCore::scheduleRoundTrip() {
    QFETCH(QList<QByteArray>, rows);
    QFETCH(QByteArray, readBack);
    QFETCH(bool, resavedUnchanged);

    // Back to one string per row for FormatSchedule, sized to the input's row count; every parsed
    // row came from those rows, so each index fits.
    auto asRows = [&](const ScheduleTexts& texts) {
        std::vector<std::string> result(static_cast<std::size_t>(rows.size()));
        for (const auto& [row, text] : texts)
            result[static_cast<std::size_t>(row)] = text;
        return result;
    };

    // The first save, from the rows as given.
    const std::string written = FormatSchedule(toRows(rows));
    const ScheduleTexts texts = ParseSchedule(written);
    QCOMPARE(describe(texts), readBack);

    // Saving what was read gives a file that reads back the same, and saving
    // that once more writes the very same bytes.
    const std::string resaved = FormatSchedule(asRows(texts));
    // The second save reads back the same texts as the first.
    QCOMPARE(describe(ParseSchedule(resaved)), readBack);
    // A third save equals the second: once texts are trimmed and use only CR LF, format and parse
    // reach a fixed point.
    QCOMPARE(qbytes(FormatSchedule(asRows(ParseSchedule(resaved)))), qbytes(resaved));
    // With CR LF input the second save is byte for byte the first; lone CR and LF make them
    // differ.
    QCOMPARE(resaved == written, resavedUnchanged);
}

namespace {

// A month's texts as rows 0..count-1 (index = row), as the window hands them over.
std::vector<std::string> rowsOf(const ScheduleTexts& texts, int count) {
    // Rows at or past count are left out, as for a month shorter than the file's rows; e.g. count
    // 31 drops an April text for day 31.
    std::vector<std::string> rows(static_cast<std::size_t>(count));
    for (const auto& [row, text] : texts) {
        if (row < count)
            rows[static_cast<std::size_t>(row)] = text;
    }
    return rows;
}

} // namespace

void TestCore::saveAndLoadSchedule() {
    DataDir dir;
    std::vector<std::string> april(31);
    april[0] = "Quarter goals";
    april[3] = "Dentist 10:00\r\nbring the card";
    april[29] = "Trip";
    // Formats the rows and writes them to data/200004.cal.
    SaveSchedule(2000, 4, april);
    QCOMPARE(readBytes(u"data/200004.cal"_s), fixture("200004.cal"));
    // The folder, hidden files included, holds only the month file, so the save leaves nothing
    // else beside it.
    QCOMPARE(QDir(u"data"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"200004.cal"_s});

    // The texts come back with CR LF ends; empty rows are absent from the map.
    const ScheduleTexts loaded = LoadSchedule(2000, 4);
    QCOMPARE(describe(loaded), QByteArray("0=Quarter goals\r\n|3=Dentist 10:00\r\nbring the "
                                          "card\r\n|29=Trip\r\n|"));

    // Saving what was read writes the same bytes again.
    SaveSchedule(2000, 4, rowsOf(loaded, 31));
    // rowsOf(loaded, 31) rebuilds April's rows 0..30; the read CR LF ends are trimmed away again,
    // so the bytes match.
    QCOMPARE(readBytes(u"data/200004.cal"_s), fixture("200004.cal"));

    // A month without a file loads nothing.
    QVERIFY(LoadSchedule(2000, 5).empty());
}

void TestCore::saveScheduleDeletesEmptyMonth() {
    DataDir dir;
    writeFile(u"data/200004.cal"_s, fixture("200004.cal"));
    // Every entry trims to nothing, so FormatSchedule gives no bytes and the save removes the file
    // instead of writing an empty one.
    const std::vector<std::string> blanks{" ", "\r\n", "", "\t \r\n"};
    SaveSchedule(2000, 4, blanks);
    QVERIFY(!QFile::exists(u"data/200004.cal"_s));

    // Again, with no file to delete: nothing happens and nothing is reported.
    SaveSchedule(2000, 4, blanks);
    // AllEntries with NoDotAndDotDot and Hidden lists any file or folder, so an empty list shows
    // the second save created nothing.
    QCOMPARE(QDir(u"data"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    // An emptied file, what a folder that refuses removals is left with, reads as no text.
    writeFile(u"data/200004.cal"_s, "");
    // An existing empty file loads as no texts, without an error.
    QVERIFY(LoadSchedule(2000, 4).empty());
}

void TestCore::saveScheduleRefusedKeepsFile() {
    DataDir dir;
    writeFile(u"data/200004.cal"_s, fixture("200004.cal"));
    std::vector<std::string> rows(31);
    rows[0] = "new memo";
    // The marker line inside day 7 would read back as a block for day 3, so FormatSchedule refuses
    // it before the file is touched.
    rows[7] = "ok\r\n#<@cal>03\r\nwould overwrite day 3";
    QVERIFY_THROWS_EXCEPTION(EFormatError, SaveSchedule(2000, 4, rows));
    // The old bytes stay, and no other file appears beside them.
    QCOMPARE(readBytes(u"data/200004.cal"_s), fixture("200004.cal"));
    QCOMPARE(QDir(u"data"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"200004.cal"_s});
}

void TestCore::loadScheduleDamagedChangesNothing() {
    DataDir dir;
    writeFile(u"data/200004.cal"_s, fixture("badmarker.cal"));
    // LoadSchedule passes on ParseSchedule's EConvertError.
    QVERIFY_THROWS_EXCEPTION(EConvertError, LoadSchedule(2000, 4));
    // Reading never writes, so the damaged file keeps its bytes.
    QCOMPARE(readBytes(u"data/200004.cal"_s), fixture("badmarker.cal"));
}

void TestCore::dayBeyondMonthGoneAfterSave() {
    DataDir dir;
    // April has 30 days, but the file also holds a block for day 31.
    writeFile(u"data/200004.cal"_s, "#<@cal>30\r\nthirty\r\n#<@cal>31\r\nghost\r\n#<@cal>99\r\n");
    const ScheduleTexts april = LoadSchedule(2000, 4);
    // LoadSchedule keeps row 31 whatever the month's length.
    QCOMPARE(qbytes(april.at(31)), QByteArray("ghost\r\n"));
    SaveSchedule(2000, 4, rowsOf(april, 31)); // rows 0..30, as April shows them
    // The save writes only the rows it was given, so day 31's text is gone from the file.
    QCOMPARE(readBytes(u"data/200004.cal"_s), QByteArray("#<@cal>30\r\nthirty\r\n#<@cal>99\r\n"));
}

// ---- settings file --------------------------------------------------------

void TestCore::parseIni_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TSettings>("settings");
    QTest::addColumn<WindowGeometry>("geometry");

    // The four window keys; every other key is optional.
    const QByteArray window = "[Nimu]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n";
    const WindowGeometry geometry{1, 2, 3, 4, std::nullopt};
    // Without the option keys every option is off; an older file has no key for the
    // national holidays, and its user sees them off, as before.
    const auto oldFile = [](TSettings settings) {
        settings.optionAutoHoliday = false;
        return settings;
    };
    // Every option key is missing from these files, so the view and edit options are off too.
    const TSettings optionsOff = oldFile({.optionViewUpDown = false, .optionHideEdit = false});

    QTest::newRow("only the window keys") << window << optionsOff << geometry;
    // Keys match regardless of case.
    QTest::newRow("key in lower case")
        << QByteArray("[Nimu]\r\nleft=100\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n") << optionsOff
        << WindowGeometry{100, 2, 3, 4, std::nullopt};
    // Only the exact value "true" turns an option on; "True" reads as off.
    QTest::newRow("value True is not true")
        << window + "optionHideEdit=True\r\noptionViewUpDown=true\r\n"
        << oldFile({.optionViewUpDown = true, .optionHideEdit = false}) << geometry;
    // Blanks after "=" are skipped, as StrToInt allows leading blanks.
    QTest::newRow("blank after =")
        << QByteArray("[Nimu]\r\nLeft= 100\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n") << optionsOff
        << WindowGeometry{100, 2, 3, 4, std::nullopt};
    // The first line for a key counts; "LEFT=6" further down is ignored.
    QTest::newRow("first of two lines counts")
        << QByteArray("[Nimu]\r\nLeft=5\r\nTop=2\r\nLEFT=6\r\nWidth=3\r\nHeight=4\r\n")
        << optionsOff << WindowGeometry{5, 2, 3, 4, std::nullopt};
    // An empty font name leaves the default in place.
    QTest::newRow("empty font name keeps the default") << window + "fontNameEdit=\r\n"
                                                       << optionsOff << geometry;
    // Font names are taken as the bytes after "=", trailing blank included, unconverted.
    QTest::newRow("font name keeps trailing blank")
        << window + "fontNameSchedule=Arial \r\nfontNameDate=\x95\x5c\x83\x5c\r\n"
        << oldFile({.fontNameSchedule = "Arial ",
                    .fontNameDate = "\x95\x5c\x83\x5c",
                    .optionViewUpDown = false,
                    .optionHideEdit = false})
        << geometry;
    // Colours are written as signed 32-bit decimals, so system colours with the top bit set appear
    // negative.
    QTest::newRow("system colours in signed decimal")
        << window + "colorFNormal=-2147483633\r\ncolorBNormal=-2147483643\r\n"
        << oldFile({.colorFNormal = clBtnFace,
                    .colorBNormal = clWindow,
                    .optionViewUpDown = false,
                    .optionHideEdit = false})
        << geometry;
    // "$FF" reads as 255 and "0x10" as 16.
    QTest::newRow("dollar hex") << window + "fontSizeEdit=$FF\r\ncolorBToday=0x10\r\n"
                                << oldFile({.colorBToday = 16,
                                            .fontSizeEdit = 255,
                                            .optionViewUpDown = false,
                                            .optionHideEdit = false})
                                << geometry;
    QTest::newRow("Todo height and edit sizes")
        << window + "TodoHeight=50\r\nEditWidth=-3\r\nEditHeight=120\r\n"
        << oldFile({.optionViewUpDown = false,
                    .optionHideEdit = false,
                    .EditWidth = -3,
                    .EditHeight = 120})
        << WindowGeometry{1, 2, 3, 4, 50};
    // For these three keys an empty value keeps the default, unlike the window keys.
    QTest::newRow("empty Todo height and edit sizes")
        << window + "TodoHeight=\r\nEditWidth=\r\nEditHeight=\r\n"
        << optionsOff << geometry;
    // Section headers play no part: keys count wherever they stand, even under [Other].
    QTest::newRow("sections play no part")
        << QByteArray("Left=1\r\nTop=2\r\n[Other]\r\nWidth=3\r\n[Nimu]\r\nHeight=4\r\n")
        << optionsOff << geometry;
    // Unknown keys and lines without "=" are skipped without an error.
    QTest::newRow("unknown keys and lines without =")
        << window + "Foo=bar\r\ncolorBToday\r\n; comment\r\n"
        << optionsOff << geometry;
    // Lone CR and lone LF end lines as CR LF does, and the last line needs no line end.
    QTest::newRow("lone CR and LF line ends")
        << QByteArray("[Nimu]\nLeft=1\rTop=2\nWidth=3\r\nHeight=4\noptionHideEdit=true")
        << oldFile({.optionViewUpDown = false, .optionHideEdit = true}) << geometry;
    // Expected is TSettings' default except optionViewUpDown, whose key is missing here.
    QTest::newRow("national holidays on") << window + "optionAutoHoliday=true\r\n"
                                          << TSettings{.optionViewUpDown = false} << geometry;
    QTest::newRow("national holidays True is not true") << window + "optionAutoHoliday=True\r\n"
                                                        << optionsOff << geometry;
}

void TestCore::parseIni() {
    QFETCH(QByteArray, file);
    QFETCH(TSettings, settings);
    QFETCH(WindowGeometry, geometry);

    TStringList lines;
    // The bytes are split into lines, which ParseIni searches key by key.
    lines.SetText(sbytes(file));
    TSettings parsedSettings;
    WindowGeometry parsedGeometry;
    ParseIni(lines, parsedSettings, parsedGeometry);
    // Compared as the file they write, so a difference shows by key.
    QCOMPARE(qbytes(FormatIni(parsedSettings, parsedGeometry)),
             qbytes(FormatIni(settings, geometry)));
    QVERIFY(parsedSettings == settings);
    QVERIFY(parsedGeometry == geometry);
}

void TestCore::parseIniErrors_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    const QByteArray window = "[Nimu]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n";
    // StrToInt allows nothing after the number, so a trailing blank fails, and the value is quoted
    // as it stands.
    QTest::newRow("trailing blank")
        << QByteArray("[Nimu]\r\nLeft=100 \r\nTop=2\r\nWidth=3\r\nHeight=4\r\n")
        << u"'100 ' は数値ではありません"_s;
    // With no lines every key is missing, and the first window key read gives ''.
    QTest::newRow("empty file") << QByteArray() << u"'' は数値ではありません"_s;
    // The key "Left " with its blank matches no name, so Left counts as missing.
    QTest::newRow("blank before =")
        << QByteArray("[Nimu]\r\nLeft =1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n")
        << u"'' は数値ではありません"_s;
    // The window keys are required: a missing one reads as an empty value that does not convert.
    QTest::newRow("Height missing")
        << QByteArray("[Nimu]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\n") << u"'' は数値ではありません"_s;
    QTest::newRow("colour not a number") << window + "colorBToday=teal\r\n"
                                         << u"'teal' は数値ではありません"_s;
    // 2147483648 is one past the largest int, so it does not fit in 32 bits.
    QTest::newRow("size beyond 32 bits") << window + "fontSizeDate=2147483648\r\n"
                                         << u"'2147483648' は数値ではありません"_s;
    // The message shows the value converted from CP932 bytes, full-width digits and all.
    QTest::newRow("CP932 value in the message") << window + "EditWidth=\x82\x50\x82\x4f\r\n"
                                                << u"'１０' は数値ではありません"_s;
}

void TestCore::parseIniErrors() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    TStringList lines;
    lines.SetText(sbytes(file));
    TSettings settings;
    WindowGeometry geometry;
    // Run twice from the same lines: once for the exception type, once for the message.
    QVERIFY_THROWS_EXCEPTION(EConvertError, ParseIni(lines, settings, geometry));
    QCOMPARE(errorMessage([&] { ParseIni(lines, settings, geometry); }), message);
}

void TestCore::saveIniDefaults() {
    DataDir dir;
    const TSettings defaults;
    const WindowGeometry geometry{10, 20, 486, 508, std::nullopt};
    // A first start: the designed 37 keys, then the national holidays turned on.
    SaveIni(defaults, geometry);
    // SaveIni writes nimu.ini in the current directory, not the data folder;
    // optionAutoHoliday=true comes after every other key.
    QCOMPARE(readBytes(u"nimu.ini"_s), fixture("default.ini") + "optionAutoHoliday=true\r\n");

    // Reading it back over other values restores them; the Todo height comes
    // back as the designed 71 that was written for it.
    TSettings settings;
    settings.optionViewUpDown = false;
    settings.colorBEdit = 1;
    WindowGeometry loaded;
    // LoadIni returns true when the file exists and converts; every setting is overwritten, so the
    // two changes made above are gone.
    QVERIFY(LoadIni(settings, loaded));
    QVERIFY(settings == defaults);
    QCOMPARE(loaded, (WindowGeometry{10, 20, 486, 508, 71}));

    // With the national holidays off the file is the designed one, byte for byte, and reads
    // back as off.
    TSettings off = defaults;
    // With the option off no optionAutoHoliday key is written, and a missing key reads as off.
    off.optionAutoHoliday = false;
    SaveIni(off, geometry);
    QCOMPARE(readBytes(u"nimu.ini"_s), fixture("default.ini"));
    QVERIFY(LoadIni(settings, loaded));
    QVERIFY(settings == off);
}

void TestCore::iniRoundTrip() {
    DataDir dir;
    TSettings settings;
    // Each field gets its own value so a swapped key fails the comparison; -1 and 0x80000000 test
    // the signed decimal form.
    settings.colorFNormal = -1;
    settings.colorFSaturday = 0x123456;
    settings.colorFSunday = 2;
    settings.colorFHollyday = 3;
    settings.colorFSPday = 4;
    settings.colorFToday = 5;
    settings.colorFDoc = 6;
    settings.colorFEdit = 7;
    settings.colorFSubView = 8;
    settings.colorFTodo = 9;
    settings.colorBNormal = 10;
    settings.colorBSaturday = 11;
    settings.colorBSunday = 12;
    settings.colorBHollyday = 13;
    settings.colorBSPday = 14;
    settings.colorBToday = 15;
    settings.colorBDoc = static_cast<TColor>(0x80000000);
    settings.colorBEdit = 17;
    settings.colorBSubView = 18;
    settings.colorBTodo = 19;
    settings.fontNameSchedule = "Noto Sans CJK JP";
    // A trailing blank, a leading blank, two-byte characters and an "=" inside a value must all
    // come back unchanged.
    settings.fontNameEdit = "\x95\x5c\x83\x5c ";
    settings.fontNameSubView = " lead";
    settings.fontNameDate = "a=b";
    settings.fontSizeSchedule = 10;
    settings.fontSizeEdit = 11;
    settings.fontSizeSubView = 12;
    settings.fontSizeDate = 72;
    settings.optionViewUpDown = false;
    settings.optionHideEdit = true;
    settings.EditWidth = 300;
    settings.EditHeight = -1;
    const WindowGeometry geometry{-8, -2147483647 - 1, 1024, 768, 0};

    SaveIni(settings, geometry);
    const QByteArray written = readBytes(u"nimu.ini"_s);
    QVERIFY(written.startsWith("[Nimu]\r\nLeft=-8\r\nTop=-2147483648\r\n"));
    QVERIFY(written.contains("\r\noptionViewUpDown=false\r\noptionHideEdit=true\r\n"));
    // optionAutoHoliday is the last key written.
    QVERIFY(written.endsWith("\r\nfontSizeDate=72\r\noptionAutoHoliday=true\r\n"));

    TSettings loadedSettings;
    WindowGeometry loadedGeometry;
    QVERIFY(LoadIni(loadedSettings, loadedGeometry));
    QVERIFY(loadedSettings == settings);
    QCOMPARE(loadedGeometry, geometry);
}

void TestCore::loadIniMissingOrBad() {
    DataDir dir;
    TSettings settings;
    settings.colorFDoc = 42;
    WindowGeometry geometry{1, 2, 3, 4, std::nullopt};
    const TSettings settingsBefore = settings;
    const WindowGeometry geometryBefore = geometry;

    // Without nimu.ini LoadIni returns false and leaves both arguments as they were.
    QVERIFY(!LoadIni(settings, geometry));
    QVERIFY(settings == settingsBefore);
    QCOMPARE(geometry, geometryBefore);

    // A value that does not convert fails the load and changes nothing; the
    // file is left as it was.
    const QByteArray bad = "[Nimu]\r\nLeft=7\r\nTop=7\r\nWidth=7\r\nHeight=7\r\ncolorFDoc=x1z\r\n";
    writeFile(u"nimu.ini"_s, bad);
    // Left to Height convert as 7 before colorFDoc fails, yet the geometry keeps 1, 2, 3, 4:
    // nothing is stored unless the whole file converts.
    QCOMPARE(errorMessage([&] { LoadIni(settings, geometry); }), u"'x1z' は数値ではありません"_s);
    QVERIFY(settings == settingsBefore);
    QCOMPARE(geometry, geometryBefore);
    // Loading never rewrites the file.
    QCOMPARE(readBytes(u"nimu.ini"_s), bad);
}

// ---- Todo note ------------------------------------------------------------

void TestCore::normalizeLineEnds_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // Every lone CR or LF becomes CR LF, and CR LF pairs stay as they are.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no line end") << QByteArray("a") << QByteArray("a");
    QTest::newRow("CR LF kept") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    // An LF followed by a CR is not a pair: each becomes its own CR LF.
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    // The first CR has no LF after it; the second CR pairs with the LF.
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\r\n\r\n");
    // NUL, tab, 0x1A and a 0x5C second byte pass through; the length 5 keeps the NUL inside the
    // array.
    QTest::newRow("other bytes untouched")
        << QByteArray("\x95\x5c\t\0\x1a", 5) << QByteArray("\x95\x5c\t\0\x1a", 5);
}

void TestCore::normalizeLineEnds() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QCOMPARE(qbytes(NormalizeLineEnds(sbytes(input))), output);
}

void TestCore::todoFile() {
    DataDir dir;
    QCOMPARE(qbytes(LoadTodo()), QByteArray());

    // NULs are left out, and the text after them is kept; the load says the file has them.
    writeFile(u"data/todo.txt"_s, QByteArrayLiteral("a\nb\rc\r\n\x95\x5c\0kept\n\0"));
    bool hasNul = false;
    // Worked: "a\nb\rc\r\n" becomes "a\r\nb\r\nc\r\n", the NUL after the two-byte character goes,
    // "kept\n" gets CR LF and the final NUL goes too.
    QCOMPARE(qbytes(LoadTodo(nullptr, &hasNul)), QByteArray("a\r\nb\r\nc\r\n\x95\x5ckept\r\n"));
    QVERIFY(hasNul);

    // The note is written exactly as given, without a final line end added.
    SaveTodo("x\ny\r\n\x83\x5c");
    // The bytes match the argument, lone LF included; line ends are normalized only when loading.
    QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray("x\ny\r\n\x83\x5c"));
    // An empty note still writes the file, leaving it empty rather than removing it.
    SaveTodo("");
    QVERIFY(QFile::exists(u"data/todo.txt"_s));
    QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray());

    // A NUL is never written.
    QVERIFY_THROWS_EXCEPTION(EFormatError, SaveTodo("a\0b"s));
    // The "s" literal made a std::string holding all three bytes, so the NUL reached SaveTodo; the
    // refusal left the empty file from before unchanged.
    QCOMPARE(readBytes(u"data/todo.txt"_s), QByteArray());

    // With the data folder gone SaveTodo cannot create its file and throws EFCreateError.
    QVERIFY(QDir(u"data"_s).removeRecursively());
    QVERIFY_THROWS_EXCEPTION(EFCreateError, SaveTodo("lost?"));
}

// Starts a QCoreApplication without a GUI and runs the tests; the child in globalsAtStaticStart
// enters through this same main, with one function name as its argument.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
