#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <string>

// A multi-line pane for CP932 text with CR LF line ends: the edit pane and
// the Todo pane. Vertical scroll bar always shown, lines wrap at the width.
class TMemoPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemoPane(QWidget* parent = nullptr);

    // The text as CP932 bytes, lines separated by CR LF. While the user has not
    // changed it since the program set it, exactly the bytes that were set.
    // Throws EEncodeError naming any character CP932 cannot hold.
    // decoded, when given, gets what decodeCp932 gives for the result.
    std::string Text(QString* decoded = nullptr) const;
    // Shows the bytes, each CR LF, lone CR or lone LF as one line break. A text
    // that would show as it shows now changes nothing and runs no handler;
    // another one replaces the text and emits changed(). Modified is not touched.
    void setText(const std::string& cp932);

    // Set by every change the user makes; the program clears it.
    bool Modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // true: Tab types a tab; false: Tab moves the focus on.
    void setWantTabs(bool want);
    bool wantTabs() const { return !tabChangesFocus(); }

    // An input method is composing (its preedit text is showing).
    bool composing() const { return m_composing; }

    // true: a drop gives the pane the focus first, so the dropped text arrives as typed
    // text; when the pane does not keep the focus (entering was refused), nothing is
    // dropped.
    void setFocusOnDrop(bool focus) { m_focusOnDrop = focus; }

    // Every key press before the pane handles it (not while an input method composes:
    // then Return and Esc are its own). true: the key is handled and types nothing.
    std::function<bool(QKeyEvent* e)> onKeyDown;

Q_SIGNALS:
    // Got the focus; a window switch or a popup closing gives it back without entering.
    void entered();
    // Is losing the focus to another control of the window (not to another window or a
    // popup). Once per entered().
    void exited();
    void changed(); // the text changed, by the user or the program

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QString shownText() const; // line breaks as '\n'
    void documentChanged(int from, int removed, int added);
    bool changesShownText(int from, int removed, int added);
    void releaseHeldCommit();
    void passFocusEvent(QFocusEvent* e);

    std::string m_setBytes;  // what the program set last
    bool m_textIsSet = true; // the user has not changed the text since
    QString m_lastShown;     // to tell real changes from layout or preedit noise
    bool m_settingText = false;
    bool m_modified = false;
    bool m_composing = false;
    QString m_preedit;   // the composition showing, or the last one shown
    QString m_cancelled; // the text of a composition that ended with nothing committed
    QString m_held;      // a commit of that text, until it is known not to be a stale copy
    bool m_holding = false;
    bool m_entered = false; // between entered() and exited()
    bool m_focusOnDrop = false;
};
