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
// Set on a unit that folds to katakana: its hiragana is 0x60 below, and
// (entry >> 16) & 0x60 is what to take off for kana equality.
constexpr std::uint32_t kKatakana = 0x60u << 16;

struct FoldTable {
    std::array<std::uint32_t, 0x10000> units{};
    QHash<char16_t, QString> several;
    // Kana followed by a voiced or semi-voiced mark (ｶﾞ, or か and a combining
    // mark), the one combination common in users' texts: what the pair folds
    // to, by kana (U+3040..U+30FF, then U+FF66..U+FF9D) and mark (ﾞ ﾟ U+3099
    // U+309A); 0 where it is not one character.
    std::array<std::array<char16_t, 4>, 0xC0 + 0x38> marked{};
};

int markedKanaIndex(char16_t kana) {
    if (kana >= 0x3040 && kana <= 0x30FF)
        return kana - 0x3040;
    if (kana >= 0xFF66 && kana <= 0xFF9D)
        return 0xC0 + (kana - 0xFF66);
    return -1;
}

int voicedMarkIndex(char16_t mark) {
    switch (mark) {
    case 0xFF9E:
        return 0;
    case 0xFF9F:
        return 1;
    case 0x3099:
        return 2;
    case 0x309A:
        return 3;
    default:
        return -1;
    }
}

constexpr char16_t kVoicedMarks[4] = {0xFF9E, 0xFF9F, 0x3099, 0x309A};

// The fold of a kana and its mark from the table, 0 for none.
char16_t markedKana(const FoldTable& table, char16_t kana, char16_t mark) {
    const int k = markedKanaIndex(kana);
    const int m = voicedMarkIndex(mark);
    return k < 0 || m < 0 ? 0 : table.marked[std::size_t(k)][std::size_t(m)];
}

char16_t kanaFolded(char16_t c) {
    // Katakana ァ..ヶ and the iteration marks ヽヾ have hiragana 0x60 below.
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE)
        return static_cast<char16_t>(c - 0x60);
    return c;
}

bool isCombiningUnit(char16_t c) {
    // The half-width voiced marks are spacing characters of their own, but NFKC
    // turns them into the combining marks that join the kana before them.
    return c == 0xFF9E || c == 0xFF9F || QChar::isLowSurrogate(c) ||
           QChar::combiningClass(char32_t(c)) != 0;
}

QString foldSlowly(QStringView text) {
    return text.toString().normalized(QString::NormalizationForm_KC).toCaseFolded();
}

// Whether folding leaves c as it is without asking the normalizer: a character
// with no decomposition is its own NFKC form, and one that is not a cased letter
// folds by the simple mapping alone (the foldings to several characters, ß to
// ss, are all on cased letters). Hangul syllables decompose only to compose
// back. Asking the normalizer for every unit took milliseconds at the first
// search.
bool foldsToItself(char16_t c) {
    if (c >= 0xAC00 && c <= 0xD7A3)
        return true;
    if (QChar::decompositionTag(char32_t(c)) != QChar::NoDecomposition)
        return false;
    switch (QChar::category(char32_t(c))) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return false;
    default:
        return QChar::toCaseFolded(char32_t(c)) == char32_t(c);
    }
}

const FoldTable& foldTable() {
    static const FoldTable table = [] {
        FoldTable t;
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            const auto unit = static_cast<char16_t>(c);
            std::uint32_t entry = c;
            if (c >= 0x80 && !QChar::isSurrogate(unit) && !foldsToItself(unit)) {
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
            if (!(entry & kSeveral) && kanaFolded(static_cast<char16_t>(entry)) != entry)
                entry |= kKatakana;
            if (isCombiningUnit(unit))
                entry |= kCombiner;
            t.units[c] = entry;
        }
        for (char16_t kana = 0x3040; kana <= 0xFF9D; ++kana) {
            const int k = markedKanaIndex(kana);
            if (k < 0)
                continue;
            for (int m = 0; m < 4; ++m) {
                const char16_t pair[2] = {kana, kVoicedMarks[m]};
                const QString folded = foldSlowly(QStringView(pair, 2));
                if (folded.size() == 1)
                    t.marked[std::size_t(k)][std::size_t(m)] = folded.at(0).unicode();
            }
        }
        return t;
    }();
    return table;
}

