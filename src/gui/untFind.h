#pragma once

#include "core/find.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeView;
class FindResultModel;

// The find window: a search box, and every day, month memo and the Todo note
// that holds the text, newest first. The list follows the box as the user
// types; the search runs on a thread of its own, so typing never waits.
class TfrmFind : public QWidget {
    Q_OBJECT

public:
    explicit TfrmFind(QWidget* parent = nullptr);
    ~TfrmFind() override;

    QLineEdit* edtFind = nullptr;
    QCheckBox* chkKana = nullptr;
    QTreeView* lstResult = nullptr;
    QLabel* lblStatus = nullptr;

    // The Todo note as its pane holds it now, saved or not.
    std::function<QString()> todoText;

    // Shows the window with the box's text selected and searches again: the
    // files may have changed since the last search.
    void open();
    // A month file the program saved: an open window searches again, and the result that was
    // selected stays selected where it is still found.
    void monthSaved();

    const std::vector<FindHit>& results() const;
    bool searching() const;
    // The files that could not be read in the last search, with the reason.
    const std::vector<FindProblem>& problems() const { return m_problems; }

    // "2024/1/5（金）", "2024/1 メモ", "Todo".
    static QString placeText(const FindHit& hit);

Q_SIGNALS:
    // The user chose a result (Return or a double click).
    void resultChosen(const FindHit& hit);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void edtFindChange();
    void chkKanaClick();
    void lstResultOpen();
    void runnerFound(quint64 search, const FindBatch& batch);
    void runnerFinished(quint64 search);
    // A search of the user's selects from the top; one after a save selects reselect again.
    void startSearch(std::optional<FindHit> reselect = std::nullopt);
    static std::string dataFolder();
    void showStatus();

    FindRunner m_runner;
    FindResultModel* m_model = nullptr;
    quint64 m_search = 0;
    bool m_searching = false;
    int m_filesDone = 0;
    int m_filesTotal = 0;
    std::vector<FindProblem> m_problems;
    // The place of the result to select again once the search after a save finds it.
    std::optional<FindHit> m_reselect;
};
