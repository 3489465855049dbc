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
    if (Settings.optionHideEdit) {
        cMemo->show();
        layoutControls();
    }
    cMemo->setFocus();
}

void TfrmMain::grdCalDblClick() {
    if (editPending()) {
        cMemo->setFocus();
        return;
    }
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

bool TfrmMain::cMemoKeyPress(int key) {
    // The line break of the Shift+Return that committed must not reach the pane.
    return !(SwallowReturn && (key == Qt::Key_Return || key == Qt::Key_Enter));
}

void TfrmMain::cMemoExit() {
    if (m_closing)
        return;
    const bool committed = guarded([&] {
        if (cMemo->Modified()) {
            grdCal->setCell(2, Calendar.Day, cMemo->Text());
            SaveSchedule();
            cMemo->setModified(false);
        }
    });
    if (!committed) {
        // The text stays in the pane with its modified flag, to be corrected or saved again.
        QTimer::singleShot(0, cMemo, [this] {
            if (!cMemo->isHidden())
                cMemo->setFocus();
        });
        return;
    }
    SetRowHeight(Calendar.Day);
    setNavigationEnabled(true);
    setWindowTitle(plainCaption());
    if (Settings.optionHideEdit) {
        cMemo->hide();
        layoutControls();
    }
}