// Folds text segment by segment (a character and the combiners after it) into
// out, resized to the folded length, and with Mapped each folded character's
// segment into begin and end. A character that folds on its own to one, nearly
// every character of a month, is one look-up written in place.
template <bool KanaEqual, bool Mapped>
void foldInto(QStringView text, QString& out, std::vector<qsizetype>* begin = nullptr,
              std::vector<qsizetype>* end = nullptr) {
    const FoldTable& table = foldTable();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    char16_t* to = nullptr;
    qsizetype room = 0;
    qsizetype n = 0;
    // Room for `more` after the n written, so that the run below needs no check.
    auto makeRoom = [&](qsizetype more) {
        if (room - n >= more && to)
            return;
        room = n + more + (n == 0 ? 0 : n / 2 + 8);
        // A first allocation of the exact size: a cached month keeps it.
        if (n == 0 && out.capacity() < room)
            out = QString(room, Qt::Uninitialized);
        else
            out.resize(room);
        to = reinterpret_cast<char16_t*>(out.data());
        if constexpr (Mapped) {
            begin->resize(static_cast<std::size_t>(room));
            end->resize(static_cast<std::size_t>(room));
        }
    };
    auto put = [&](char16_t c, qsizetype from, qsizetype to_) {
        makeRoom(1);
        if constexpr (Mapped) {
            (*begin)[static_cast<std::size_t>(n)] = from;
            (*end)[static_cast<std::size_t>(n)] = to_;
        }
        to[n++] = KanaEqual ? kanaFolded(c) : c;
    };
    makeRoom(size);
    qsizetype i = 0;
    while (i < size) {
        makeRoom(size - i);
        // The run of characters that fold on their own to one, in locals the
        // compiler keeps in registers. A combiner ends it: it belongs to the
        // character before it, which is taken back.
        const qsizetype runStart = i;
        {
            char16_t* const into = to;
            qsizetype* const b = Mapped ? begin->data() : nullptr;
            qsizetype* const e = Mapped ? end->data() : nullptr;
            qsizetype k = n;
            qsizetype j = i;
            for (; j < size; ++j, ++k) {
                const std::uint32_t entry = table.units[units[j]];
                if (entry & (kSeveral | kCombiner))
                    break;
                into[k] = static_cast<char16_t>(KanaEqual ? entry - ((entry >> 16) & 0x60) : entry);
                if constexpr (Mapped) {
                    b[k] = j;
                    e[k] = j + 1;
                }
            }
            n = k;
            i = j;
        }
        if (i == size)
            break;
        if (i > runStart && (table.units[units[i]] & kCombiner)) {
            --i;
            --n;
        }
        qsizetype next = i + 1;
        while (next < size && (table.units[units[next]] & kCombiner))
            ++next;
        const std::uint32_t entry = table.units[units[i]];
        if (next == i + 1 && !(entry & kSeveral)) {
            put(static_cast<char16_t>(entry), i, next);
        } else if (next == i + 1) {
            for (QChar c : table.several.value(units[i]))
                put(c.unicode(), i, next);
        } else if (const char16_t marked =
                       next == i + 2 ? markedKana(table, units[i], units[i + 1]) : 0) {
            put(marked, i, next);
        } else {
            for (QChar c : foldSlowly(text.mid(i, next - i)))
                put(c.unicode(), i, next);
        }
        i = next;
    }
    out.resize(n);
    if constexpr (Mapped) {
        begin->resize(static_cast<std::size_t>(n));
        end->resize(static_cast<std::size_t>(n));
    }
}

void foldInto(QStringView text, bool kanaEqual, QString& out) {
    if (kanaEqual)
        foldInto<true, false>(text, out);
    else
        foldInto<false, false>(text, out);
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

// Whether every character of text folds on its own to one, so that the folded
// text has the same positions.
bool foldsOneForOne(QStringView text) {
    const FoldTable& table = foldTable();
    for (QChar c : text) {
        if (table.units[c.unicode()] & (kSeveral | kCombiner))
            return false;
    }
    return true;
}

// The same hit, when the first match in the folded text is known: folding keeps
// every CR and LF as it is, so the lines before the match are counted there.
// That line's spans come from the folded text when it folded one for one, else
// from folding the line again with its mapping.
bool fillHitAt(QStringView text, QStringView folded, qsizetype at, const SearchPattern& pattern,
               FindHit& hit) {
    qsizetype lineIndex = 0;
    qsizetype foldedStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
        const QChar c = folded[i];
        if (c != u'\r' && c != u'\n')
            continue;
        ++lineIndex;
        if (c == u'\r' && i + 1 < folded.size() && folded[i + 1] == u'\n')
            ++i;
        foldedStart = i + 1;
    }
    bool found = false;
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        if (lineIndex-- > 0)
            return true;
        const QStringView line = text.mid(start, length);
        QList<MatchSpan> spans = foldsOneForOne(line)
                                     ? pattern.spansInFolded(folded.mid(foldedStart, length))
                                     : pattern.spansIn(line);
        if (!spans.isEmpty()) {
            hit.line = line.toString();
            hit.spans = std::move(spans);
            found = true;
        }
        return false;
    });
    // Never expected; the line by line way stays the answer.
    return found || fillHit(text, pattern, hit);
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

