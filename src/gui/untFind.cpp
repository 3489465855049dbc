/*
 * The find window's result list and the logic that drives it. Typing in the box or toggling the
 * kana box restarts a search on the FindRunner. Its found batches, tagged with a search number,
 * are appended to a two-column table model, and the status label tracks the count, file progress
 * and unreadable files. A delegate paints the line column with each match span highlighted. After
 * a month save, the selected place is kept and selected again once a later batch contains it.
 */
#include "gui/untFind.h"

#include "core/fileio.h"
#include "gui/widgets/errorreport.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The results as the list shows them: the place, then the matching line.
class FindResultModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const std::vector<FindHit>& hits() const { return m_hits; }
    // No bounds check: callers pass a row below rowCount().
    const FindHit& hit(int row) const { return m_hits[static_cast<std::size_t>(row)]; }

    void clear() {
        beginResetModel();
        m_hits.clear();
        endResetModel();
    }

    // An empty batch returns early, since beginInsertRows needs last >= first. With 3 hits held
    // and 2 arriving, rows 3 to 4 are announced.
    void append(const std::vector<FindHit>& hits) {
        if (hits.empty())
            return;
        const int first = static_cast<int>(m_hits.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(hits.size()) - 1);
        m_hits.insert(m_hits.end(), hits.begin(), hits.end());
        endInsertRows();
    }

    // The table is flat: any valid parent has no rows or columns.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_hits.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 2;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Display and tooltip roles give the same text, so a line cut off in the list can be read
        // whole in its tooltip.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const FindHit& found = hit(index.row());
        return index.column() == 0 ? TfrmFind::placeText(found) : found.line;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? u"日付"_s : u"内容"_s;
    }

private:
    std::vector<FindHit> m_hits;
};

namespace {

// Draws a result's line with its matches marked.
class MatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Column 0 is painted by the base class. For column 1 the style draws background, selection
    // and focus with the text emptied, and the text is then laid out here with the match spans as
    // format ranges.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != 1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is removed so the style does not draw it a second time under the highlighted
        // copy drawn below.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // The cast holds only because this delegate is installed on lstResult, whose model is a
        // FindResultModel.
        const auto* model = static_cast<const FindResultModel*>(index.model());
        QList<QTextLayout::FormatRange> ranges;
        for (const MatchSpan& span : model->hit(index.row()).spans) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(span.start);
            range.length = static_cast<int>(span.length);
            // A fixed background and black foreground keep matches readable on selected rows as
            // well as plain ones.
            range.format.setBackground(QColor(0xFF, 0xE0, 0x4D));
            range.format.setForeground(Qt::black);
            ranges << range;
        }
        QTextLayout layout(text, opt.font);
        QTextOption textOption;
        // Only one line is created, so wrapping is switched off and the whole text stays on it.
        textOption.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(textOption);
        layout.setFormats(ranges);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // With no valid line, only the background drawn above remains.
        if (!line.isValid())
            return;

        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        // The clip keeps a long line inside its cell; this column is drawn here, so the view's
        // ElideRight setting does not shorten it.
        painter->setClipRect(area);
        // The pen depends on the selection state; the format ranges override it inside matches.
        painter->setPen(opt.palette.color(QPalette::Normal,
                                          selected ? QPalette::HighlightedText : QPalette::Text));
        const qreal top = area.top() + (area.height() - line.height()) / 2;
        layout.draw(painter, QPointF(area.left() + 2, top));
        painter->restore();
    }
};

// Sets the object name and returns the widget, so a control is created and named in one
// expression.
template <class W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

