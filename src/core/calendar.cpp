/*
 * Keeps TCalendar's shown-month fields in step with the view. SelectDate sets Year, Month and Day,
 * then calls ShowMonth. ShowMonth reads the month file through LoadSchedule and hands its texts to
 * build. build makes the rows with MonthRows, clamps Day and passes everything to the MonthView.
 * MonthFile is set only after build returns, so a read or build that throws keeps the version of
 * the month still shown.
 */
#include "core/calendar.h"

#include "core/fileio.h"
#include "platform/dates.h"
#include "platform/errors.h"

#include <algorithm>
#include <string>
#include <utility>

const std::string kWeekdayNames[7] = {
    "\x93\xfa", // 日
    "\x8c\x8e", // 月
    "\x89\xce", // 火
    "\x90\x85", // 水
    "\x96\xd8", // 木
    "\x8b\xe0", // 金
    "\x93\x79", // 土
};

namespace {

const std::string kMemoMark1 = "\x83\x81"; // メ
const std::string kMemoMark2 = "\x83\x82"; // モ

} // namespace

void TCalendar::GetToday() {
    DecodeDate(CurrentDate(), TodayYear, TodayMonth, TodayDay);
}

void TCalendar::ShowMonth(MonthView& view) {
    GetToday();
    (void)WeekdayOfFirst(Year, Month); // a refused year names no file to read
    FileVersion read;
    build(view, LoadSchedule(Year, Month, &read));
    MonthFile = read;
}

void TCalendar::ShowMonthWithoutTexts(MonthView& view) {
    GetToday();
    build(view, {});
    MonthFile = {};
}

void TCalendar::build(MonthView& view, ScheduleTexts texts) {
    std::vector<MonthRow> rows = MonthRows(Year, Month, std::move(texts));
    FirstWeekday = WeekdayOfFirst(Year, Month);
    DaysInMonth = DaysPerMonth(Year, Month);
    // Rows past the month's end are not shown, with any text the file had for them.
    Day = std::clamp(Day, 0, DaysInMonth);
    view.showMonth(Year, Month, Day, std::move(rows));
}

std::vector<MonthRow> TCalendar::MonthRows(int year, int month, ScheduleTexts texts) {
    const int days = DaysPerMonth(year, month);
    int weekday = WeekdayOfFirst(year, month);
    std::vector<MonthRow> rows;
    rows.reserve(static_cast<std::size_t>(days) + 1);
    rows.push_back({kMemoMark1, kMemoMark2, {}});
    for (int day = 1; day <= days; ++day) {
        rows.push_back({std::to_string(day), kWeekdayNames[weekday], {}});
        // In a month that starts on Saturday (6), day 2 gets weekday 0.
        weekday = (weekday + 1) % 7;
    }
    for (auto& [row, text] : texts) {
        // Rows past DaysPerMonth have no entry, so a file's text for day 30 of February is dropped
        // here.
        if (row >= 0 && row <= days)
            rows[static_cast<std::size_t>(row)][2] = std::move(text);
    }
    return rows;
}

void TCalendar::SelectDate(int year, int month, int day, MonthView& view) {
    if (year < 1 || year > 9999)
        throw EDateError();

    const int oldYear = Year;
    const int oldMonth = Month;
    const int oldDay = Day;
    Year = year;
    Month = month;
    Day = day;
    try {
        ShowMonth(view);
    } catch (...) {
        // Any exception, whether from the file read or from the view, puts the three fields back
        // before it is rethrown.
        Year = oldYear;
        Month = oldMonth;
        Day = oldDay;
        throw;
    }
}

bool TCalendar::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int TCalendar::DaysPerMonth(int year, int month) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 0;
    }
}

int TCalendar::WeekdayOfFirst(int year, int month) {
    // DayOfWeek counts from 1, so subtracting 1 gives the 0 = Sunday index that kWeekdayNames
    // uses.
    return DayOfWeek(EncodeDate(year, month, 1)) - 1;
}
