/*
 * Holds an integer position clamped to m_min..m_max, stepped by two auto-repeating arrow buttons
 * stacked in the widget. Before each step it reads the number from the associated line edit, so
 * typed values are picked up. A step within range writes the new value back to the edit and emits
 * clicked. Neither the widget nor its buttons take the focus, so it stays in the edit.
 */
#include "gui/widgets/updown.h"

#include "gui/widgets/yearbox.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    setFocusPolicy(Qt::NoFocus);
    for (QToolButton* button : {m_up, m_down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        button->setMinimumSize(0, 0);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setObjectName(u"next"_s);
    m_down->setObjectName(u"prev"_s);
    connect(m_up, &QToolButton::clicked, this, [this] { step(btNext); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(btPrev); });
    layoutButtons();
}

void TUpDown::setRange(int min, int max) {
    m_min = min;
    // A max below min collapses the range to min alone.
    m_max = std::max(min, max);
    m_position = std::clamp(m_position, m_min, m_max);
}

void TUpDown::setPosition(int position) {
    m_position = std::clamp(position, m_min, m_max);
    if (m_associate)
        m_associate->setText(QString::number(m_position));
}

void TUpDown::setAssociate(QLineEdit* edit) {
    m_associate = edit;
}

void TUpDown::syncFromAssociate() {
    if (!m_associate)
        return;
    // The year box gives its digits by its own rule, not with the mask's blanks.
    const auto* yearBox = qobject_cast<const TYearBox*>(m_associate);
    const QString text = (yearBox ? yearBox->maskedText() : m_associate->text()).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Text that is not a number leaves the position as it was; a number out of range is clamped.
    if (ok)
        m_position = std::clamp(value, m_min, m_max);
}

bool TUpDown::step(Button button) {
    syncFromAssociate();
    const int next = m_position + (button == btNext ? 1 : -1);
    // At either end there is no wrap-around: no signal, and the result is false.
    if (next < m_min || next > m_max)
        return false;
    setPosition(next);
    Q_EMIT clicked(button);
    return true;
}

void TUpDown::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutButtons();
}

void TUpDown::layoutButtons() {
    // Example: at height 21, the upper button gets 10 pixels and the lower 11.
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}
