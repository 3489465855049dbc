#include "gui/untMain.h"

#include "core/hollyday.h"
#include "gui/exportrun.h"
#include "gui/untCustom.h"
#include "gui/widgets/edit.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/splitter.h"
#include "gui/widgets/stringgrid.h"
#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"
#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>

TfrmMain* frmMain = nullptr;

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

bool isNormalState(Qt::WindowStates state) {
    return !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    // The window's font: "ＭＳ ゴシック", character height 12.
    QFont windowFont(decodeCp932(kDefaultFontName));
    windowFont.setPixelSize(12);
    setFont(windowFont);
    resize(470, 469);

    buildControls();

    if (!DirectoryExists(kDataDirName))
        CreateDir(kDataDirName); // a failure shows later, when a file cannot be written

    Settings = TSettings{};
    WindowGeometry geometry;
    if (LoadIni(Settings, geometry))
        applyWindowGeometry(geometry);

    ApplyAppearance();
    ApplyLayout();

    Calendar.GetToday();
    Calendar.Year = Calendar.TodayYear;
    Calendar.Month = Calendar.TodayMonth;
    Calendar.Day = Calendar.TodayDay;

    memoTodo->setText(LoadTodo());
    memoTodo->setModified(false);
}

TfrmMain::~TfrmMain() {
    m_closing = true; // destroying the pane must not commit into files
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::buildControls() {
    pnlTop = named(new QWidget(this), "pnlTop");
    pnlTopLeft = named(new QWidget(pnlTop), "pnlTopLeft");
    cYear = named(new TYearBox(pnlTopLeft), "cYear");
    cYear->setGeometry(6, 6, 40, 19);
    udYear = named(new TUpDown(pnlTopLeft), "udYear");
    udYear->setGeometry(46, 6, 15, 19);
    udYear->setRange(0, 9999);
    udYear->setAssociate(cYear);
    Label1 = named(new QLabel(u8("年"), pnlTopLeft), "Label1");
    Label1->move(61, 10);
    cMonth = named(new QComboBox(pnlTopLeft), "cMonth");
    cMonth->setGeometry(83, 6, 39, 20);
    for (int m = 1; m <= 12; ++m)
        cMonth->addItem(QString::number(m));
    cMonth->setMaxVisibleItems(12);
    udMonth = named(new TUpDown(pnlTopLeft), "udMonth");
    udMonth->setGeometry(122, 6, 13, 19);
    udMonth->setRange(0, 11);
    Label2 = named(new QLabel(u8("月"), pnlTopLeft), "Label2");
    Label2->move(134, 10);
    btnToday = named(new QPushButton(u8("今日"), pnlTopLeft), "btnToday");
    btnToday->setGeometry(160, 6, 39, 20);
    btnExcel = named(new QPushButton(u8("Excel"), pnlTopLeft), "btnExcel");
    btnExcel->setGeometry(205, 6, 45, 20);
    btnCustom = named(new QPushButton(u8("設定"), pnlTopLeft), "btnCustom");
    btnCustom->setGeometry(256, 6, 39, 20);
    Bevel1 = named(new QFrame(pnlTop), "Bevel1");
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    edtHollyday = named(new TEdit(pnlTop), "edtHollyday");
    edtHollyday->setReadOnly(true);
    edtHollyday->setAutoSelect(false);
    edtHollyday->setGeometry(307, 6, 100, 20);
    Bevel1->lower();

    memoTodo = named(new TMemoPane(this), "memoTodo");
    memoTodo->setWantTabs(false);
    Splitter1 = named(new TSplitter(this), "Splitter1");
    Splitter1->setAlign(TSplitter::alTop);
    grdCal = named(new TStringGrid(this), "grdCal");
    cSplitter = named(new TSplitter(this), "cSplitter");
    cMemo = named(new TMemoPane(this), "cMemo");
    cMemo->setWantTabs(true);
    cMemo->setFocusOnDrop(true); // a drop enters edit mode, as typing would
    Splitter1->setResized(memoTodo, grdCal);
    cSplitter->setResized(cMemo, grdCal);

    // Tab order: grid, edit pane, the top bar's boxes and buttons, the Todo pane.
    udYear->setFocusPolicy(Qt::NoFocus);
    udMonth->setFocusPolicy(Qt::NoFocus);
    QWidget* order[] = {grdCal,    cMemo,    cYear,       cMonth,  btnToday,
                        btnCustom, btnExcel, edtHollyday, memoTodo};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    grdCal->onSelectCell = [this](int col, int row, bool& canSelect) {
        guarded([&] { grdCalSelectCell(col, row, canSelect); });
    };
    grdCal->onDrawCell = [this](QPainter& p, int col, int row, const QRect& rect, bool focused) {
        grdCalDrawCell(p, col, row, rect, focused);
    };
    grdCal->onKeyDown = [this](QKeyEvent* e) {
        guarded([&] { grdCalKeyDown(e); });
    };
    grdCal->onDblClick = [this] {
        guarded([&] { grdCalDblClick(); });
    };
    cYear->onKeyPress = [this](QChar key) {
        guarded([&] { cYearKeyPress(key); });
    };
    connect(udYear, &TUpDown::clicked, this, [this] { guarded([&] { udYearClick(); }); });
    connect(cMonth, &QComboBox::activated, this,
            [this](int index) { guarded([&] { cMonthClick(index); }); });
    connect(udMonth, &TUpDown::clicked, this, [this] { guarded([&] { udMonthClick(); }); });
    connect(btnToday, &QPushButton::clicked, this, [this] { guarded([&] { btnTodayClick(); }); });
    connect(btnCustom, &QPushButton::clicked, this, guardedSlot(this, &TfrmMain::btnCustomClick));
    connect(btnExcel, &QPushButton::clicked, this, guardedSlot(this, &TfrmMain::btnExcelClick));
    cMemo->onEnter = [this] {
        guarded([&] { cMemoEnter(); });
    };
    cMemo->onExit = [this] {
        cMemoExit();
    };
    cMemo->onChange = [this] {
        cMemoChange();
    };
    cMemo->onKeyDown = [this](int key, Qt::KeyboardModifiers mods) {
        guarded([&] { cMemoKeyDown(key, mods); });
    };
    cMemo->onKeyPress = [this](int key) {
        return cMemoKeyPress(key);
    };
    connect(Splitter1, &TSplitter::resizeRequested, this, [this](int size) {
        m_todoHeight = size;
        layoutControls();
    });
    connect(cSplitter, &TSplitter::resizeRequested, this, [this](int size) {
        (Settings.optionViewUpDown ? m_editHeight : m_editWidth) = size;
        layoutControls();
    });
    connect(cSplitter, &TSplitter::moved, this, [this] { guarded([&] { cSplitterMoved(); }); });
    pnlTop->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pnlTop && e->type() == QEvent::Resize)
        pnlTopResize();
    return QWidget::eventFilter(watched, e);
}

