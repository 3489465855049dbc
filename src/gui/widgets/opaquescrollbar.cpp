#include "gui/widgets/opaquescrollbar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QScrollBar>
#include <QStyle>

#include <optional>

namespace {

// Whether the bar's own paint, without any background, covers each of its pixels; no
// answer while it has no size or gets another one as it is polished for the paint.
std::optional<bool> paintsEveryPixel(QScrollBar* bar) {
    if (bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
        return false;
    bar->ensurePolished();
    const QSize size = bar->size();
    if (size.isEmpty())
        return std::nullopt;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    if (bar->size() != size)
        return std::nullopt;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

class OpaqueScrollBar : public QObject {
public:
    explicit OpaqueScrollBar(QScrollBar* bar) : QObject(bar), m_bar(bar) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            if (m_asked) // its look does not depend on its size
                break;
            [[fallthrough]];
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
            if (!m_asking) // polishing the bar for the paint sends some of these
                ask();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Only a shown bar has its final size; a hidden one is asked again when it shows.
    void ask() {
        std::optional<bool> opaque;
        if (m_bar->isVisible()) {
            m_asking = true;
            opaque = paintsEveryPixel(m_bar);
            m_asking = false;
        }
        m_asked = opaque.has_value();
        m_bar->setAttribute(Qt::WA_OpaquePaintEvent, opaque.value_or(false));
    }

    QScrollBar* m_bar;
    bool m_asked = false;
    bool m_asking = false;
};

} // namespace

void leaveOpaqueScrollBarOutOfRepaints(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    bar->installEventFilter(new OpaqueScrollBar(bar));
}
