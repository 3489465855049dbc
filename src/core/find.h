#pragma once

#include "platform/files.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringMatcher>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Search over every month file of the data folder and the Todo note, with
// matching that suits Japanese text.

// ---- matching -------------------------------------------------------------

// A text folded for comparison: NFKC (full-width and half-width forms become
// one), case folded, and with the option katakana turned into hiragana.
// Folding can change the length (ｶﾞ becomes ガ), so each folded character
// knows the characters of the original it came from.
struct FoldedText {
    QString text;
    std::vector<qsizetype> begin; // per folded character: its source, [begin, end)
    std::vector<qsizetype> end;
};

QString foldForSearch(QStringView text, bool kanaEqual);
FoldedText foldForSearchMapped(QStringView text, bool kanaEqual);

// A match in a line of the original text.
struct MatchSpan {
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const MatchSpan&) const = default;
};

class SearchPattern {
public:
    SearchPattern() = default;
    SearchPattern(const QString& pattern, bool kanaEqual);

    bool isEmpty() const { return m_folded.isEmpty(); }
    bool kanaEqual() const { return m_kanaEqual; }
    // Whether a text folded with this pattern's options contains it.
    bool occursInFolded(QStringView folded) const;
    // Where it first occurs in such a text, -1 for nowhere.
    qsizetype indexInFolded(QStringView folded) const;
    // Every match in a line, in the line's own positions, left to right.
    QList<MatchSpan> spansIn(QStringView line) const;
    // The same for a line folded one character for one, so that its positions
    // are the original's.
    QList<MatchSpan> spansInFolded(QStringView folded) const;

private:
    QString m_folded;
    QStringMatcher m_matcher;
    bool m_kanaEqual = false;
};

// ---- results --------------------------------------------------------------

enum class FindPlace { Day, Memo, Todo };

struct FindHit {
    FindPlace place = FindPlace::Day;
    int year = 0; // year, month and day of a day; the month of its memo row
    int month = 0;
    int day = 0;     // 0 for the memo row
    int weekday = 0; // of a day, 0 = Sunday
    QString line;    // the first line that matches, as the user sees it
    QList<MatchSpan> spans;
};

// A month file the search could not read, and why.
struct FindProblem {
    std::string fileName; // "YYYYMM.cal", in the data folder
    QString message;
};

struct FindBatch {
    std::vector<FindHit> hits; // newest first, continuing the batches before
    std::vector<FindProblem> problems;
    int filesDone = 0;
    int filesTotal = 0;
};

struct FindRequest {
    QString pattern;
    bool kanaEqual = false;
    std::string dataDir = "data";
    QString todo; // the Todo note as the pane holds it, saved or not
};

// ---- the search -----------------------------------------------------------

struct MonthFile {
    int year = 0;
    int month = 0;
    std::string path;
};

// Files of the folder named exactly YYYYMM.cal for a year 1..9999 and a month
// 1..12, newest first. A missing folder has none.
std::vector<MonthFile> listMonthFiles(const std::string& dataDir);

// Hits of a month's file, rows from the last day to the memo. Throws the
// reader's error for a damaged file. Days beyond the month's length, which no
// view shows, are not searched.
std::vector<FindHit> findInMonth(int year, int month, std::string_view bytes,
                                 const SearchPattern& pattern);

// Month texts already read and folded, by file; a file whose stamp changed
// (size, times, inode: also a writer that sets the old time back) is read again.
class MonthTextCache {
public:
    // A month's texts are kept in one block each: a row is a stretch of them.
    struct Row {
        int row = 0;
        qsizetype start = 0; // in Entry::text
        qsizetype length = 0;
        qsizetype foldedStart[2] = {}; // in Entry::folded
        qsizetype foldedLength[2] = {};
    };
    struct Entry {
        FileState stamp;   // of the file read; another stamp reads it again
        QString text;      // the rows' texts, last day first
        QString folded[2]; // the same folded, without and with kana folding
        bool hasFolded[2] = {false, false};
        std::vector<Row> rows;
    };
    std::map<std::string, Entry> entries;
};

// Reads every month file of the folder into the cache and folds it for these options, so that
// a first search has only to match. Stops when cancelled() says so. A file that cannot be read
// is left out, for the search to name.
void fillMonthTextCache(const std::string& dataDir, bool kanaEqual,
                        const std::function<bool()>& cancelled, MonthTextCache& cache);

// The whole search on the calling thread: the Todo note first (as its own
// result), then the months newest first. Batches go to onBatch as files are
// read, so the first results come before the last file is read. Stops early
// when cancelled() says so. A damaged file is named in a batch; the search
// goes on.
void findAll(const FindRequest& request, const std::function<bool()>& cancelled,
             const std::function<void(FindBatch&&)>& onBatch, MonthTextCache* cache = nullptr);

// Runs searches one at a time on a thread of its own. Starting a search
// abandons the one still running: nothing of it arrives after start() returns.
class FindRunner : public QObject {
    Q_OBJECT

public:
    explicit FindRunner(QObject* parent = nullptr);
    ~FindRunner() override;

    quint64 start(FindRequest request);
    // Reads the month files into memory before the first search asks; a search started
    // meanwhile takes over from where it got.
    void prepare(std::string dataDir, bool kanaEqual);
    void cancel();
    bool isRunning() const { return m_running != 0; }

Q_SIGNALS:
    void found(quint64 search, const FindBatch& batch);
    void finished(quint64 search);

private:
    void run(quint64 search, const FindRequest& request);

    QThread m_thread;
    QObject* m_worker = nullptr; // lives in m_thread
    std::atomic<quint64> m_current{0};
    quint64 m_running = 0;  // the search not yet finished, 0 for none (GUI thread)
    MonthTextCache m_cache; // used on m_thread only
};
