#include "core/calendar.h"

#include "core/fileio.h"
#include "platform/dates.h"
#include "platform/errors.h"

#include <string>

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

constexpr int kMaxRows = 32; // the memo row and days 1..31

} // namespace

void TCalendar::GetToday() {
    DecodeDate(CurrentDate(), TodayYear, TodayMonth, TodayDay);
}

void TCalendar::ShowMonth(MonthView& view) {
    GetToday();
    // Everything that can fail runs before the view is touched, so a refused
    // year or a damaged month file leaves the screen on the month it showed.
    (void)WeekdayOfFirst(Year, Month);
    build(view, ReadSchedule(Year, Month));
}

void TCalendar::ShowMonthWithoutTexts(MonthView& view) {
    GetToday();
    build(view, {});
}

void TCalendar::build(MonthView& view, const ScheduleTexts& texts) {
    FirstWeekday = WeekdayOfFirst(Year, Month); // refuses the year before the view changes
    DaysInMonth = DaysPerMonth(Year, Month);

    view.setGridVisible(false);
    view.setRowCount(kMaxRows);

    view.setCell(0, 0, kMemoMark1);
    view.setCell(1, 0, kMemoMark2);
    view.setCell(2, 0, std::string());
    int weekday = FirstWeekday;
    for (int row = 1; row < kMaxRows; ++row) {
        view.setCell(0, row, std::to_string(row));
        view.setCell(1, row, kWeekdayNames[weekday]);
        weekday = (weekday + 1) % 7;
        view.setCell(2, row, std::string());
    }

    for (const auto& [row, text] : texts) {
        if (row >= 0 && row < kMaxRows)
            view.setCell(2, row, text);
    }

    view.setDateControls(Year, Month);
    view.setRow(Day);
    // Rows past the month's end go, with any text the file had for them; the
    // selection handler may pull Day back to the last row.
    view.setRowCount(DaysInMonth + 1);
    view.setGridVisible(true);
    view.arrangeGrid();

    std::string dayText;
    if (Day >= 0 && Day <= DaysInMonth) {
        const auto it = texts.find(Day);
        if (it != texts.end())
            dayText = it->second;
    }
    view.loadEditPane(dayText);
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
    return DayOfWeek(EncodeDate(year, month, 1)) - 1;
}
