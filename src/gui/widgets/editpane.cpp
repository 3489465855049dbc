#include "gui/widgets/editpane.h"

#include "gui/widgets/clickfocus.h"
#include "gui/widgets/framefocus.h"
#include "platform/codec.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every kind of line break the document or a text may hold (CR LF, a lone CR or LF, the
// paragraph and line separators) as lineBreak, in one pass.
QString withBreaks(QStringView text, QStringView lineBreak) {
    QString out(text.size() * lineBreak.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    const QChar* const end = text.end();
    for (const QChar* c = text.begin(); c != end; ++c) {
        switch (c->unicode()) {
        case u'\r':
            if (c + 1 != end && c[1] == u'\n')
                ++c;
            [[fallthrough]];
        case u'\n':
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            dst = std::copy(lineBreak.begin(), lineBreak.end(), dst);
            break;
        default:
            *dst++ = *c;
        }
    }
    out.truncate(dst - out.constData());
    if (out.capacity() - out.size() > 1024) // the grid may keep it
        out.squeeze();
    return out;
}

QString normalizeBreaks(QStringView text) {
    return withBreaks(text, u"\n");
}

} // namespace

TMemoPane::TMemoPane(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(false);
    focusOnClickButNotOnScrollBars(this);
    connect(document(), &QTextDocument::contentsChange, this, &TMemoPane::documentChanged);
}

QString TMemoPane::shownText() const {
    // toPlainText would turn non-breaking spaces into spaces; the raw text
    // keeps every character the user typed.
    return normalizeBreaks(document()->toRawText());
}

std::string TMemoPane::Text(QString* decoded) const {
    if (m_textIsSet) {
        if (decoded)
            *decoded = decodeCp932(m_setBytes);
        return m_setBytes;
    }
    QString text = withBreaks(document()->toRawText(), u"\r\n");
    bool decodesBack = false;
    std::string bytes = encodeCp932(text, decoded ? &decodesBack : nullptr);
    if (decoded)
        *decoded = decodesBack ? std::move(text) : decodeCp932(bytes);
    return bytes;
}

void TMemoPane::setText(const std::string& cp932) {
    const QString text = normalizeBreaks(decodeCp932(cp932));
    m_setBytes = cp932;
    m_textIsSet = true;
    if (text == shownText())
        return;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
    m_lastShown = shownText();
    Q_EMIT changed();
}

// A key typed into a long text must not cost a pass over all of it: only the changed range
// is compared with what was shown, and the rest of the shown text is kept.
void TMemoPane::documentChanged(int from, int removed, int added) {
    if (m_settingText)
        return;
    if (!changesShownText(from, removed, added))
        return;
    m_modified = true;
    m_textIsSet = false;
    Q_EMIT changed();
}

// Layout and preedit updates report a range whose characters are unchanged.
bool TMemoPane::changesShownText(int from, int removed, int added) {
    const qsizetype length = document()->characterCount() - 1; // without the final block end
    const bool consistent = from >= 0 && removed >= 0 && added >= 0 &&
                            from + removed <= m_lastShown.size() && from + added <= length &&
                            m_lastShown.size() - removed + added == length;
    if (!consistent) {
        // A range Qt reports for a whole new document can count its final block end.
        const QString shown = shownText();
        if (shown == m_lastShown)
            return false;
        m_lastShown = shown;
        return true;
    }
    QTextCursor range(document());
    range.setPosition(from);
    range.setPosition(from + added, QTextCursor::KeepAnchor);
    const QString now = normalizeBreaks(range.selectedText());
    if (removed == added && QStringView(m_lastShown).sliced(from, removed) == now)
        return false;
    m_lastShown.replace(from, removed, now);
    return true;
}

void TMemoPane::setWantTabs(bool want) {
    setTabChangesFocus(!want);
}

