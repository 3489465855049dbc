#pragma once

#include <map>
#include <string>

// What the month build needs of the window that shows the month.
class MonthView {
public:
    virtual ~MonthView() = default;
    virtual void setGridVisible(bool visible) = 0;
    // Shrinking below the current row + 1 moves the current row to the new last
    // row through the selection handler.
    virtual void setRowCount(int count) = 0;
    virtual void setCell(int col, int row, const std::string& text) = 0;
    // Year box, month box and month spinner; runs none of their handlers.
    virtual void setDateControls(int year, int month) = 0;
    // Runs the selection handler when the row changes.
    virtual void setRow(int row) = 0;
    virtual void arrangeGrid() = 0;
    // Assigns the edit pane's text (its change handler runs when the text differs)
    // and clears its modified flag.
    virtual void loadEditPane(const std::string& text) = 0;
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

    void GetToday();

    // Rebuilds the view of Year/Month with row Day selected. The month file is
    // read before the view changes, so a refused year or an unreadable file
    // leaves the view as it was.
    void ShowMonth(MonthView& view);
    // The same month with every row empty, for a month whose file cannot be read: its
    // dates, weekdays and selection are shown, its texts are not.
    void ShowMonthWithoutTexts(MonthView& view);

    // Selects a date and shows it. A year outside 1..9999 is refused before any
    // field changes; when the build fails, Year, Month and Day go back to the
    // month still on screen.
    void SelectDate(int year, int month, int day, MonthView& view);

    static bool IsLeapYear(int year);
    // 0 for a month outside 1..12.
    static int DaysPerMonth(int year, int month);
    // Weekday of day 1, 0 = Sunday; throws EDateError outside 1..9999.
    static int WeekdayOfFirst(int year, int month);

private:
    void build(MonthView& view, const std::map<int, std::string>& texts);
};

// "日" ... "土" in CP932, indexed by weekday (0 = Sunday).
extern const std::string kWeekdayNames[7];

extern TCalendar Calendar;
