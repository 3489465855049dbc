#pragma once

#include "platform/files.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// One row of the month table: the day number, the weekday name and the text, as CP932
// bytes. Row 0 is the month memo ("メ", "モ", the memo), row r is day r.
using MonthRow = std::array<std::string, 3>;

// What the month build needs of the window that shows the month.
class MonthView {
public:
    virtual ~MonthView() = default;
    // Shows the rows of year/month with row day selected: the grid and its arrangement,
    // the date controls, and the edit pane loaded from the selected row.
    virtual void showMonth(int year, int month, int day, std::vector<MonthRow> rows) = 0;
};

// The shown month, the selected row (Day 0 is the month memo row) and today.
class TCalendar {
public:
    int FirstWeekday = 0; // of day 1, 0 = Sunday
    int DaysInMonth = 0;
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int TodayYear = 0;
    int TodayMonth = 0;
    int TodayDay = 0;
    // The shown month's file as the last build read it: what a later change on disk is
    // told from without reading it again.
    FileVersion MonthFile;

    void GetToday();

    // Rebuilds the view of Year/Month with row Day selected; a Day past the month's end
    // becomes its last day. The month file is read before anything changes, so a refused
    // year or an unreadable file leaves the fields and the view as they were.
    void ShowMonth(MonthView& view);
    // The same month with every row empty, for a month whose file cannot be read: its
    // dates, weekdays and selection are shown, its texts are not.
    void ShowMonthWithoutTexts(MonthView& view);

    // Selects a date and shows it. A year outside 1..9999 is refused before any
    // field changes; when the build fails, Year, Month and Day go back to the
    // month still on screen.
    void SelectDate(int year, int month, int day, MonthView& view);

    // The rows of a month (DaysPerMonth + 1 of them) with the texts by row, moved in.
    static std::vector<MonthRow> MonthRows(int year, int month, std::map<int, std::string> texts);

    static bool IsLeapYear(int year);
    // 0 for a month outside 1..12.
    static int DaysPerMonth(int year, int month);
    // Weekday of day 1, 0 = Sunday; throws EDateError outside 1..9999.
    static int WeekdayOfFirst(int year, int month);

private:
    void build(MonthView& view, std::map<int, std::string> texts);
};

// "日" ... "土" in CP932, indexed by weekday (0 = Sunday).
extern const std::string kWeekdayNames[7];

extern TCalendar Calendar;
