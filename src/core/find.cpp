#include "core/find.h"

#include "core/calendar.h"
#include "core/fileio.h"
#include "platform/codec.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// ---- folding --------------------------------------------------------------

// What folding does to one UTF-16 unit on its own, for the whole BMP, worked
// out once: most characters fold to one character (bits 0-15); the few that
// become several (㈱ to (株)) are in a side table. A combiner joins the
// character before it (ｶﾞ is one character after NFKC), so a unit followed by
// one is folded together with it.
constexpr std::uint32_t kSeveral = 1u << 16;
constexpr std::uint32_t kCombiner = 1u << 17;

struct FoldTable {
    std::array<std::uint32_t, 0x10000> units{};
    QHash<char16_t, QString> several;
};

bool isCombiningUnit(char16_t c) {
    // The half-width voiced marks are spacing characters of their own, but NFKC
    // turns them into the combining marks that join the kana before them.
    return c == 0xFF9E || c == 0xFF9F || QChar::isLowSurrogate(c) ||
           QChar::combiningClass(char32_t(c)) != 0;
}

QString foldSlowly(QStringView text) {
    return text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
}

const FoldTable& foldTable() {
    static const FoldTable table = [] {
        FoldTable t;
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            const auto unit = static_cast<char16_t>(c);
            std::uint32_t entry = c;
            if (c >= 0x80 && !QChar::isSurrogate(unit)) {
                const QString folded = foldSlowly(QStringView(&unit, 1));
                if (folded.size() == 1) {
                    entry = folded.at(0).unicode();
                } else {
                    entry = kSeveral;
                    t.several.insert(unit, folded);
                }
            } else if (c >= 'A' && c <= 'Z') {
                entry = c + 0x20;
            }
            if (isCombiningUnit(unit))
                entry |= kCombiner;
            t.units[c] = entry;
        }
        return t;
    }();
    return table;
}

char16_t kanaFolded(char16_t c) {
    // Katakana ァ..ヶ and the iteration marks ヽヾ have hiragana 0x60 below.
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE)
        return static_cast<char16_t>(c - 0x60);
    return c;
}

// Folds text segment by segment (a character and the combiners after it) and
// hands each segment's folded characters to emit with the segment's bounds.
template <typename Emit> void foldSegments(QStringView text, bool kanaEqual, Emit&& emit) {
    const FoldTable& table = foldTable();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype next = i + 1;
        while (next < size && (table.units[units[next]] & kCombiner))
            ++next;
        if (next == i + 1) {
            const std::uint32_t entry = table.units[units[i]];
            if (!(entry & kSeveral)) {
                const auto c = static_cast<char16_t>(entry & 0xFFFF);
                emit(kanaEqual ? kanaFolded(c) : c, i, next);
            } else {
                for (QChar c : table.several.value(units[i]))
                    emit(kanaEqual ? kanaFolded(c.unicode()) : c.unicode(), i, next);
            }
        } else {
            for (QChar c : foldSlowly(text.mid(i, next - i)))
                emit(kanaEqual ? kanaFolded(c.unicode()) : c.unicode(), i, next);
        }
        i = next;
    }
}

// Calls line(start, length) for every line of text; a line ends at CR LF, a
// lone CR or a lone LF.
template <typename Line> void forEachLine(QStringView text, Line&& line) {
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        if (!line(start, i - start))
            return;
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        (void)line(start, size - start);
}

// The hit of a text (a day, a memo, the Todo note) whose folded form contains
// the pattern: its first line that does.
bool fillHit(QStringView text, const SearchPattern& pattern, FindHit& hit) {
    bool found = false;
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        const QStringView line = text.mid(start, length);
        QList<MatchSpan> spans = pattern.spansIn(line);
        if (spans.isEmpty())
            return true;
        hit.line = line.toString();
        hit.spans = std::move(spans);
        found = true;
        return false;
    });
    return found;
}

// ---- month files ----------------------------------------------------------

bool parseMonthFileName(const std::string& name, int& year, int& month) {
    // Exactly six ASCII digits and ".cal": copies and backups named after a
    // month ("202401 (1).cal", "202401.cal.bak") are not the month.
    if (name.size() != 10 || name.compare(6, 4, ".cal") != 0)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (name[static_cast<std::size_t>(i)] < '0' || name[static_cast<std::size_t>(i)] > '9')
            return false;
    }
    year = std::atoi(name.substr(0, 4).c_str());
    month = std::atoi(name.substr(4, 2).c_str());
    return year >= 1 && month >= 1 && month <= 12;
}

using Rows = std::vector<MonthTextCache::Row>;

