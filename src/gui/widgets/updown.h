#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A spinner: two stacked arrow buttons that step a position within Min..Max,
// without wrapping, repeating while held. It takes no focus.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    enum Button { btNext, btPrev };
    Q_ENUM(Button)

    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void setRange(int min, int max);
    // From the program: clamped to Min..Max, shown in the associate, emits nothing.
    void setPosition(int position);

    // The edit box whose number the spinner steps. A step starts from the
    // box's text when it reads as a number, and writes the new position back.
    void setAssociate(QLineEdit* edit);
    QLineEdit* associate() const { return m_associate; }

    // What the arrows do, also for tests: false when at an end (nothing happens).
    bool step(Button button);

Q_SIGNALS:
    void clicked(TUpDown::Button button);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void syncFromAssociate();
    void layoutButtons();

    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_associate = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};