void TMemoPane::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_composing) {
        // The input method owns Return and Esc while it composes: they confirm or
        // cancel the conversion and must neither reach the window nor break the line.
        if (isReturn || key == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (onKeyDown) {
        QPointer<TMemoPane> self(this);
        const bool handled = onKeyDown(e);
        if (!self)
            return;
        if (handled) {
            e->accept();
            return;
        }
    }
    if (isReturn && (e->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Return types a line break, as in a plain multi-line box; Qt would type nothing.
        QKeyEvent plain(e->type(), key, e->modifiers() & ~Qt::ControlModifier, e->text(),
                        e->isAutoRepeat(), static_cast<quint16>(e->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        e->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TMemoPane::dropEvent(QDropEvent* e) {
    if (m_focusOnDrop && window()->focusWidget() != this) {
        // In a window that is not active this only makes the pane the one to get the focus
        // (and so enter) when the window is activated.
        QPointer<TMemoPane> self(this);
        setFocus(Qt::OtherFocusReason);
        if (!self)
            return;
        if (window()->focusWidget() != this) {
            e->ignore();
            return;
        }
    }
    QPlainTextEdit::dropEvent(e);
}

// A composition cancelled with Esc (or deleted to nothing) ends with an empty preedit and no
// commit. Qt's IBus context keeps a copy of that preedit and commits it when the focus next
// moves or the window is deactivated, right before the pane gets FocusAboutToChange: every exit
// of edit mode would save the text the user threw away. A commit of the cancelled text is
// therefore held back and dropped when that event follows; any other event lets it through.
// (Resetting the input context at the cancel clears the copy too, but loses the keys typed
// right after the Esc that are still on their way through the input method.)
void TMemoPane::inputMethodEvent(QInputMethodEvent* e) {
    const QString preedit = e->preeditString();
    const QString commit = e->commitString();
    if (!m_composing && preedit.isEmpty() && e->replacementLength() == 0 && !commit.isEmpty() &&
        commit == m_cancelled) {
        releaseHeldCommit();
        m_held = commit;
        m_holding = true;
        QTimer::singleShot(0, this, &TMemoPane::releaseHeldCommit);
        e->accept();
        return;
    }
    releaseHeldCommit();
    const bool wasComposing = m_composing;
    m_composing = !preedit.isEmpty();
    if (m_composing) {
        m_preedit = preedit;
        m_cancelled.clear();
    } else if (!commit.isEmpty()) {
        m_cancelled.clear();
    } else if (wasComposing) {
        m_cancelled = m_preedit;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void TMemoPane::releaseHeldCommit() {
    if (!m_holding)
        return;
    m_holding = false;
    m_cancelled.clear();
    QInputMethodEvent commit;
    commit.setCommitString(std::exchange(m_held, QString()));
    QPlainTextEdit::inputMethodEvent(&commit);
}

bool TMemoPane::event(QEvent* e) {
    if (m_holding && e->type() == QEvent::FocusAboutToChange) {
        m_holding = false;
        m_held.clear();
        m_cancelled.clear();
    } else if (m_holding && e->type() != QEvent::InputMethod) {
        releaseHeldCommit();
    }
    return QPlainTextEdit::event(e);
}

// QWidget repaints the whole pane, every visible line, when the focus comes or goes. The
// text control repaints the cursor and the selection itself; of the rest only the frame
// may change, with some styles.
void TMemoPane::passFocusEvent(QFocusEvent* e) {
    // Only where updates are on: updates an ancestor turned off (a tab page being changed) are
    // its to turn on again, and Qt does that only in children it still finds turned off.
    const bool hold = updatesEnabled();
    if (hold)
        setAttribute(Qt::WA_UpdatesDisabled, true); // this widget's own update only
    if (e->gotFocus())
        QPlainTextEdit::focusInEvent(e);
    else
        QPlainTextEdit::focusOutEvent(e);
    if (hold)
        setAttribute(Qt::WA_UpdatesDisabled, false);
    QStyleOptionFrame option;
    initStyleOption(&option);
    updateFrameForFocus(this, option);
}

void TMemoPane::focusInEvent(QFocusEvent* e) {
    passFocusEvent(e);
    // Coming back from another window or a popup is not entering; the first
    // focus a window's activation gives is.
    if (m_entered)
        return;
    m_entered = true;
    Q_EMIT entered();
}

void TMemoPane::focusOutEvent(QFocusEvent* e) {
    // A composition cannot outlive the focus.
    m_composing = false;
    passFocusEvent(e);
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    if (!m_entered)
        return;
    m_entered = false;
    Q_EMIT exited();
}
