// Edit mode: the edit pane holds the focus while a day's text is being changed.
#include "gui/untMain.h"

#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/stringgrid.h"
#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

bool TfrmMain::editPending() const {
    return cMemo->Modified();
}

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
    if (m_month != Month::Loaded) {
        // Entered by a click or Tab: back to the grid, with the reason.
        QTimer::singleShot(0, grdCal, [this] { grdCal->setFocus(); });
        checkMonthEditable();
    }
    setNavigationEnabled(false);
}

void TfrmMain::cMemoChange() {
    setWindowTitle(plainCaption() + u" （更新）"_s);
}

// Shift+Return commits, Esc cancels; both are handled here, so the Return that commits
// never types a line break (the designed program discarded it with SwallowReturn).
bool TfrmMain::cMemoKeyDown(QKeyEvent* e) {
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (e->modifiers() & Qt::ShiftModifier)) {
        grdCal->setFocus();
        return true;
    }
    if (key == Qt::Key_Escape) {
        cMemo->setText(grdCal->Cell(2, Calendar.Day));
        cMemo->setModified(false);
        grdCal->setFocus();
        return true;
    }
    return false;
}

// The month file is written first; only a text that is saved reaches the grid.
bool TfrmMain::commitEdit() {
    if (!cMemo->Modified())
        return true;
    QString shown; // the text as the grid shows it: no decoding again what was just encoded
    std::string text = cMemo->Text(&shown);
    if (!confirmMonthSave())
        return false;
    const int day = Calendar.Day;
    // The grid's texts as they are, the day's from the pane: nothing is copied but the file.
    std::vector<std::string_view> rows;
    rows.reserve(static_cast<std::size_t>(grdCal->RowCount()));
    for (int row = 0; row < grdCal->RowCount(); ++row)
        rows.emplace_back(grdCal->Cell(2, row));
    rows.at(static_cast<std::size_t>(day)) = text;
    SaveSchedule(rows);
    grdCal->setCell(2, day, std::move(text), std::move(shown));
    cMemo->setModified(false);
    return true;
}

void TfrmMain::cMemoExit() {
    const int day = Calendar.Day;
    // A text not saved stays in the pane with its modified flag, to be corrected or saved again.
    auto backToThePane = [this] {
        QTimer::singleShot(0, cMemo, [this] { guarded([this] { enterEditMode(); }); });
    };
    try {
        if (!commitEdit()) {
            backToThePane(); // the user chose not to write over a file changed on disk
            return;
        }
    } catch (...) {
        backToThePane();
        throw;
    }
    SetRowHeight(day);
    setNavigationEnabled(true);
    setWindowTitle(plainCaption());
    if (Settings.optionHideEdit) {
        cMemo->hide();
        layoutControls();
    }
    reloadMonthAfterEdit();
}