void TfrmMain::btnCustomClick() {
    if (frmCustom)
        frmCustom->ShowModal();
}

// ---- start-up and shutdown -------------------------------------------------

void TfrmMain::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    guarded([&] { FormShow(); });
}

void TfrmMain::FormShow() {
    try {
        ShowMonth();
    } catch (const Exception& e) {
        // Today's month file is there but cannot be read. The month is shown all the same,
        // without its texts, and edits in it are refused, so the file is never overwritten.
        showErrorReport(e.message());
        Calendar.ShowMonthWithoutTexts(*this);
        monthShown(false);
    }
    grdCal->setFocus();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    if (m_closing) {
        e->accept();
        return;
    }
    if (!FormClose() &&
        !askYesNo(u8("保存できなかったファイルがあります。保存せずに終了しますか？"), false)) {
        e->ignore();
        return;
    }
    m_closing = true;
    e->accept();
}

bool TfrmMain::FormClose() {
    // Each save on its own: a file that cannot be written keeps none of the others unsaved.
    bool saved = guarded([&] { commitEdit(); });
    saved = guarded([&] { SaveIni(Settings, windowGeometry()); }) && saved;
    saved = guarded([&] { SaveTodo(memoTodo->Text()); }) && saved;
    return saved;
}

WindowGeometry TfrmMain::windowGeometry() const {
    WindowGeometry g;
    // Position of the frame, size of the client area: both come back unchanged by move/resize.
    // A maximised or minimised window stores the place and size it goes back to.
    QPoint place = pos();
    QSize client = size();
    if (!isNormalState(windowState())) {
        const QRect normal = normalGeometry();
        place = normal.topLeft() - m_frameOffset;
        client = normal.size();
    }
    g.Left = place.x();
    g.Top = place.y();
    g.Width = client.width();
    g.Height = client.height();
    g.TodoHeight = m_todoHeight;
    return g;
}

// The frame as the window manager draws it in normal state (maximised it may draw less),
// read whenever the window is in normal state and once more as it leaves it.
void TfrmMain::rememberFrameOffset() {
    if (isVisible())
        m_frameOffset = geometry().topLeft() - pos();
}

