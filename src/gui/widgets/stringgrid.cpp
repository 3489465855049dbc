/*
 * Holds rows of three CP932 byte strings next to their decoded QStrings, per-row heights, a
 * current row and a top row, and paints them in a scroll area's viewport. Layout is found by
 * walking row heights from m_topRow, each row followed by a one-pixel grid line, so cellRect,
 * rowAt, visibleRowCount, maxTopRow and paintEvent agree. Keys, clicks and setRow change the row
 * through selectRow, which asks onSelectCell and may be refused. setRows bypasses onSelectCell,
 * and a shrinking setRowCount cannot be refused. The vertical scroll bar mirrors m_topRow:
 * updateScrollBar pushes the top row out, and scrollContentsBy pulls the user's scrolling back in.
 * Because handlers may delete the grid, calls into them are guarded with a QPointer.
 */
#include "gui/widgets/stringgrid.h"

#include "gui/widgets/clickfocus.h"
#include "gui/widgets/framefocus.h"
#include "platform/codec.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QColor kGridLineColor(0xC0, 0xC0, 0xC0);
constexpr int kRowsPerWheelStep = 3;
constexpr int kBorderGrip = 2; // pixels either side of a row border that grab it

// Without a drawing handler a cell shows its first line.
QStringView firstLine(const QString& text) {
    // Example: "a\r\nb" gives "a"; a text without a line break comes back whole.
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return QStringView(text).left(end);
}

} // namespace

TStringGrid::TStringGrid(QWidget* parent)
    : QAbstractScrollArea(parent), m_rows(kInitialRows), m_texts(kInitialRows),
      m_rowHeights(kInitialRows, kInitialRowHeight) {
    focusOnClickButNotOnScrollBars(this);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // paintEvent fills every pixel first: a changed row need not bring up the window's
    // background and the frame behind it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The colours are read from the palette once, here; later palette changes do not reach them.
    m_fixedColor = palette().color(QPalette::Button);
    m_color = palette().color(QPalette::Base);
    m_textColor = palette().color(QPalette::Text);
    // The scroll bar's value is a row index, not pixels, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    updateScrollBar();
}

void TStringGrid::setRowCount(int n) {
    // Zero or a negative count becomes one row, so m_row and m_topRow always have a row to point
    // at.
    n = std::max(1, n);
    if (n == RowCount())
        return;
    m_rows.resize(static_cast<std::size_t>(n));
    m_texts.resize(static_cast<std::size_t>(n));
    // Added rows get the current default height; kept rows keep theirs.
    m_rowHeights.resize(static_cast<std::size_t>(n), m_defaultRowHeight);
    if (m_topRow >= n)
        m_topRow = n - 1;
    // Cancels a border drag on a row that is gone.
    if (m_sizingRow >= n)
        m_sizingRow = -1;
    if (m_row >= n) {
        // The row is gone: the move cannot be refused.
        QPointer<TStringGrid> self(this);
        // selectRow runs onSelectCell, which may delete the grid; self turns null then.
        selectRow(n - 1, false);
        if (!self)
            return;
    }
    updateScrollBar();
    viewport()->update();
}

