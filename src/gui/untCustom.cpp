// The settings dialog: opening, the colour pairs, OK and Cancel.
#include "gui/untCustom.h"

#include "core/fileio.h"
#include "core/hollyday.h"
#include "gui/untMain.h"
#include "gui/widgets/colors.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/stringgrid.h"
#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/sysutils.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

TfrmCustom* frmCustom = nullptr;

namespace {

// The pair each row of lstColor edits.
constexpr TColor TSettings::*kForeground[TfrmCustom::kColorRows] = {
    &TSettings::colorFNormal,   &TSettings::colorFSaturday, &TSettings::colorFSunday,
    &TSettings::colorFHollyday, &TSettings::colorFSPday,    &TSettings::colorFToday,
    &TSettings::colorFDoc,      &TSettings::colorFEdit,     &TSettings::colorFSubView,
    &TSettings::colorFTodo,
};
constexpr TColor TSettings::*kBackground[TfrmCustom::kColorRows] = {
    &TSettings::colorBNormal,   &TSettings::colorBSaturday, &TSettings::colorBSunday,
    &TSettings::colorBHollyday, &TSettings::colorBSPday,    &TSettings::colorBToday,
    &TSettings::colorBDoc,      &TSettings::colorBEdit,     &TSettings::colorBSubView,
    &TSettings::colorBTodo,
};

// The font each row of the page "表示" edits.
constexpr std::string TSettings::*kFontName[TfrmCustom::kFontRows] = {
    &TSettings::fontNameSchedule, &TSettings::fontNameEdit, &TSettings::fontNameSubView,
    &TSettings::fontNameDate};
constexpr int TSettings::*kFontSize[TfrmCustom::kFontRows] = {
    &TSettings::fontSizeSchedule, &TSettings::fontSizeEdit, &TSettings::fontSizeSubView,
    &TSettings::fontSizeDate};

// A size box's text as a whole number of points; any integer is taken.
int fontSizeFromText(const QString& text) {
    // A character the settings file cannot hold is no digit either: say so, not more.
    if (!unencodableCp932(text).isEmpty())
        throw EConvertError(u"'%1' は数値ではありません"_s.arg(text));
    return StrToInt(encodeCp932(text));
}

// Runs a check; when it throws, the control that holds the bad value is selected first.
template <class F> auto checkedIn(QWidget* control, F&& check, auto&& select) {
    try {
        return check();
    } catch (...) {
        select(control);
        throw;
    }
}

} // namespace

struct TfrmCustom::Values {
    std::string hollyday; // the bytes of the two files
    std::string spday;
    std::array<std::string, kFontRows> fontNames;
    std::array<int, kFontRows> fontSizes{};
};

TfrmCustom::TfrmCustom(TfrmMain& main) : QDialog(&main), m_main(main) {
    setObjectName(u"frmCustom"_s);
    buildControls();
    FormCreate();
    // Closed, the dialog leaves the focus in the table: the arrow keys go through the days
    // again, not over the top bar's buttons, where a click on "設定" left it.
    connect(this, &QDialog::finished, m_main.grdCal, [this] { m_main.grdCal->setFocus(); });
    frmCustom = this;
}

TfrmCustom::~TfrmCustom() {
    if (frmCustom == this)
        frmCustom = nullptr;
}

std::array<QComboBox*, TfrmCustom::kFontRows> TfrmCustom::fontNameBoxes() const {
    return {cmbFont1, cmbFont2, cmbFont3, cmbFont4};
}

std::array<QComboBox*, TfrmCustom::kFontRows> TfrmCustom::fontSizeBoxes() const {
    return {cmbSize1, cmbSize2, cmbSize3, cmbSize4};
}

int TfrmCustom::selectedColorRow() const {
    const QList<QListWidgetItem*> selected = lstColor->selectedItems();
    return selected.isEmpty() ? -1 : lstColor->row(selected.front());
}

