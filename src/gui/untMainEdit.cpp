// Edit mode: the edit pane holds the focus while a day's text is being changed.
#include "gui/untMain.h"

#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/stringgrid.h"
#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {

QString modifiedCaption(const QString& plain) {
    return plain + QString::fromUtf8(" （更新）");
}

} // namespace

void TfrmMain::enterEditMode() {
    checkMonthEditable();
    if (Settings.optionHideEdit) {
        cMemo->show();
        layoutControls();
    }
    cMemo->setFocus();
}

void TfrmMain::grdCalDblClick() {
    // Also with a failed commit pending: a pane hidden meanwhile comes back with its text.
    enterEditMode();
}

// The controls that would show another month. The year spinner is among them: a step of it
// would rebuild the month under an edit in progress.
void TfrmMain::setNavigationEnabled(bool enabled) {
    cYear->setEnabled(enabled);
    cMonth->setEnabled(enabled);
    udMonth->setEnabled(enabled);
    btnToday->setEnabled(enabled);
    btnCustom->setEnabled(enabled);
    udYear->setEnabled(enabled);
}

void TfrmMain::cMemoEnter() {
    if (!m_monthReadable) {
        // Entered by a click or Tab: back to the grid, with the reason.
        QTimer::singleShot(0, grdCal, [this] { grdCal->setFocus(); });
        checkMonthEditable();
    }
    setNavigationEnabled(false);
}

void TfrmMain::cMemoChange() {
    setWindowTitle(modifiedCaption(plainCaption()));
}

void TfrmMain::cMemoKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    SwallowReturn = false;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (modifiers & Qt::ShiftModifier)) {
        SwallowReturn = true;
        grdCal->setFocus();
    } else if (key == Qt::Key_Escape) {
        cMemo->setText(grdCal->Cell(2, Calendar.Day));
        cMemo->setModified(false);
        grdCal->setFocus();
    }
}

// key is the character, not the key code: Return and keypad Enter both arrive as 13.
bool TfrmMain::cMemoKeyPress(int key) {
    // The line break of the Shift+Return that committed must not reach the pane.
    return !(SwallowReturn && key == 13);
}

void TfrmMain::commitEdit() {
    if (!cMemo->Modified())
        return;
    const int day = Calendar.Day;
    const std::string saved = grdCal->Cell(2, day);
    grdCal->setCell(2, day, cMemo->Text());
    try {
        SaveSchedule();
    } catch (...) {
        // The grid goes on holding what the file holds, so that Esc goes back to it and
        // no later save of another day writes this text behind the user's back.
        grdCal->setCell(2, day, saved);
        throw;
    }
    cMemo->setModified(false);
}

void TfrmMain::cMemoExit() {
    if (m_closing)
        return;
    const int day = Calendar.Day;
    const bool committed = guarded([&] { commitEdit(); });
    if (!committed) {
        // The text stays in the pane with its modified flag, to be corrected or saved again.
        QTimer::singleShot(0, cMemo, [this] { enterEditMode(); });
        return;
    }
    SetRowHeight(day);
    setNavigationEnabled(true);
    setWindowTitle(plainCaption());
    if (Settings.optionHideEdit) {
        cMemo->hide();
        layoutControls();
    }
}
