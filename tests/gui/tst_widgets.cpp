// The widgets the windows are built from, driven with real key, mouse and
// input-method events.

#include "helpers.h"

#include "core/settings.h"
#include "gui/widgets/colors.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/linecache.h"
#include "gui/widgets/splitter.h"
#include "gui/widgets/stringgrid.h"
#include "gui/widgets/updown.h"
#include "gui/widgets/yearbox.h"
#include "platform/codec.h"
#include "platform/errors.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the events of one type a widget gets while it lives.
class EventCounter : public QObject {
public:
    // Installs itself as an event filter on watched. count is held by reference, so the int must
    // live at least as long as this object.
    EventCounter(QObject* watched, QEvent::Type type, int& count) : m_type(type), m_count(count) {
        watched->installEventFilter(this);
    }

protected:
    // Only events of the given type are counted. Returning false lets every event still reach its
    // target, so counting changes nothing the widget does.
    bool eventFilter(QObject* /*watched*/, QEvent* e) override {
        if (e->type() == m_type)
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int& m_count;
};

// Collects the regions a widget is asked to paint.
class RegionLog : public QObject {
public:
    // Works like EventCounter: painted is held by reference, and each paint event's region is
    // added to it, so after several paints it holds their union.
    RegionLog(QWidget* widget, QRegion& painted) : m_painted(painted) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }

private:
    QRegion& m_painted;
};

// A grid of 32 rows of 18 pixels (19 with the line) and a viewport 195 high,
// in an active window beside a line edit that can take the focus.
struct GridFixture {
    // Declared first, so it is constructed before the grid and line edit that take it as parent.
    // It owns both and deletes them when the fixture ends.
    QWidget window;
    TStringGrid* grid = new TStringGrid(&window);
    QLineEdit* other = new QLineEdit(&window);
    std::vector<int> selections; // rows offered to onSelectCell
    // The answer the handler gives; a test sets it to false to veto every selection.
    bool allow = true;

    GridFixture() {
        grid->setObjectName(QStringLiteral("grdCal"));
        // 32 rows, as in the main window: row 0 for the memo and rows 1 to 31 for days. Column 0
        // gets the row number as its text.
        grid->setRowCount(32);
        for (int r = 0; r < 32; ++r) {
            grid->setRowHeight(r, 18);
            grid->setCell(0, r, std::to_string(r));
        }
        grid->setColWidth(0, 21);
        grid->setColWidth(1, 18);
        grid->setColWidth(2, 200);
        // The frame is added so that the viewport, which clientHeight measures, is exactly 195
        // high: ten rows of 19 (190 pixels) fit whole, and an eleventh fits only in part.
        const int frame = 2 * grid->frameWidth();
        grid->setGeometry(0, 0, 300, 195 + frame);
        other->setGeometry(0, 220, 100, 20);
        window.resize(300, 250);
        // Every selection happens in the text column, so the handler asserts column 2; in this
        // void lambda a failing QCOMPARE only returns from the lambda.
        grid->onSelectCell = [this](int col, int row, bool& canSelect) {
            QCOMPARE(col, 2);
            selections.push_back(row);
            canSelect = allow;
        };
        // The window must be active for the focus checks. A failure to activate only warns, so the
        // focus checks that follow are what fail.
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
        grid->setFocus();
    }

    QPoint cellCenter(int col, int row) const { return grid->cellRect(col, row).center(); }
};