void TfrmCustom::FormCreate() {
    // The installed families, and the Windows names that are shown in an installed face.
    // The list is made once; a font installed later can still be typed.
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            families << family;
    }
    for (const QString& name : substitutedFontNames()) {
        const QStringList faces = QFont::substitutes(name);
        if (std::any_of(faces.begin(), faces.end(),
                        [](const QString& face) { return QFontDatabase::hasFamily(face); }))
            families << name;
    }
    families.removeDuplicates();
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (QComboBox* box : fontNameBoxes()) {
        box->addItems(families);
        // The list is as wide as its longest name, not as the narrow box.
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) +
                                     box->view()->verticalScrollBar()->sizeHint().width());
    }
}

// ---- opening -------------------------------------------------------------------

void TfrmCustom::ShowModal() {
    FormShow();
    centreOverMainWindow();
    show();
    activateWindow();
}

void TfrmCustom::centreOverMainWindow() {
    // Positions are those of the frames. Before its first showing the dialog's frame is not
    // known yet: it gets the main window's.
    const QRect main = m_main.frameGeometry();
    const QMargins mainFrame(
        m_main.geometry().left() - main.left(), m_main.geometry().top() - main.top(),
        main.right() - m_main.geometry().right(), main.bottom() - m_main.geometry().bottom());
    QSize frame = frameGeometry().size();
    if (!testAttribute(Qt::WA_WState_Created) || frame == size())
        frame = size().grownBy(mainFrame);
    QPoint topLeft = main.center() - QPoint(frame.width() / 2, frame.height() / 2);
    // Never off the screen the main window is on.
    if (const QScreen* screen = m_main.screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                std::max(available.left(), available.right() + 1 - frame.width())));
        topLeft.setY(
            std::clamp(topLeft.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - frame.height())));
    }
    move(topLeft);
}

void TfrmCustom::FormShow() {
    // Both files are read before anything changes: a file that cannot be read keeps the
    // dialog closed, so that no OK can write stale text over it.
    std::optional<std::string> hollyday;
    std::optional<std::string> spday;
    if (FileExists(kHollydayFileName))
        hollyday = ReadFile(kHollydayFileName);
    if (FileExists(kSPdayFileName))
        spday = ReadFile(kSPdayFileName);

    // A missing file leaves its memo with what it showed last.
    if (hollyday)
        memoHollyday->setText(*hollyday);
    if (spday)
        memoSPday->setText(*spday);

    const TSettings& settings = m_main.Settings;
    for (int i = 0; i < kColorRows; ++i) {
        workColorF[i] = settings.*kForeground[i];
        workColorB[i] = settings.*kBackground[i];
    }
    for (int i = 0; i < kFontRows; ++i) {
        m_fontNameBytes[i] = settings.*kFontName[i];
        fontNameBoxes()[i]->setEditText(decodeCp932(m_fontNameBytes[i]));
        fontSizeBoxes()[i]->setEditText(QString::number(settings.*kFontSize[i]));
    }
    rgView->setItemIndex(settings.optionViewUpDown ? 0 : 1);
    chkHideEdit->setChecked(settings.optionHideEdit);
    chkAutoHoliday->setChecked(settings.optionAutoHoliday);
}

// ---- colours -------------------------------------------------------------------

void TfrmCustom::lstColorClick() {
    const int row = selectedColorRow();
    if (row >= 0 && row < kColorRows) {
        shpColorF->setBrushColor(workColorF[row]);
        shpColorB->setBrushColor(workColorB[row]);
    }
    redrawSample();
}

void TfrmCustom::shpColorMouseDown(TShape* sender) {
    if (cColorDialog.Execute(this)) {
        sender->setBrushColor(cColorDialog.Color);
        // Both shapes make the pair, also the one that was not clicked.
        const int row = selectedColorRow();
        if (row >= 0 && row < kColorRows) {
            workColorF[row] = shpColorF->brushColor();
            workColorB[row] = shpColorB->brushColor();
        }
    }
    redrawSample();
}

