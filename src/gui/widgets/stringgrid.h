#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QKeyEvent;
class QPainter;

// The schedule table's grid: three columns, the first two fixed, no fixed
// rows, one CP932 text per cell. Rows scroll one by one; the current cell is
// always in column 2, so "current row" is all the selection there is.
class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kColCount = 3;
    // The tallest row: 32 of them still add up within an int.
    static constexpr int kMaxRowHeight = 1 << 24;
    using RowCells = std::array<std::string, kColCount>;

    explicit TStringGrid(QWidget* parent = nullptr);

    int ColCount() const { return kColCount; }
    int FixedCols() const { return kFixedCols; }
    int GridLineWidth() const { return 1; }

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // At least one row. Rows cut off lose their texts; a current row cut off
    // moves to the new last row through onSelectCell (which cannot veto it).
    void setRowCount(int n);

    // Every row at once, with the current row, as the program's own move: no onSelectCell.
    // Row heights go back to the default.
    void setRows(std::vector<RowCells> rows, int currentRow);

    // An empty text for a cell outside the grid; writes outside it are ignored.
    const std::string& Cell(int col, int row) const;
    void setCell(int col, int row, std::string text);
    // The same, with the text as decodeCp932 gives it, when the caller has it already.
    void setCell(int col, int row, std::string text, QString decoded);
    // The cell's text decoded for the screen, once per change of the cell.
    const QString& CellText(int col, int row) const;
    // A column's texts, row by row.
    std::vector<std::string> Cols(int col) const;

    int Row() const { return m_row; }
    // Runs onSelectCell first and only when the row changes; then scrolls the
    // row into view. Rows outside the grid are ignored.
    void setRow(int row);

    int TopRow() const { return m_topRow; }
    // Any row of the grid, without clamping to the scroll range.
    void setTopRow(int row);

    int ColWidth(int col) const;
    void setColWidth(int col, int w);
    int RowHeight(int row) const;
    void setRowHeight(int row, int h);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int h);

    int clientWidth() const;
    int clientHeight() const;

    // A cell's rectangle in viewport coordinates, also for rows above TopRow
    // (negative top) or below the viewport.
    QRect cellRect(int col, int row) const;
    // The row or column under a viewport position; -1 for none.
    int rowAt(int y) const;
    int colAt(int x) const;
    // Rows from TopRow that fit whole into the viewport (at least 1).
    int visibleRowCount() const;
    // The largest TopRow the scroll bar offers for the current rows.
    int maxTopRow() const;

    QColor FixedColor() const { return m_fixedColor; }
    void setFixedColor(const QColor& color);
    QColor Color() const { return m_color; }
    void setColor(const QColor& color);
    QColor TextColor() const { return m_textColor; }
    void setTextColor(const QColor& color);

    // Runs before the current row changes, only when it changes.
    std::function<void(int col, int row, bool& canSelect)> onSelectCell;
    // Draws every painted cell after the base fill; the painter's brush and pen hold
    // the cell's base background and text colours, its font the grid's, and it is not
    // clipped to the cell. focused: the current cell while the grid has the keyboard
    // focus. Without it the grid draws each cell's first line itself.
    std::function<void(QPainter& p, int col, int row, const QRect& rect, bool focused)> onDrawCell;
    // Runs first for every key press; true: the key is handled, the grid does nothing more.
    std::function<bool(QKeyEvent* e)> onKeyDown;

Q_SIGNALS:
    void doubleClicked();

protected:
    bool event(QEvent* e) override;
    bool handleKey(QKeyEvent* e); // runs onKeyDown; true when it handled the key
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    static constexpr int kFixedCols = 2;
    static constexpr int kInitialRows = 5;
    static constexpr int kInitialRowHeight = 24;
    using RowTexts = std::array<QString, kColCount>;

    bool selectRow(int row, bool mayVeto);
    void scrollRowIntoView(int row);
    void updateScrollBar();
    void updateRow(int row, bool below);
    void updateFocusLook();
    int colLeft(int col) const;
    int rowBorderAt(int x, int y) const; // row whose bottom border is under (x, y), else -1
    void baseFill(QPainter& p, int col, int row, const QRect& rect);

    std::vector<RowCells> m_rows;
    std::vector<RowTexts> m_texts; // m_rows decoded
    std::vector<int> m_rowHeights;
    std::array<int, kColCount> m_colWidths{64, 64, 64};
    int m_defaultRowHeight = kInitialRowHeight;
    int m_row = 0;
    int m_topRow = 0;
    QColor m_fixedColor;
    QColor m_color;
    QColor m_textColor;
    bool m_syncingScrollBar = false;
    int m_sizingRow = -1; // the row whose border is being dragged
    int m_wheelRemainder = 0;
};
