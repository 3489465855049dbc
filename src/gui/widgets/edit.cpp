#include "gui/widgets/edit.h"

#include <QFocusEvent>

void TEdit::focusInEvent(QFocusEvent* e) {
    const Qt::FocusReason reason = e->reason();
    const bool byKey = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::ShortcutFocusReason;
    if (m_autoSelect || !byKey) {
        QLineEdit::focusInEvent(e);
        return;
    }
    // Qt selects all on these reasons only; the box is entered as a click would enter it.
    QFocusEvent plain(e->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
}
