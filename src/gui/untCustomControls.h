#pragma once

// The settings dialog's own small controls: the colour shapes, the radio group
// and the colour picker.

#include "core/settings.h"

#include <QGroupBox>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QColor;

// A stored colour for an RGB colour the picker gave: 0x00BBGGRR.
TColor fromQColor(const QColor& color);

// A rounded rectangle filled with a stored colour, outlined in black. Reports
// every mouse press, whatever the button.
class TShape : public QWidget {
    Q_OBJECT

public:
    explicit TShape(QWidget* parent = nullptr);

    // The stored value: a system colour stays a system colour.
    TColor brushColor() const { return m_brush; }
    void setBrushColor(TColor color);
    void setPenWidth(int width);

Q_SIGNALS:
    void mouseDown(TShape* sender);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TColor m_brush = clWhite;
    int m_penWidth = 3;
};

// A captioned group of radio buttons laid out side by side; exactly one is
// chosen once the program has chosen one.
class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const; // -1 while none is chosen
    void setItemIndex(int index);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QButtonGroup* m_buttons;
};

// The colour picker. It opens on the colour last confirmed in it, not on the
// colour being replaced, and keeps the confirmed colour in Color.
class TColorDialog {
public:
    TColor Color = clBlack;

    // Runs the picker modally; true when the user confirmed a colour.
    bool Execute(QWidget* parent);

    // Test hook: while set, no picker is shown; the hook gets the colour the
    // picker would open on and gives the confirmed colour, or nothing for a
    // cancelled picker. An empty function removes the hook.
    static void setHook(std::function<std::optional<TColor>(TColor initial)> hook);
};
