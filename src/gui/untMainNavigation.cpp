// Moving between days, months and years.
#include "gui/untMain.h"

#include "gui/widgets/editpane.h"
#include "gui/widgets/stringgrid.h"
#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"
#include "platform/codec.h"
#include "platform/sysutils.h"

#include <QComboBox>
#include <QKeyEvent>

// Every move to another month ends with the grid focused; a refused one moves nothing.
void TfrmMain::navigateTo(int year, int month, int day) {
    if (editPending()) {
        // The month build would replace a text the user has not saved.
        enterEditMode();
        return;
    }
    SelectDate(year, month, day);
    grdCal->setFocus();
}

// Of the modifiers only Shift counts: Ctrl+Left acts as Left.
bool TfrmMain::grdCalKeyDown(QKeyEvent* e) {
    if (editPending()) {
        // A commit that failed still holds its text in the pane: keep the user there.
        enterEditMode();
        return true;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterEditMode();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Left:
        if (shift) {
            navigateTo(Calendar.Year - 1, Calendar.Month, 0);
        } else {
            const int year = Calendar.Month == 1 ? Calendar.Year - 1 : Calendar.Year;
            const int month = Calendar.Month == 1 ? 12 : Calendar.Month - 1;
            navigateTo(year, month, TCalendar::DaysPerMonth(year, month));
        }
        return true;
    case Qt::Key_Right:
        if (shift) {
            navigateTo(Calendar.Year + 1, Calendar.Month, 0);
        } else {
            const int year = Calendar.Month == 12 ? Calendar.Year + 1 : Calendar.Year;
            const int month = Calendar.Month == 12 ? 1 : Calendar.Month + 1;
            navigateTo(year, month, 0);
        }
        return true;
    default:
        return false;
    }
}

void TfrmMain::grdCalSelectCell(int /*col*/, int row, bool& canSelect) {
    if (editPending()) {
        // Never replace a text the user has not been able to save.
        canSelect = false;
        enterEditMode();
        return;
    }
    cMemo->setText(grdCal->Cell(2, row));
    cMemo->setModified(false);
    Calendar.Day = row;
    showSelectedDate();
}

void TfrmMain::cYearKeyPress(QChar key) {
    if (key != QChar(13))
        return;
    navigateTo(StrToInt(encodeCp932(cYear->maskedText())), Calendar.Month, 0);
}

void TfrmMain::udYearClick() {
    navigateTo(StrToInt(encodeCp932(cYear->maskedText())), Calendar.Month, 0);
}

void TfrmMain::cMonthClick(int index) {
    udMonth->setPosition(index);
    navigateTo(Calendar.Year, index + 1, 0);
}

void TfrmMain::udMonthClick() {
    const int index = udMonth->Position();
    cMonth->setCurrentIndex(index);
    navigateTo(Calendar.Year, index + 1, 0);
}

void TfrmMain::btnTodayClick() {
    Calendar.GetToday();
    navigateTo(Calendar.TodayYear, Calendar.TodayMonth, Calendar.TodayDay);
}