using Entry = MonthTextCache::Entry;

// The month's texts into entry, last day first, without the days beyond its
// length. Reading into the same entry again uses its room again; an entry to
// keep gets blocks of the exact size (two allocations a month, not two a row).
void readMonth(int year, int month, std::string_view bytes, Entry& entry, bool keep) {
    const int days = TCalendar::DaysPerMonth(year, month);
    std::array<QString, 32> texts; // by row, as the file's last block of it says
    std::array<bool, 32> present{};
    qsizetype total = 0;
    ForEachScheduleText(bytes, [&](int row, std::string_view text) {
        if (row > days)
            return;
        QString& decoded = texts[std::size_t(row)];
        total -= decoded.size();
        decoded = decodeCp932(text);
        total += decoded.size();
        present[std::size_t(row)] = true;
    });
    entry.rows.clear();
    entry.hasFolded[0] = entry.hasFolded[1] = false;
    if (keep)
        entry.text = QString(total, Qt::Uninitialized);
    else
        entry.text.resize(total);
    char16_t* to = reinterpret_cast<char16_t*>(entry.text.data());
    qsizetype at = 0;
    for (int row = days; row >= 0; --row) {
        if (!present[std::size_t(row)])
            continue;
        const QString& text = texts[std::size_t(row)];
        std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), to + at);
        MonthTextCache::Row stretch;
        stretch.row = row;
        stretch.start = at;
        stretch.length = text.size();
        entry.rows.push_back(stretch);
        at += text.size();
    }
}

// Every row's text folded into the entry's block for these options, each row
// on its own as the matching and the spans expect.
void foldMonth(Entry& entry, bool kanaEqual, bool keep) {
    const int k = kanaEqual ? 1 : 0;
    QString& block = entry.folded[k];
    // Nearly every character folds to one: room for as many, grown if needed.
    if (keep)
        block = QString(entry.text.size(), Qt::Uninitialized);
    else
        block.resize(entry.text.size());
    thread_local QString scratch;
    qsizetype at = 0;
    for (MonthTextCache::Row& row : entry.rows) {
        foldInto(QStringView(entry.text).mid(row.start, row.length), kanaEqual, scratch);
        if (block.size() - at < scratch.size())
            block.resize(at + scratch.size() + (entry.text.size() - row.start) + 8);
        std::copy_n(reinterpret_cast<const char16_t*>(scratch.utf16()), scratch.size(),
                    reinterpret_cast<char16_t*>(block.data()) + at);
        row.foldedStart[k] = at;
        row.foldedLength[k] = scratch.size();
        at += scratch.size();
    }
    block.resize(at);
    if (keep)
        block.squeeze();
    entry.hasFolded[k] = true;
}

void findInMonthTexts(int year, int month, Entry& entry, const SearchPattern& pattern,
                      std::vector<FindHit>& hits, bool keep) {
    const int k = pattern.kanaEqual() ? 1 : 0;
    if (!entry.hasFolded[k] || !keep)
        foldMonth(entry, pattern.kanaEqual(), keep);
    const QStringView text(entry.text);
    const QStringView foldedMonth(entry.folded[k]);
    for (const MonthTextCache::Row& row : entry.rows) {
        const QStringView folded = foldedMonth.mid(row.foldedStart[k], row.foldedLength[k]);
        const qsizetype at = pattern.indexInFolded(folded);
        if (at < 0)
            continue;
        FindHit hit;
        hit.place = row.row == 0 ? FindPlace::Memo : FindPlace::Day;
        hit.year = year;
        hit.month = month;
        hit.day = row.row;
        if (row.row > 0)
            hit.weekday = DayOfWeek(EncodeDate(year, month, row.row)) - 1;
        if (fillHitAt(text.mid(row.start, row.length), folded, at, pattern, hit))
            hits.push_back(std::move(hit));
    }
}

} // namespace

// ---- matching -------------------------------------------------------------

QString foldForSearch(QStringView text, bool kanaEqual) {
    QString out;
    foldInto(text, kanaEqual, out);
    return out;
}

FoldedText foldForSearchMapped(QStringView text, bool kanaEqual) {
    FoldedText out;
    if (kanaEqual)
        foldInto<true, true>(text, out.text, &out.begin, &out.end);
    else
        foldInto<false, true>(text, out.text, &out.begin, &out.end);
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
    return indexInFolded(folded) >= 0;
}

qsizetype SearchPattern::indexInFolded(QStringView folded) const {
    return m_folded.isEmpty() ? -1 : m_matcher.indexIn(folded);
}

