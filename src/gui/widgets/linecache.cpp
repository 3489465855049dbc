#include "gui/widgets/linecache.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qsizetype kLongestKept = 256;

// Tabs and line breaks are where a laid-out line and drawText differ.
bool hasControlCharacters(QStringView line) {
    for (QChar c : line) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

} // namespace

void TLineCache::draw(QPainter& painter, const QRect& area, QStringView line) {
    if (line.size() > kLongestKept || hasControlCharacters(line)) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.toString());
        return;
    }
    const QString key = line.toString();
    QStaticText* text = m_lines.object(key);
    if (!text) {
        text = new QStaticText(key);
        text->setTextFormat(Qt::PlainText);
        m_lines.insert(key, text, std::max<qsizetype>(1, key.size()));
    }
    // The painter's font and transformation are the layout's: a change lays it out again.
    painter.drawStaticText(area.topLeft(), *text);
}