void TfrmCustom::redrawSample() {
    QPalette palette = pnlSample->palette();
    palette.setColor(QPalette::Window, toQColor(shpColorB->brushColor()));
    palette.setColor(QPalette::WindowText, toQColor(shpColorF->brushColor()));
    pnlSample->setPalette(palette);
}

// ---- pages ---------------------------------------------------------------------

void TfrmCustom::TabSheet1Show() {
    pnlHint->show();
}

void TfrmCustom::TabSheet1Hide() {
    pnlHint->hide();
}

// ---- OK and Cancel -------------------------------------------------------------

void TfrmCustom::selectControl(QWidget* control) {
    for (QWidget* page : {TabSheet1, TabSheet2, TabSheet3}) {
        if (page->isAncestorOf(control))
            cPageControl->setCurrentWidget(page);
    }
    control->setFocus(Qt::OtherFocusReason);
    if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit())
        box->lineEdit()->selectAll();
}

TfrmCustom::Values TfrmCustom::checkedValues() {
    const auto select = [this](QWidget* control) {
        selectControl(control);
    };
    Values v;
    // The memos keep the bytes they were loaded with until they are edited; line ends
    // become CR LF either way.
    v.hollyday = checkedIn(
        memoHollyday, [&] { return NormalizeLineEnds(memoHollyday->Text()); }, select);
    v.spday = checkedIn(
        memoSPday, [&] { return NormalizeLineEnds(memoSPday->Text()); }, select);
    for (int i = 0; i < kFontRows; ++i) {
        QComboBox* box = fontNameBoxes()[i];
        v.fontNames[i] = checkedIn(
            box,
            [&] {
                // A name shown as it was loaded is kept byte for byte, even one that is
                // not valid CP932; a typed name is stored as typed.
                if (box->currentText() == decodeCp932(m_fontNameBytes[i]))
                    return m_fontNameBytes[i];
                return encodeCp932(box->currentText());
            },
            select);
    }
    for (int i = 0; i < kFontRows; ++i) {
        QComboBox* box = fontSizeBoxes()[i];
        v.fontSizes[i] = checkedIn(
            box, [&] { return fontSizeFromText(box->currentText()); }, select);
    }
    return v;
}

void TfrmCustom::btnOKClick() {
    // Every value is checked first: a bad one changes nothing and keeps the dialog open.
    const Values v = checkedValues();

    // The table is re-read only when both files are written.
    WriteFileSafely(kHollydayFileName, v.hollyday);
    WriteFileSafely(kSPdayFileName, v.spday);
    Hollyday.Load();

    TSettings& settings = m_main.Settings;
    for (int i = 0; i < kColorRows; ++i)
        settings.*kForeground[i] = workColorF[i];
    for (int i = 0; i < kColorRows; ++i)
        settings.*kBackground[i] = workColorB[i];
    for (int i = 0; i < kFontRows; ++i)
        settings.*kFontName[i] = v.fontNames[i];
    for (int i = 0; i < kFontRows; ++i)
        settings.*kFontSize[i] = v.fontSizes[i];
    settings.optionViewUpDown = rgView->ItemIndex() == 0;
    settings.optionHideEdit = chkHideEdit->isChecked();
    const bool nationalHolidaysToggled = settings.optionAutoHoliday != chkAutoHoliday->isChecked();
    settings.optionAutoHoliday = chkAutoHoliday->isChecked();
    // The settings loaded now are the dialog's: names typed from here on are new again.
    m_fontNameBytes = v.fontNames;

    m_main.ApplyAppearance();
    m_main.ApplyLayout();
    m_main.ArrangeGrid();
    // The names in the box follow a change of the national holidays at once (the table's
    // colours follow with the repaint).
    if (nationalHolidaysToggled)
        m_main.ShowHolidayNames();
    accept();
}

void TfrmCustom::btnCancelClick() {
    reject();
}

void TfrmCustom::keyPressEvent(QKeyEvent* e) {
    // Esc presses neither button, and Return presses only a button that has the focus:
    // the dialog has no default button.
    switch (e->key()) {
    case Qt::Key_Escape:
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}
