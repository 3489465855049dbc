#include "gui/untMain.h"

#include "core/holidays_jp.h"
#include "core/hollyday.h"
#include "gui/exportrun.h"
#include "gui/filewatch.h"
#include "gui/untCustom.h"
#include "gui/untFind.h"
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

using namespace Qt::StringLiterals;

TfrmMain* frmMain = nullptr;

namespace {

bool isNormalState(Qt::WindowStates state) {
    return !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(u"frmMain"_s);
    // The window's font: "ＭＳ ゴシック", character height 12.
    QFont windowFont(decodeCp932(kDefaultFontName));
    windowFont.setPixelSize(12);
    setFont(windowFont);
    resize(470, 469);

    buildControls();
    connectHandlers();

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

    FileVersion todoRead;
    memoTodo->setText(LoadTodo(&todoRead, &m_todoFileHasNul));
    memoTodo->setModified(false);
    installWatch(todoRead);
}

TfrmMain::~TfrmMain() {
    // The controls are destroyed after this part of the window: none of its handlers may
    // run for them any more (a focused pane being destroyed must not commit, say).
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    grdCal->onSelectCell = nullptr;
    grdCal->onDrawCell = nullptr;
    grdCal->onKeyDown = nullptr;
    cMemo->onKeyDown = nullptr;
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
    Label1 = named(new QLabel(u"年"_s, pnlTopLeft), "Label1");
    Label1->move(61, 10);
    cMonth = named(new QComboBox(pnlTopLeft), "cMonth");
    cMonth->setGeometry(83, 6, 39, 20);
    for (int m = 1; m <= 12; ++m)
        cMonth->addItem(QString::number(m));
    cMonth->setMaxVisibleItems(12);
    udMonth = named(new TUpDown(pnlTopLeft), "udMonth");
    udMonth->setGeometry(122, 6, 13, 19);
    udMonth->setRange(0, 11);
    Label2 = named(new QLabel(u"月"_s, pnlTopLeft), "Label2");
    Label2->move(134, 10);
    btnToday = named(new QPushButton(u"今日"_s, pnlTopLeft), "btnToday");
    btnToday->setGeometry(160, 6, 39, 20);
    btnExcel = named(new QPushButton(u"Excel"_s, pnlTopLeft), "btnExcel");
    btnExcel->setGeometry(205, 6, 45, 20);
    btnCustom = named(new QPushButton(u"設定"_s, pnlTopLeft), "btnCustom");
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
}

// Every handler runs inside guarded(): an error it raises is reported and ends it.
void TfrmMain::connectHandlers() {
    grdCal->onSelectCell = guardedSlot(this, &TfrmMain::grdCalSelectCell);
    grdCal->onKeyDown = guardedHook(this, &TfrmMain::grdCalKeyDown, true);
    // Painting reads the settings and decoded cells and cannot fail: deliberately unguarded,
    // as a message box in the middle of a paint would be no report at all.
    grdCal->onDrawCell = [this](QPainter& p, int col, int row, const QRect& rect, bool focused) {
        grdCalDrawCell(p, col, row, rect, focused);
    };
    connect(grdCal, &TStringGrid::doubleClicked, this,
            guardedSlot(this, &TfrmMain::grdCalDblClick));
    connect(cYear, &TYearBox::keyPressed, this, guardedSlot(this, &TfrmMain::cYearKeyPress));
    connect(udYear, &TUpDown::clicked, this, guardedSlot(this, &TfrmMain::udYearClick));
    connect(cMonth, &QComboBox::activated, this, guardedSlot(this, &TfrmMain::cMonthClick));
    connect(udMonth, &TUpDown::clicked, this, guardedSlot(this, &TfrmMain::udMonthClick));
    connect(btnToday, &QPushButton::clicked, this, guardedSlot(this, &TfrmMain::btnTodayClick));
    connect(btnCustom, &QPushButton::clicked, this, guardedSlot(this, &TfrmMain::btnCustomClick));
    connect(btnExcel, &QPushButton::clicked, this, guardedSlot(this, &TfrmMain::btnExcelClick));
    connect(cMemo, &TMemoPane::entered, this, guardedSlot(this, &TfrmMain::cMemoEnter));
    connect(cMemo, &TMemoPane::exited, this, guardedSlot(this, &TfrmMain::cMemoExit));
    connect(cMemo, &TMemoPane::changed, this, guardedSlot(this, &TfrmMain::cMemoChange));
    cMemo->onKeyDown = guardedHook(this, &TfrmMain::cMemoKeyDown, true);
    connect(Splitter1, &TSplitter::resizeRequested, this,
            guardedSlot(this, &TfrmMain::todoPaneResized));
    connect(cSplitter, &TSplitter::resizeRequested, this,
            guardedSlot(this, &TfrmMain::editPaneResized));
    connect(cSplitter, &TSplitter::moved, this, guardedSlot(this, &TfrmMain::cSplitterMoved));
    pnlTop->installEventFilter(this);
    installFind();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pnlTop && e->type() == QEvent::Resize)
        guarded([this] { pnlTopResize(); });
    return QWidget::eventFilter(watched, e);
}