void TfrmMain::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (isNormalState(windowState()))
        rememberFrameOffset();
}

void TfrmMain::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange &&
        isNormalState(static_cast<QWindowStateChangeEvent*>(e)->oldState()))
        rememberFrameOffset();
    QWidget::changeEvent(e);
}

void TfrmMain::applyWindowGeometry(const WindowGeometry& geometry) {
    move(geometry.Left, geometry.Top);
    resize(geometry.Width, geometry.Height);
    if (geometry.TodoHeight)
        m_todoHeight = *geometry.TodoHeight;
}

// ---- the month shown -------------------------------------------------------

void TfrmMain::ShowMonth() {
    Calendar.ShowMonth(*this);
    monthShown(true);
}

void TfrmMain::SelectDate(int year, int month, int day) {
    try {
        Calendar.SelectDate(year, month, day, *this);
    } catch (...) {
        // The controls the user touched go back to the month still on screen.
        if (m_shownYear)
            setDateControls(m_shownYear, m_shownMonth);
        throw;
    }
    monthShown(true);
}

// readable: the texts came from the month's file; otherwise no text may be typed into the
// month, since saving it would overwrite the file that could not be read.
void TfrmMain::monthShown(bool readable) {
    m_shownYear = Calendar.Year;
    m_shownMonth = Calendar.Month;
    m_monthReadable = readable;
    cMemo->setReadOnly(!readable);
}

void TfrmMain::checkMonthEditable() const {
    if (!m_monthReadable) {
        throw Exception(QString::fromStdString(ScheduleFileName(m_shownYear, m_shownMonth)) +
                        u8(" を読み込めないため、この月は編集できません"));
    }
}

namespace {

class GridColumn : public ScheduleColumn {
public:
    explicit GridColumn(TStringGrid& grid) : m_grid(grid) {}
    int rowCount() const override { return m_grid.RowCount(); }
    std::string text(int row) const override { return m_grid.Cell(2, row); }
    void setText(int row, const std::string& text) override { m_grid.setCell(2, row, text); }

private:
    TStringGrid& m_grid;
};

} // namespace

void TfrmMain::SaveSchedule() {
    // Only the month on screen may be written: never a file the user has not seen.
    if (!m_monthReadable || Calendar.Year != m_shownYear || Calendar.Month != m_shownMonth)
        throw Exception(u8("表示中の月を読み込めていないため、保存できません"));
    GridColumn column(*grdCal);
    ::SaveSchedule(Calendar.Year, Calendar.Month, column);
}

QString TfrmMain::plainCaption() const {
    return QStringLiteral("Nimu - %1/%2/%3")
        .arg(Calendar.Year)
        .arg(Calendar.Month)
        .arg(Calendar.Day);
}

// ---- MonthView ---------------------------------------------------------------

void TfrmMain::setGridVisible(bool visible) {
    // Repaints are held back instead of hiding the grid, so it keeps the keyboard focus.
    grdCal->setUpdatesEnabled(visible);
    if (visible)
        grdCal->viewport()->update();
}

void TfrmMain::setRowCount(int count) {
    grdCal->setRowCount(count);
}

void TfrmMain::setCell(int col, int row, const std::string& text) {
    grdCal->setCell(col, row, text);
}

void TfrmMain::setDateControls(int year, int month) {
    // The year spinner shows its position in the year box, and a step from an emptied
    // box starts at the shown year.
    udYear->setPosition(year);
    cMonth->setCurrentIndex(month - 1);
    udMonth->setPosition(month - 1);
}

void TfrmMain::setRow(int row) {
    grdCal->setRow(row);
}

void TfrmMain::arrangeGrid() {
    ArrangeGrid();
}

void TfrmMain::loadEditPane(const std::string& text) {
    cMemo->setText(text);
    cMemo->setModified(false);
    // Also when the row number did not change: no stale marker, no stale holiday names.
    showSelectedDate();
}

void TfrmMain::showSelectedDate() {
    setWindowTitle(plainCaption());
    edtHollyday->setText(decodeCp932(Hollyday.GetName(Calendar.Month, Calendar.Day)));
}

// ---- spreadsheet export ----------------------------------------------------

// The month as it is at the click. A pending edit is already committed: the
// click took the focus from the edit pane.
void TfrmMain::btnExcelClick() {
    ExportMonth month{
        .year = Calendar.Year, .month = Calendar.Month, .days = {}, .todo = memoTodo->Text()};
    for (int row = 1; row < grdCal->RowCount(); ++row)
        month.days.push_back({grdCal->Cell(1, row), grdCal->Cell(2, row)});
    RunExport(this, month);
}
