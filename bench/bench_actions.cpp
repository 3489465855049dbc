// Every user action on the real main window, each beside its floor in the same run: what any
// program that shows the same thing must do at least. Both run in every iteration, in turns,
// so that a machine busy with other work slows both alike; the figure that counts is their
// ratio (the median of the per-iteration ratios).
//
//   action       the program                          its floor
//   monthNext    Right in the grid, painted           the new month's file read and decoded,
//   monthPrev    Left in the grid, painted              the same grid painted from memory, the
//                                                       landed row's text put into a bare pane
//   rowDown      Down in the grid, painted            the row's text decoded into a bare pane,
//                                                       the same grid painted from memory
//   enterEdit    Return in the grid, painted          the focus moved into a bare pane
//   typing       one key in the edit pane, painted    the same key in a bare QPlainTextEdit
//                                                       holding the same text
//   commit       Shift+Return after a change          the same bytes written the same safe way
//   resize       the window resized, painted          the floor window resized: the same grid
//                                                       from memory and a bare pane
//
// Sizes: lines per day 0 (a typical month: 1 to 3 short lines and a memo), 10, 100 and
// 1,000 (about 3 MB); monthNext and commit also with 360 and 3,600 other month files in the
// folder.
//
//   bench_actions [Google Benchmark options]
//   valgrind --tool=callgrind --collect-atstart=no bench_actions --instructions [filter]
//       counts the instructions of each action and its floor instead (tools/bench.sh reads
//       the dumps): repeatable on a busy machine, where times scatter.
//   bench_actions --paints [filter]
//       prints the widgets each action and its floor paint instead.
#include "monthdata.h"

#include "core/calendar.h"
#include "core/hollyday.h"
#include "gui/japanese.h"
#include "gui/untMain.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/stringgrid.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;
using bench::MonthRows;

// Until no event is left: key handling, layout, and the paint of every widget that asked for
// one (a few rounds at most, should something keep posting).
void settle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 8 && dispatcher->processEvents(QEventLoop::AllEvents); ++round) {
    }
}

// Counts the paints of one widget, so that a step that painted nothing is noticed.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, e);
    }
};

// ---- the floor ------------------------------------------------------------------

// The month's grid painted from texts already decoded and split into lines: only what is
// visible, one fill and one line of text at a time, in a scroll area with the frame and the
// scroll bar any grid of more rows than fit has.
class FloorGrid : public QAbstractScrollArea {
public:
    struct Row {
        QString number;
        QString weekday;
        QStringList lines;
        int height = 0;
    };
    const std::vector<Row>* rows = nullptr;
    int topRow = 0;
    int current = 0;
    int widths[3] = {21, 18, 300};
    int lineHeight = 12;

    explicit FloorGrid(QWidget* parent) : QAbstractScrollArea(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent); // painted in full below
    }

    // The rows as a grid holds them in memory: decoded, split into lines, sized.
    std::vector<Row> rowsOf(const MonthRows& texts, int firstWeekday) const {
        static const char* const names[] = {"日", "月", "火", "水", "木", "金", "土"};
        std::vector<Row> out;
        for (std::size_t r = 0; r < texts.size(); ++r) {
            Row row;
            row.number = r == 0 ? u"メ"_s : QString::number(r);
            row.weekday =
                r == 0 ? u"モ"_s
                       : QString::fromUtf8(names[(firstWeekday + static_cast<int>(r) - 1) % 7]);
            row.lines = decodeCp932(texts[r]).split(u"\r\n"_s);
            row.height = lineHeight * 3 / 2 + (static_cast<int>(row.lines.size()) - 1) * lineHeight;
            out.push_back(std::move(row));
        }
        return out;
    }

    void show(const std::vector<Row>& shown, int top, int row) {
        rows = &shown;
        topRow = top;
        current = row;
        // The scroll range: up to the first row from which the rest fits.
        const int limit = viewport()->height() + 1;
        int maxTop = static_cast<int>(shown.size()) - 1;
        int sum = shown.back().height + 1;
        while (maxTop > 0 && sum + shown[static_cast<std::size_t>(maxTop - 1)].height + 1 <= limit)
            sum += shown[static_cast<std::size_t>(--maxTop)].height + 1;
        int visible = 0; // whole rows from the top one
        sum = 0;
        for (std::size_t r = static_cast<std::size_t>(top); r < shown.size(); ++r, ++visible) {
            sum += shown[r].height + 1;
            if (sum > limit)
                break;
        }
        verticalScrollBar()->setRange(0, std::max(maxTop, top));
        verticalScrollBar()->setPageStep(std::max(1, visible));
        verticalScrollBar()->setValue(top);
        viewport()->update();
    }

