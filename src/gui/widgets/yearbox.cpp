#include "gui/widgets/yearbox.h"

#include <QKeyEvent>
#include <QPointer>

namespace {

constexpr QChar kBlank = u'_';

} // namespace

TYearBox::TYearBox(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("0000;_"));
    setInputMethodHints(Qt::ImhDigitsOnly);
}

QString TYearBox::maskedText() const {
    // text() drops the blanks altogether ("2_3_" gives "23"), so read the
    // displayed positions instead.
    QString shown = displayText();
    while (!shown.isEmpty() && shown.back() == kBlank)
        shown.chop(1);
    shown.replace(kBlank, u' ');
    return shown;
}

void TYearBox::keyPressEvent(QKeyEvent* e) {
    if (onKeyPress) {
        QChar key;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            key = QChar(13);
        else if (!e->text().isEmpty())
            key = e->text().front();
        if (!key.isNull()) {
            QPointer<TYearBox> self(this);
            onKeyPress(key);
            if (!self)
                return;
        }
    }
    QLineEdit::keyPressEvent(e);
}
