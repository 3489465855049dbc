/*
 * Finds out whether a widget's style draws its frame differently with the focus. It paints a small
 * frame into two images, with and without the focus flag, and compares them. Only when they differ
 * is the strip between the widget's rect and its contents rect repainted. Answers are kept in a
 * static list keyed on style, palette, widget class, state and frame geometry.
 */
#include "gui/widgets/framefocus.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <vector>

namespace {

struct Asked {
    const QStyle* style;
    qint64 palette;
    const QMetaObject* kind;
    QStyle::State state;
    int shape;
    int lineWidth;
    int midLineWidth;
    bool shows;
};

QImage drawn(const QWidget* widget, QStyleOptionFrame option, bool focus) {
    // A fixed 24 by 24 rect keeps the answer independent of the widget's size. The transparent
    // fill makes only the style's own pixels count.
    option.rect = QRect(0, 0, 24, 24);
    option.state.setFlag(QStyle::State_HasFocus, focus);
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, widget);
    return image;
}

bool frameShowsFocus(const QWidget* widget, const QStyleOptionFrame& option) {
    static std::vector<Asked> asked; // a handful: one per kind of framed widget and state
    // The focus flag is masked out of the key because both drawings set it themselves. Otherwise a
    // focused and an unfocused widget would each be asked separately.
    const QStyle::State state = option.state & ~QStyle::State_HasFocus;
    for (const Asked& a : asked) {
        if (a.style == widget->style() && a.palette == option.palette.cacheKey() &&
            a.kind == widget->metaObject() && a.state == state && a.shape == option.frameShape &&
            a.lineWidth == option.lineWidth && a.midLineWidth == option.midLineWidth)
            return a.shows;
    }
    // Clearing the whole list keeps it at 32 entries at most; later lookups simply draw again.
    if (asked.size() >= 32) // styles or palettes changed many times over
        asked.clear();
    const bool shows = drawn(widget, option, true) != drawn(widget, option, false);
    asked.push_back({widget->style(), option.palette.cacheKey(), widget->metaObject(), state,
                     option.frameShape, option.lineWidth, option.midLineWidth, shows});
    return shows;
}

} // namespace

void updateFrameForFocus(QWidget* widget, const QStyleOptionFrame& option) {
    // A 100x50 widget with a 2-pixel frame repaints only the 2-pixel border around its 96x46
    // interior.
    if (frameShowsFocus(widget, option))
        widget->update(QRegion(widget->rect()).subtracted(widget->contentsRect()));
}