// Out-of-range cells return a reference to one shared empty string, valid for the life of the
// program.
const std::string& TStringGrid::Cell(int col, int row) const {
    static const std::string empty;
    if (col < 0 || col >= kColCount || row < 0 || row >= RowCount())
        return empty;
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::setCell(int col, int row, std::string text) {
    QString decoded = decodeCp932(text);
    setCell(col, row, std::move(text), std::move(decoded));
}

void TStringGrid::setCell(int col, int row, std::string text, QString decoded) {
    if (col < 0 || col >= kColCount || row < 0 || row >= RowCount())
        return;
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    // m_texts and m_rows are kept index for index in step; only this cell is decoded.
    m_texts[r][c] = std::move(decoded);
    m_rows[r][c] = std::move(text);
    // Only this row and the grid line under it repaint.
    updateRow(row, false);
}

const QString& TStringGrid::CellText(int col, int row) const {
    static const QString empty;
    if (col < 0 || col >= kColCount || row < 0 || row >= RowCount())
        return empty;
    return m_texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// A column outside the grid gives one empty string per row.
std::vector<std::string> TStringGrid::Cols(int col) const {
    std::vector<std::string> texts;
    texts.reserve(m_rows.size());
    for (int row = 0; row < RowCount(); ++row)
        texts.push_back(Cell(col, row));
    return texts;
}

void TStringGrid::setRows(std::vector<RowCells> rows, int currentRow) {
    // An empty vector becomes one row of empty cells, keeping the at-least-one-row rule.
    if (rows.empty())
        rows.resize(1);
    std::vector<RowTexts> texts(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            texts[r][c] = decodeCp932(rows[r][c]);
    }
    m_rows = std::move(rows);
    m_texts = std::move(texts);
    m_rowHeights.assign(m_rows.size(), m_defaultRowHeight);
    // No onSelectCell here. Example: currentRow 10 with 4 rows becomes 3, and -1 becomes 0.
    m_row = std::clamp(currentRow, 0, RowCount() - 1);
    m_topRow = std::min(m_topRow, RowCount() - 1);
    m_sizingRow = -1;
    updateScrollBar();
    viewport()->update();
}

void TStringGrid::setRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    selectRow(row, true);
}

// Returns true only when m_row changed. The column passed to onSelectCell is always kFixedCols,
// the one column the cursor can be in.
bool TStringGrid::selectRow(int row, bool mayVeto) {
    if (row == m_row)
        return false;
    bool canSelect = true;
    if (onSelectCell) {
        QPointer<TStringGrid> self(this);
        onSelectCell(kFixedCols, row, canSelect);
        if (!self)
            return false;
        // The row may no longer exist even though the grid still does.
        if (row >= RowCount()) // the handler shrank the grid under us
            return false;
    }
    // With mayVeto false, a refusal from the handler is ignored.
    if (!canSelect && mayVeto)
        return false;
    m_row = row;
    scrollRowIntoView(row);
    viewport()->update();
    return true;
}

void TStringGrid::setTopRow(int row) {
    // The clamp is to the grid's rows, not to maxTopRow. updateScrollBar then widens its range so
    // that such a top row still fits.
    m_topRow = std::clamp(row, 0, RowCount() - 1);
    updateScrollBar();
    viewport()->update();
}

int TStringGrid::ColWidth(int col) const {
    if (col < 0 || col >= kColCount)
        return 0;
    return m_colWidths[static_cast<std::size_t>(col)];
}

void TStringGrid::setColWidth(int col, int w) {
    if (col < 0 || col >= kColCount)
        return;
    // A negative width becomes 0.
    m_colWidths[static_cast<std::size_t>(col)] = std::max(0, w);
    viewport()->update();
}

int TStringGrid::RowHeight(int row) const {
    if (row < 0 || row >= RowCount())
        return 0;
    return m_rowHeights[static_cast<std::size_t>(row)];
}

void TStringGrid::setRowHeight(int row, int h) {
    if (row < 0 || row >= RowCount())
        return;
    int& height = m_rowHeights[static_cast<std::size_t>(row)];
    // A negative height becomes 0, and anything over kMaxRowHeight is cut down to it.
    h = std::clamp(h, 0, kMaxRowHeight);
    if (h == height)
        return;
    height = h;
    // A new height changes visibleRowCount and maxTopRow, so the scroll bar's page and range must
    // follow.
    updateScrollBar();
    // below is true because every row under this one moves.
    updateRow(row, true);
}

// A row with the grid line under it, where its cells may draw (the week's end line); with
// below, also every row under it, which a new height moves.
void TStringGrid::updateRow(int row, bool below) {
    if (row < m_topRow)
        return; // the rows shown start at the top row
    const QRect rect = cellRect(0, row);
    const int height = clientHeight();
    if (rect.top() >= height)
        return;
    const int bottom = below ? height : rect.bottom() + 1 + GridLineWidth();
    viewport()->update(QRect(0, rect.top(), clientWidth(), bottom - rect.top()));
}

void TStringGrid::setDefaultRowHeight(int h) {
    // Only rows added later by setRowCount, and every row after setRows, take this height;
    // existing rows keep theirs.
    m_defaultRowHeight = std::clamp(h, 0, kMaxRowHeight);
}

int TStringGrid::clientWidth() const {
    return viewport()->width();
}

int TStringGrid::clientHeight() const {
    return viewport()->height();
}

// Each column adds its width and one grid line. With three widths of 64, colLeft(2) is 130 and
// colLeft(kColCount) is 195, the full width including lines.
int TStringGrid::colLeft(int col) const {
    int x = 0;
    for (int c = 0; c < col && c < kColCount; ++c)
        x += ColWidth(c) + GridLineWidth();
    return x;
}

QRect TStringGrid::cellRect(int col, int row) const {
    if (col < 0 || col >= kColCount || row < 0 || row >= RowCount())
        return {};
    int y = 0;
    // At most one of the two loops runs: rows below the top add their bands, and rows above it
    // subtract theirs, giving a negative top.
    for (int r = m_topRow; r < row; ++r)
        y += RowHeight(r) + GridLineWidth();
    for (int r = row; r < m_topRow; ++r)
        y -= RowHeight(r) + GridLineWidth();
    return QRect(colLeft(col), y, ColWidth(col), RowHeight(row));
}

// Each row owns its band, the grid line under it included. With heights of 24 from the top row, y
// 0..24 gives the top row and y 25 the next one.
int TStringGrid::rowAt(int y) const {
    if (y < 0)
        return -1;
    int top = 0;
    for (int r = m_topRow; r < RowCount(); ++r) {
        top += RowHeight(r) + GridLineWidth();
        if (y < top)
            return r;
    }
    return -1;
}

int TStringGrid::colAt(int x) const {
    if (x < 0)
        return -1;
    int left = 0;
    for (int c = 0; c < kColCount; ++c) {
        left += ColWidth(c) + GridLineWidth();
        if (x < left)
            return c;
    }
    return -1;
}

int TStringGrid::visibleRowCount() const {
    // A row counts when its pixels fit; its bottom grid line may be cut off.
    const int limit = clientHeight() + GridLineWidth();
    int sum = 0;
    int count = 0;
    for (int r = m_topRow; r < RowCount(); ++r) {
        sum += RowHeight(r) + GridLineWidth();
        if (sum > limit)
            break;
        ++count;
    }
    return std::max(1, count);
}

// Walks up from the last row while every row from top to the end still fits. Ten rows of 24 in 100
// pixels: sums 25, 50, 75, 100, then 125 > 101, so the result is 6, showing rows 6..9.
int TStringGrid::maxTopRow() const {
    const int limit = clientHeight() + GridLineWidth();
    int top = RowCount() - 1;
    int sum = RowHeight(top) + GridLineWidth();
    while (top > 0 && sum + RowHeight(top - 1) + GridLineWidth() <= limit) {
        --top;
        sum += RowHeight(top) + GridLineWidth();
    }
    return top;
}

void TStringGrid::scrollRowIntoView(int row) {
    int top = m_topRow;
    // A row above the view becomes the top row.
    if (row < top) {
        top = row;
    } else {
        const int limit = clientHeight() + GridLineWidth();
        auto span = [this, row](int from) {
            int sum = 0;
            for (int r = from; r <= row; ++r)
                sum += RowHeight(r) + GridLineWidth();
            return sum;
        };
        // The top advances one row at a time until rows top..row fit. It stops at row itself, even
        // when that row alone is taller than the viewport.
        while (top < row && span(top) > limit)
            ++top;
    }
    if (top != m_topRow)
        setTopRow(top);
}

void TStringGrid::updateScrollBar() {
    // Setting the range may clamp the old value; that must not move TopRow.
    m_syncingScrollBar = true;
    QScrollBar* bar = verticalScrollBar();
    // Taking the max with m_topRow lets a top row set past maxTopRow stay in range, so setValue
    // does not clamp it.
    bar->setRange(0, std::max(maxTopRow(), m_topRow));
    bar->setPageStep(visibleRowCount());
    bar->setValue(m_topRow);
    m_syncingScrollBar = false;
}

void TStringGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
    if (m_syncingScrollBar)
        return;
    // User scrolling arrives here: the bar's value becomes the top row.
    m_topRow = std::clamp(verticalScrollBar()->value(), 0, RowCount() - 1);
    // The page step depends on the new top row, so the bar is set up again.
    updateScrollBar();
    viewport()->update();
}