// A pointer move without a button held, straight to the widget.
void hover(QWidget* widget, QPoint pos) {
    // Sent straight to the widget with sendEvent, so the cursor is updated before the next line
    // reads it; no button is held, so no drag starts.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TstWidgets : public QObject {
    Q_OBJECT

private:
    // A fresh WorkDir for every test, made in init and dropped in cleanup.
    std::unique_ptr<WorkDir> m_dir;
    // Texts that reach the error report hook. While the hook is set, tests read the reports here
    // instead of answering boxes.
    QStringList m_reports;

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<WorkDir>();
        m_reports.clear();
        setErrorReportHook([this](const QString& text) { m_reports << text; });
    }

    void cleanup() {
        // Both hooks are reset, because the lambdas the tests install capture their locals or this
        // by reference and would dangle after the test.
        setErrorReportHook({});
        setAskYesNoHook({});
        m_dir.reset();
    }

    // --- colours and fonts ---------------------------------------------------

    void toQColorMapsRgbAndSystemColours() {
        QPalette palette;
        const QPalette::ColorRole roles[] = {QPalette::Button,
                                             QPalette::Base,
                                             QPalette::Text,
                                             QPalette::Highlight,
                                             QPalette::HighlightedText,
                                             QPalette::Dark,
                                             QPalette::ButtonText,
                                             QPalette::Light,
                                             QPalette::Shadow,
                                             QPalette::Midlight,
                                             QPalette::ToolTipText,
                                             QPalette::ToolTipBase,
                                             QPalette::Window,
                                             QPalette::WindowText};
        int shade = 10;
        // 14 roles with shades from 10 to 140, so red runs 10 to 140 and green 245 down to 115. No
        // two roles share a colour, so a wrong role mapping is caught.
        for (QPalette::ColorRole role : roles) { // every role a colour of its own
            palette.setColor(role, QColor(shade, 255 - shade, 7));
            shade += 10;
        }

        // Plain values keep red in the lowest byte: 0xC08080 gives red 0x80, green 0x80 and blue
        // 0xC0. Each remaining value is paired with the palette role the test expects, the last
        // with Window.
        const struct {
            TColor color;
            QColor expected;
        } cases[] = {
            {clRed, QColor(255, 0, 0)},
            {clBlue, QColor(0, 0, 255)},
            {clTeal, QColor(0, 128, 128)},
            {0xC08080, QColor(0x80, 0x80, 0xC0)},
            {clBtnFace, palette.color(QPalette::Button)},
            {clWindow, palette.color(QPalette::Base)},
            {static_cast<TColor>(0x80000008), palette.color(QPalette::Text)},
            {static_cast<TColor>(0x8000000D), palette.color(QPalette::Highlight)},
            {static_cast<TColor>(0x8000000E), palette.color(QPalette::HighlightedText)},
            {static_cast<TColor>(0x80000010), palette.color(QPalette::Dark)},
            {static_cast<TColor>(0x80000012), palette.color(QPalette::ButtonText)},
            {static_cast<TColor>(0x80000014), palette.color(QPalette::Light)},
            {static_cast<TColor>(0x80000015), palette.color(QPalette::Shadow)},
            {static_cast<TColor>(0x80000016), palette.color(QPalette::Midlight)},
            {static_cast<TColor>(0x80000017), palette.color(QPalette::ToolTipText)},
            {static_cast<TColor>(0x80000018), palette.color(QPalette::ToolTipBase)},
            {static_cast<TColor>(0x80000004), palette.color(QPalette::Window)},
            {static_cast<TColor>(0x80000007), palette.color(QPalette::WindowText)},
            {static_cast<TColor>(0x80000063), palette.color(QPalette::Window)},
        };
        for (const auto& c : cases)
            QCOMPARE(toQColor(c.color, palette), c.expected);
    }

    void characterHeightIsPointsAtTheDeviceDpi() {
        QWidget device;
        // The expected heights hold only at 96 dpi, where pixels are points times 96 / 72, rounded
        // to the nearest: 9 gives 12, 10 gives 13.33 so 13, 11 gives 14.67 so 15, and 12 gives 16.
        QCOMPARE(device.logicalDpiY(), 96);
        QCOMPARE(characterHeight(makeFont(kDefaultFontName, 9), &device), 12);
        QCOMPARE(characterHeight(makeFont(kDefaultFontName, 10), &device), 13);
        QCOMPARE(characterHeight(makeFont(kDefaultFontName, 11), &device), 15);
        QCOMPARE(characterHeight(makeFont(kDefaultFontName, 12), &device), 16);
        // A size no screen shows, as a hand-edited settings file may hold, stays in range.
        QCOMPARE(characterHeight(makeFont(kDefaultFontName, 2147483647), &device),
                 kMaxCharacterHeight);
    }

    void windowsFontNamesRenderInJapaneseFaces() {
        // makeFont keeps the stored family name, so it can be written back unchanged, while the
        // substitutes installed here decide which face is drawn.
        installFontSubstitutions();
        const QFont font = makeFont(kDefaultFontName, 9);
        QCOMPARE(font.family(), QString::fromUtf8("ＭＳ ゴシック")); // the stored name stays
        // Qt keeps substitutes in lower case.
        QCOMPARE(QFont::substitutes(font.family()).value(0), QStringLiteral("ipagothic"));
        QCOMPARE(QFont::substitutes(QStringLiteral("MS PMincho")).value(0),
                 QStringLiteral("ipapmincho"));
        // The last check needs the substitute face on the machine; without it the test is skipped,
        // not failed.
        if (!QFontDatabase::families().contains(QStringLiteral("IPAGothic")))
            QSKIP("IPAGothic is not installed");
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAGothic"));
    }

    // --- error report ----------------------------------------------------------

    void errorReportTextAppendsAPeriodByTheRule_data() {
        // A period is added only when the last character comes after '.' in character order: ','
        // and '-' come before it and get none, while '/', letters and Japanese text come after it
        // and get one. Text already ending in '.' and empty text stay as they are.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QStringLiteral("boom") << QStringLiteral("boom.");
        QTest::newRow("japanese") << QString::fromUtf8("'x' は数値ではありません")
                                  << QString::fromUtf8("'x' は数値ではありません.");
        QTest::newRow("period") << QStringLiteral("done.") << QStringLiteral("done.");
        QTest::newRow("comma is less") << QStringLiteral("a,") << QStringLiteral("a,");
        QTest::newRow("hyphen is less") << QStringLiteral("a-") << QStringLiteral("a-");
        QTest::newRow("slash is greater") << QStringLiteral("a/") << QStringLiteral("a/.");
        QTest::newRow("empty") << QString() << QString();
    }

    void errorReportTextAppendsAPeriodByTheRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorReportText(message), shown);
    }

    void guardedReportsWhatLeavesTheHandler() {
        // guarded returns true when the callable returns and false when it throws. In that case
        // the exception's message goes to the report hook, with the period rule applied.
        QVERIFY(guarded([] {}));
        QVERIFY(m_reports.isEmpty());

        QVERIFY(!guarded([] { throw EConvertError::notANumber("2 3"); }));
        QCOMPARE(m_reports, QStringList{QString::fromUtf8("'2 3' は数値ではありません.")});

        m_reports.clear();
        // A standard exception is reported too, by its what() text.
        QVERIFY(!guarded([] { throw std::runtime_error("ディスク full"); }));
        QCOMPARE(m_reports, QStringList{QString::fromUtf8("ディスク full.")});

        bool laterStepRan = false;
        // The throw ends the callable at once, so later steps in the same handler never run.
        guarded([&] {
            throw EDateError();
            laterStepRan = true;
        });
        QVERIFY(!laterStepRan);
    }

    void guardedSlotReportsWhatLeavesAConnectedHandler() {
        // The handler throws on every call, so each connection must catch the exception for the
        // second signal to be handled at all.
        struct Handler {
            int runs = 0;
            void fail(int value) {
                ++runs;
                throw EConvertError::notANumber(std::to_string(value));
            }
        } handler;
        QPushButton button;
        // guardedSlot adapts the member to the signal: clicked's checked argument, false, arrives
        // as 0 and becomes the '0' of the first report.
        QObject::connect(&button, &QPushButton::clicked, &button,
                         guardedSlot(&handler, &Handler::fail));
        QSpinBox box;
        // valueChanged passes the new value, 7, which becomes the second report.
        QObject::connect(&box, &QSpinBox::valueChanged, &box,
                         guardedSlot(&handler, &Handler::fail));
        button.click();
        box.setValue(7);
        // Both calls ran and both were reported, so neither exception left the slot.
        QCOMPARE(handler.runs, 2);
        QCOMPARE(m_reports, (QStringList{QString::fromUtf8("'0' は数値ではありません."),
                                         QString::fromUtf8("'7' は数値ではありません.")}));
    }

    void askYesNoGoesToTheHook() {
        QString asked;
        setAskYesNoHook([&](const QString& text) {
            asked = text;
            return true;
        });
        // With a hook set, askYesNo returns the hook's answer and passes it the question
        // unchanged.
        QVERIFY(askYesNo(QStringLiteral("Save?"), false));
        QCOMPARE(asked, QStringLiteral("Save?"));
    }

    // A box stands over the window the user was in, also when it comes right after another
    // box and no window is active yet.
    void boxesStandOverTheWindow() {
        // With both hooks cleared, real modal message boxes appear.
        setErrorReportHook({});
        setAskYesNoHook({});
        QWidget window;
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QList<QWidget*> owners;
        // A zero-delay timer fires inside the box's own event loop once the box is shown. It
        // records the box's parent and answers No so that the call can return.
        auto answerTheBox = [&owners] {
            QTimer::singleShot(0, [&owners] {
                QWidget* box = QApplication::activeModalWidget();
                owners << (box ? box->parentWidget() : nullptr);
                if (auto* message = qobject_cast<QMessageBox*>(box))
                    message->done(QMessageBox::No);
            });
        };
        answerTheBox();
        showErrorReport(QStringLiteral("first"));
        // With no window active any more, the second box must still take the window that was
        // active before as its parent.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
        answerTheBox();
        // Answered No, askYesNo returns false.
        QVERIFY(!askYesNo(QStringLiteral("second?"), true));
        QCOMPARE(owners, (QList<QWidget*>{&window, &window}));
    }

    // --- string grid -----------------------------------------------------------

    void gridSelectsOnlyOnAChangeAndMayBeVetoed() {
        GridFixture f;
        int rowSeenByHandler = -1;
        // This handler leaves canSelect as the grid set it, so the selection goes ahead; it
        // records the row that is current while it runs.
        f.grid->onSelectCell = [&](int, int row, bool&) {
            f.selections.push_back(row);
            rowSeenByHandler = f.grid->Row();
        };
        // Row 0 is already current, so the handler is not called.
        f.grid->setRow(0);
        QVERIFY(f.selections.empty());
        f.grid->setRow(5);
        QCOMPARE(f.selections, std::vector<int>{5});
        QCOMPARE(rowSeenByHandler, 0); // runs before the row changes
        QCOMPARE(f.grid->Row(), 5);
        // A row past the end is ignored without asking the handler.
        f.grid->setRow(40); // no such row
        QCOMPARE(f.grid->Row(), 5);

        // From here on, every selection is vetoed.
        f.grid->onSelectCell = [&](int, int row, bool& canSelect) {
            f.selections.push_back(row);
            canSelect = false;
        };
        f.grid->setRow(7);
        QCOMPARE(f.grid->Row(), 5);
        QTest::keyClick(f.grid, Qt::Key_Down);
        QCOMPARE(f.grid->Row(), 5);
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.cellCenter(2, 6));
        QCOMPARE(f.grid->Row(), 5);
        // 5 comes from setRow(5), then the vetoed 7, the Down key's 6 and the click's 6; each time
        // the grid stayed on 5.
        QCOMPARE(f.selections, (std::vector<int>{5, 7, 6, 6}));
    }

    // The program puts a whole month in at once: no selection handler, texts decoded once.
    void gridTakesAllRowsWithoutTheHandler() {
        GridFixture f;
        // Selecting row 3 calls the handler; the list is cleared so that only setRows counts.
        f.grid->setRow(3);
        f.selections.clear();
        // 30 rows, empty apart from row 29, which gets its number, a CP932 character, and text
        // with a line break and a byte the encoding lacks.
        std::vector<TStringGrid::RowCells> rows(30);
        rows[29] = {"29", sjis("木"), "\x82\xa0\r\nb\xff"}; // あ, b and a byte CP932 lacks
        // setRows replaces every row and makes 29 current without offering it to onSelectCell.
        f.grid->setRows(std::move(rows), 29);
        QVERIFY(f.selections.empty());
        QCOMPARE(f.grid->RowCount(), 30);
        QCOMPARE(f.grid->Row(), 29);
        QCOMPARE(f.grid->CellText(1, 29), QString::fromUtf8("木"));
        // CellText decodes for display, turning undecodable bytes into U+FFFD, while Cell keeps
        // the bytes exactly as given.
        QCOMPARE(f.grid->CellText(2, 29), QString::fromUtf8("あ\r\nb\uFFFD"));
        QCOMPARE(f.grid->Cell(2, 29), std::string("\x82\xa0\r\nb\xff")); // the bytes stay
        // Cols(2) is the whole text column, holding the same stored bytes.
        QCOMPARE(f.grid->Cols(2).at(29), f.grid->Cell(2, 29));
        // Row heights go back to the default, whatever the fixture had set.
        QCOMPARE(f.grid->RowHeight(5), f.grid->DefaultRowHeight());
        // setCell replaces the bytes and the displayed text together.
        f.grid->setCell(2, 29, sjis("新"));
        QCOMPARE(f.grid->CellText(2, 29), QString::fromUtf8("新"));
    }

    void gridShrinkingMovesTheCurrentRowThroughTheHandler() {
        GridFixture f;
        // Row 31 is current; shrinking to 29 rows leaves only rows 0 to 28.
        f.grid->setRow(31);
        f.grid->setCell(2, 30, "gone");
        f.selections.clear();
        f.allow = false; // a row that no longer exists cannot be kept
        f.grid->setRowCount(29);
        // The handler is asked about row 28, the new last row, but its veto is overruled.
        QCOMPARE(f.selections, std::vector<int>{28});
        QCOMPARE(f.grid->Row(), 28);
        QCOMPARE(f.grid->RowCount(), 29);
        // The view scrolls back so that the new current row is not below the end.
        QVERIFY(f.grid->TopRow() <= 28);

        // Growing brings back rows 29 to 31 empty and at the default height; the text in row 30
        // went with the row.
        f.grid->setRowCount(32);
        QCOMPARE(f.grid->Cell(2, 30), std::string());
        QCOMPARE(f.grid->RowHeight(30), f.grid->DefaultRowHeight());
        f.selections.clear();
        // Row 28 still exists among 30 rows, so nothing is offered.
        f.grid->setRowCount(30); // the current row survives: no handler
        QVERIFY(f.selections.empty());
    }

    void gridKeysMoveWithinTheRows_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        const int none = Qt::NoModifier;
        QTest::newRow("down") << 3 << int(Qt::Key_Down) << none << 4;
        QTest::newRow("up") << 3 << int(Qt::Key_Up) << none << 2;
        QTest::newRow("up on the memo row") << 0 << int(Qt::Key_Up) << none << 0;
        QTest::newRow("down on the last day") << 31 << int(Qt::Key_Down) << none << 31;
        QTest::newRow("home") << 17 << int(Qt::Key_Home) << none << 0;
        QTest::newRow("end") << 3 << int(Qt::Key_End) << none << 31;
        QTest::newRow("ctrl+home") << 17 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
        QTest::newRow("ctrl+end") << 3 << int(Qt::Key_End) << int(Qt::ControlModifier) << 31;
        // Page Down moves one viewport of ten whole rows (190 of 195 pixels), from 0 to 10; Page
        // Up goes from 20 to 10. Near the ends they stop at 31 and 0.
        QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << none << 10;
        QTest::newRow("page down at the end") << 28 << int(Qt::Key_PageDown) << none << 31;
        QTest::newRow("page up") << 20 << int(Qt::Key_PageUp) << none << 10;
        QTest::newRow("page up at the start") << 4 << int(Qt::Key_PageUp) << none << 0;
        // Left and Right move neither between columns nor between rows.
        QTest::newRow("left") << 3 << int(Qt::Key_Left) << none << 3;
        QTest::newRow("right") << 3 << int(Qt::Key_Right) << none << 3;
    }

    void gridKeysMoveWithinTheRows() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        GridFixture f;
        f.grid->setRow(start);
        f.selections.clear();
        std::vector<int> keysSeen;
        // onKeyDown runs before the grid's own key handling; returning false lets the grid handle
        // the key.
        f.grid->onKeyDown = [&](QKeyEvent* e) {
            if (e->key() != Qt::Key_Control) // QTest presses the modifier first
                keysSeen.push_back(e->key());
            // QCOMPARE expands to a bare return on failure, which would not compile in the
            // bool-returning hook, so it is wrapped in a void lambda.
            [&] {
                QCOMPARE(f.grid->Row(), start);
            }(); // before the grid moves
            return false;
        };
        QTest::keyClick(f.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(keysSeen, std::vector<int>{key});
        QCOMPARE(f.grid->Row(), expected);
        // The handler is called only when the row changed.
        QCOMPARE(f.selections.size(), std::size_t(start == expected ? 0 : 1));
        // The current row is always in view, whole.
        const QRect cell = f.grid->cellRect(2, expected);
        // cellRect is in viewport coordinates, so a row fully in view has a top of 0 or more and a
        // bottom within clientHeight.
        QVERIFY2(cell.top() >= 0 && cell.bottom() < f.grid->clientHeight(),
                 qPrintable(QStringLiteral("top row %1").arg(f.grid->TopRow())));
    }

    // The key hook comes first; a key it handles goes no further, Tab included.
    void gridKeyHookHandlesOrLeavesTheKey() {
        GridFixture f;
        std::vector<int> keysSeen;
        bool handle = true;
        f.grid->onKeyDown = [&](QKeyEvent* e) {
            if (e->key() != Qt::Key_Control) // QTest presses the modifier first
                keysSeen.push_back(e->key());
            return handle;
        };
        QVERIFY(f.grid->hasFocus());
        // The hook handles Tab, so the focus does not move; it also handles Down, so the row stays
        // 0.
        QTest::keyClick(f.grid, Qt::Key_Tab); // handled: the focus stays
        QTest::keyClick(f.grid, Qt::Key_Down);
        QVERIFY(f.grid->hasFocus());
        QCOMPARE(f.grid->Row(), 0);
        handle = false;
        // Not handled, Tab follows the normal focus chain to the line edit.
        QTest::keyClick(f.grid, Qt::Key_Tab);
        QVERIFY(f.other->hasFocus());
        QCOMPARE(keysSeen, (std::vector<int>{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Tab}));
        // No row changed, so the handler was never asked.
        QVERIFY(f.selections.empty());
    }

    void gridClickSelectsOnlyInTheTextColumn() {
        GridFixture f;
        // The grid starts without the focus, to show that a click gives it the focus.
        f.other->setFocus();
        // Clicks in columns 0 and 1 do not select a row.
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.cellCenter(0, 4));
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.cellCenter(1, 4));
        QCOMPARE(f.grid->Row(), 0);
        QVERIFY(f.grid->hasFocus()); // a click still focuses the grid
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.cellCenter(2, 4));
        QCOMPARE(f.grid->Row(), 4);
        QCOMPARE(f.selections, std::vector<int>{4});

        int doubleClicks = 0;
        connect(f.grid, &TStringGrid::doubleClicked, f.grid, [&] { ++doubleClicks; });
        // A double click on the current text cell emits doubleClicked once.
        QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, f.cellCenter(2, 4));
        QCOMPARE(doubleClicks, 1);
    }

    void gridRowBorderDragResizesTheRow() {
        GridFixture f;
        QWidget* view = f.grid->viewport();
        const QRect cell = f.grid->cellRect(0, 2);
        // cellRect excludes the 1-pixel grid line, which lies at bottom() + 1.
        const QPoint border(cell.center().x(), cell.bottom() + 1); // the grid line below row 2
        // Over that line in column 0 the cursor is a vertical split; inside the cell it is the
        // arrow.
        hover(view, border);
        QCOMPARE(view->cursor().shape(), Qt::SplitVCursor);
        hover(view, cell.center());
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);

        // The new height runs from the row's top to the pointer at release. The pointer ends at
        // border + 13, which is top + 31, so row 2 becomes 18 + 13 = 31 high while row 1 keeps 18.
        QTest::mousePress(view, Qt::LeftButton, {}, border + QPoint(0, 1));
        QTest::mouseMove(view, border + QPoint(0, 13));
        QTest::mouseRelease(view, Qt::LeftButton, {}, border + QPoint(0, 13));
        QCOMPARE(f.grid->RowHeight(2), 18 + 13);
        QCOMPARE(f.grid->RowHeight(1), 18);
        // Resizing a row selects nothing.
        QVERIFY(f.selections.empty());

        // The line has moved down with the taller row.
        const QPoint border2(border.x(), f.grid->cellRect(0, 2).bottom() + 1);
        QTest::mousePress(view, Qt::LeftButton, {}, border2);
        // Dragged above the row's top, the height stops at 1.
        QTest::mouseMove(view, QPoint(border.x(), cell.top() - 5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(border.x(), cell.top() - 5));
        QCOMPARE(f.grid->RowHeight(2), 1);

        // The text column has no grip.
        const QRect text = f.grid->cellRect(2, 5);
        hover(view, QPoint(text.center().x(), text.bottom() + 1));
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
    }

    void gridTopRowIsNotClampedButTheScrollBarKnowsTheEnd() {
        GridFixture f;
        QCOMPARE(f.grid->clientHeight(), 195);
        // Rows 22 to 31 are ten rows of 19, 190 pixels, which fit in 195; starting at 21 would
        // need 209. So maxTopRow is 22, and the scroll bar stops there.
        QCOMPARE(f.grid->maxTopRow(), 22); // rows 22..31 take 190 pixels
        QCOMPARE(f.grid->verticalScrollBar()->maximum(), 22);
        // setTopRow accepts a row past that limit, and the view and the scroll bar's value follow
        // it.
        f.grid->setTopRow(30);
        QCOMPARE(f.grid->TopRow(), 30);
        QCOMPARE(f.grid->verticalScrollBar()->value(), 30);
        QCOMPARE(f.grid->rowAt(0), 30);
        // Rows above the top row lie at negative y: row 29 at -19, row 31 at 19.
        QCOMPARE(f.grid->cellRect(2, 31).top(), 19);
        QCOMPARE(f.grid->cellRect(2, 29).top(), -19);

        // Setting the scroll bar's value, as a user's drag does, moves the top row.
        f.grid->verticalScrollBar()->setValue(4); // the user drags the scroll box
        QCOMPARE(f.grid->TopRow(), 4);
        QCOMPARE(f.grid->verticalScrollBar()->maximum(), 22);

        // One notch down, a negative angle delta of 120, scrolls three rows, from 4 to 7, and
        // selects nothing.
        QWheelEvent down(QPointF(50, 50), f.grid->mapToGlobal(QPointF(50, 50)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.grid->viewport(), &down);
        QCOMPARE(f.grid->TopRow(), 7);
        QVERIFY(f.selections.empty());
        // From 21 the wheel would reach 24, but it stops at 22.
        f.grid->setTopRow(21);
        QApplication::sendEvent(f.grid->viewport(), &down);
        QCOMPARE(f.grid->TopRow(), 22); // never past the end by the wheel
    }

    void gridPaintsBaseFillThenTheHandler() {
        GridFixture f;
        const QColor fixed(200, 100, 0), back(0, 0, 200), text(255, 255, 0);
        // The fixed colour fills the number columns, Color fills the text cells, and TextColor is
        // the text pen.
        f.grid->setFixedColor(fixed);
        f.grid->setColor(back);
        f.grid->setTextColor(text);
        f.grid->setRow(3);

        struct Call {
            int col, row;
            bool focused;
            QColor brush, pen;
        };
        std::vector<Call> calls;
        // onDrawCell runs after the grid has filled the cell and set the brush and pen, which are
        // recorded here. For row 1 it paints 2 pixels down from the cell's bottom row, over the
        // grid line.
        f.grid->onDrawCell = [&](QPainter& p, int col, int row, const QRect& rect, bool focused) {
            calls.push_back({col, row, focused, p.brush().color(), p.pen().color()});
            if (col == 2 && row == 1) // a separator over the cell's bottom border
                p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 2), Qt::green);
        };
        // grab() renders the viewport at once, calling onDrawCell for each visible cell; calls is
        // cleared first so that it holds only this paint.
        auto paint = [&] {
            calls.clear();
            return f.grid->viewport()->grab().toImage();
        };
        // Returns a call with column -1 when the cell was not drawn.
        auto call = [&](int col, int row) {
            for (const Call& c : calls)
                if (c.col == col && c.row == row)
                    return c;
            return Call{-1, -1, false, {}, {}};
        };

        QVERIFY(f.grid->hasFocus());
        QImage image = paint();
        QCOMPARE(calls.front().row, 0); // every cell, in row order from the top
        // Row 9, the last whole row in the 195-pixel viewport, is drawn too.
        QCOMPARE(call(0, 9).row, 9);
        // Only the current cell of the text column is flagged as focused, and only while the grid
        // has the focus.
        for (const Call& c : calls)
            QCOMPARE(c.focused, c.col == 2 && c.row == 3);
        QCOMPARE(call(0, 3).brush, fixed);
        QCOMPARE(call(2, 3).brush, back);
        QCOMPARE(call(2, 3).pen, text);
        const QRect cell = f.grid->cellRect(2, 5);
        QCOMPARE(image.pixelColor(cell.topLeft() + QPoint(1, 1)), back);
        QCOMPARE(image.pixelColor(f.grid->cellRect(0, 5).topLeft() + QPoint(1, 1)), fixed);
        // The grid line below a cell is light grey, 0xC0 in each channel.
        QCOMPARE(image.pixelColor(cell.bottomLeft() + QPoint(1, 1)), QColor(0xC0, 0xC0, 0xC0));
        const QRect memo = f.grid->cellRect(2, 1);
        // Both pixels of the handler's strip are green, the grid line's included, so the handler
        // paints after the lines.
        QCOMPARE(image.pixelColor(memo.bottomLeft() + QPoint(4, 0)), QColor(Qt::green));
        QCOMPARE(image.pixelColor(memo.bottomLeft() + QPoint(4, 1)), QColor(Qt::green));

        // Without the focus the current cell takes the highlight colours.
        f.other->setFocus();
        image = paint();
        for (const Call& c : calls)
            QVERIFY(!c.focused);
        const QPalette& palette = f.grid->palette();
        // Without the focus, the current cell's brush and pen are the palette's highlight pair;
        // other text cells keep Color.
        QCOMPARE(call(2, 3).brush, palette.color(QPalette::Highlight));
        QCOMPARE(call(2, 3).pen, palette.color(QPalette::HighlightedText));
        QCOMPARE(call(2, 4).brush, back);
        QCOMPARE(image.pixelColor(f.grid->cellRect(2, 3).topLeft() + QPoint(1, 1)),
                 palette.color(QPalette::Highlight));
    }

    // --- spinner ---------------------------------------------------------------

    void upDownStopsAtItsEndsWithoutWrapping() {
        TUpDown spin;
        spin.setRange(0, 11);
        QSignalSpy spy(&spin, &TUpDown::clicked);
        // setPosition never emits clicked.
        spin.setPosition(11);
        QCOMPARE(spy.count(), 0); // the program's own setting is silent
        // At either end step returns false, does not wrap and does not signal.
        QVERIFY(!spin.step(TUpDown::btNext));
        QCOMPARE(spin.Position(), 11);
        QVERIFY(spin.step(TUpDown::btPrev));
        QCOMPARE(spin.Position(), 10);
        spin.setPosition(0);
        QVERIFY(!spin.step(TUpDown::btPrev));
        QCOMPARE(spin.Position(), 0);
        // Only the one step that moved, Prev from 11 to 10, emitted, and its argument is the
        // button.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<TUpDown::Button>(), TUpDown::btPrev);

        // The arrows themselves: the upper one is "next".
        spin.resize(13, 19);
        spin.show();
        // A click on the upper arrow steps up from 0 to 1 and emits with btNext.
        QTest::mouseClick(spin.findChild<QToolButton*>(QStringLiteral("next")), Qt::LeftButton);
        QCOMPARE(spin.Position(), 1);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).value<TUpDown::Button>(), TUpDown::btNext);
        QCOMPARE(spin.focusPolicy(), Qt::NoFocus);
    }

    void upDownStepsFromItsAssociatesText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("signals");
        // The associate's text, with its blanks trimmed, is the starting point: " 2030 " steps to
        // 2031.
        QTest::newRow("next") << QStringLiteral(" 2030 ") << int(TUpDown::btNext)
                              << QStringLiteral("2031") << 1;
        QTest::newRow("prev") << QStringLiteral("1000") << int(TUpDown::btPrev)
                              << QStringLiteral("999") << 1;
        // When the text is not a number, or there is none, the spinner steps from its own
        // position, 500.
        QTest::newRow("not a number: own position")
            << QStringLiteral("20x") << int(TUpDown::btNext) << QStringLiteral("501") << 1;
        QTest::newRow("empty: own position")
            << QString() << int(TUpDown::btPrev) << QStringLiteral("499") << 1;
        // At an end nothing changes: the box keeps 9999, not the position 500, and no signal is
        // sent.
        QTest::newRow("top end") << QStringLiteral("9999") << int(TUpDown::btNext)
                                 << QStringLiteral("9999") << 0;
        QTest::newRow("bottom end")
            << QStringLiteral("0") << int(TUpDown::btPrev) << QStringLiteral("0") << 0;
    }

    void upDownStepsFromItsAssociatesText() {
        QFETCH(QString, text);
        QFETCH(int, button);
        QFETCH(QString, after);
        QFETCH(int, signals);
        QLineEdit edit;
        TUpDown spin;
        spin.setRange(0, 9999);
        spin.setAssociate(&edit);
        // With an associate, setPosition also writes the number into it.
        spin.setPosition(500);
        QCOMPARE(edit.text(), QStringLiteral("500"));
        edit.setText(text);
        QSignalSpy spy(&spin, &TUpDown::clicked);
        spin.step(TUpDown::Button(button));
        QCOMPARE(edit.text(), after);
        QCOMPARE(spy.count(), signals);
    }

    void upDownReadsTheYearBoxByItsOwnRule() {
        TYearBox box;
        TUpDown spin;
        spin.setRange(0, 9999);
        // With a TYearBox as associate, the spinner reads maskedText and writes the result both to
        // the box and to its own position.
        spin.setAssociate(&box);
        box.setText(QStringLiteral("2024"));
        QVERIFY(spin.step(TUpDown::btNext));
        QCOMPARE(box.maskedText(), QStringLiteral("2025"));
        QCOMPARE(spin.Position(), 2025);

        box.clear();
        // Typed rather than set, "19" is read as 19 and steps down to 18.
        QTest::keyClicks(&box, QStringLiteral("19"));
        QVERIFY(spin.step(TUpDown::btPrev));
        QCOMPARE(box.maskedText(), QStringLiteral("18"));
    }

    // --- year box --------------------------------------------------------------

    void yearBoxMaskedText_data() {
        QTest::addColumn<QString>("typed"); // ">" moves the cursor one position right
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QString>("qtText");
        QTest::newRow("full") << QStringLiteral("2030") << QStringLiteral("2030")
                              << QStringLiteral("2030");
        QTest::newRow("short") << QStringLiteral("20") << QStringLiteral("20")
                               << QStringLiteral("20");
        // Right leaves position 1 blank: maskedText shows a space there, while text() drops it and
        // gives "23".
        QTest::newRow("gap") << QStringLiteral("2>3") << QStringLiteral("2 3")
                             << QStringLiteral("23");
        QTest::newRow("leading gap")
            << QStringLiteral(">>5") << QStringLiteral("  5") << QStringLiteral("5");
        QTest::newRow("empty") << QString() << QString() << QString();
        // Letters are not accepted, and a fifth digit does not fit.
        QTest::newRow("letters refused")
            << QStringLiteral("2a0") << QStringLiteral("20") << QStringLiteral("20");
        QTest::newRow("fifth digit refused")
            << QStringLiteral("20301") << QStringLiteral("2030") << QStringLiteral("2030");
    }

    void yearBoxMaskedText() {
        QFETCH(QString, typed);
        QFETCH(QString, masked);
        QFETCH(QString, qtText);
        TYearBox box;
        box.show();
        box.setFocus();
        // Typing starts at position 0, so the leading-gap row leaves positions 0 and 1 blank.
        box.setCursorPosition(0);
        for (QChar c : typed) {
            if (c == u'>')
                QTest::keyClick(&box, Qt::Key_Right);
            else
                QTest::keyClicks(&box, QString(c));
        }
        QCOMPARE(box.maskedText(), masked);
        QCOMPARE(box.text(), qtText); // why maskedText cannot just be text()
        QCOMPARE(box.maxLength(), 4);
    }

    void yearBoxPassesEveryCharacterIncludingReturn() {
        QWidget window;
        auto* box = new TYearBox(&window);
        QString keys;
        // keyPressed carries each character typed; Return arrives as character 13, after the
        // digits are already in the box.
        connect(box, &TYearBox::keyPressed, box, [&](QChar key) {
            keys += key;
            if (key == QChar(13))
                QCOMPARE(box->maskedText(), QStringLiteral("2031"));
        });
        window.show();
        box->setFocus();
        // setText, the program's own change, emits nothing.
        box->setText(QStringLiteral("2030"));
        QVERIFY(keys.isEmpty()); // the program's own setting is silent
        QCOMPARE(box->maskedText(), QStringLiteral("2030"));
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("2031"));
        QTest::keyClick(box, Qt::Key_Return);
        // The keypad Enter also arrives as character 13, so the two keys give "\r\r".
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(keys, QStringLiteral("2031\r\r"));
    }

    // --- text panes ------------------------------------------------------------

    void paneRunsOnChangeOnlyForADifferentText() {
        TMemoPane pane;
        int changes = 0;
        connect(&pane, &TMemoPane::changed, &pane, [&] { ++changes; });
        // changed is emitted when setText brings a text different from the one shown.
        pane.setText(sjis("一行目\r\n二行目"));
        QCOMPARE(changes, 1);
        QCOMPARE(pane.toPlainText(), QString::fromUtf8("一行目\n二行目"));
        // CR LF, LF and a lone CR all show as the same two lines, so none of these three calls
        // counts as a change.
        pane.setText(sjis("一行目\r\n二行目"));
        pane.setText(sjis("一行目\n二行目")); // the same text on screen
        pane.setText(sjis("一行目\r二行目"));
        QCOMPARE(changes, 1);
        // An empty text differs, so it counts; it leaves one empty block and is no user edit.
        pane.setText({});
        QCOMPARE(changes, 2);
        QCOMPARE(pane.document()->blockCount(), 1);
        QVERIFY(!pane.Modified());
    }

    void paneModifiedOnlyByTheUserAndKeptWhenTypedBack() {
        QWidget window;
        auto* pane = new TMemoPane(&window);
        window.show();
        pane->setFocus();
        int changes = 0;
        connect(pane, &TMemoPane::changed, pane, [&] { ++changes; });
        // setText never sets Modified.
        pane->setText("abc");
        QVERIFY(!pane->Modified());
        pane->moveCursor(QTextCursor::End);
        QTest::keyClick(pane, Qt::Key_X);
        QVERIFY(pane->Modified());
        // Deleting the typed x restores "abc", but Modified stays set, since it is not a
        // comparison with the loaded text. Each key emitted changed, three in all with setText.
        QTest::keyClick(pane, Qt::Key_Backspace);
        QCOMPARE(pane->Text(), std::string("abc"));
        QVERIFY(pane->Modified());
        QCOMPARE(changes, 3);

        pane->setModified(false);
        // The undo takes back the Backspace and gives "abcx" again.
        pane->undo(); // undoing is an edit too
        QCOMPARE(pane->Text(), std::string("abcx"));
        QVERIFY(pane->Modified());

        pane->setModified(false);
        // setText clears Modified.
        pane->setText("other");
        QVERIFY(!pane->Modified());
        // Layout changes are no edits.
        pane->setFont(QFont(QStringLiteral("IPAGothic"), 14));
        pane->resize(50, 300);
        QVERIFY(!pane->Modified());
        // setText("abc"), x, Backspace, undo and setText("other") make 5; the font and size
        // changes add none.
        QCOMPARE(changes, 5);
    }

    // Every edit anywhere in a long text counts, whatever its size; what leaves the text on
    // screen as it was (a preedit, a character typed over itself) does not.
    void paneTellsEditsFromNoiseAnywhereInALongText_data() {
        QTest::addColumn<int>("from"); // selection in the 200-line text "line N"
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("typed"); // inserted as the user's text; empty: a preedit
        QTest::addColumn<bool>("modified");
        // "line 100" starts at 99 * 9 = 891: each line is eight characters and a break.
        QTest::newRow("a character at the end") << 1799 << 1799 << QStringLiteral("x") << true;
        QTest::newRow("a character over another") << 896 << 897 << QStringLiteral("X") << true;
        QTest::newRow("a character over itself") << 896 << 897 << QStringLiteral("1") << false;
        QTest::newRow("a line break joined") << 899 << 900 << QStringLiteral(" ") << true;
        // "lin" (891 to 894) becomes "a", a break and "b", splitting the line.
        QTest::newRow("two lines over as many") << 891 << 894 << QStringLiteral("a\nb") << true;
        // A preedit alone is no edit.
        QTest::newRow("a preedit in the middle") << 896 << 896 << QString() << false;
    }

    void paneTellsEditsFromNoiseAnywhereInALongText() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, typed);
        QFETCH(bool, modified);
        QWidget window;
        auto* pane = new TMemoPane(&window);
        window.show();
        pane->setFocus();
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("line %1").arg(i, 3, 10, QChar(u'0'));
        // The lines are joined with CR LF, as the program's files hold them; on screen each break
        // is one character, which gives the 9-character step between lines.
        pane->setText(lines.join(QStringLiteral("\r\n")).toStdString());
        QTextCursor cursor = pane->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        pane->setTextCursor(cursor);
        const QString before = pane->toPlainText();
        QString expected = before;
        // An empty typed value means a preedit is sent through an input method event, with nothing
        // committed.
        if (typed.isEmpty()) {
            QInputMethodEvent preedit(QString::fromUtf8("にほん"), {});
            QApplication::sendEvent(pane, &preedit);
        } else {
            pane->insertPlainText(typed);
            // The expected text replaces the selection with the typed text, as insertPlainText
            // does.
            expected.replace(from, to - from, typed);
        }
        QCOMPARE(pane->Modified(), modified);
        QCOMPARE(pane->toPlainText(), expected);
        // Text() gives every line break as CR LF; the replace here runs after the on-screen
        // comparison above.
        QCOMPARE(QString::fromStdString(pane->Text()),
                 expected.replace(u'\n', QStringLiteral("\r\n")));

        // Taken back after a commit, the edit is one more change to save.
        pane->setModified(false);
        // Undone after the flag is reset: undoing a real edit counts again, while for rows that
        // left the text as it was the flag stays clear.
        pane->undo();
        QCOMPARE(pane->toPlainText(), before);
        QCOMPARE(pane->Modified(), modified);
    }

    // A line drawn through the cache looks as drawText draws it, when first drawn, when drawn
    // again from the cache, and in another font; so do the lines it leaves to drawText.
    void lineCacheDrawsAsDrawText_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("Japanese") << QStringLiteral(u"予定 会議 10:00 ﾒﾓ ～");
        QTest::newRow("leading spaces") << QStringLiteral(u"  abc");
        QTest::newRow("empty") << QString();
        QTest::newRow("tab") << QStringLiteral(u"a\tb");
        QTest::newRow("lone CR") << QStringLiteral(u"a\rb");
        QTest::newRow("long") << QStringLiteral(u"日本語のテキスト、").repeated(40);
    }
    void lineCacheDrawsAsDrawText() {
        QFETCH(QString, line);
        TLineCache cache;
        // The area starts at (1, 2) and is also the clip, so both paths draw in the same place and
        // nothing outside it counts.
        const QRect area(1, 2, 300, 16);
        auto image = [&](const QFont& font, bool cached) {
            QImage out(320, 24, QImage::Format_RGB32);
            out.fill(Qt::white);
            QPainter p(&out);
            p.setFont(font);
            p.setPen(Qt::darkBlue);
            p.setClipRect(area);
            // The cache and drawText get the same painter state: font, pen and clip.
            if (cached)
                cache.draw(p, area, line);
            else
                p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
            return out;
        };
        const QFont small(QStringLiteral(u"Sans Serif"), 9);
        QFont large = small;
        large.setPointSize(14);
        // The small font is used twice, so the first draw fills the cache and the second is served
        // from it; the large font then checks that a cached line is not reused in another font.
        for (const QFont& font : {small, small, large}) {
            const QImage expected = image(font, false);
            QCOMPARE(image(font, true), expected);
        }
    }

    // A focus change repaints the frame only where the style draws it differently with the
    // focus; of the area inside it, only the pane's cursor or the grid's current row, never
    // the scroll bar. Either way the screen shows what a full repaint draws.
    void focusChangeRepaintsOnlyWhatItChanges_data() {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("frameShowsFocus");
        QTest::newRow("pane, the style's frame") << false << false;
        QTest::newRow("pane, a frame showing the focus") << false << true;
        QTest::newRow("grid, the style's frame") << true << false;
        QTest::newRow("grid, a frame showing the focus") << true << true;
    }
    void focusChangeRepaintsOnlyWhatItChanges() {
        QFETCH(bool, grid);
        QFETCH(bool, frameShowsFocus);
        // The application's style, with a red line around a frame that has the focus.
        class FocusFrame : public QProxyStyle {
        public:
            // Draws the base style's frame, then a red rectangle when the frame has the focus, so
            // only with this style does a focus change alter the frame's pixels.
            void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const override {
                QProxyStyle::drawControl(element, option, painter, widget);
                if (element == CE_ShapedFrame && (option->state & State_HasFocus)) {
                    painter->setPen(Qt::red);
                    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
                }
            }
        } focusFrame;
        // focusFrame is declared before window and is therefore destroyed after it; setStyle does
        // not take ownership, so the style must outlive the widget that uses it.
        QWidget window;
        QAbstractScrollArea* area = nullptr;
        if (grid) {
            auto* g = new TStringGrid(&window);
            // 32 rows with text, and row 3 current, so the focus change has a current row to
            // repaint and the rows overflow into a scroll bar.
            g->setRowCount(32);
            for (int r = 0; r < 32; ++r)
                g->setCell(2, r, sjis("予定 ") + std::to_string(r));
            g->setRow(3);
            area = g;
        } else {
            auto* pane = new TMemoPane(&window);
            pane->setText(sjis("予定\r\n会議 10:00\r\nメモ"));
            area = pane;
        }
        auto* other = new QLineEdit(&window);
        area->setGeometry(0, 0, 200, 150);
        other->setGeometry(0, 160, 200, 20);
        if (frameShowsFocus)
            area->setStyle(&focusFrame);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The pane always shows its vertical scroll bar, as paneTabTypesOrMovesTheFocus checks,
        // and the grid shows one because its rows overflow.
        QVERIFY(area->verticalScrollBar()->isVisible());
        other->setFocus();
        // Focus changes arrive through the window system, so QTRY_VERIFY waits for them, and the
        // events they cause are processed before counting starts.
        QTRY_VERIFY(other->hasFocus());
        QCoreApplication::processEvents();

        int framePaints = 0;
        int barPaints = 0;
        QRegion inside;
        // Counting starts only now, so the paints from showing the window and moving the focus
        // away do not count.
        EventCounter frames(area, QEvent::Paint, framePaints);
        EventCounter bars(area->verticalScrollBar(), QEvent::Paint, barPaints);
        RegionLog viewport(area->viewport(), inside);
        // The area's position in the window, used to grab just its pixels from the screen.
        const QPoint at = area->mapTo(&window, QPoint());
        // What the screen really shows, as opposed to grab(), which repaints the whole widget.
        auto shown = [&] {
            return window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), area->width(), area->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // The focus goes into the area and then back out to the line edit, and each direction is
        // checked.
        for (QWidget* to : {static_cast<QWidget*>(area), static_cast<QWidget*>(other)}) {
            framePaints = barPaints = 0;
            inside = QRegion();
            to->setFocus();
            QTRY_VERIFY(to->hasFocus());
            QCoreApplication::processEvents();
            // The frame repaints only when the style draws it differently with the focus.
            QCOMPARE(framePaints > 0, frameShowsFocus);
            QCOMPARE(barPaints, 0);
            // Repaints inside the viewport must stay under a third of its height: the cursor line
            // or the current row, not the whole area.
            QVERIFY(inside.boundingRect().height() < area->viewport()->height() / 3);
            // Whatever was repainted, the screen matches a full repaint.
            QCOMPARE(shown(), area->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }

    void paneTextKeepsTheProgramsBytesUntilEdited() {
        QWidget window;
        auto* pane = new TMemoPane(&window);
        window.show();
        pane->setFocus();

        const std::string crlf = sjis("予定\r\n\r\n会議\r\n");
        // Three breaks give four blocks, the last empty, and Text() returns the bytes as set.
        pane->setText(crlf);
        QCOMPARE(pane->document()->blockCount(), 4);
        QCOMPARE(pane->Text(), crlf);

        const std::string lf = "a\nb"; // what the program set comes back as it was
        pane->setText(lf);
        QCOMPARE(pane->Text(), lf);
        pane->moveCursor(QTextCursor::End);
        // Once edited, Text() is built from the document with every break as CR LF, so the set LF
        // comes back as CR LF.
        QTest::keyClick(pane, Qt::Key_C);
        QCOMPARE(pane->Text(), std::string("a\r\nbc"));
        QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClick(pane, Qt::Key_D);
        QCOMPARE(pane->Text(), std::string("a\r\nbc\r\nd"));

        // Every break the document can hold is saved as CR LF.
        pane->setText("");
        // Line separator, paragraph separator, lone CR and CR LF each come back as one CR LF, and
        // "e\r\rf" gives two.
        pane->insertPlainText(QStringLiteral(u"a\u2028b\rc\r\nd\u2029e\r\rf"));
        QCOMPARE(pane->Text(), std::string("a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf"));

        const std::string invalid = "\x82\xa0\xff\x85\x40x"; // あ, then bytes CP932 lacks
        pane->setText(invalid);
        QCOMPARE(pane->Text(), invalid);
        // Setting another text and then the invalid bytes again still returns those bytes
        // unchanged.
        pane->setText(sjis("他")); // another row and back
        pane->setText(invalid);
        QCOMPARE(pane->Text(), invalid);
        pane->moveCursor(QTextCursor::End);
        // After an edit the text must be encoded afresh, and the replacement characters cannot be,
        // so Text() throws.
        QTest::keyClick(pane, Qt::Key_Y);
        QVERIFY_THROWS_EXCEPTION(EEncodeError, pane->Text()); // U+FFFD would lose the bytes
    }

    void paneRefusesTextCp932CannotHold() {
        QWidget window;
        auto* pane = new TMemoPane(&window);
        window.show();
        pane->setFocus();
        pane->setText(sjis("日記"));
        pane->moveCursor(QTextCursor::End);
        // A commit with no preedit inserts the character as an input method would; CP932 cannot
        // encode it.
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(QString::fromUtf8("😀"));
        QApplication::sendEvent(pane, &commit);
        QVERIFY(pane->Modified());
        // Text() throws, and the message names the character it could not encode.
        try {
            (void)pane->Text();
            QFAIL("no error");
        } catch (const EEncodeError& e) {
            QVERIFY2(e.message().contains(QString::fromUtf8("😀")), qPrintable(e.message()));
        }
        // The widget keeps the whole text; only the conversion to bytes fails.
        QCOMPARE(pane->toPlainText(), QString::fromUtf8("日記😀")); // nothing dropped
    }

    void paneKeyHookAndCompositions() {
        QWidget window;
        auto* pane = new TMemoPane(&window);
        window.show();
        pane->setFocus();
        QStringList seen;
        bool handleReturn = false;
        // onKeyDown sees each key before the pane does, and returning true swallows it. Each entry
        // is the key and its modifiers, in hex.
        pane->onKeyDown = [&](QKeyEvent* e) {
            if (e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control) // QTest presses these
                return false;
            seen << QStringLiteral("%1 %2").arg(e->key(), 0, 16).arg(e->modifiers().toInt(), 0, 16);
            return e->key() == Qt::Key_Return && handleReturn;
        };

        QTest::keyClick(pane, Qt::Key_A);
        // Key_A with no modifiers is written "41 0".
        QCOMPARE(seen, QStringList{QStringLiteral("41 0")});
        QCOMPARE(pane->toPlainText(), QStringLiteral("a"));

        // A Return the hook handles types nothing, with or without Shift or Ctrl.
        handleReturn = true;
        pane->setModified(false);
        QTest::keyClick(pane, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(pane, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::keyClick(pane, Qt::Key_Return);
        QCOMPARE(pane->toPlainText(), QStringLiteral("a"));
        QVERIFY(!pane->Modified());
        // The A and the three Returns.
        QCOMPARE(seen.size(), 4);
        // Shift+Return, as the format writes Key_Return with ShiftModifier.
        QCOMPARE(seen.at(1), QStringLiteral("1000004 2000000"));

        // While an input method composes, Return and Esc are its own.
        seen.clear();
        handleReturn = false;
        QInputMethodEvent preedit(QString::fromUtf8("にほん"), {});
        QApplication::sendEvent(pane, &preedit);
        // composing() is true while a preedit is open, and the preedit alone does not set
        // Modified.
        QVERIFY(pane->composing());
        QVERIFY(!pane->Modified());
        QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClick(pane, Qt::Key_Escape);
        // The input method keeps Return and Esc: the hook saw neither.
        QVERIFY(seen.isEmpty());
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(QString::fromUtf8("日本"));
        QApplication::sendEvent(pane, &commit);
        QVERIFY(!pane->composing());
        QCOMPARE(pane->toPlainText(), QString::fromUtf8("a日本"));
        // The commit is what counts as the edit.
        QVERIFY(pane->Modified());
        QTest::keyClick(pane, Qt::Key_Return);
        QCOMPARE(seen.size(), 1);
        // Now the hook is asked about Return, declines it, and the pane inserts the break, saved
        // as CR LF in CP932.
        QCOMPARE(pane->Text(), sjis("a日本\r\n"));
    }

    void paneTabTypesOrMovesTheFocus() {
        QWidget window;
        auto* pane = new TMemoPane(&window);
        auto* next = new QLineEdit(&window);
        next->move(0, 200);
        int enters = 0, exits = 0;
        connect(pane, &TMemoPane::entered, pane, [&] { ++enters; });
        connect(pane, &TMemoPane::exited, pane, [&] { ++exits; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(pane->hasFocus()); // first in the chain: the activation enters it
        QCOMPARE(enters, 1);

        // With the default tab setting, Tab is typed as a character and the focus stays.
        QTest::keyClick(pane, Qt::Key_Tab);
        QCOMPARE(pane->toPlainText(), QStringLiteral("\t"));
        QVERIFY(pane->hasFocus());
        QCOMPARE(exits, 0);

        // After setWantTabs(false), Tab moves the focus to the line edit, which counts as leaving.
        pane->setWantTabs(false);
        QTest::keyClick(pane, Qt::Key_Tab);
        QVERIFY(next->hasFocus());
        QCOMPARE(pane->toPlainText(), QStringLiteral("\t"));
        QCOMPARE(exits, 1);

        // Switching windows or opening a popup is neither entering nor leaving.
        pane->setFocus(Qt::OtherFocusReason);
        // A focus change for any other reason counts as entering again.
        QCOMPARE(enters, 2);
        // Focus events with these two reasons are ignored in both directions.
        for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent out(QEvent::FocusOut, reason);
            QApplication::sendEvent(pane, &out);
            QFocusEvent in(QEvent::FocusIn, reason);
            QApplication::sendEvent(pane, &in);
        }
        QCOMPARE(enters, 2);
        QCOMPARE(exits, 1);

        // Hiding the focused pane leaves it.
        pane->hide();
        QCOMPARE(exits, 2);
        // The vertical scroll bar is always shown, whatever the text.
        QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // --- splitter --------------------------------------------------------------

    void splitterResizesOnReleaseWithinTheMinimum_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("drag");  // pixels along the pointer axis
        QTest::addColumn<int>("asked"); // -1: no signal
        // The pane starts 100 pixels, the control on the other side 200.
        QTest::newRow("bottom up") << int(TSplitter::alBottom) << -50 << 150;
        QTest::newRow("bottom down") << int(TSplitter::alBottom) << 40 << 60;
        // 95 down would leave 5, so the pane stops at 30.
        QTest::newRow("bottom: pane keeps 30") << int(TSplitter::alBottom) << 95 << 30;
        // 250 up would leave the grid at -50; the grid stops at 30, so the pane gets 100 + 170 =
        // 270.
        QTest::newRow("bottom: grid keeps 30") << int(TSplitter::alBottom) << -250 << 270;
        QTest::newRow("top down") << int(TSplitter::alTop) << 50 << 150;
        // Top: the pane is above, so the signs turn round; 90 up would leave 10, which is raised
        // to 30.
        QTest::newRow("top: pane keeps 30") << int(TSplitter::alTop) << -90 << 30;
        QTest::newRow("top: grid keeps 30") << int(TSplitter::alTop) << 300 << 270;
        // Right: the pane is on the right, so dragging left grows it, to 120.
        QTest::newRow("right left") << int(TSplitter::alRight) << -20 << 120;
        QTest::newRow("right: pane keeps 30") << int(TSplitter::alRight) << 80 << 30;
        // Without movement no signal is sent.
        QTest::newRow("no move") << int(TSplitter::alBottom) << 0 << -1;
    }

    void splitterResizesOnReleaseWithinTheMinimum() {
        QFETCH(int, align);
        QFETCH(int, drag);
        QFETCH(int, asked);
        const auto a = TSplitter::Align(align);
        QWidget window;
        window.resize(400, 400);
        auto* pane = new QWidget(&window);
        auto* grid = new QWidget(&window);
        auto* splitter = new TSplitter(&window);
        splitter->setAlign(a);
        // The first widget is the pane whose size is requested, the second the control on the
        // other side.
        splitter->setResized(pane, grid);
        if (a == TSplitter::alBottom) {
            grid->setGeometry(0, 0, 400, 200);
            splitter->setGeometry(0, 200, 400, 2);
            pane->setGeometry(0, 202, 400, 100);
        } else if (a == TSplitter::alTop) {
            pane->setGeometry(0, 0, 400, 100);
            splitter->setGeometry(0, 100, 400, 2);
            grid->setGeometry(0, 102, 400, 200);
        } else {
            grid->setGeometry(0, 0, 200, 400);
            splitter->setGeometry(200, 0, 2, 400);
            pane->setGeometry(202, 0, 100, 400);
        }
        window.show();
        // The cursor shows the direction the bar moves in.
        QCOMPARE(splitter->cursor().shape(),
                 a == TSplitter::alRight ? Qt::SplitHCursor : Qt::SplitVCursor);
        QCOMPARE(a == TSplitter::alRight ? splitter->width() : splitter->height(), 2);

        // Records the signals in order: the requested pane size, then moved.
        QStringList events;
        connect(splitter, &TSplitter::resizeRequested, splitter,
                [&](int size) { events << QString::number(size); });
        connect(splitter, &TSplitter::moved, splitter, [&] { events << QStringLiteral("moved"); });
        const QPoint start(1, 1);
        const QPoint end =
            a == TSplitter::alRight ? start + QPoint(drag, 0) : start + QPoint(0, drag);
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        // A press starts the drag at once.
        QVERIFY(splitter->dragging());
        QTest::mouseMove(splitter, end);
        QVERIFY(events.isEmpty()); // nothing moves before the release
        QCOMPARE(pane->height(), a == TSplitter::alRight ? 400 : 100);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, end);
        QVERIFY(!splitter->dragging());
        // A drag that moves asks for the size first, and moved follows.
        if (asked < 0)
            QVERIFY(events.isEmpty());
        else
            QCOMPARE(events, (QStringList{QString::number(asked), QStringLiteral("moved")}));
    }

    void splitterEscCancelsAndCrampedSidesDoNotMove() {
        QWidget window;
        window.resize(300, 300);
        auto* grid = new QWidget(&window);
        auto* splitter = new TSplitter(&window);
        auto* pane = new QWidget(&window);
        splitter->setAlign(TSplitter::alBottom);
        splitter->setResized(pane, grid);
        grid->setGeometry(0, 0, 300, 100);
        splitter->setGeometry(0, 100, 300, 2);
        pane->setGeometry(0, 102, 300, 100);
        window.show();
        QSignalSpy asked(splitter, &TSplitter::resizeRequested);
        QSignalSpy moved(splitter, &TSplitter::moved);

        // Moving 41 up would leave the grid at 59, but Esc cancels the drag.
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(5, 1));
        QTest::mouseMove(splitter, QPoint(5, -40));
        QTest::keyClick(splitter, Qt::Key_Escape);
        QVERIFY(!splitter->dragging());
        // After the cancel, the move and the release do nothing.
        QTest::mouseMove(splitter, QPoint(5, -50));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(5, -50));
        QCOMPARE(asked.count(), 0);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(window.findChildren<QWidget*>().size(), 3); // the drag line is gone

        // With both sides below 30, a press does not even start a drag.
        grid->resize(300, 20);
        pane->resize(300, 20);
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(5, 1));
        QVERIFY(!splitter->dragging());
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(5, -10));
        QCOMPARE(asked.count(), 0);

        pane->resize(300, 100); // the grid below 30 may only grow
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(5, 1));
        // Moving 16 up would shrink the grid from 20 to 4, so nothing is asked.
        QTest::mouseMove(splitter, QPoint(5, -15));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(5, -15));
        QCOMPARE(asked.count(), 0);
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(5, 1));
        // Moving 15 down, from y 1 to 16, grows the grid and shrinks the pane from 100 to 85,
        // which is asked.
        QTest::mouseMove(splitter, QPoint(5, 16));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(5, 16));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toInt(), 85);
    }
};

// Generates main() with a QApplication and runs each private slot as a test; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