void TfrmMain::btnCustomClick() {
    // The dialog is made at its first opening and kept (frmCustom): made at start-up it
    // would cost more than the rest of the window together.
    if (!frmCustom)
        new TfrmCustom(*this);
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
    const CloseSaves saves = FormClose();
    if (saves == CloseSaves::Kept ||
        (saves == CloseSaves::Failed &&
         !askYesNo(u"保存できなかったファイルがあります。保存せずに終了しますか？"_s, false))) {
        e->ignore();
        return;
    }
    e->accept();
}

TfrmMain::CloseSaves TfrmMain::FormClose() {
    // Each save on its own: a file that cannot be written keeps none of the others unsaved.
    bool kept = false;
    bool saved = guarded([&] { kept = !commitEdit(); });
    saved = guarded([&] { SaveIni(Settings, windowGeometry()); }) && saved;
    saved = guarded([&] { kept = !saveTodo() || kept; }) && saved;
    if (kept)
        return CloseSaves::Kept;
    return saved ? CloseSaves::Saved : CloseSaves::Failed;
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
        if (m_month != Month::None)
            setDateControls(Calendar.Year, Calendar.Month);
        throw;
    }
    monthShown(true);
}

// readable: the texts came from the month's file; otherwise no text may be typed into the
// month, since saving it would overwrite the file that could not be read.
void TfrmMain::monthShown(bool readable) {
    m_month = readable ? Month::Loaded : Month::Unreadable;
    cMemo->setReadOnly(!readable);
    watchShownMonth();
}

void TfrmMain::checkMonthEditable() const {
    if (m_month != Month::Loaded) {
        throw Exception(QString::fromStdString(ScheduleFileName(Calendar.Year, Calendar.Month)) +
                        u" を読み込めないため、この月は編集できません"_s);
    }
}

// Calendar's Year and Month always name the month on screen (SelectDate puts them back when
// a build fails), so the file written is the one the user sees.
void TfrmMain::SaveSchedule(std::span<const std::string_view> rows) {
    checkMonthEditable();
    FileVersion written;
    ::SaveSchedule(Calendar.Year, Calendar.Month, rows, &written);
    m_watch->remember(ScheduleFileName(Calendar.Year, Calendar.Month),
                      written); // our own save is no change
    if (frmFind)
        frmFind->monthSaved();
}

// The build: the grid gets the month's rows, the date controls follow, the grid is arranged
// and the edit pane is loaded from the selected row. Painting waits for the event loop, so
// nothing half-built is ever seen.
void TfrmMain::showMonth(int year, int month, int day, std::vector<MonthRow> rows) {
    grdCal->setRows(std::move(rows), day);
    setDateControls(year, month);
    ArrangeGrid();
    loadEditPane(grdCal->Cell(2, day));
}

void TfrmMain::setDateControls(int year, int month) {
    // The year spinner shows its position in the year box, and a step from an emptied
    // box starts at the shown year.
    udYear->setPosition(year);
    cMonth->setCurrentIndex(month - 1);
    udMonth->setPosition(month - 1);
}

void TfrmMain::loadEditPane(const std::string& text) {
    cMemo->setText(text);
    cMemo->setModified(false);
    showSelectedDate(); // the pane's change handler left the modified caption
}

void TfrmMain::showSelectedDate() {
    setWindowTitle(plainCaption());
    ShowHolidayNames();
}

void TfrmMain::ShowHolidayNames() {
    // With Japan's national holidays on, a date the user's files do not name shows its
    // national name, and one they name shows both when the names differ.
    edtHollyday->setText(
        decodeCp932(Settings.optionAutoHoliday
                        ? HolidayBoxName(Hollyday, Calendar.Year, Calendar.Month, Calendar.Day)
                        : Hollyday.GetName(Calendar.Month, Calendar.Day)));
}

QString TfrmMain::plainCaption() const {
    return u"Nimu - %1/%2/%3"_s.arg(Calendar.Year).arg(Calendar.Month).arg(Calendar.Day);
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