void TStringGrid::setFixedColor(const QColor& color) {
    m_fixedColor = color;
    viewport()->update();
}

void TStringGrid::setColor(const QColor& color) {
    m_color = color;
    viewport()->update();
}

void TStringGrid::setTextColor(const QColor& color) {
    m_textColor = color;
    viewport()->update();
}

void TStringGrid::baseFill(QPainter& p, int col, int row, const QRect& rect) {
    QColor background = m_color;
    QColor text = m_textColor;
    // Fixed columns always use the fixed colour. The current row is highlighted only while the
    // grid lacks focus; with focus, marking it is left to onDrawCell through its focused argument.
    if (col < kFixedCols) {
        background = m_fixedColor;
    } else if (row == m_row && !hasFocus()) {
        background = palette().color(QPalette::Highlight);
        text = palette().color(QPalette::HighlightedText);
    }
    p.fillRect(rect, background);
    if (!onDrawCell) {
        p.save();
        p.setClipRect(rect);
        p.setPen(text);
        // The text is inset 2 pixels from the cell's top-left corner.
        p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   firstLine(CellText(col, row)).toString());
        p.restore();
    }
    // These are set after the inner restore, so they outlast it and reach onDrawCell within
    // paintEvent's save/restore pair.
    p.setBrush(background);
    p.setPen(text);
}