protected:
    void scrollContentsBy(int, int) override {} // show() sets the rows shown

    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        const int w = viewport()->width();
        const int h = viewport()->height();
        p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        int top = 0;
        const int count = rows ? static_cast<int>(rows->size()) : 0;
        for (int r = topRow; r < count && top < h; ++r) {
            const Row& row = (*rows)[static_cast<std::size_t>(r)];
            const QRect c0(0, top, widths[0], row.height);
            const QRect c1(widths[0] + 1, top, widths[1], row.height);
            const QRect c2(c1.right() + 2, top, std::max(0, w - c1.right() - 2), row.height);
            p.fillRect(c0, palette().color(QPalette::Button));
            p.drawText(c0.adjusted(2, 2, 0, 0), flags, row.number);
            p.fillRect(c1, palette().color(QPalette::Button));
            p.drawText(c1.adjusted(2, 2, 0, 0), flags, row.weekday);
            p.fillRect(c2, r == current && !hasFocus() ? palette().color(QPalette::Highlight)
                                                       : palette().color(QPalette::Base));
            const int bottom = std::min(h, c2.bottom());
            int lineTop = top + 1;
            for (const QString& line : row.lines) {
                if (lineTop >= bottom)
                    break;
                p.drawText(QRect(c2.left() + 1, lineTop, c2.width() - 2, lineHeight), flags, line);
                lineTop += lineHeight;
            }
            top += row.height + 1;
        }
    }
};

// The main window's shape with nothing but the floor grid and a bare pane: the Todo pane's
// and top bar's place left empty, the pane below the grid.
class FloorWindow : public QWidget {
public:
    FloorGrid* grid = new FloorGrid(this);
    QPlainTextEdit* pane = new QPlainTextEdit(this);
    int gridTop = 106;

    FloorWindow() {
        setWindowTitle(u"floor"_s);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        pane->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int paneHeight = height() / 2;
        pane->setGeometry(0, height() - paneHeight, width(), paneHeight);
        grid->setGeometry(0, gridTop, width(), std::max(0, height() - paneHeight - 2 - gridTop));
    }
};

// ---- a session: the real window and the floor window over one data folder ---------

class Session {
public:
    int year = 0; // month A: today's; month B: the next one
    int month = 0;
    int nextYear = 0;
    int nextMonth = 0;
    static constexpr int kDay = 10; // the day the actions start on
    MonthRows rowsA, rowsB;
    std::vector<FloorGrid::Row> floorRowsA, floorRowsB;
    std::string pathA, pathB;
    std::string bytesA, bytesB;
    QStringList errors;
    std::unique_ptr<TfrmMain> window;
    FloorWindow floor;
    std::unique_ptr<PaintCounter> gridPaints;
    std::unique_ptr<PaintCounter> floorPaints;

