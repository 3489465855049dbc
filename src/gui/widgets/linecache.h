#pragma once

#include <QCache>
#include <QStaticText>
#include <QString>

class QPainter;
class QRect;

// Draws one line of text as QPainter::drawText draws it with AlignLeft | AlignTop |
// TextSingleLine, keeping the line's layout: a repaint of lines drawn before (a commit, a
// change of focus or of the selection, a month shown again) skips the shaping, most of what a
// line costs. Bounded: short lines only, a few hundred of them.
class TLineCache {
public:
    void draw(QPainter& painter, const QRect& area, QStringView line);

private:
    QCache<QString, QStaticText> m_lines{16384}; // their cost: their length
};
