// The shown month file and the Todo note changed behind the program's back (a synchronised
// folder, a text editor): read again while nothing typed is at stake, and never written over
// unseen.
#include "gui/untMain.h"

#include "gui/filewatch.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/stringgrid.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <QFileInfo>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

// Only a file can be read again or hold bytes a write would replace: a file gone or a folder
// in its place is left to the save, which reports what it cannot write.
bool isFile(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

} // namespace

// The note is known as it was read into the pane, not as it is by the time of this look.
void TfrmMain::installWatch(const FileVersion& todoRead) {
    m_watch = new TFileWatch(this);
    m_watch->watch(kTodoFileName, todoRead);
    connect(m_watch, &TFileWatch::changedOnDisk, this,
            guardedSlot(this, &TfrmMain::fileChangedOnDisk));
    connect(memoTodo, &TMemoPane::exited, this, guardedSlot(this, &TfrmMain::reloadTodo));
}

// A month shown from its file is remembered as the build read it; an unreadable one is
// looked at as it is now.
void TfrmMain::watchShownMonth() {
    const std::string file = ScheduleFileName(Calendar.Year, Calendar.Month);
    const bool read = m_month == Month::Loaded;
    if (file != m_watchedMonth) {
        if (!m_watchedMonth.empty())
            m_watch->unwatch(m_watchedMonth);
        m_watchedMonth = file;
        if (read)
            m_watch->watch(file, Calendar.MonthFile);
        else
            m_watch->watch(file);
    } else if (read) {
        m_watch->remember(file, Calendar.MonthFile);
    } else {
        m_watch->remember(file);
    }
    m_monthReloadDue = false;
}

void TfrmMain::fileChangedOnDisk(const QString& path) {
    const std::string file = path.toStdString();
    if (file == kTodoFileName) {
        reloadTodo();
    } else if (file == m_watchedMonth) {
        if (editInProgress())
            m_monthReloadDue = true; // read when the edit ends; a commit asks first
        else
            reloadMonth();
    }
}

// A file that is gone keeps its texts on screen: the next commit writes them all again, where
// an empty month would lose every other day's text.
void TfrmMain::reloadMonth() {
    if (m_month == Month::None || !m_watch->changedSince(m_watchedMonth) || !isFile(m_watchedMonth))
        return;
    showMonthAgain(); // an unreadable file leaves the month on screen as it was, and is reported
}

// The build scrolls to the selected day; reading the same month again leaves the table where the
// user scrolled it.
void TfrmMain::showMonthAgain() {
    const int top = grdCal->TopRow();
    ShowMonth();
    grdCal->setTopRow(top);
}

void TfrmMain::reloadMonthAfterEdit() {
    if (m_monthReloadDue) {
        m_monthReloadDue = false;
        reloadMonth();
    }
}

// Asks before a commit writes over a month file changed since it was read. 読み直す shows
// the file's texts in the grid and leaves the typed text in the pane, still to be committed.
bool TfrmMain::confirmMonthSave() {
    const std::string& file = m_watchedMonth;
    if (!m_watch->changedSince(file) || !isFile(file))
        return true;
    switch (askConflict(file, m_watch->changedAt(file))) {
    case ConflictAnswer::Overwrite:
        return true;
    case ConflictAnswer::Cancel:
        return false;
    case ConflictAnswer::Reload:
        break;
    }
    const std::string typed = cMemo->Text();
    showMonthAgain(); // loads the pane from the grid
    cMemo->setText(typed);
    cMemo->setModified(true);
    setWindowTitle(plainCaption() + u" （更新）"_s);
    return false;
}

// The Todo pane has no edit mode: a change on disk is shown unless the pane holds something
// typed and not yet saved (that waits for the close, which asks). The cursor and the scroll
// position stay where they were.
void TfrmMain::reloadTodo() {
    if (memoTodo->Modified() || memoTodo->composing() || !m_watch->changedSince(kTodoFileName) ||
        !isFile(kTodoFileName))
        return;
    FileVersion read;
    const std::string bytes = ReadFile(kTodoFileName, &read);
    const int cursor = memoTodo->textCursor().position();
    const int scroll = memoTodo->verticalScrollBar()->value();
    memoTodo->setText(ParseTodo(bytes));
    memoTodo->setModified(false);
    m_todoFileHasNul = TodoFileHasNul(bytes);
    m_watch->remember(kTodoFileName, read);
    QTextCursor moved = memoTodo->textCursor();
    moved.setPosition(std::min(cursor, memoTodo->document()->characterCount() - 1));
    memoTodo->setTextCursor(moved);
    memoTodo->verticalScrollBar()->setValue(scroll);
}

// The Todo note at close. A note changed on disk since it was read is never written over
// unseen: with nothing typed in the pane the file is left as it is, else the question.
// 読み直す puts the file's lines in the pane with the typed lines it lacks after them. A note
// left as it was read from a file with NULs leaves that file as it is.
bool TfrmMain::saveTodo() {
    std::string text;
    try {
        text = memoTodo->Text();
    } catch (const EEncodeError& e) {
        throw EEncodeError(e.message() + u"（Todo）"_s); // told apart from the edit pane's
    }
    const bool changedOnDisk = m_watch->changedSince(kTodoFileName);
    if (changedOnDisk && isFile(kTodoFileName)) {
        if (!memoTodo->Modified())
            return true;
        switch (askConflict(kTodoFileName, m_watch->changedAt(kTodoFileName))) {
        case ConflictAnswer::Overwrite:
            break;
        case ConflictAnswer::Cancel:
            return false;
        case ConflictAnswer::Reload: {
            FileVersion read;
            const std::string bytes = ReadFile(kTodoFileName, &read);
            memoTodo->setText(keepBothNotes(ParseTodo(bytes), text));
            memoTodo->setModified(true);
            m_todoFileHasNul = TodoFileHasNul(bytes);
            m_watch->remember(kTodoFileName, read);
            return false;
        }
        }
    }
    // Unchanged, the note is what the file holds but for its NULs: the file stays as it is.
    if (!memoTodo->Modified() && m_todoFileHasNul && !changedOnDisk)
        return true;
    FileVersion written;
    SaveTodo(text, &written);
    m_watch->remember(kTodoFileName, written);
    return true;
}
