// Arrangement of the panes, and the fonts and colours of the settings.
#include "gui/untMain.h"

#include "gui/widgets/colors.h"
#include "gui/widgets/edit.h"
#include "gui/widgets/editpane.h"
#include "gui/widgets/errorreport.h"
#include "gui/widgets/fonts.h"
#include "gui/widgets/splitter.h"
#include "gui/widgets/stringgrid.h"
#include "gui/widgets/yearbox.h"

#include <QComboBox>
#include <QFrame>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kTopBarHeight = 33;
constexpr int kSplitterThickness = 2;

void setPaneColors(QWidget* widget, TColor font, TColor back) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, toQColor(font));
    palette.setColor(QPalette::Base, toQColor(back));
    widget->setPalette(palette);
}

} // namespace

void TfrmMain::ApplyLayout() {
    cMemo->show();
    const bool stacked = Settings.optionViewUpDown;
    cSplitter->setAlign(stacked ? TSplitter::alBottom : TSplitter::alRight);
    // Side by side the text column is sized from the grid's own client width; a scroll bar
    // that came and went with the month's rows (after the sizing) would leave the column too
    // wide or too narrow, so there the bar stays.
    grdCal->setVerticalScrollBarPolicy(stacked ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
    if (stacked) {
        const int client = height();
        m_editHeight = Settings.EditHeight > 0 && Settings.EditHeight < client - kTopBarHeight
                           ? Settings.EditHeight
                           : client / 2;
    } else {
        const int client = width();
        m_editWidth =
            Settings.EditWidth > 0 && Settings.EditWidth < client ? Settings.EditWidth : client / 2;
    }
    if (Settings.optionHideEdit) {
        // Hiding alone leaves the focus in the hidden pane; leaving it first commits.
        if (cMemo->hasFocus())
            grdCal->setFocus();
        cMemo->hide();
    }
    layoutControls();
}

// Docks the controls: top bar, Todo pane and its splitter along the top, the edit pane
// and its splitter along the bottom or the right, the grid in what is left.
void TfrmMain::layoutControls() {
    const int w = width();
    const int h = height();
    pnlTop->setGeometry(0, 0, w, kTopBarHeight);
    pnlTopLeft->setGeometry(0, 0, 302, kTopBarHeight);
    Bevel1->setGeometry(302, 0, std::max(0, w - 302), kTopBarHeight);

    int top = kTopBarHeight;
    const int todo = std::clamp(m_todoHeight, 0, std::max(0, h - top));
    memoTodo->setGeometry(0, top, w, todo);
    top += todo;
    Splitter1->setGeometry(0, top, w, kSplitterThickness);
    top += kSplitterThickness;

    const bool paneShown = !cMemo->isHidden();
    if (Settings.optionViewUpDown) {
        int bottom = h;
        if (paneShown) {
            cMemo->setGeometry(0, h - m_editHeight, w, m_editHeight);
            bottom -= m_editHeight;
        }
        cSplitter->setGeometry(0, bottom - kSplitterThickness, w, kSplitterThickness);
        bottom -= kSplitterThickness;
        grdCal->setGeometry(0, top, w, std::max(0, bottom - top));
    } else {
        int right = w;
        const int paneHeight = std::max(0, h - top);
        if (paneShown) {
            cMemo->setGeometry(w - m_editWidth, top, m_editWidth, paneHeight);
            right -= m_editWidth;
        }
        cSplitter->setGeometry(right - kSplitterThickness, top, kSplitterThickness, paneHeight);
        right -= kSplitterThickness;
        grdCal->setGeometry(0, top, std::max(0, right), paneHeight);
        // A drag of cSplitter or the pane coming and going with edit mode changes the grid's
        // width without an ArrangeGrid: the text column follows.
        if (m_month != Month::None)
            fitTextColumnToGrid();
    }
}

void TfrmMain::todoPaneResized(int height) {
    m_todoHeight = height;
    layoutControls();
}

void TfrmMain::editPaneResized(int size) {
    (Settings.optionViewUpDown ? m_editHeight : m_editWidth) = size;
    layoutControls();
}

void TfrmMain::cSplitterMoved() {
    if (Settings.optionViewUpDown)
        Settings.EditHeight = cMemo->height();
    else
        Settings.EditWidth = cMemo->width();
}

void TfrmMain::pnlTopResize() {
    edtHollyday->setGeometry(307, 6, std::max(0, pnlTop->width() - 307 - 8), 20);
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    guarded([&] { FormResize(); });
}

void TfrmMain::FormResize() {
    ApplyLayout();
    if (m_month != Month::None) // nothing to arrange before the first month is built
        ArrangeGrid();
}

void TfrmMain::ApplyAppearance() {
    grdCal->setTextColor(toQColor(Settings.colorFDoc));
    grdCal->setColor(toQColor(Settings.colorBDoc));
    setPaneColors(cMemo, Settings.colorFEdit, Settings.colorBEdit);
    setPaneColors(edtHollyday, Settings.colorFSubView, Settings.colorBSubView);
    setPaneColors(memoTodo, Settings.colorFTodo, Settings.colorBTodo);

    // The Todo pane keeps the window's font; the year and month boxes keep their colours.
    grdCal->setFont(makeFont(Settings.fontNameSchedule, Settings.fontSizeSchedule));
    cMemo->setFont(makeFont(Settings.fontNameEdit, Settings.fontSizeEdit));
    edtHollyday->setFont(makeFont(Settings.fontNameSubView, Settings.fontSizeSubView));
    const QFont dateFont = makeFont(Settings.fontNameDate, Settings.fontSizeDate);
    cYear->setFont(dateFont);
    cMonth->setFont(dateFont);
}