QList<MatchSpan> SearchPattern::spansInFolded(QStringView folded) const {
    QList<MatchSpan> spans;
    if (m_folded.isEmpty())
        return spans;
    const qsizetype length = m_folded.size();
    for (qsizetype at = m_matcher.indexIn(folded); at >= 0;
         at = m_matcher.indexIn(folded, at + length))
        spans.push_back({at, length});
    return spans;
}

QList<MatchSpan> SearchPattern::spansIn(QStringView line) const {
    QList<MatchSpan> spans;
    if (m_folded.isEmpty())
        return spans;
    // Room kept from line to line: a search with thousands of hits folds as
    // many lines.
    static thread_local FoldedText folded;
    if (m_kanaEqual)
        foldInto<true, true>(line, folded.text, &folded.begin, &folded.end);
    else
        foldInto<false, true>(line, folded.text, &folded.begin, &folded.end);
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
    Entry entry;
    readMonth(year, month, bytes, entry, false);
    std::vector<FindHit> hits;
    findInMonthTexts(year, month, entry, pattern, hits, false);
    return hits;
}

namespace {

void forgetGone(MonthTextCache& cache, const std::vector<MonthFile>& files) {
    std::map<std::string, MonthTextCache::Entry> kept;
    for (const MonthFile& file : files) {
        auto it = cache.entries.find(file.path);
        if (it != cache.entries.end())
            kept.insert(cache.entries.extract(it));
    }
    cache.entries = std::move(kept);
}

// The month's texts from the cache, read again when the file's size or time changed.
MonthTextCache::Entry& cachedMonth(MonthTextCache& cache, const MonthFile& file,
                                   const FileState& stamp) {
    MonthTextCache::Entry& entry = cache.entries[file.path];
    if (entry.stamp != stamp) {
        entry = MonthTextCache::Entry();
        readMonth(file.year, file.month, ReadFile(file.path), entry, true);
        entry.stamp = stamp;
    }
    return entry;
}

} // namespace

void fillMonthTextCache(const std::string& dataDir, bool kanaEqual,
                        const std::function<bool()>& cancelled, MonthTextCache& cache) {
    const std::vector<MonthFile> files = listMonthFiles(dataDir);
    forgetGone(cache, files);
    const int k = kanaEqual ? 1 : 0;
    for (const MonthFile& file : files) {
        if (cancelled())
            return;
        const FileState stamp = FileStateOf(file.path);
        if (!stamp.exists)
            continue;
        try {
            MonthTextCache::Entry& entry = cachedMonth(cache, file, stamp);
            if (!entry.hasFolded[k])
                foldMonth(entry, kanaEqual, true);
        } catch (const Exception&) {
            cache.entries.erase(file.path); // the search names it
        }
    }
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
    // milliseconds keeps the list moving without a repaint per file. A word
    // on every day would gather tens of thousands of hits in those
    // milliseconds, in a vector grown by moving them all, so a batch also
    // goes out at a thousand.
    auto deliver = [&](bool force) {
        const bool due = !delivered || pending.hits.size() >= 256 ||
                         Clock::now() - lastDelivery >= std::chrono::milliseconds(40);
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

    if (cache)
        forgetGone(*cache, files);

    Entry reused; // without a cache, every month is read into the same room
    for (const MonthFile& file : files) {
        if (cancelled())
            return;
        try {
            const FileState stamp = FileStateOf(file.path);
            if (!stamp.exists) {
                // Gone since the folder was listed: an emptied month.
                ++pending.filesDone;
                continue;
            }
            if (cache) {
                findInMonthTexts(file.year, file.month, cachedMonth(*cache, file, stamp), pattern,
                                 pending.hits, true);
            } else {
                readMonth(file.year, file.month, ReadFile(file.path), reused, false);
                findInMonthTexts(file.year, file.month, reused, pattern, pending.hits, false);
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
    // The fold table takes milliseconds to work out: it is made while the
    // user types the first letter rather than in the first search.
    QMetaObject::invokeMethod(
        m_worker, [] { (void)foldTable(); }, Qt::QueuedConnection);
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

void FindRunner::prepare(std::string dataDir, bool kanaEqual) {
    const quint64 current = m_current;
    QMetaObject::invokeMethod(
        m_worker,
        [this, current, dataDir = std::move(dataDir), kanaEqual] {
            try {
                fillMonthTextCache(
                    dataDir, kanaEqual, [this, current] { return m_current != current; }, m_cache);
            } catch (const std::exception&) {
                m_cache.entries.clear(); // the search reads them and names what stops it
            }
        },
        Qt::QueuedConnection);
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
