#pragma once

#include "core/calendar.h"
#include "core/fileio.h"
#include "core/settings.h"
#include "gui/widgets/linecache.h"

#include <QWidget>

#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPainter;
class QPushButton;
class TEdit;
class TFileWatch;
class TfrmFind;
struct FindHit;
class TMemoPane;
class TSplitter;
class TStringGrid;
class TUpDown;
class TYearBox;

// The main window: the month table, the edit pane, the Todo note and the top bar.
//
// Wiring: Qt signals carry plain notifications (a click, entering or leaving the pane, a
// change) and are connected with guardedSlot(), so every handler runs inside guarded();
// a std::function hook is used only where the handler answers (the selection veto, the
// painter, "key handled").
class TfrmMain : public QWidget, private MonthView {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    TSettings Settings;

    // Controls, named as in the window's design; each has its name as object name.
    QWidget* pnlTop = nullptr;
    QWidget* pnlTopLeft = nullptr;
    TYearBox* cYear = nullptr;
    TUpDown* udYear = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cMonth = nullptr;
    TUpDown* udMonth = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnToday = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* btnCustom = nullptr;
    QFrame* Bevel1 = nullptr;
    TEdit* edtHollyday = nullptr;
    TMemoPane* memoTodo = nullptr;
    TSplitter* Splitter1 = nullptr;
    TStringGrid* grdCal = nullptr;
    TSplitter* cSplitter = nullptr;
    TMemoPane* cMemo = nullptr;
    // Beyond the designed window: find across every month.
    QAction* actFind = nullptr;  // Ctrl+F in the grid, "検索..." in its menu
    TfrmFind* frmFind = nullptr; // made at the first use

    // Layout and appearance; the settings dialog runs these after its OK.
    void ApplyLayout();
    void ApplyAppearance();
    void ArrangeGrid();
    void SetRowHeight(int row);
    int characterHeight() const; // h of the schedule font

    // Shows another date (row day of year/month); on failure the date and the screen stay
    // on the month shown. Leaves the focus where it is.
    void SelectDate(int year, int month, int day);
    // The selected date's holiday and anniversary names into the holiday box.
    void ShowHolidayNames();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Handlers, named by control and event as the window is designed.
    void FormShow();
    // Runs every save: Failed when one failed (each failure is reported), Kept when the user
    // chose not to write over a file changed on disk.
    enum class CloseSaves { Saved, Failed, Kept };
    CloseSaves FormClose();
    void FormResize();
    void grdCalDrawCell(QPainter& p, int col, int row, const QRect& rect, bool focused);
    // The Parts' KeyDown and KeyPress are one QKeyEvent here: true when the key is handled.
    bool grdCalKeyDown(QKeyEvent* e);
    void grdCalSelectCell(int col, int row, bool& canSelect);
    void grdCalDblClick();
    void cYearKeyPress(QChar key);
    void udYearClick();
    void cMonthClick(int index);
    void udMonthClick();
    void btnTodayClick();
    void btnCustomClick();
    void btnExcelClick();
    void cMemoEnter();
    void cMemoExit();
    void cMemoChange();
    bool cMemoKeyDown(QKeyEvent* e);
    void cSplitterMoved();
    void pnlTopResize();
    void todoPaneResized(int height); // Splitter1 dragged
    void editPaneResized(int size);   // cSplitter dragged

    // Beyond the designed window: find across every month (untMainFind.cpp).
    void installFind();                           // Ctrl+F and the grid's menu entry
    void actFindExecute();                        // opens the find window
    void frmFindResultChosen(const FindHit& hit); // shows the day, or the Todo note's line
    bool editInProgress() const;                  // the edit pane has the focus or a change

    // MonthView
    void showMonth(int year, int month, int day, std::vector<MonthRow> rows) override;

    void buildControls();
    void connectHandlers();
    void layoutControls();
    void fitTextColumnToGrid();
    int gridHeight() const; // rows from TopRow, capped at the client height

    void ShowMonth(); // Calendar's month; throws when it cannot be shown
    void monthShown(bool readable);
    void checkMonthEditable() const; // throws when the shown month's file could not be read
    void setDateControls(int year, int month);
    void loadEditPane(const std::string& text);
    void showSelectedDate(); // the plain caption and the day's holiday names
    QString plainCaption() const;

    bool editPending() const; // the edit pane holds a change not yet committed
    void enterEditMode();
    // The pane's changed text into the month file, then into its cell; false when the user
    // chose not to write over a file changed on disk (the text stays in the pane).
    bool commitEdit();
    void SaveSchedule(std::span<const std::string_view> rows);
    void setNavigationEnabled(bool enabled);
    void navigateTo(int year, int month, int day);

    WindowGeometry windowGeometry() const;
    void applyWindowGeometry(const WindowGeometry& geometry);
    void rememberFrameOffset();

    enum class Month { None, Loaded, Unreadable }; // the month on screen and its texts
    Month m_month = Month::None;
    int m_todoHeight = kDesignedTodoHeight;
    bool m_todoFileHasNul = false; // NULs the note leaves out
    int m_editHeight = 0;          // the edit pane's current size in each arrangement
    int m_editWidth = 0;
    QPoint m_frameOffset; // client area from frame while the window is in normal state
    bool m_shown = false;
    TLineCache m_lines; // the text column's lines as last drawn

    // Beyond the designed window: the shown month file and the Todo note changed behind the
    // program's back (untMainWatch.cpp).
    void installWatch(const FileVersion& todoRead);
    void watchShownMonth(); // after every build of a month
    void fileChangedOnDisk(const QString& path);
    void reloadMonth();          // keeps the selected day
    void showMonthAgain();       // and the scroll position
    void reloadMonthAfterEdit(); // a change seen during the edit that just ended
    bool confirmMonthSave();     // false: not now, the pane keeps its text
    void reloadTodo();           // unless something typed in the pane is unsaved
    bool saveTodo();             // the Todo note at close; false as confirmMonthSave
    TFileWatch* m_watch = nullptr;
    std::string m_watchedMonth;
    bool m_monthReloadDue = false; // changed on disk during an edit
};

extern TfrmMain* frmMain;