// The month's texts, last day first, without the days beyond its length.
Rows readRows(int year, int month, std::string_view bytes) {
    const ScheduleTexts texts = ParseSchedule(bytes);
    const int days = TCalendar::DaysPerMonth(year, month);
    Rows rows;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if (it->first <= days)
            rows.push_back({it->first, decodeCp932(it->second), {}});
    }
    return rows;
}

const QString& foldedRow(MonthTextCache::Row& row, bool kanaEqual) {
    QString& folded = row.folded[kanaEqual ? 1 : 0];
    if (folded.isNull())
        folded = foldForSearch(row.text, kanaEqual);
    return folded;
}

void findInRows(int year, int month, Rows& rows, const SearchPattern& pattern,
                std::vector<FindHit>& hits) {
    for (MonthTextCache::Row& row : rows) {
        if (!pattern.occursInFolded(foldedRow(row, pattern.kanaEqual())))
            continue;
        FindHit hit;
        hit.place = row.row == 0 ? FindPlace::Memo : FindPlace::Day;
        hit.year = year;
        hit.month = month;
        hit.day = row.row;
        if (row.row > 0)
            hit.weekday = DayOfWeek(EncodeDate(year, month, row.row)) - 1;
        if (fillHit(row.text, pattern, hit))
            hits.push_back(std::move(hit));
    }
}

struct FileStamp {
    long long size = -1;
    long long mtime = 0;
};

bool stampOf(const std::string& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    stamp.size = static_cast<long long>(st.st_size);
    stamp.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

} // namespace

// ---- matching -------------------------------------------------------------

QString foldForSearch(QStringView text, bool kanaEqual) {
    QString out;
    out.reserve(text.size());
    foldSegments(text, kanaEqual, [&](char16_t c, qsizetype, qsizetype) { out.append(QChar(c)); });
    return out;
}

FoldedText foldForSearchMapped(QStringView text, bool kanaEqual) {
    FoldedText out;
    out.text.reserve(text.size());
    out.begin.reserve(static_cast<std::size_t>(text.size()));
    out.end.reserve(static_cast<std::size_t>(text.size()));
    foldSegments(text, kanaEqual, [&](char16_t c, qsizetype begin, qsizetype end) {
        out.text.append(QChar(c));
        out.begin.push_back(begin);
        out.end.push_back(end);
    });
    return out;
}

SearchPattern::SearchPattern(const QString& pattern, bool kanaEqual) : m_kanaEqual(kanaEqual) {
    // The box is one line; a pasted line break could never match inside a line.
    QString oneLine = pattern;
    oneLine.remove(u'\r').remove(u'\n');
    m_folded = foldForSearch(oneLine, kanaEqual);
    m_matcher = QStringMatcher(m_folded, Qt::CaseSensitive);
}

bool SearchPattern::occursInFolded(QStringView folded) const {
    return !m_folded.isEmpty() && m_matcher.indexIn(folded) >= 0;
}

QList<MatchSpan> SearchPattern::spansIn(QStringView line) const {
    QList<MatchSpan> spans;
    if (m_folded.isEmpty())
        return spans;
    const FoldedText folded = foldForSearchMapped(line, m_kanaEqual);
    const qsizetype length = m_folded.size();
    for (qsizetype at = m_matcher.indexIn(folded.text); at >= 0;
         at = m_matcher.indexIn(folded.text, at + length)) {
        const qsizetype begin = folded.begin[static_cast<std::size_t>(at)];
        const qsizetype end = folded.end[static_cast<std::size_t>(at + length - 1)];
        // A match that starts inside a segment another match ended in (two
        // folded characters from one original) would overlap it.
        if (!spans.isEmpty() && begin < spans.back().start + spans.back().length)
            continue;
        spans.push_back({begin, end - begin});
    }
    return spans;
}

// ---- the search -----------------------------------------------------------

std::vector<MonthFile> listMonthFiles(const std::string& dataDir) {
    namespace fs = std::filesystem;
    std::vector<MonthFile> files;
    std::error_code error;
    for (fs::directory_iterator it(dataDir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        MonthFile file;
        if (!parseMonthFileName(name, file.year, file.month))
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        file.path = it->path().string();
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const MonthFile& a, const MonthFile& b) {
        return a.year != b.year ? a.year > b.year : a.month > b.month;
    });
    return files;
}

std::vector<FindHit> findInMonth(int year, int month, std::string_view bytes,
                                 const SearchPattern& pattern) {
    Rows rows = readRows(year, month, bytes);
    std::vector<FindHit> hits;
    findInRows(year, month, rows, pattern, hits);
    return hits;
}

