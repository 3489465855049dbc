/*
 * A thin bar that resizes a pane by drag and drop. A left press computes how far the drag may go
 * so that both the pane and the opposite control keep kMinSize. It then draws a dark line over the
 * splitter in the top-level window and installs an application-wide filter for Esc. Moves only
 * shift that line within the limits. Release or Esc both end in endDrag; only a release that
 * changes the size emits resizeRequested and then moved. The owner applies the new size.
 */
#include "gui/widgets/splitter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <climits>

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setAlign(alBottom);
}

void TSplitter::setAlign(Align align) {
    m_align = align;
    if (vertical()) {
        // Lying along a top or bottom edge, it is as thin as kThickness and as wide as its layout
        // makes it.
        setMinimumSize(0, kThickness);
        setMaximumSize(QWIDGETSIZE_MAX, kThickness);
        setCursor(Qt::SplitVCursor);
    } else {
        setMinimumSize(kThickness, 0);
        setMaximumSize(kThickness, QWIDGETSIZE_MAX);
        setCursor(Qt::SplitHCursor);
    }
}

void TSplitter::setResized(QWidget* pane, QWidget* opposite) {
    m_pane = pane;
    m_opposite = opposite;
}

int TSplitter::paneSize() const {
    return vertical() ? m_pane->height() : m_pane->width();
}

int TSplitter::oppositeSize() const {
    if (!m_opposite)
        return INT_MAX / 2;
    return vertical() ? m_opposite->height() : m_opposite->width();
}

int TSplitter::position(const QPoint& globalPos) const {
    return vertical() ? globalPos.y() : globalPos.x();
}

// Example: a bottom splitter over a 100-pixel pane, dragged 20 pixels down (delta 20), gives 80; a
// top splitter dragged the same way gives 120.
int TSplitter::sizeFor(int delta) const {
    // Moving towards the pane shrinks it; only a top splitter has its pane before it.
    return m_align == alTop ? paneSize() + delta : paneSize() - delta;
}

void TSplitter::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || m_dragging || !m_pane || !m_pane->isVisible())
        return;
    const int pane = paneSize();
    const int opposite = oppositeSize();
    // Example: pane 100, opposite 50: grow 20, shrink 70. A bottom splitter then gets limits
    // -20..70. Dragging up 20 makes the pane 120 and leaves the opposite side 30; dragging down 70
    // leaves the pane 30.
    const int grow = opposite - kMinSize; // how much the pane may grow
    const int shrink = pane - kMinSize;   // and shrink
    if (grow < 0 && shrink < 0)
        return; // neither side can keep its minimum: no drag
    // A side already under kMinSize gets a limit of 0, so the drag can only go the other way and
    // never makes it smaller still.
    const int growMax = std::max(0, grow);
    const int shrinkMax = std::max(0, shrink);
    if (m_align == alTop) {
        m_minDelta = -shrinkMax;
        m_maxDelta = growMax;
    } else {
        m_minDelta = -growMax;
        m_maxDelta = shrinkMax;
    }
    m_dragging = true;
    m_start = position(e->globalPosition().toPoint());
    m_delta = 0;

    QWidget* top = window();
    // The line is a child of the top-level window, so it can be raised above every sibling the
    // splitter sits between.
    auto* line = new QWidget(top);
    // The line must not take the mouse events meant for the splitter or the controls under it.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    line->setPalette(palette);
    // The line starts exactly over the splitter, in window coordinates.
    line->setGeometry(QRect(mapTo(top, QPoint(0, 0)), size()));
    line->show();
    line->raise();
    m_line = line;
    // Esc goes to whatever has the focus; watch for it there.
    qApp->installEventFilter(this);
}

void TSplitter::moveLine(int delta) {
    // The clamp keeps both sides at kMinSize whatever the pointer does.
    m_delta = std::clamp(delta, m_minDelta, m_maxDelta);
    if (!m_line)
        return;
    QPoint origin = mapTo(window(), QPoint(0, 0));
    if (vertical())
        origin.ry() += m_delta;
    else
        origin.rx() += m_delta;
    m_line->move(origin);
}

void TSplitter::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging)
        moveLine(position(e->globalPosition().toPoint()) - m_start);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_dragging || e->button() != Qt::LeftButton)
        return;
    moveLine(position(e->globalPosition().toPoint()) - m_start);
    // m_pane is a QPointer: if the pane was destroyed during the drag, it is null and nothing is
    // emitted.
    const bool alive = m_pane;
    const int oldSize = alive ? paneSize() : 0;
    const int newSize = alive ? sizeFor(m_delta) : 0;
    // The drag ends before the signals, so their handlers already see dragging() false.
    endDrag();
    if (!alive || newSize == oldSize)
        return;
    Q_EMIT resizeRequested(newSize);
    Q_EMIT moved();
}

bool TSplitter::eventFilter(QObject* watched, QEvent* e) {
    // Accepting the ShortcutOverride keeps Esc from firing a shortcut and lets the KeyPress
    // follow, which this filter catches again and uses to end the drag.
    const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride;
    if (m_dragging && key && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        if (e->type() == QEvent::KeyPress)
            endDrag();
        e->accept();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TSplitter::endDrag() {
    m_dragging = false;
    qApp->removeEventFilter(this);
    // m_line is a QPointer: it is null if the window already deleted the line, and deleting null
    // does nothing.
    delete m_line;
}
