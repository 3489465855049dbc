/*
 * Implements the settings dialog's small widgets: a conversion from a picked QColor to the stored
 * colour form, a rounded swatch that paints its stored colour and signals every press, a radio
 * group that lays its buttons out in equal columns on each resize, and a colour picker. The picker
 * either runs Qt's colour dialog or, while one is set, a hook held in a function-local static that
 * every TColorDialog shares.
 */
#include "gui/untCustomControls.h"

#include "gui/widgets/colors.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

// Red goes in the low byte, green in the next and blue in the third, so RGB(0x12, 0x34, 0x56)
// becomes 0x00563412; the top byte is always zero.
TColor fromQColor(const QColor& color) {
    return static_cast<TColor>(static_cast<std::uint32_t>(color.red()) |
                               static_cast<std::uint32_t>(color.green()) << 8 |
                               static_cast<std::uint32_t>(color.blue()) << 16);
}

// ---- TShape --------------------------------------------------------------------

TShape::TShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TShape::setBrushColor(TColor color) {
    m_brush = color;
    update();
}

void TShape::setPenWidth(int width) {
    // Zero or negative widths become 1, so the inset in paintEvent is never negative.
    m_penWidth = std::max(1, width);
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, m_penWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(toQColor(m_brush, palette()));
    // The pen is centred on the path, so insetting by half its width keeps the whole outline
    // inside the widget: a width of 3 shrinks the rectangle by 1.5 px on each side.
    const qreal inset = m_penWidth / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The corners of a rounded rectangle: a quarter of the shorter side.
    const qreal radius = std::min(r.width(), r.height()) / 4;
    p.drawRoundedRect(r, radius, radius);
}

void TShape::mousePressEvent(QMouseEvent* e) {
    e->accept();
    Q_EMIT mouseDown(this);
}

// ---- TRadioGroup -------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_buttons(new QButtonGroup(this)) {
    // Each button's id is its item index, so ItemIndex and setItemIndex use positions in items,
    // and checkedId gives -1 while none is checked.
    for (int i = 0; i < items.size(); ++i) {
        m_buttons->addButton(new QRadioButton(items[i], this), i);
    }
}

int TRadioGroup::ItemIndex() const {
    return m_buttons->checkedId();
}

// An index with no button finds nothing, and the previous choice stays.
void TRadioGroup::setItemIndex(int index) {
    if (QAbstractButton* button = m_buttons->button(index))
        button->setChecked(true);
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    // The items share the width in equal columns, centred in the height below the caption.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect inner =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    const QList<QAbstractButton*> buttons = m_buttons->buttons();
    // Returning here keeps the division below from dividing by zero.
    if (buttons.isEmpty())
        return;
    const int margin = fontMetrics().averageCharWidth();
    // Inner width 200, margin 8 and two buttons give a column of 96: the buttons go to left+8 and
    // left+104, each 88 wide.
    const int column = (inner.width() - margin) / static_cast<int>(buttons.size());
    for (int i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button = buttons[i];
        const int h = button->sizeHint().height();
        button->setGeometry(inner.left() + margin + i * column,
                            inner.top() + (inner.height() - h) / 2, column - margin, h);
    }
}

// ---- TColorDialog --------------------------------------------------------------

namespace {

std::function<std::optional<TColor>(TColor)>& colorDialogHook() {
    static std::function<std::optional<TColor>(TColor)> hook;
    return hook;
}

} // namespace

void TColorDialog::setHook(std::function<std::optional<TColor>(TColor initial)> hook) {
    colorDialogHook() = std::move(hook);
}

bool TColorDialog::Execute(QWidget* parent) {
    std::optional<TColor> picked;
    // A set hook replaces the Qt dialog entirely and is given Color as the opening colour.
    if (const auto& hook = colorDialogHook()) {
        picked = hook(Color);
    } else {
        QColorDialog dialog(toQColor(Color), parent);
        if (dialog.exec() == QDialog::Accepted)
            picked = fromQColor(dialog.selectedColor());
    }
    // A cancelled picker leaves Color as it was.
    if (!picked)
        return false;
    Color = *picked;
    return true;
}