// Qt::Window makes this a top-level window of its own even when it has a parent.
TfrmFind::TfrmFind(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(u"frmFind"_s);
    setWindowTitle(u"検索"_s);
    resize(560, 420);

    edtFind = named(new QLineEdit(this), u"edtFind"_s);
    edtFind->setPlaceholderText(u"検索する文字"_s);
    edtFind->setClearButtonEnabled(true);
    // The filter lets the box pass Return and the navigation keys on; see eventFilter.
    edtFind->installEventFilter(this);
    chkKana = named(new QCheckBox(u"ひらがなとカタカナを区別しない"_s, this), u"chkKana"_s);

    m_model = new FindResultModel(this);
    lstResult = named(new QTreeView(this), u"lstResult"_s);
    lstResult->setModel(m_model);
    lstResult->setItemDelegate(new MatchDelegate(lstResult));
    lstResult->setRootIsDecorated(false);
    lstResult->setUniformRowHeights(true);
    lstResult->setAllColumnsShowFocus(true);
    lstResult->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstResult->setTextElideMode(Qt::ElideRight);
    lstResult->header()->setStretchLastSection(true);
    // The place column fits its text and the last column takes the remaining width.
    lstResult->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lstResult->installEventFilter(this);

    lblStatus = named(new QLabel(this), u"lblStatus"_s);
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(edtFind, 1);
    top->addWidget(chkKana);
    layout->addLayout(top);
    layout->addWidget(lstResult, 1);
    layout->addWidget(lblStatus);

    // Each handler is wrapped by guardedSlot, as the main window's handlers are.
    connect(edtFind, &QLineEdit::textChanged, this, guardedSlot(this, &TfrmFind::edtFindChange));
    connect(chkKana, &QCheckBox::toggled, this, guardedSlot(this, &TfrmFind::chkKanaClick));
    connect(lstResult, &QTreeView::activated, this, guardedSlot(this, &TfrmFind::lstResultOpen));
    // The runner's signals carry the number of their search; the handlers drop any that are not
    // the current one.
    connect(&m_runner, &FindRunner::found, this, guardedSlot(this, &TfrmFind::runnerFound));
    connect(&m_runner, &FindRunner::finished, this, guardedSlot(this, &TfrmFind::runnerFinished));
}

TfrmFind::~TfrmFind() = default;

const std::vector<FindHit>& TfrmFind::results() const {
    return m_model->hits();
}

bool TfrmFind::searching() const {
    return m_searching;
}

QString TfrmFind::placeText(const FindHit& hit) {
    static const QString kWeekdays[] = {u"日"_s, u"月"_s, u"火"_s, u"水"_s,
                                        u"木"_s, u"金"_s, u"土"_s};
    switch (hit.place) {
    case FindPlace::Todo:
        return u"Todo"_s;
    case FindPlace::Memo:
        return u"%1/%2 メモ"_s.arg(hit.year).arg(hit.month);
    case FindPlace::Day:
        break;
    }
    return u"%1/%2/%3（%4）"_s.arg(hit.year).arg(hit.month).arg(hit.day).arg(
        kWeekdays[(hit.weekday % 7 + 7) % 7]);
}

void TfrmFind::open() {
    show();
    raise();
    activateWindow();
    edtFind->setFocus(Qt::ShortcutFocusReason);
    edtFind->selectAll();
    // The search runs even when the window was already open, so changed files are read again.
    startSearch();
    // The months are read while the user types the first word, not after it.
    if (edtFind->text().isEmpty())
        m_runner.prepare(dataFolder(), chkKana->isChecked());
}

// The thread must not depend on the working directory staying put.
std::string TfrmFind::dataFolder() {
    // The absolute path is fixed here, on the calling thread, and encodeName turns it into the
    // local 8-bit bytes of a file name.
    return QFile::encodeName(QDir::current().absoluteFilePath(QString::fromLatin1(kDataDirName)))
        .toStdString();
}

void TfrmFind::monthSaved() {
    // Nothing happens while the window is hidden or the box is empty.
    if (!isVisible() || edtFind->text().isEmpty())
        return;
    const QModelIndex current = lstResult->currentIndex();
    // The optional holds a copy of the hit, which matters because startSearch clears the model
    // before m_reselect is read.
    startSearch(current.isValid() ? std::optional(m_model->hit(current.row())) : std::nullopt);
}

void TfrmFind::edtFindChange() {
    startSearch();
}

void TfrmFind::chkKanaClick() {
    startSearch();
}

