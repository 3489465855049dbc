// Qt 6 Widgets start-up floor programs.
//   qt_floor            QMainWindow: QToolBar (2 actions, label, combo, line edit),
//                       QSplitter { QTableWidget 32x3 of short Japanese strings, QPlainTextEdit }
//   qt_floor --bare     a bare QWidget
//   qt_floor --font F   QApplication::setFont(QFont(F)) before building the window
// Env PERF_PHASES=1: print phase times (ms) to stderr, relative to XL_T0_NS (CLOCK_MONOTONIC ns
// taken by xlaunch just before fork) when set, else relative to main().
// Env PERF_EXIT_AT=main|ctor: exit right after entering main() / constructing QApplication.
// Env PERF_FONTDB_FIRST=1: populate the font database and create the style right after QApplication
// (separate phase marks), instead of lazily while building widgets.
// Env PERF_FONTINFO=1: print which font families actually render a Japanese sample string.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static double t0_ms;
static bool phases;
static double mono_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
static void mark(const char* what) {
    if (phases)
        fprintf(stderr, "phase %-22s %8.1f ms\n", what, mono_ms() - t0_ms);
}

class PaintProbe : public QObject {
public:
    bool done = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!done && e->type() == QEvent::Paint) {
            done = true;
            mark("first-paint-event");
            QTimer::singleShot(0, [] { mark("after-first-paint"); });
        }
        return QObject::eventFilter(o, e);
    }
};

int main(int argc, char** argv) {
    const char* t0env = getenv("XL_T0_NS");
    phases = getenv("PERF_PHASES") != nullptr;
    t0_ms = t0env ? atof(t0env) / 1e6 : mono_ms();
    mark("main");
    const char* exitAt =
        getenv("PERF_EXIT_AT"); // "main" or "ctor": measure load / QApplication cost
    if (exitAt && !strcmp(exitAt, "main"))
        return 0;
    bool bare = false;
    const char* font = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--bare"))
            bare = true;
        else if (!strcmp(argv[i], "--font") && i + 1 < argc)
            font = argv[++i];
    }
    QApplication app(argc, argv);
    mark("QApplication-ctor");
    if (exitAt && !strcmp(exitAt, "ctor"))
        return 0;
    if (getenv("PERF_FONTDB_FIRST")) { // isolate the font database population (fontconfig)
        (void)QFontDatabase::families();
        mark("fontdb-populated");
        (void)QApplication::style();
        mark("style-created");
    }
    if (font) {
        QFont f(QString::fromUtf8(font));
        QApplication::setFont(f);
        mark("setFont");
    }
    PaintProbe probe;
    QWidget* top;
    if (bare) {
        auto* w = new QWidget;
        w->setWindowTitle("PerfQtBare");
        w->resize(800, 600);
        top = w;
    } else {
        auto* mw = new QMainWindow;
        mw->setWindowTitle("PerfQtFloor");
        auto* tb = mw->addToolBar("main");
        tb->addAction(QString::fromUtf8("◀ 前月"));
        tb->addWidget(new QLabel(QString::fromUtf8("2024年 5月")));
        tb->addAction(QString::fromUtf8("次月 ▶"));
        auto* combo = new QComboBox;
        for (int m = 1; m <= 12; m++)
            combo->addItem(QString::fromUtf8("%1月").arg(m));
        tb->addWidget(combo);
        auto* search = new QLineEdit;
        search->setPlaceholderText(QString::fromUtf8("検索"));
        tb->addWidget(search);

        auto* split = new QSplitter(Qt::Vertical);
        auto* table = new QTableWidget(32, 3);
        table->setHorizontalHeaderLabels(
            {QString::fromUtf8("日"), QString::fromUtf8("曜日"), QString::fromUtf8("予定")});
        static const char* wd[] = {"月", "火", "水", "木", "金", "土", "日"};
        static const char* txt[] = {"会議 10:00", "買い物", "歯医者 15時", "",
                                    "締め切り",   "誕生日", "休み",        "打ち合わせ\n資料準備"};
        for (int r = 0; r < 32; r++) {
            table->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
            table->setItem(r, 1, new QTableWidgetItem(QString::fromUtf8(wd[r % 7])));
            table->setItem(r, 2, new QTableWidgetItem(QString::fromUtf8(txt[r % 8])));
        }
        table->horizontalHeader()->setStretchLastSection(true);
        split->addWidget(table);
        auto* edit = new QPlainTextEdit;
        edit->setPlainText(QString::fromUtf8("今日の予定をここに書きます。\n二行目。"));
        split->addWidget(edit);
        mw->setCentralWidget(split);
        mw->resize(900, 700);
        top = mw;
    }
    mark("widgets-built");
    top->installEventFilter(&probe);
    top->show();
    mark("show-returned");
    if (getenv("PERF_FONTINFO")) {
        QFont f = QApplication::font();
        QFontInfo fi(f);
        fprintf(stderr, "fontinfo requested=\"%s\" resolved=\"%s\" pointSize=%d\n",
                f.family().toUtf8().constData(), fi.family().toUtf8().constData(), fi.pointSize());
        QTextLayout lay(QString::fromUtf8("2024年5月 月曜日 会議 漢字 ひらがな カタカナ Abc"), f);
        lay.beginLayout();
        lay.createLine();
        lay.endLayout();
        for (const QGlyphRun& g : lay.glyphRuns())
            fprintf(stderr, "fontinfo glyphrun family=\"%s\" style=\"%s\" glyphs=%lld\n",
                    g.rawFont().familyName().toUtf8().constData(),
                    g.rawFont().styleName().toUtf8().constData(),
                    (long long)g.glyphIndexes().size());
    }
    if (getenv("PERF_QUIT_AFTER_PAINT"))
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [] {
                mark("quit");
                QApplication::quit();
            });
        });
    return app.exec();
}