void findAll(const FindRequest& request, const std::function<bool()>& cancelled,
             const std::function<void(FindBatch&&)>& onBatch, MonthTextCache* cache) {
    using Clock = std::chrono::steady_clock;
    const SearchPattern pattern(request.pattern, request.kanaEqual);
    const std::vector<MonthFile> files =
        pattern.isEmpty() ? std::vector<MonthFile>() : listMonthFiles(request.dataDir);

    FindBatch pending;
    pending.filesTotal = static_cast<int>(files.size());
    bool delivered = false;
    Clock::time_point lastDelivery;
    // The first hits go out at once; after that a batch every few
    // milliseconds keeps the list moving without a repaint per file.
    auto deliver = [&](bool force) {
        const bool due = !delivered || Clock::now() - lastDelivery >= std::chrono::milliseconds(40);
        if (!force && (!due || (pending.hits.empty() && pending.problems.empty())))
            return;
        FindBatch batch;
        batch.filesDone = pending.filesDone;
        batch.filesTotal = pending.filesTotal;
        std::swap(batch.hits, pending.hits);
        std::swap(batch.problems, pending.problems);
        onBatch(std::move(batch));
        delivered = true;
        lastDelivery = Clock::now();
    };

    if (!pattern.isEmpty() && !request.todo.isEmpty()) {
        FindHit hit;
        hit.place = FindPlace::Todo;
        if (pattern.occursInFolded(foldForSearch(request.todo, request.kanaEqual)) &&
            fillHit(request.todo, pattern, hit)) {
            pending.hits.push_back(std::move(hit));
        }
        deliver(false);
    }

    if (cache) {
        // Forget files that are gone.
        std::map<std::string, MonthTextCache::Entry> kept;
        for (const MonthFile& file : files) {
            auto it = cache->entries.find(file.path);
            if (it != cache->entries.end())
                kept.insert(cache->entries.extract(it));
        }
        cache->entries = std::move(kept);
    }

    for (const MonthFile& file : files) {
        if (cancelled())
            return;
        try {
            FileStamp stamp;
            if (!stampOf(file.path, stamp)) {
                // Gone since the folder was listed: an emptied month.
                ++pending.filesDone;
                continue;
            }
            if (cache) {
                MonthTextCache::Entry& entry = cache->entries[file.path];
                if (entry.size != stamp.size || entry.mtime != stamp.mtime) {
                    entry = MonthTextCache::Entry();
                    entry.rows = readRows(file.year, file.month, ReadFile(file.path));
                    entry.size = stamp.size;
                    entry.mtime = stamp.mtime;
                }
                findInRows(file.year, file.month, entry.rows, pattern, pending.hits);
            } else {
                Rows rows = readRows(file.year, file.month, ReadFile(file.path));
                findInRows(file.year, file.month, rows, pattern, pending.hits);
            }
        } catch (const Exception& error) {
            if (cache)
                cache->entries.erase(file.path);
            pending.problems.push_back(
                {std::filesystem::path(file.path).filename().string(), error.message()});
        }
        ++pending.filesDone;
        deliver(false);
    }
    if (!cancelled())
        deliver(true);
}

// ---- running it on a thread -------------------------------------------------

FindRunner::FindRunner(QObject* parent) : QObject(parent) {
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(u"find"_s);
    m_thread.start(QThread::LowPriority);
}

FindRunner::~FindRunner() {
    ++m_current;
    m_thread.quit();
    m_thread.wait();
}

quint64 FindRunner::start(FindRequest request) {
    const quint64 search = ++m_current;
    m_running = search;
    QMetaObject::invokeMethod(
        m_worker, [this, search, request = std::move(request)] { run(search, request); },
        Qt::QueuedConnection);
    return search;
}

void FindRunner::cancel() {
    ++m_current;
    m_running = 0;
}

void FindRunner::run(quint64 search, const FindRequest& request) {
    if (m_current != search)
        return; // a later search replaced it before it began
    auto cancelled = [this, search] {
        return m_current != search;
    };
    auto post = [this, search](FindBatch&& batch) {
        auto shared = std::make_shared<const FindBatch>(std::move(batch));
        QMetaObject::invokeMethod(
            this,
            [this, search, shared] {
                if (m_current == search)
                    Q_EMIT found(search, *shared);
            },
            Qt::QueuedConnection);
    };
    try {
        findAll(request, cancelled, post, &m_cache);
    } catch (const std::exception& error) {
        // Nothing may leave the thread; what stopped the search is named.
        FindBatch batch;
        batch.problems.push_back({std::string(), QString::fromUtf8(error.what())});
        post(std::move(batch));
        m_cache.entries.clear();
    }
    QMetaObject::invokeMethod(
        this,
        [this, search] {
            if (m_current != search)
                return;
            m_running = 0;
            Q_EMIT finished(search);
        },
        Qt::QueuedConnection);
}