    Session(int linesPerDay, int otherMonths) {
        if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
            throw std::runtime_error("no working folder");
        CreateDir(kDataDirName);
        Calendar = TCalendar{};
        Calendar.GetToday();
        year = Calendar.TodayYear;
        month = Calendar.TodayMonth;
        nextYear = month == 12 ? year + 1 : year;
        nextMonth = month == 12 ? 1 : month + 1;
        rowsA = bench::monthOf(year, month, linesPerDay);
        rowsB = bench::monthOf(nextYear, nextMonth, linesPerDay);
        bytesA = bench::writeMonth(kDataDirName, year, month, rowsA);
        bytesB = bench::writeMonth(kDataDirName, nextYear, nextMonth, rowsB);
        pathA = ScheduleFileName(year, month);
        pathB = ScheduleFileName(nextYear, nextMonth);
        bench::writePastMonths(kDataDirName, year, month, otherMonths);
        bench::writeHolidays(".", 40);

        setErrorReportHook([this](const QString& text) { errors << text; });
        setAskYesNoHook([](const QString&) { return false; });
        Hollyday.Load();
        window = std::make_unique<TfrmMain>();
        frmMain = window.get();
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw std::runtime_error("the window is not shown");
        gridPaints = std::make_unique<PaintCounter>(window->grdCal->viewport());

        floor.resize(window->size());
        floor.move(window->pos());
        floor.grid->setFont(window->grdCal->font());
        floor.grid->lineHeight = window->characterHeight();
        floor.grid->widths[0] = window->grdCal->ColWidth(0);
        floor.grid->widths[1] = window->grdCal->ColWidth(1);
        floor.pane->setFont(window->cMemo->font());
        floor.gridTop = window->grdCal->geometry().top();
        floorRowsA = floor.grid->rowsOf(rowsA, TCalendar::WeekdayOfFirst(year, month));
        floorRowsB = floor.grid->rowsOf(rowsB, TCalendar::WeekdayOfFirst(nextYear, nextMonth));
        floor.show();
        if (!QTest::qWaitForWindowExposed(&floor))
            throw std::runtime_error("the floor window is not shown");
        floorPaints = std::make_unique<PaintCounter>(floor.grid->viewport());
        reset();
    }

    ~Session() {
        gridPaints.reset();
        floorPaints.reset();
        window.reset();
        frmMain = nullptr;
        setErrorReportHook({});
        setAskYesNoHook({});
        QDir::setCurrent(QDir::tempPath());
    }

    // Month A, day kDay selected, the grid focused, nothing being edited.
    void reset() {
        if (window->cMemo->hasFocus()) {
            QTest::keyClick(window->cMemo, Qt::Key_Escape);
            settle();
        }
        window->SelectDate(year, month, kDay);
        activate(window.get());
        window->grdCal->setFocus();
        settle();
        floor.grid->show(floorRowsA, window->grdCal->TopRow(), kDay);
        floor.grid->setFocus();
        floor.pane->setPlainText(decodeCp932(rowsA[kDay]));
        settle();
    }

    static void activate(QWidget* w) {
        if (!w->isActiveWindow()) {
            w->activateWindow();
            settle();
        }
    }

    TStringGrid* grid() const { return window->grdCal; }
    TMemoPane* memo() const { return window->cMemo; }

private:
    QTemporaryDir m_dir;
};

// One window at a time, in one working folder; gone before the application object.
std::unique_ptr<Session> g_session;
std::pair<int, int> g_sessionKey;

Session& session(int lines, int otherMonths) {
    if (!g_session || g_sessionKey != std::pair{lines, otherMonths}) {
        g_session.reset();
        g_session = std::make_unique<Session>(lines, otherMonths);
        g_sessionKey = {lines, otherMonths};
    }
    return *g_session;
}

// ---- actions ------------------------------------------------------------------------

// One measured step with what must happen before and after it, unmeasured.
struct Step {
    std::function<void()> before = [] {
    };
    std::function<void()> run;
    std::function<void()> after = [] {
    };
};

struct Pair {
    Step program;
    Step floor;
    // Why the run is not valid (the program did not do what the floor stands in for).
    std::function<QString()> check = [] {
        return QString();
    };
};

using MakePair = Pair (*)(Session&);

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall time and the thread's processor time of the step's run; for a step that marks it, also
// the time until its key was handled, before the event loop settled (the paints).
struct Took {
    double wall = 0;
    double cpu = 0;
    std::optional<double> key;
};

std::optional<Clock::time_point> g_keyHandled;

// The key, marked as handled when the key press and release have been sent.
void markedKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(widget, key, modifiers);
    g_keyHandled = Clock::now();
}

