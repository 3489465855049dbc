#pragma once

#include <QLineEdit>

// A one-line edit box. With AutoSelect off, entering it by Tab leaves the text unselected
// (Qt would select all of it).
class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    bool AutoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool autoSelect) { m_autoSelect = autoSelect; }

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    bool m_autoSelect = true;
};
