// Find across every month: opening the find window and showing what it found.
#include "gui/untMain.h"

#include "gui/untFind.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/stringgrid.h"

#include <QAction>
#include <QTextBlock>

using namespace Qt::StringLiterals;

// Ctrl+F while the grid has the focus, and the same entry in the grid's menu.
void TfrmMain::installFind() {
    actFind = new QAction(u"検索..."_s, grdCal);
    actFind->setObjectName(u"actFind"_s);
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actFind->setShortcutContext(Qt::WidgetShortcut);
    grdCal->addAction(actFind);
    grdCal->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actFind, &QAction::triggered, this, guardedSlot(this, &TfrmMain::actFindExecute));
}

// An edit in progress: the pane has the focus (the navigation controls are off), or a
// commit failed and its text waits in the pane.
bool TfrmMain::editInProgress() const {
    return editPending() || focusWidget() == cMemo;
}

void TfrmMain::actFindExecute() {
    if (editPending()) {
        // As every key in the grid: a text that could not be saved comes first.
        enterEditMode();
        return;
    }
    if (!frmFind) {
        frmFind = new TfrmFind(this);
        frmFind->todoText = [this] {
            return memoTodo->toPlainText();
        };
        connect(frmFind, &TfrmFind::resultChosen, this,
                guardedSlot(this, &TfrmMain::frmFindResultChosen));
    }
    frmFind->open();
}

// A day or a month memo is shown as the navigation controls show a date; the Todo note
// gets the focus with the match selected. While an edit is in progress nothing moves and
// the user is taken back to it, as the disabled navigation controls would. The find
// window stays open for the next result.
void TfrmMain::frmFindResultChosen(const FindHit& hit) {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    if (editInProgress()) {
        enterEditMode();
        return;
    }
    if (hit.place != FindPlace::Todo) {
        navigateTo(hit.year, hit.month, hit.day);
        return;
    }
    memoTodo->setFocus(Qt::OtherFocusReason);
    for (QTextBlock block = memoTodo->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() != hit.line)
            continue;
        QTextCursor cursor(block);
        if (!hit.spans.isEmpty()) {
            cursor.setPosition(block.position() + static_cast<int>(hit.spans.front().start));
            cursor.setPosition(cursor.position() + static_cast<int>(hit.spans.front().length),
                               QTextCursor::KeepAnchor);
        }
        memoTodo->setTextCursor(cursor);
        break;
    }
}
