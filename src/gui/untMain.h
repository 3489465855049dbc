#pragma once

#include "core/calendar.h"
#include "core/fileio.h"
#include "core/settings.h"

#include <QWidget>

#include <string>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPainter;
class QPushButton;
class TEdit;
class TMemoPane;
class TSplitter;
class TStringGrid;
class TUpDown;
class TYearBox;

// The main window: the month table, the edit pane, the Todo note and the top bar.
class TfrmMain : public QWidget, private MonthView {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    TSettings Settings;

    // Controls, named as in the window's design; each has its name as object name.
    QWidget* pnlTop;
    QWidget* pnlTopLeft;
    TYearBox* cYear;
    TUpDown* udYear;
    QLabel* Label1;
    QComboBox* cMonth;
    TUpDown* udMonth;
    QLabel* Label2;
    QPushButton* btnToday;
    QPushButton* btnExcel;
    QPushButton* btnCustom;
    QFrame* Bevel1;
    TEdit* edtHollyday;
    TMemoPane* memoTodo;
    TSplitter* Splitter1;
    TStringGrid* grdCal;
    TSplitter* cSplitter;
    TMemoPane* cMemo;

    // Layout and appearance
    void ApplyLayout();
    void ApplyAppearance();
    void ArrangeGrid();
    void SetRowHeight(int row);
    int characterHeight() const; // h of the schedule font
    int gridHeight() const;      // rows from TopRow, capped at the client height

    // Shows Calendar's month; throws when it cannot be shown.
    void ShowMonth();
    // Shows another date; on failure the date and the screen stay on the shown month.
    void SelectDate(int year, int month, int day);
    // Writes the text column to the shown month's file.
    void SaveSchedule();

    QString plainCaption() const;
    bool editPending() const; // the edit pane holds a change not yet committed

    // Handlers
    void FormShow();
    bool FormClose(); // runs every save; false when one failed (each failure is reported)
    void grdCalDrawCell(QPainter& p, int col, int row, const QRect& rect, bool focused);
    void grdCalKeyDown(QKeyEvent* e);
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
    void cMemoKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool cMemoKeyPress(int key);
    void cSplitterMoved();
    void pnlTopResize();
    void FormResize();

    bool SwallowReturn = false;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // MonthView
    void setGridVisible(bool visible) override;
    void setRowCount(int count) override;
    void setCell(int col, int row, const std::string& text) override;
    void setDateControls(int year, int month) override;
    void setRow(int row) override;
    void arrangeGrid() override;
    void loadEditPane(const std::string& text) override;

    void buildControls();
    void layoutControls();
    void showSelectedDate(); // the plain caption and the day's holiday names
    void monthShown(bool readable);
    void checkMonthEditable() const; // throws when the shown month's file could not be read
    void rememberFrameOffset();
    void enterEditMode();
    void commitEdit(); // the pane's changed text into its cell and the month file
    void fitTextColumnToGrid();
    void setNavigationEnabled(bool enabled);
    void navigateTo(int year, int month, int day);
    WindowGeometry windowGeometry() const;
    void applyWindowGeometry(const WindowGeometry& geometry);

    int m_todoHeight = kDesignedTodoHeight;
    int m_editHeight = 0; // the edit pane's current size in each arrangement
    int m_editWidth = 0;
    int m_shownYear = 0; // the month on screen, 0 before the first build
    int m_shownMonth = 0;
    bool m_monthReadable = false; // the shown month's texts came from its file
    QPoint m_frameOffset;         // client area from frame while the window is in normal state
    bool m_shown = false;
    bool m_closing = false;
};

extern TfrmMain* frmMain;