Took timedRun(const Step& step) {
    step.before();
    g_keyHandled.reset();
    const double cpu = threadSeconds();
    const auto start = Clock::now();
    step.run();
    Took took{std::chrono::duration<double>(Clock::now() - start).count(), threadSeconds() - cpu,
              std::nullopt};
    if (g_keyHandled)
        took.key = std::chrono::duration<double>(*g_keyHandled - start).count();
    step.after();
    return took;
}

// The grid's TopRow after a step, so that the floor paints the same rows.
template <class F> int topRowAfter(Session& s, F&& step) {
    step();
    settle();
    return s.grid()->TopRow();
}

Pair monthNext(Session& s) {
    const int top = topRowAfter(s, [&] { QTest::keyClick(s.grid(), Qt::Key_Right); });
    QTest::keyClick(s.grid(), Qt::Key_Left);
    settle();
    const int paints = s.gridPaints->paints;
    Pair pair;
    pair.program.before = [&s] {
        Session::activate(s.window.get());
    };
    pair.program.run = [&s] {
        QTest::keyClick(s.grid(), Qt::Key_Right);
        settle();
    };
    pair.program.after = [&s] {
        QTest::keyClick(s.grid(), Qt::Key_Left);
        settle();
    };
    const int topBack = s.grid()->TopRow();
    pair.floor.before = [&s] {
        Session::activate(&s.floor);
    };
    pair.floor.after = [&s, topBack] {
        s.floor.pane->setPlainText(decodeCp932(s.rowsA[Session::kDay]));
        s.floor.grid->show(s.floorRowsA, topBack, Session::kDay);
        settle();
    };
    pair.floor.run = [&s, top] {
        const QString text = decodeCp932(ReadFile(s.pathB));
        benchmark::DoNotOptimize(text);
        s.floor.pane->setPlainText(decodeCp932(s.rowsB[0]));
        s.floor.grid->show(s.floorRowsB, top, 0);
        settle();
    };
    pair.check = [&s, paints] {
        return s.gridPaints->paints > paints && Calendar.Month == s.month ? QString()
                                                                          : u"no month change"_s;
    };
    return pair;
}

// Lands on the previous month's last day: its text goes into the edit pane.
Pair monthPrev(Session& s) {
    QTest::keyClick(s.grid(), Qt::Key_Right);
    const int top = topRowAfter(s, [&] { QTest::keyClick(s.grid(), Qt::Key_Left); });
    const int paints = s.gridPaints->paints;
    const int last = TCalendar::DaysPerMonth(s.year, s.month);
    Pair pair;
    pair.program.before = [&s] {
        Session::activate(s.window.get());
        QTest::keyClick(s.grid(), Qt::Key_Right);
        settle();
    };
    pair.program.run = [&s] {
        QTest::keyClick(s.grid(), Qt::Key_Left);
        settle();
    };
    QTest::keyClick(s.grid(), Qt::Key_Right);
    const int topNext = topRowAfter(s, [] {});
    QTest::keyClick(s.grid(), Qt::Key_Left);
    settle();
    pair.floor.before = [&s, topNext] {
        Session::activate(&s.floor);
        s.floor.pane->setPlainText(decodeCp932(s.rowsB[0]));
        s.floor.grid->show(s.floorRowsB, topNext, 0);
        settle();
    };
    pair.floor.run = [&s, top, last] {
        const QString text = decodeCp932(ReadFile(s.pathA));
        benchmark::DoNotOptimize(text);
        s.floor.pane->setPlainText(decodeCp932(s.rowsA[static_cast<std::size_t>(last)]));
        s.floor.grid->show(s.floorRowsA, top, last);
        settle();
    };
    pair.check = [&s, paints, last] {
        return s.gridPaints->paints > paints && Calendar.Day == last ? QString()
                                                                     : u"no month change"_s;
    };
    return pair;
}

