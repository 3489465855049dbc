/*
 * Gives the year box a four-digit mask with "_" for unfilled positions, reads the display back in
 * the program's form, and reports typed keys before the line edit handles them.
 */
#include "gui/widgets/yearbox.h"

#include <QKeyEvent>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar kBlank = u'_';

} // namespace

TYearBox::TYearBox(QWidget* parent) : QLineEdit(parent) {
    // "0" makes each of the four positions an optional digit, and ";_" sets the blank character
    // that kBlank matches.
    setInputMask(u"0000;_"_s);
    setInputMethodHints(Qt::ImhDigitsOnly);
}

QString TYearBox::maskedText() const {
    // text() drops the blanks altogether ("2_3_" gives "23"), so read the
    // displayed positions instead.
    QString shown = displayText();
    // Example: a display of "2_3_" loses its trailing blank, then the inner one becomes a space,
    // giving "2 3"; "____" gives "".
    while (!shown.isEmpty() && shown.back() == kBlank)
        shown.chop(1);
    shown.replace(kBlank, u' ');
    return shown;
}

void TYearBox::keyPressEvent(QKeyEvent* e) {
    QChar key;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        key = QChar(13);
    else if (!e->text().isEmpty())
        key = e->text().front();
    if (!key.isNull()) {
        // A slot on keyPressed may delete the box; the guarded pointer then turns null, so the
        // base handler never runs on a destroyed object.
        QPointer<TYearBox> self(this);
        Q_EMIT keyPressed(key);
        if (!self)
            return;
    }
    QLineEdit::keyPressEvent(e);
}