void TStringGrid::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    p.setFont(font());
    const int width = clientWidth();
    const int height = clientHeight();
    // Covers the area to the right of the columns and below the last row.
    p.fillRect(QRect(0, 0, width, height), m_color);

    // Grid lines first: the cells leave them showing at their right and bottom,
    // and anything a cell's handler draws on a border stays.
    int bottom = 0;
    // Stops at the first row that ends past the viewport's bottom edge.
    for (int r = m_topRow; r < RowCount() && bottom < height; ++r)
        bottom += RowHeight(r) + GridLineWidth();
    // Grid-line colour under every row shown; each cell then leaves one pixel of it to its right
    // and below.
    p.fillRect(QRect(0, 0, colLeft(kColCount), bottom), kGridLineColor);

    // Only the rows the repaint asks for: a changed row or the focus moving repaints one.
    const QRect dirty = e->rect();
    const bool focused = hasFocus();
    int top = 0;
    for (int r = m_topRow; r < RowCount() && top < height; ++r) {
        const int band = RowHeight(r) + GridLineWidth();
        // Bands outside the repaint rect are skipped. Example: dirty rect 50..74 with 25-pixel
        // bands paints only the band starting at 50; 25+25 <= 50 and 75 > 74.
        if (top + band <= dirty.top() || top > dirty.bottom()) {
            top += band;
            continue;
        }
        for (int c = 0; c < kColCount; ++c) {
            const QRect rect(colLeft(c), top, ColWidth(c), RowHeight(r));
            // Later columns lie further right, so none of them can show either.
            if (rect.left() >= width)
                break;
            p.save();
            baseFill(p, c, r, rect);
            if (onDrawCell)
                onDrawCell(p, c, r, rect, focused && c >= kFixedCols && r == m_row);
            p.restore();
        }
        top += band;
    }
}

void TStringGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // A new viewport height changes visibleRowCount and maxTopRow.
    updateScrollBar();
}

bool TStringGrid::handleKey(QKeyEvent* e) {
    if (!onKeyDown)
        return false;
    QPointer<TStringGrid> self(this);
    const bool handled = onKeyDown(e);
    // If the handler deleted the grid, the key counts as handled, so the caller touches no member.
    return handled || !self;
}