Pair rowDown(Session& s) {
    const int top = topRowAfter(s, [&] { QTest::keyClick(s.grid(), Qt::Key_Down); });
    const int topBack = topRowAfter(s, [&] { QTest::keyClick(s.grid(), Qt::Key_Up); });
    const int day = Session::kDay;
    Pair pair;
    pair.program.before = [&s] {
        Session::activate(s.window.get());
    };
    pair.program.run = [&s] {
        QTest::keyClick(s.grid(), Qt::Key_Down);
        settle();
    };
    pair.program.after = [&s] {
        QTest::keyClick(s.grid(), Qt::Key_Up);
        settle();
    };
    pair.floor.before = [&s] {
        Session::activate(&s.floor);
    };
    pair.floor.run = [&s, top, day] {
        s.floor.pane->setPlainText(decodeCp932(s.rowsA[day + 1]));
        s.floor.grid->show(s.floorRowsA, top, day + 1);
        settle();
    };
    pair.floor.after = [&s, topBack, day] {
        s.floor.pane->setPlainText(decodeCp932(s.rowsA[day]));
        s.floor.grid->show(s.floorRowsA, topBack, day);
        settle();
    };
    pair.check = [] {
        return Calendar.Day == Session::kDay ? QString() : u"no row change"_s;
    };
    return pair;
}

Pair enterEdit(Session& s) {
    Pair pair;
    pair.program.before = [&s] {
        Session::activate(s.window.get());
    };
    pair.program.run = [&s] {
        QTest::keyClick(s.grid(), Qt::Key_Return);
        settle();
    };
    pair.program.after = [&s] {
        QTest::keyClick(s.memo(), Qt::Key_Escape);
        settle();
    };
    pair.floor.before = [&s] {
        Session::activate(&s.floor);
    };
    pair.floor.run = [&s] {
        s.floor.pane->setFocus();
        settle();
    };
    pair.floor.after = [&s] {
        s.floor.grid->setFocus();
        settle();
    };
    pair.check = [&s] {
        return s.window->focusWidget() == s.grid() ? QString() : u"edit mode not left"_s;
    };
    return pair;
}