// All per-search state is reset before the runner starts, so the list and status never mix two
// searches. An empty box cancels the runner and leaves only an empty status.
void TfrmFind::startSearch(std::optional<FindHit> reselect) {
    m_reselect = std::move(reselect);
    m_model->clear();
    m_problems.clear();
    m_filesDone = 0;
    m_filesTotal = 0;
    const QString pattern = edtFind->text();
    if (pattern.isEmpty()) {
        m_runner.cancel();
        m_searching = false;
        showStatus();
        return;
    }
    FindRequest request;
    request.pattern = pattern;
    request.kanaEqual = chkKana->isChecked();
    request.dataDir = dataFolder();
    if (todoText)
        request.todo = todoText();
    // m_search keeps the number of the search just started; batches from earlier ones no longer
    // match it.
    m_search = m_runner.start(std::move(request));
    m_searching = true;
    showStatus();
}

void TfrmFind::runnerFound(quint64 search, const FindBatch& batch) {
    if (search != m_search)
        return;
    const int before = m_model->rowCount();
    m_model->append(batch.hits);
    // The first batch that brings rows selects row 0, so Return works at once.
    if (before == 0 && m_model->rowCount() > 0)
        lstResult->setCurrentIndex(m_model->index(0, 0));
    // Only the rows just added are scanned. A match is by place and date, not by line text, so the
    // day stays selected even when its text changed. The reset stops later batches from moving the
    // selection.
    if (m_reselect) {
        for (int row = before; row < m_model->rowCount(); ++row) {
            const FindHit& hit = m_model->hit(row);
            if (hit.place == m_reselect->place && hit.year == m_reselect->year &&
                hit.month == m_reselect->month && hit.day == m_reselect->day) {
                lstResult->setCurrentIndex(m_model->index(row, 0));
                m_reselect.reset();
                break;
            }
        }
    }
    m_problems.insert(m_problems.end(), batch.problems.begin(), batch.problems.end());
    // The counts are replaced, not added, each time a batch arrives.
    m_filesDone = batch.filesDone;
    m_filesTotal = batch.filesTotal;
    showStatus();
}

void TfrmFind::runnerFinished(quint64 search) {
    if (search != m_search)
        return;
    m_searching = false;
    // A reselect place the search never found is dropped here.
    m_reselect.reset();
    showStatus();
}

void TfrmFind::showStatus() {
    QString status;
    const int count = m_model->rowCount();
    // While searching, the status shows count and file progress; when idle with text, a count or a
    // not-found message; with an empty box, only the problem lines.
    if (m_searching)
        status = u"検索中… %1 件（%2/%3 ファイル）"_s.arg(count).arg(m_filesDone).arg(m_filesTotal);
    else if (!edtFind->text().isEmpty())
        status = count > 0 ? u"%1 件"_s.arg(count) : u"見つかりません"_s;
    for (const FindProblem& problem : m_problems) {
        QString name = QString::fromLocal8Bit(problem.fileName);
        // A problem without a file name adds only its message; otherwise the name is shown under
        // the data folder.
        if (!name.isEmpty())
            name = QString::fromLatin1(kDataDirName) + u'/' + name + u"："_s;
        status += u"\n読めないファイル "_s + name + problem.message;
    }
    lblStatus->setText(status);
}

void TfrmFind::lstResultOpen() {
    // Uses the current index, so an empty list does nothing.
    const QModelIndex current = lstResult->currentIndex();
    if (!current.isValid())
        return;
    Q_EMIT resultChosen(m_model->hit(current.row()));
}

void TfrmFind::keyPressEvent(QKeyEvent* e) {
    // Only a bare Escape closes; closeEvent then cancels the search.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmFind::closeEvent(QCloseEvent* e) {
    // Cancelling stops the running search; open() starts a new one later.
    m_runner.cancel();
    m_searching = false;
    QWidget::closeEvent(e);
}

// In the box, Return opens the selected result and Up and Down move through
// the list, so the hands stay on the keys.
bool TfrmFind::eventFilter(QObject* watched, QEvent* e) {
    // Return and Enter are handled in the box, run through guarded since no signal wraps them.
    if (watched == edtFind && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            guarded([this] { lstResultOpen(); });
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Navigation keys are sent on to the list, so the current row moves while the focus
            // stays in the box; returning true keeps the line edit from handling them too.
            QApplication::sendEvent(lstResult, e);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}
