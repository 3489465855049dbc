// The settings dialog's controls. Positions are those of the design at 120 pixels per
// inch, scaled to the screen's resolution.
#include "gui/untCustom.h"

#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "platform/codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// m_scale is the screen's logical dpi divided by this, so 96 dpi gives 0.8.
constexpr int kDesignDpi = 120;
// The fixed client size in design pixels: at 96 dpi, 569 × 539 becomes 455 × 431.
constexpr int kClientWidth = 569;
constexpr int kClientHeight = 539;

// Returns the same pointer, so creating, naming and storing a control fit in one expression.
template <class W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// A face of the design at a pixel height of the design.
QFont designFont(const char* utf8Name, int pixels) {
    QFont font(QString::fromUtf8(utf8Name));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

int TfrmCustom::scaled(int length) const {
    // Rounds half away from zero: at a scale of 0.8, 15 gives 12 and 3 gives 2.
    return static_cast<int>(std::lround(length * m_scale));
}

QRect TfrmCustom::scaled(int x, int y, int w, int h) const {
    // Edges are scaled, not sizes, so that neighbours stay flush.
    const int left = scaled(x);
    const int top = scaled(y);
    // At 0.8, x 16 and w 537 give left 13, right scaled(553) = 442 and a width of 429, whereas
    // scaled(537) alone would give 430 and overlap the next edge by a pixel.
    return QRect(left, top, scaled(x + w) - left, scaled(y + h) - top);
}

void TfrmCustom::buildControls() {
    // Without a primary screen m_scale keeps its default of 0.8. logicalDotsPerInchY is a qreal,
    // so the division is not an integer one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_scale = screen->logicalDotsPerInchY() / kDesignDpi;

    setWindowTitle(u"設定"_s);
    setWindowModality(Qt::ApplicationModal);
    // CustomizeWindowHint drops the default title-bar buttons, so only the hints listed here take
    // effect.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The dialog font is given in pixels, not points, scaled like the geometry: 15 design pixels
    // become 12 at 96 dpi.
    setFont(designFont("ＭＳ Ｐゴシック", scaled(15)));
    setFixedSize(scaled(kClientWidth), scaled(kClientHeight));

    cPageControl = named(new QTabWidget(this), u"cPageControl"_s);
    cPageControl->setGeometry(scaled(16, 8, 537, 449));
    // The pages are created without a parent; addTab makes the tab widget their parent.
    TabSheet1 = named(new QWidget, u"TabSheet1"_s);
    TabSheet2 = named(new QWidget, u"TabSheet2"_s);
    TabSheet3 = named(new QWidget, u"TabSheet3"_s);
    cPageControl->addTab(TabSheet1, u"祝祭日"_s);
    cPageControl->addTab(TabSheet2, u"表示"_s);
    cPageControl->addTab(TabSheet3, u"バージョン情報"_s);

    // These calls assign the member pointers that setTabOrder and the connections below use, so
    // they must run first.
    buildHolidayPage();
    buildViewPage();
    buildAboutPage();

    pnlHint = named(new QFrame(this), u"pnlHint"_s);
    pnlHint->setGeometry(scaled(16, 472, 329, 57));
    pnlHint->setAutoFillBackground(true);
    // The purple fill shows only because autoFillBackground is on.
    QPalette hintPalette = pnlHint->palette();
    hintPalette.setColor(QPalette::Window, QColor(128, 0, 128)); // purple
    hintPalette.setColor(QPalette::WindowText, Qt::white);
    pnlHint->setPalette(hintPalette);
    auto* hint = named(
        new QLabel(
            u"※　月と日は、必ず「半角」で記入してください。区切り文字はＴＡＢでもスペースでも構いません。"_s,
            pnlHint),
        u"lblHint"_s);
    hint->setWordWrap(true);
    hint->setGeometry(scaled(8, 6, 313, 45));
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlHint->hide();

    btnOK = named(new QPushButton(u"OK"_s, this), u"btnOK"_s);
    btnOK->setGeometry(scaled(360, 496, 89, 33));
    btnCancel = named(new QPushButton(u"キャンセル"_s, this), u"btnCancel"_s);
    btnCancel->setGeometry(scaled(464, 496, 89, 33));
    // No default button: Return presses a button only while it has the focus.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    // The focus chain runs through the pages in order, alternating name and size along each font
    // row before it reaches the colour list.
    setTabOrder(cPageControl, memoHollyday);
    setTabOrder(memoHollyday, memoSPday);
    setTabOrder(memoSPday, cmbFont1);
    setTabOrder(cmbFont1, cmbSize1);
    setTabOrder(cmbSize1, cmbFont2);
    setTabOrder(cmbFont2, cmbSize2);
    setTabOrder(cmbSize2, cmbFont3);
    setTabOrder(cmbFont3, cmbSize3);
    setTabOrder(cmbSize3, cmbFont4);
    setTabOrder(cmbFont4, cmbSize4);
    setTabOrder(cmbSize4, lstColor);
    setTabOrder(lstColor, rgView);
    setTabOrder(rgView, chkHideEdit);
    setTabOrder(chkHideEdit, chkAutoHoliday);
    setTabOrder(chkAutoHoliday, btnOK);
    setTabOrder(btnOK, btnCancel);

    // The first opening shows the page "表示"; later ones the page last shown.
    cPageControl->setCurrentWidget(TabSheet2);
    connect(cPageControl, &QTabWidget::currentChanged, this, [this](int) {
        guarded([&] {
            if (cPageControl->currentWidget() == TabSheet1)
                TabSheet1Show();
            else
                TabSheet1Hide();
        });
    });
    connect(btnOK, &QPushButton::clicked, this, guardedSlot(this, &TfrmCustom::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, guardedSlot(this, &TfrmCustom::btnCancelClick));
    connect(lstColor, &QListWidget::itemSelectionChanged, this,
            guardedSlot(this, &TfrmCustom::lstColorClick));
    // A click on the row already selected shows its pair again.
    connect(lstColor, &QListWidget::itemClicked, this,
            [this](QListWidgetItem*) { guarded([&] { lstColorClick(); }); });
    // Both shapes share one handler, which tells them apart by the sender it receives.
    connect(shpColorF, &TShape::mouseDown, this, guardedSlot(this, &TfrmCustom::shpColorMouseDown));
    connect(shpColorB, &TShape::mouseDown, this, guardedSlot(this, &TfrmCustom::shpColorMouseDown));
}

void TfrmCustom::buildHolidayPage() {
    QWidget* page = TabSheet1;
    auto* label1 = new QLabel(u"祝祭日"_s, page);
    label1->setGeometry(scaled(8, 24, 80, 20));
    // Right-aligned, the label ends at 88, just left of the memo at 96.
    label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    memoHollyday = named(new TMemoPane(page), u"memoHollyday"_s);
    memoHollyday->setGeometry(scaled(96, 24, 409, 177));

    auto* rule = new QFrame(page);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(scaled(16, 214, 497, 4));

    auto* label2 = new QLabel(u"記念日など"_s, page);
    label2->setGeometry(scaled(8, 232, 80, 20));
    label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    memoSPday = named(new TMemoPane(page), u"memoSPday"_s);
    memoSPday->setGeometry(scaled(96, 232, 409, 177));

    for (TMemoPane* memo : {memoHollyday, memoSPday}) {
        memo->setWantTabs(true);
        // The records line up in columns only when a line is not wrapped; a tab stop
        // every eight characters, not Qt's 80 pixels.
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The stop is computed once from the memo's font at build time, so a later font change
        // does not move it.
        memo->setTabStopDistance(8 * QFontMetricsF(memo->font()).averageCharWidth());
    }
    label1->setBuddy(memoHollyday);
    label2->setBuddy(memoSPday);
}

void TfrmCustom::buildViewPage() {
    QWidget* page = TabSheet2;
    // Only the position is scaled; adjustSize sizes the label to its text in the dialog's scaled
    // font.
    auto label = [&](const QString& text, int x, int y) {
        auto* l = new QLabel(text, page);
        l->move(scaled(x), scaled(y));
        l->adjustSize();
        return l;
    };

    label(u"フォント"_s, 16, 10);
    label(u"フォント名"_s, 192, 10);
    label(u"サイズ"_s, 352, 10);
    const QString rowLabels[kFontRows] = {u"スケジュール表"_s, u"編集領域"_s, u"祝祭日表示領域"_s,
                                          u"月・日選択ボックス"_s};
    // Pointers to the member pointers let one loop fill cmbFont1 to cmbFont4 and cmbSize1 to
    // cmbSize4.
    QComboBox** names[kFontRows] = {&cmbFont1, &cmbFont2, &cmbFont3, &cmbFont4};
    QComboBox** sizes[kFontRows] = {&cmbSize1, &cmbSize2, &cmbSize3, &cmbSize4};
    for (int i = 0; i < kFontRows; ++i) {
        // Rows lie 24 design pixels apart, from 32 to 104; each row label sits 4 lower to line up
        // with the text in the boxes.
        const int y = 32 + 24 * i;
        QLabel* rowLabel = label(rowLabels[i], 40, y + 4);
        auto* name = named(new QComboBox(page), u"cmbFont%1"_s.arg(i + 1));
        name->setGeometry(scaled(192, y, 145, 21));
        auto* size = named(new QComboBox(page), u"cmbSize%1"_s.arg(i + 1));
        size->setGeometry(scaled(352, y, 57, 21));
        for (QComboBox* box : {name, size}) {
            box->setEditable(true);
            // A typed text is a value, not a new item of the list.
            box->setInsertPolicy(QComboBox::NoInsert);
            // Without a completer, a typed value is not completed to a list entry.
            box->setCompleter(nullptr);
        }
        // These are only suggestions; since the box is editable, any other text can be entered.
        for (const char* points : {"6", "8", "9", "10", "11", "12", "13", "14", "16", "18", "20",
                                   "22", "24", "26", "28", "30", "32", "34", "36"})
            size->addItem(QString::fromLatin1(points));
        rowLabel->setBuddy(name);
        *names[i] = name;
        *sizes[i] = size;
    }

    label(u"色"_s, 16, 138);
    lstColor = named(new QListWidget(page), u"lstColor"_s);
    lstColor->setGeometry(scaled(40, 160, 281, 161));
    // At most one row can be selected, which selectedColorRow relies on.
    lstColor->setSelectionMode(QAbstractItemView::SingleSelection);
    // Ten rows, kColorRows; a row's position is its index into workColorF and workColorB.
    lstColor->addItems({u"スケジュール表：日付（平　日）"_s, u"スケジュール表：日付（土曜日）"_s,
                        u"スケジュール表：日付（日曜日）"_s, u"スケジュール表：日付（祝祭日）"_s,
                        u"スケジュール表：日付（記念日）"_s, u"スケジュール表：日付（今　日）"_s,
                        u"スケジュール表：用件"_s, u"編集領域"_s, u"祝祭日表示領域"_s,
                        u"Ｔｏｄｏ"_s});

    label(u"文字色"_s, 344, 170);
    shpColorF = named(new TShape(page), u"shpColorF"_s);
    shpColorF->setGeometry(scaled(400, 160, 65, 33));
    // These colours show until a row is chosen.
    shpColorF->setBrushColor(clWhite);
    label(u"背景色"_s, 344, 210);
    shpColorB = named(new TShape(page), u"shpColorB"_s);
    shpColorB->setGeometry(scaled(400, 200, 65, 33));
    shpColorB->setBrushColor(clNavy);
    for (TShape* shape : {shpColorF, shpColorB}) {
        // The outline scales with the dialog: 3 design pixels become 2 at 0.8.
        shape->setPenWidth(scaled(3));
        shape->setCursor(Qt::PointingHandCursor);
        shape->setToolTip(u"クリックすると色を選べます"_s);
    }

    pnlSample = named(new QLabel(u"サンプル"_s, page), u"pnlSample"_s);
    pnlSample->setGeometry(scaled(344, 272, 121, 41));
    pnlSample->setAlignment(Qt::AlignCenter);
    pnlSample->setFrameStyle(QFrame::Box | QFrame::Plain);
    pnlSample->setLineWidth(1);
    pnlSample->setAutoFillBackground(true);
    // Runs only once pnlSample and both shapes have been built.
    redrawSample();

    // Item 0 is 上下 and item 1 is 左右; neither is checked until setItemIndex is called.
    rgView = named(new TRadioGroup(u"表示形式"_s, {u"上下"_s, u"左右"_s}, page), u"rgView"_s);
    rgView->setGeometry(scaled(16, 336, 185, 57));
    chkHideEdit =
        named(new QCheckBox(u"編集モードのとき以外は編集領域を隠す"_s, page), u"chkHideEdit"_s);
    chkHideEdit->setGeometry(scaled(216, 344, 297, 17));
    // Further view options go below, one row of 24 each (216, 368, ...).
    chkAutoHoliday =
        named(new QCheckBox(u"国民の祝日を自動で表示する"_s, page), u"chkAutoHoliday"_s);
    // Sits one 24-pixel row below chkHideEdit.
    chkAutoHoliday->setGeometry(scaled(216, 368, 297, 17));
}

void TfrmCustom::buildAboutPage() {
    QWidget* page = TabSheet3;

    auto* about = named(new QFrame(page), u"pnlAbout"_s);
    about->setGeometry(scaled(96, 16, 321, 145));
    about->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    auto* picture = named(new QLabel(about), u"imgIcon"_s);
    picture->setGeometry(scaled(16, 16, 32, 32));
    // Renders the SVG at the label's scaled size and at the screen's device pixel ratio, so it
    // stays sharp on high-density screens.
    picture->setPixmap(
        QIcon(u":/nimu.svg"_s).pixmap(picture->size(), picture->devicePixelRatioF()));

    // Like the view page's labels, but named and each given its own face, with the pixel size
    // scaled like the dialog's.
    auto text = [&](const QString& s, const QFont& font, int x, int y, const char* name) {
        auto* l = named(new QLabel(s, about), QString::fromLatin1(name));
        l->setFont(font);
        l->move(scaled(x), scaled(y));
        l->adjustSize();
        return l;
    };
    text(u"月ごとのスケジュール表"_s, designFont("ＭＳ Ｐ明朝", scaled(17)), 64, 18, "lblTitle");
    text(u"Nimu"_s, designFont("Century", scaled(27)), 64, 48, "lblName");
    text(u"Ver 1.20"_s, designFont("ＭＳ Ｐゴシック", scaled(17)), 184, 60, "lblVersion");
    auto* credit = named(new QLabel(u"Linux 版　Nimu 開発チーム"_s, about), u"lblCredit"_s);
    credit->setGeometry(scaled(16, 112, 289, 20));
    credit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto group = [&](const QString& caption, int x, int y, int w, int h) {
        auto* box = new QGroupBox(caption, page);
        box->setGeometry(scaled(x, y, w, h));
        return box;
    };
    // The position is relative to the group box, not to the page.
    auto line = [&](QWidget* box, const QString& s, int x, int y) {
        auto* l = new QLabel(s, box);
        l->move(scaled(x), scaled(y));
        l->adjustSize();
    };
    // Each way out on two lines, the key below its name: side by side they do not fit.
    QGroupBox* enter = group(u"編集モードに入る"_s, 16, 176, 249, 49);
    line(enter, u"RETURN　キー"_s, 16, 22);
    QGroupBox* leave = group(u"編集モードを抜ける"_s, 16, 232, 249, 121);
    line(leave, u"編集内容保存"_s, 16, 22);
    line(leave, u"SHIFT + RETURN　キー"_s, 40, 44);
    line(leave, u"編集内容取り消し"_s, 16, 70);
    line(leave, u"ESC　キー"_s, 40, 92);
    QGroupBox* move = group(u"年月日の移動"_s, 280, 176, 241, 177);
    const QString moves[] = {u"前日へ移動　：　↑"_s,         u"次日へ移動　：　↓"_s,
                             u"前月へ移動　：　←"_s,         u"次月へ移動　：　→"_s,
                             u"前年へ移動　：　SHIFT + ←"_s, u"次年へ移動　：　SHIFT + →"_s};
    // Six rows, 24 apart from 24 to 144, fit within the group's height of 177.
    for (int i = 0; i < 6; ++i)
        line(move, moves[i], 16, 24 + 24 * i);
}
