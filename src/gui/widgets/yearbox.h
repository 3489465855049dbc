#pragma once

#include <QLineEdit>

// The year box: four optional digit positions, an unfilled one shown as "_".
class TYearBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TYearBox(QWidget* parent = nullptr);

    // The text the program reads: the typed digits, unfilled positions at the
    // end left out, unfilled positions between or before digits read as
    // spaces ("2030", "20", "2 3", "").
    QString maskedText() const;

Q_SIGNALS:
    // Every typed character, Return as QChar(13), before the box handles it.
    void keyPressed(QChar key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