// One key each iteration: a character, then the Backspace that takes it away again.
Pair typing(Session& s) {
    QTest::keyClick(s.grid(), Qt::Key_Return);
    settle();
    s.floor.pane->setPlainText(s.memo()->toPlainText());
    // Each side counts its own keys; both run once an iteration.
    auto type = [](QWidget* pane, int& keys) {
        QTest::keyClick(pane, keys++ % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
        settle();
    };
    auto programKeys = std::make_shared<int>(0);
    auto floorKeys = std::make_shared<int>(0);
    Pair pair;
    pair.program.before = [&s] {
        Session::activate(s.window.get());
    };
    pair.program.run = [&s, type, programKeys] {
        type(s.memo(), *programKeys);
    };
    pair.floor.before = [&s] {
        Session::activate(&s.floor);
        s.floor.pane->setFocus();
    };
    pair.floor.run = [&s, type, floorKeys] {
        type(s.floor.pane, *floorKeys);
    };
    pair.check = [&s] {
        return s.window->focusWidget() == s.memo() &&
                       s.floor.pane->toPlainText().size() == s.memo()->toPlainText().size()
                   ? QString()
                   : u"the panes differ"_s;
    };
    return pair;
}

// A change typed and taken back (the text stays the same, the pane is modified), then
// Shift+Return: the row goes into the grid and the month file is written.
Pair commit(Session& s) {
    Pair pair;
    pair.program.before = [&s] {
        Session::activate(s.window.get());
        QTest::keyClick(s.grid(), Qt::Key_Return);
        QTest::keyClick(s.memo(), Qt::Key_A);
        QTest::keyClick(s.memo(), Qt::Key_Backspace);
        settle();
    };
    pair.program.run = [&s] {
        markedKey(s.memo(), Qt::Key_Return, Qt::ShiftModifier);
        settle();
    };
    // Into a folder of its own: written over the month file, the floor would be another
    // program changing the shown month behind the window's back at every round, which the
    // window must then look into before its next save.
    CreateDir("floor");
    const std::string floorPath = "floor/" + s.pathA.substr(s.pathA.rfind('/') + 1);
    pair.floor.run = [&s, floorPath] {
        WriteFileSafely(floorPath, s.bytesA);
    };
    // The floor writes what the program writes.
    DeleteFile(s.pathA);
    timedRun(pair.program);
    const bool same = FileExists(s.pathA) && ReadFile(s.pathA) == s.bytesA;
    pair.check = [&s, same] {
        if (!same)
            return u"the program wrote other bytes"_s;
        return s.window->focusWidget() == s.memo() ? u"edit mode not left"_s : QString();
    };
    return pair;
}

// Between the window's size and a larger one, in turns.
Pair resize(Session& s) {
    const QSize sizes[2] = {s.window->size() + QSize(170, 131), s.window->size()};
    auto programTurn = std::make_shared<int>(0);
    auto floorTurn = std::make_shared<int>(0);
    Pair pair;
    pair.program.before = [&s] {
        Session::activate(s.window.get());
    };
    pair.program.run = [&s, sizes, programTurn] {
        s.window->resize(sizes[(*programTurn)++ % 2]);
        settle();
    };
    pair.floor.before = [&s] {
        Session::activate(&s.floor);
    };
    pair.floor.run = [&s, sizes, floorTurn] {
        s.floor.resize(sizes[(*floorTurn)++ % 2]);
        settle();
    };
    pair.check = [&s] {
        return s.window->size() == s.floor.size() ? QString() : u"the sizes differ"_s;
    };
    return pair;
}

// ---- running ---------------------------------------------------------------------------

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void runPaired(benchmark::State& state, MakePair make, int lines, int otherMonths) {
    Session& s = session(lines, otherMonths);
    s.reset();
    s.errors.clear();
    const Pair pair = make(s);
    std::vector<double> program, floor, ratios, programCpu, floorCpu, programKey;
    bool floorFirst = false;
    const int gridPaints = s.gridPaints->paints;
    const int floorPaints = s.floorPaints->paints;
    for (auto _ : state) {
        Took p, f;
        if (floorFirst) {
            f = timedRun(pair.floor);
            p = timedRun(pair.program);
        } else {
            p = timedRun(pair.program);
            f = timedRun(pair.floor);
        }
        floorFirst = !floorFirst;
        state.SetIterationTime(p.wall);
        program.push_back(p.wall);
        floor.push_back(f.wall);
        ratios.push_back(p.wall / f.wall);
        programCpu.push_back(p.cpu);
        if (p.key)
            programKey.push_back(*p.key);
        floorCpu.push_back(f.cpu);
    }
    const QString problem = s.errors.isEmpty() ? pair.check() : s.errors.join(u"; "_s);
    s.reset();
    if (!problem.isEmpty()) {
        state.SkipWithError(problem.toStdString().c_str());
        return;
    }
    state.counters["program_us"] = median(program) * 1e6;
    state.counters["floor_us"] = median(floor) * 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["program_cpu_us"] = median(programCpu) * 1e6;
    state.counters["floor_cpu_us"] = median(floorCpu) * 1e6;
    if (!programKey.empty())
        state.counters["program_key_us"] = median(programKey) * 1e6;
    state.counters["file_kB"] = static_cast<double>(s.bytesA.size()) / 1e3;
    const double n = static_cast<double>(state.iterations());
    state.counters["grid_paints"] = (s.gridPaints->paints - gridPaints) / n;
    state.counters["floor_paints"] = (s.floorPaints->paints - floorPaints) / n;
}

struct Case {
    const char* action;
    MakePair make;
};

const Case kCases[] = {
    {"monthNext", monthNext}, {"monthPrev", monthPrev}, {"rowDown", rowDown},
    {"enterEdit", enterEdit}, {"typing", typing},       {"commit", commit},
    {"resize", resize},
};

// Also measured with 360 and 3,600 other month files in the folder.
const Case kFolderCases[] = {{"monthNext", monthNext}, {"commit", commit}};

const int kLines[] = {0, 10, 100, 1000};

std::string caseName(const char* action, int lines, int otherMonths) {
    std::string name = std::string(action) + "/lines:" + std::to_string(lines);
    if (otherMonths)
        name += "/files:" + std::to_string(otherMonths);
    return name;
}

void registerAll() {
    for (int lines : kLines) {
        for (const Case& c : kCases) {
            benchmark::RegisterBenchmark(
                caseName(c.action, lines, 0).c_str(),
                [c, lines](benchmark::State& state) { runPaired(state, c.make, lines, 0); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    // The number of month files in the folder must not matter.
    for (const Case& c : kFolderCases) {
        for (int files : {360, 3600}) {
            benchmark::RegisterBenchmark(
                caseName(c.action, 0, files).c_str(),
                [c, files](benchmark::State& state) { runPaired(state, c.make, 0, files); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// Every paint event while it is on, by widget: what a step repaints.
class PaintLog : public QObject {
public:
    bool on = false;
    std::map<std::string, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (on && e->type() == QEvent::Paint) {
            const QObject* named = watched;
            while (named &&
                   (named->objectName().isEmpty() || named->objectName().startsWith(u"qt_"_s)))
                named = named->parent();
            const std::string name = std::string(watched->metaObject()->className()) + " in " +
                                     (named ? named->objectName().toStdString() : "?");
            ++paints[name];
        }
        return false;
    }
};

// Under callgrind: each action and its floor run a few times to warm up, then kRounds times
// with collection on around the measured step alone; the dump named
// "<case>/program" or "<case>/floor" holds their instructions. With paints, the widgets each
// step painted are printed instead.
int countInstructions(const std::string& filter, bool paints) {
    const std::regex pattern(filter);
    constexpr int kWarmUp = 2;
    constexpr int kRounds = 4;
    PaintLog log;
    if (paints)
        qApp->installEventFilter(&log);
    auto run = [&log, paints](const Pair& pair, const std::string& name) {
        for (const auto* step : {&pair.program, &pair.floor}) {
            for (int i = 0; i < kWarmUp; ++i)
                timedRun(*step);
        }
        for (const auto& [step, which] :
             {std::pair{&pair.program, "program"}, std::pair{&pair.floor, "floor"}}) {
            for (int i = 0; i < kRounds; ++i) {
                step->before();
                log.on = paints;
                CALLGRIND_TOGGLE_COLLECT;
                step->run();
                CALLGRIND_TOGGLE_COLLECT;
                log.on = false;
                step->after();
            }
            for (const auto& [widget, count] : std::exchange(log.paints, {}))
                std::printf("%s/%s paints %s %g\n", name.c_str(), which, widget.c_str(),
                            count / double(kRounds));
            // callgrind reads the name after the request returns: it must stay.
            static std::deque<std::string> names;
            names.push_back(name + "/" + which);
            CALLGRIND_DUMP_STATS_AT(names.back().c_str());
        }
    };
    int failures = 0;
    auto measure = [&](const char* action, MakePair make, int lines, int files) {
        const std::string name = caseName(action, lines, files);
        if (!std::regex_search(name, pattern))
            return;
        Session& s = session(lines, files);
        s.reset();
        s.errors.clear();
        const Pair pair = make(s);
        run(pair, name);
        const QString problem = s.errors.isEmpty() ? pair.check() : s.errors.join(u"; "_s);
        s.reset();
        std::printf("%s %s\n", name.c_str(), problem.isEmpty() ? "ok" : qPrintable(problem));
        std::fflush(stdout);
        failures += !problem.isEmpty();
    };
    for (int lines : kLines) {
        for (const Case& c : kCases)
            measure(c.action, c.make, lines, 0);
    }
    for (const Case& c : kFolderCases) {
        for (int files : {360, 3600})
            measure(c.action, c.make, 0, files);
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program starts: its font names and its Japanese face.
    installFontSubstitutions();
    setJapaneseUiFont();

    int result = 0;
    if (argc > 1 &&
        (std::string(argv[1]) == "--instructions" || std::string(argv[1]) == "--paints")) {
        result = countInstructions(argc > 2 ? argv[2] : "", std::string(argv[1]) == "--paints");
    } else {
        registerAll();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    g_session.reset();
    return result;
}
