// Painting of the month table, row heights and the scroll position.
#include "gui/untMain.h"

#include "core/holidays_jp.h"
#include "core/hollyday.h"
#include "gui/widgets/colors.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/stringgrid.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const std::string& kSaturday = kWeekdayNames[6];
const std::string& kSunday = kWeekdayNames[0];

} // namespace

int TfrmMain::characterHeight() const {
    return ::characterHeight(grdCal->font(), grdCal);
}

void TfrmMain::grdCalDrawCell(QPainter& p, int col, int row, const QRect& rect, bool focused) {
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right() + 1; // exclusive
    const int bottom = rect.bottom() + 1;
    const std::string& weekday = grdCal->Cell(1, row);

    if (col < grdCal->FixedCols()) {
        TColor back = Settings.colorBNormal;
        TColor font = Settings.colorFNormal;
        if (weekday == kSaturday) {
            back = Settings.colorBSaturday;
            font = Settings.colorFSaturday;
        } else if (weekday == kSunday) {
            back = Settings.colorBSunday;
            font = Settings.colorFSunday;
        }
        // The user's entries win over Japan's national holidays.
        if (!Hollyday.GetName(Calendar.Month, row).empty()) {
            back = Hollyday.GetBackColor(Calendar.Month, row, Settings);
            font = Hollyday.GetFontColor(Calendar.Month, row, Settings);
        } else if (Settings.optionAutoHoliday && row > 0 &&
                   !NationalHolidayName(Calendar.Year, Calendar.Month, row).empty()) {
            back = Settings.colorBHollyday;
            font = Settings.colorFHollyday;
        }
        if (Calendar.Year == Calendar.TodayYear && Calendar.Month == Calendar.TodayMonth &&
            row == Calendar.TodayDay) {
            back = Settings.colorBToday;
            font = Settings.colorFToday;
        }
        p.fillRect(rect, toQColor(back));
        p.setPen(toQColor(font));
        p.setClipRect(rect);
        p.drawText(QRect(left + 2, top + 2, right - left - 2, bottom - top - 2),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, grdCal->CellText(col, row));
        p.setClipping(false);
    }

    // The week ends with a gray line under Sunday, across all three columns: each cell's
    // piece also covers the grid line at its right, so the line runs unbroken.
    if (weekday == kSunday) {
        p.fillRect(QRect(left, bottom - 1, right - left + grdCal->GridLineWidth(), 2),
                   toQColor(clGray));
    }

    if (col >= grdCal->FixedCols()) {
        // The grid has put the cell's base colours (highlight while unfocused) into the painter.
        const QColor back = p.brush().color();
        const QColor font = p.pen().color();
        const int h = characterHeight();
        // A row may be far taller than the grid: lines below its visible part are not drawn.
        const int linesEnd = std::min(bottom - 1, grdCal->clientHeight());
        int lineTop = top + 1;
        p.setPen(font);
        // Lines end at CR LF only; a text ending in CR LF has an empty last line.
        for (QStringView line : QStringView(grdCal->CellText(col, row)).tokenize(u"\r\n")) {
            if (lineTop >= linesEnd)
                break;
            const QRect area(left + 1, lineTop, right - 1 - (left + 1), bottom - 1 - lineTop);
            p.fillRect(area, back);
            p.setClipRect(area);
            m_lines.draw(p, area, line);
            p.setClipping(false);
            lineTop += h;
        }
    }

    if (focused) {
        QPen pen(toQColor(clNavy));
        pen.setWidth(3);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(left + 1, top + 1, right - left - 3, bottom - top - 3));
    }
}

void TfrmMain::SetRowHeight(int row) {
    const long long h = characterHeight();
    const long long base = h * 3 / 2;
    const std::string& text = grdCal->Cell(2, row);
    long long lines = 1;
    for (size_t pos = text.find("\r\n"); pos != std::string::npos;
         pos = text.find("\r\n", pos + 2)) {
        if (pos + 2 < text.size())
            ++lines;
    }
    grdCal->setRowHeight(row, static_cast<int>(std::min<long long>(base + (lines - 1) * h,
                                                                   TStringGrid::kMaxRowHeight)));
}

int TfrmMain::gridHeight() const {
    const int client = grdCal->clientHeight();
    const int line = grdCal->GridLineWidth();
    int sum = 0;
    for (int row = grdCal->TopRow(); row < grdCal->RowCount(); ++row) {
        sum += grdCal->RowHeight(row) + line;
        if (sum > client + line)
            return client;
    }
    return sum;
}

// Side by side the grid is narrower than the window: the text column then fills the grid's
// own client width (its three grid lines included), so nothing hides past its edge.
void TfrmMain::fitTextColumnToGrid() {
    grdCal->setColWidth(2, grdCal->clientWidth() - grdCal->ColWidth(0) - grdCal->ColWidth(1) -
                               3 * grdCal->GridLineWidth());
}

// Painting waits for the event loop, so the grid need not be hidden while it is arranged.
void TfrmMain::ArrangeGrid() {
    const QFontMetrics metrics(grdCal->font(), grdCal);
    int w0 = metrics.horizontalAdvance(u"33"_s);
    w0 += w0 / 2;
    grdCal->setColWidth(0, w0);
    int w1 = metrics.horizontalAdvance(u"モ"_s);
    w1 += w1 / 2;
    grdCal->setColWidth(1, w1);
    if (Settings.optionViewUpDown)
        grdCal->setColWidth(2, width() - w0 - w1 - 2);
    else
        fitTextColumnToGrid();

    for (int row = 0; row < grdCal->RowCount(); ++row)
        SetRowHeight(row);
    grdCal->setRow(Calendar.Day);
    grdCal->setTopRow(Calendar.Day);
    while (grdCal->TopRow() > 0 && gridHeight() < grdCal->clientHeight()) {
        grdCal->setTopRow(grdCal->TopRow() - 1);
        if (gridHeight() == grdCal->clientHeight()) {
            grdCal->setTopRow(grdCal->TopRow() + 1);
            break;
        }
    }
    setWindowTitle(plainCaption());
}
