#pragma once

#include <QPointer>
#include <QWidget>

// A 2-pixel splitter between a pane and the control on its other side. A drag
// shows a line and resizes only on release; Esc cancels it. Neither side may
// become smaller than 30 pixels. The owner lays the splitter out and applies
// the size it asks for.
class TSplitter : public QWidget {
    Q_OBJECT

public:
    enum Align { alTop, alBottom, alRight };
    Q_ENUM(Align)

    static constexpr int kThickness = 2;
    static constexpr int kMinSize = 30;

    explicit TSplitter(QWidget* parent = nullptr);

    Align align() const { return m_align; }
    void setAlign(Align align);

    // pane: the control the splitter resizes (above a top splitter, below a
    // bottom one, right of a right one); opposite: the control on the other side.
    void setResized(QWidget* pane, QWidget* opposite);

    bool dragging() const { return m_dragging; }

Q_SIGNALS:
    // On release after a drag that changes the pane's size; then moved().
    void resizeRequested(int newPaneSize);
    void moved();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool vertical() const { return m_align != alRight; } // lies along top or bottom
    int paneSize() const;
    int oppositeSize() const;
    int position(const QPoint& globalPos) const;
    int sizeFor(int delta) const; // the pane's size for a drag of delta pixels
    void moveLine(int delta);
    void endDrag();

    Align m_align = alBottom;
    QPointer<QWidget> m_pane;
    QPointer<QWidget> m_opposite;
    QPointer<QWidget> m_line;
    bool m_dragging = false;
    int m_start = 0;    // global pointer coordinate across the splitter at the press
    int m_minDelta = 0; // drag limits that keep both sides at kMinSize
    int m_maxDelta = 0;
    int m_delta = 0;
};
