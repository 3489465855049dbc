#pragma once

#include <QLineEdit>

#include <functional>

// The year box: four optional digit positions, an unfilled one shown as "_".
class TYearBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TYearBox(QWidget* parent = nullptr);

    // The text the program reads: the typed digits, unfilled positions at the
    // end left out, unfilled positions between or before digits read as
    // spaces ("2030", "20", "2 3", "").
    QString maskedText() const;

    // Every typed character, Return as QChar(13), before the box handles it.
    std::function<void(QChar key)> onKeyPress;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