bool TStringGrid::event(QEvent* e) {
    // Tab and Backtab move the focus before keyPressEvent would see them; the
    // key handler still gets them first.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Ctrl or Alt with Tab, and Tab the handler leaves alone, go on to the base class's focus
        // chain.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            handleKey(key)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
    if (handleKey(e)) {
        e->accept();
        return;
    }
    const int last = RowCount() - 1;
    const int page = visibleRowCount();
    switch (e->key()) {
    case Qt::Key_Up:
        if (m_row > 0)
            selectRow(m_row - 1, true);
        break;
    case Qt::Key_Down:
        if (m_row < last)
            selectRow(m_row + 1, true);
        break;
    case Qt::Key_PageUp: {
        // Example: page 4, top 10, row 12. selectRow(8) scrolls the top to 8, then
        // setTopRow(min(6, 8)) makes it 6, so row 8 keeps row 12's offset of 2 from the top.
        const int top = std::max(0, m_topRow - page);
        if (m_row > 0 && selectRow(std::max(0, m_row - page), true))
            setTopRow(std::min(top, m_row));
        break;
    }
    case Qt::Key_PageDown: {
        // The top advances by a page, but not past maxTopRow and never backwards. Example: page 4,
        // top 0, row 2, maxTopRow 6. Row 6 is selected and the top becomes min(4, 6) = 4.
        const int top = std::max(m_topRow, std::min(maxTopRow(), m_topRow + page));
        if (m_row < last && selectRow(std::min(last, m_row + page), true)) {
            setTopRow(std::min(top, m_row));
            // Taking min(top, m_row) can leave the row below the view when rows differ in height;
            // this brings it back.
            scrollRowIntoView(m_row);
        }
        break;
    }
    case Qt::Key_Home:
        selectRow(0, true);
        break;
    case Qt::Key_End:
        selectRow(last, true);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Column 2 is the only column the cursor can be in.
        break;
    default:
        // Ignored keys go on to the parent.
        e->ignore();
        return;
    }
    e->accept();
}

int TStringGrid::rowBorderAt(int x, int y) const {
    // Row borders can be grabbed only in the fixed columns.
    if (x < 0 || x >= colLeft(kFixedCols))
        return -1;
    // Starting at minus one line puts bottom on the grid line itself. Example: with a 24-pixel top
    // row, the first border is at y 24, and y 22..26 grabs it.
    int bottom = -GridLineWidth();
    for (int r = m_topRow; r < RowCount(); ++r) {
        bottom += RowHeight(r) + GridLineWidth(); // the border line under row r
        if (std::abs(y - bottom) <= kBorderGrip)
            return r;
        // Borders further down are already out of reach.
        if (bottom > y + kBorderGrip)
            break;
    }
    return -1;
}

void TStringGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    const int border = rowBorderAt(pos.x(), pos.y());
    if (border >= 0) {
        // A press on a border starts sizing that row instead of selecting one.
        m_sizingRow = border;
        return;
    }
    const int row = rowAt(pos.y());
    // Presses in the fixed columns or right of the last column (colAt -1) leave the current row
    // alone.
    if (row >= 0 && colAt(pos.x()) >= kFixedCols)
        selectRow(row, true);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (m_sizingRow >= 0) {
        // The height follows the pointer's distance from the row's top, at least 1. Example: top
        // 50, pointer at 80 gives 30.
        setRowHeight(m_sizingRow, std::max(1, pos.y() - cellRect(0, m_sizingRow).top()));
        return;
    }
    // While no row is being sized, only the cursor changes over a border.
    if (rowBorderAt(pos.x(), pos.y()) >= 0)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        m_sizingRow = -1;
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    Q_EMIT doubleClicked();
}

void TStringGrid::wheelEvent(QWheelEvent* e) {
    // Small wheel deltas add up until a whole step. Example: three events of 40 make 120, one
    // step, with remainder 0. Integer division and % keep the sign, so both directions work alike.
    m_wheelRemainder += e->angleDelta().y();
    const int steps = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder %= QWheelEvent::DefaultDeltasPerStep;
    if (steps == 0)
        return;
    // A positive angle (wheel away from the user) moves the top up 3 rows per step.
    const int wanted = m_topRow - steps * kRowsPerWheelStep;
    int top = m_topRow;
    // Scrolling down stops at maxTopRow, but it never pulls back a top row already set beyond it.
    if (wanted > m_topRow)
        top = std::max(m_topRow, std::min(wanted, maxTopRow()));
    else
        top = std::max(0, wanted);
    if (top != m_topRow)
        setTopRow(top);
}

// The focus changes how the selected row looks, and with some styles the frame. The base
// class would repaint the whole widget, every row with it: all it does is that update.
void TStringGrid::focusInEvent(QFocusEvent* /*e*/) {
    updateFocusLook();
}

void TStringGrid::focusOutEvent(QFocusEvent* /*e*/) {
    // Losing the focus cancels a border drag.
    m_sizingRow = -1;
    updateFocusLook();
}

void TStringGrid::updateFocusLook() {
    QStyleOptionFrame option;
    initStyleOption(&option);
    updateFrameForFocus(this, option);
    // Only the current row repaints for the new look.
    updateRow(m_row, false);
}
