#include "core/find.h"
#include "platform/codec.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The test files hold CP932 bytes, so every search here also goes through decoding.
std::string sjis(const QString& text) {
    return encodeCp932(text);
}

// A month file as the program writes it: marker, lines, end marker, CR LF.
std::string monthFile(const std::vector<std::pair<int, QString>>& rows) {
    // Each row gives a marker line and then its text, and a text with its own CR LF makes several
    // lines under one marker. For example, row 3 gives "#<@cal>03\r\n" followed by its lines, and
    // the file ends with marker 99.
    std::string out;
    for (const auto& [row, text] : rows) {
        char marker[16];
        // A two-digit row needs 7 + 2 + 2 bytes plus the terminator, which fits in 16.
        std::snprintf(marker, sizeof marker, "#<@cal>%02d\r\n", row);
        out += marker;
        out += sjis(text) + "\r\n";
    }
    return out + "#<@cal>99\r\n";
}

void writeFile(const QString& path, std::string_view bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Comparing the byte count written with the size catches a short write as well as a failed
    // one.
    QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
             static_cast<qint64>(bytes.size()));
}

// "start:length" of every span.
QStringList describe(const QList<MatchSpan>& spans) {
    QStringList out;
    for (const MatchSpan& span : spans)
        out << u"%1:%2"_s.arg(span.start).arg(span.length);
    return out;
}

// "place year/month/day weekday line [spans]" of every hit, in order.
QStringList describe(const std::vector<FindHit>& hits) {
    QStringList out;
    for (const FindHit& hit : hits) {
        const QString place = hit.place == FindPlace::Todo   ? u"todo"_s
                              : hit.place == FindPlace::Memo ? u"memo"_s
                                                             : u"day"_s;
        out << u"%1 %2/%3/%4 w%5 %6 [%7]"_s.arg(place)
                   .arg(hit.year)
                   .arg(hit.month)
                   .arg(hit.day)
                   .arg(hit.weekday)
                   .arg(hit.line, describe(hit.spans).join(u','));
    }
    return out;
}

// Keeps the batches as delivered. hits() joins them in that order, and problems() turns each into
// "file: message", so order across batches is part of what the tests check.
struct Collected {
    std::vector<FindBatch> batches;
    std::vector<FindHit> hits() const {
        std::vector<FindHit> all;
        for (const FindBatch& batch : batches)
            all.insert(all.end(), batch.hits.begin(), batch.hits.end());
        return all;
    }
    QStringList problems() const {
        QStringList out;
        for (const FindBatch& batch : batches) {
            for (const FindProblem& problem : batch.problems)
                out << QString::fromStdString(problem.fileName) + u": "_s + problem.message;
        }
        return out;
    }
};

// The cancel callback always returns false, so the search runs to the end. The cache is optional,
// and without one findAll reads the files itself.
Collected findAllIn(const QString& dir, const QString& pattern, bool kanaEqual = false,
                    const QString& todo = QString(), MonthTextCache* cache = nullptr) {
    FindRequest request;
    request.pattern = pattern;
    request.kanaEqual = kanaEqual;
    // The folder is passed as local file-system bytes, the same form listMonthFiles is given
    // below.
    request.dataDir = QFile::encodeName(dir).toStdString();
    request.todo = todo;
    Collected collected;
    findAll(
        request, [] { return false; },
        [&](FindBatch&& batch) { collected.batches.push_back(std::move(batch)); }, cache);
    return collected;
}

} // namespace

// Each private slot is one test, and each slot ending in _data supplies the rows for the slot of
// the same name.
class TestFind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Matches are found in the folded text and shown in the original one, so
    // every fold that changes a length must map back to the right characters.
    void matching_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("kana");
        QTest::addColumn<QStringList>("spans");
        QTest::newRow("Latin case") << u"abc"_s << u"xxABCxx"_s << false << QStringList{u"2:3"_s};
        QTest::newRow("full-width text")
            << u"abc"_s << u"ＡＢＣ"_s << false << QStringList{u"0:3"_s};
        QTest::newRow("full-width pattern")
            << u"ＡＢｃ"_s << u"1abc"_s << false << QStringList{u"1:3"_s};
        QTest::newRow("every occurrence")
            << u"a"_s << u"aAａ"_s << false << QStringList{u"0:1"_s, u"1:1"_s, u"2:1"_s};
        QTest::newRow("half-width kana")
            << u"カタカナ"_s << u"ｶﾀｶﾅ"_s << false << QStringList{u"0:4"_s};
        // The span is counted in the original text: x is 0, then ｶ ﾞ ｲ ﾄ ﾞ fill positions 1 to 5,
        // so five characters match three folded ones.
        QTest::newRow("voiced half-width kana is one character")
            << u"ガイド"_s << u"xｶﾞｲﾄﾞy"_s << false << QStringList{u"1:5"_s};
        // ｶﾞ folds into one character, so イ is found at folded position 1 but must be reported at
        // original position 2.
        QTest::newRow("after a shortened character")
            << u"イ"_s << u"ｶﾞｲ"_s << false << QStringList{u"2:1"_s};
        QTest::newRow("semi-voiced") << u"パン"_s << u"ﾊﾟﾝ"_s << false << QStringList{u"0:3"_s};
        QTest::newRow("kana differ without the option")
            << u"かたかな"_s << u"カタカナ"_s << false << QStringList();
        QTest::newRow("hiragana = katakana")
            << u"かたかな"_s << u"カタカナ"_s << true << QStringList{u"0:4"_s};
        QTest::newRow("hiragana = half-width katakana")
            << u"がいど"_s << u"ｶﾞｲﾄﾞ"_s << true << QStringList{u"0:5"_s};
        QTest::newRow("katakana pattern, hiragana text")
            << u"ヴぁ"_s << u"ゔァ"_s << true << QStringList{u"0:2"_s};
        // ㈱ folds into "(株)". A match on only its middle character still covers the whole ㈱ at
        // 1:1.
        QTest::newRow("one character folding into several")
            << u"株"_s << u"ｘ㈱ｙ"_s << false << QStringList{u"1:1"_s};
        QTest::newRow("several into one") << u"(株)"_s << u"㈱"_s << false << QStringList{u"0:1"_s};
        // ㍻ folds into 平成, so a two-character pattern maps back to one original character.
        QTest::newRow("era sign") << u"平成"_s << u"㍻元年"_s << false << QStringList{u"0:1"_s};
        QTest::newRow("circled digit") << u"1"_s << u"①"_s << false << QStringList{u"0:1"_s};
        QTest::newRow("ideographic space")
            << u"a b"_s << u"a　b"_s << false << QStringList{u"0:3"_s};
        // Two replacement characters before the word leave the match at 2:3.
        QTest::newRow("replacement character never stops it")
            << u"歯医者"_s << u"\uFFFD\uFFFD歯医者"_s << false << QStringList{u"2:3"_s};
        QTest::newRow("no match") << u"歯科"_s << u"歯医者"_s << false << QStringList();
        // An empty pattern gives no spans rather than a match at every position.
        QTest::newRow("empty pattern") << QString() << u"abc"_s << false << QStringList();
    }
    void matching() {
        QFETCH(QString, pattern);
        QFETCH(QString, line);
        QFETCH(bool, kana);
        QFETCH(QStringList, spans);
        // spansIn works on the folded line and returns spans in the original line's positions.
        QCOMPARE(describe(SearchPattern(pattern, kana).spansIn(line)), spans);
    }

    // The folding takes shortcuts (a table per character, a run of characters
    // written in place, kana with their marks worked out once); each must give
    // what NFKC and case folding give.
    void folding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kana");
        QTest::newRow("plain") << u"会議 10:00 abc"_s << false;
        QTest::newRow("upper case and full width") << u"ＡＢＣ商事 DEF"_s << false;
        QTest::newRow("half-width voiced kana") << u"ｶﾀﾛｸﾞ ﾊﾟﾝ ｳﾞ"_s << false;
        QTest::newRow("combining voiced marks") << u"か\u3099き\u309Aﾊ\u309A"_s << false;
        QTest::newRow("a mark on a letter") << u"xA\u030Ay\u0301\u0302"_s << false;
        QTest::newRow("a mark first") << u"\u3099ｶﾞ"_s << false;
        QTest::newRow("a mark alone at the end") << u"ab\uFF9E"_s << false;
        QTest::newRow("several from one") << u"㈱㍻①ﬁ"_s << false;
        QTest::newRow("a mark after several") << u"㈱\u3099x"_s << false;
        QTest::newRow("surrogate pairs") << u"\U0001D400\U00020BB7x"_s << false;
        QTest::newRow("lone surrogates")
            << u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00) + u"c"_s << false;
        QTest::newRow("kana folded") << u"カタカナ ｶﾞｲﾄﾞ ヴァ ヽヾ"_s << true;
        QTest::newRow("kana with combining marks") << u"カ\u3099ﾊﾟ"_s << true;
        QTest::newRow("line ends kept") << u"a\r\nｶﾞ\rB\n"_s << false;
    }
    void folding() {
        QFETCH(QString, text);
        QFETCH(bool, kana);
        // The reference is Qt's NFKC followed by case folding. With the kana option, katakana
        // U+30A1 to U+30F6 and the marks U+30FD and U+30FE move down by 0x60 to hiragana, for
        // example カ U+30AB to か U+304B.
        QString expected = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
        if (kana) {
            for (QChar& c : expected) {
                if ((c >= QChar(0x30A1) && c <= QChar(0x30F6)) || c == QChar(0x30FD) ||
                    c == QChar(0x30FE))
                    c = QChar(c.unicode() - 0x60);
            }
        }
        QCOMPARE(foldForSearch(text, kana), expected);
        // The mapped form must give the same text, plus for each folded character the range of
        // original characters it came from.
        const FoldedText mapped = foldForSearchMapped(text, kana);
        QCOMPARE(mapped.text, expected);
        QCOMPARE(mapped.begin.size(), std::size_t(expected.size()));
        QCOMPARE(mapped.end.size(), std::size_t(expected.size()));
        for (std::size_t i = 0; i < mapped.begin.size(); ++i) {
            // Every range is non-empty and inside the original. Starts never go backwards, which
            // is what lets a span in the folded text map back to one run of the original.
            QVERIFY(mapped.begin[i] < mapped.end[i] && mapped.end[i] <= text.size());
            QVERIFY(i == 0 || mapped.begin[i] >= mapped.begin[i - 1]);
        }
    }
    // Every character of the BMP on its own.
    void foldingEveryCharacter() {
        // Checks all 63488 non-surrogate BMP code points one at a time. QFAIL stops at the first
        // difference and names it as U+ and four hex digits.
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const QString text = QString(QChar(c));
            const QString expected = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
            if (foldForSearch(text, false) != expected)
                QFAIL(qPrintable(u"U+%1"_s.arg(uint(c), 4, 16, QChar(u'0'))));
        }
    }

    // Only the month files themselves, newest first.
    void monthFileNames() {
        QTemporaryDir dir;
        // The names accepted are exactly six digits and ".cal" with a month from 01 to 12 and a
        // year above zero. Copies, backups, a seventh digit, letters, upper-case extensions and a
        // sign are all left out.
        const QStringList names = {u"202401.cal"_s,     u"199912.cal"_s,     u"202312.cal"_s,
                                   u"202401 (1).cal"_s, u"202401.cal.bak"_s, u"202413.cal"_s,
                                   u"000001.cal"_s,     u"2024011.cal"_s,    u"20240a.cal"_s,
                                   u"202402.CAL"_s,     u"todo.txt"_s,       u"+20401.cal"_s};
        for (const QString& name : names)
            writeFile(dir.filePath(name), "x");
        // A directory named like a month file must not be listed.
        QVERIFY(QDir(dir.path()).mkdir(u"202403.cal"_s));
        // A symbolic link to a month file is listed under its own name, as 2000-1.
        QVERIFY(QFile::link(dir.filePath(u"202401.cal"_s), dir.filePath(u"200001.cal"_s)));

        QStringList found;
        for (const MonthFile& file : listMonthFiles(QFile::encodeName(dir.path()).toStdString()))
            found << u"%1-%2"_s.arg(file.year).arg(file.month);
        // The order is newest first by year and then month, not the order in which the files were
        // written.
        QCOMPARE(found, (QStringList{u"2024-1"_s, u"2023-12"_s, u"2000-1"_s, u"1999-12"_s}));
        // A folder that does not exist gives an empty list rather than an error.
        QVERIFY(listMonthFiles(QFile::encodeName(dir.filePath(u"none"_s)).toStdString()).empty());
    }

    // A month: the days from the last to the first, then the memo; the line
    // that matches; weekdays; days beyond the month's length never shown.
    void aMonth() {
        // Row 0 is the memo. Row 17 is half-width katakana that cannot match the kanji pattern,
        // and row 31 lies beyond April's 30 days.
        const std::string bytes = monthFile({
            {0, u"歯医者の予約を取る"_s},
            {3, u"買い物\r\n歯医者 10:00\r\n帰りに本屋"_s},
            {17, u"ﾊｲｼｬ"_s},
            {29, u"歯医者"_s},
            {31, u"歯医者"_s},
        });
        const auto hits = findInMonth(2023, 4, bytes, SearchPattern(u"歯医者"_s, false));
        // The weekdays count from 0 on Sunday: 2023-04-29 is a Saturday (w6) and 2023-04-03 a
        // Monday (w1). From row 3 only its matching middle line is shown.
        QCOMPARE(describe(hits), (QStringList{
                                     u"day 2023/4/29 w6 歯医者 [0:3]"_s,
                                     u"day 2023/4/3 w1 歯医者 10:00 [0:3]"_s,
                                     u"memo 2023/4/0 w0 歯医者の予約を取る [0:3]"_s,
                                 }));
        // Bytes that are not CP932 are shown as U+FFFD and searched around.
        std::string broken = "#<@cal>05\r\n\x82\xFF" + sjis(u"歯医者"_s) + "\x85\r\n#<@cal>99\r\n";
        // Per the expected line, the two leading bytes become two U+FFFD and the trailing byte one
        // more. The match therefore starts at 2, and 2023-04-05 is a Wednesday (w3).
        QCOMPARE(describe(findInMonth(2023, 4, broken, SearchPattern(u"歯医者"_s, false))),
                 QStringList{u"day 2023/4/5 w3 \uFFFD\uFFFD歯医者\uFFFD [2:3]"_s});
        // A row marker that is not a number makes findInMonth throw EConvertError instead of
        // returning hits.
        QVERIFY_THROWS_EXCEPTION(EConvertError,
                                 findInMonth(2023, 4, "#<@cal>ab\r\nx\r\n", SearchPattern()));
    }

    // The whole folder: the Todo note first, the months newest first; a
    // damaged file is named and skipped; a conflict copy is not read.
    void wholeFolder() {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"202401.cal"_s), monthFile({{5, u"Dentist"_s}}));
        // The marker here is not a number, so this file must turn into a problem while the other
        // files are still searched.
        writeFile(dir.filePath(u"202312.cal"_s), "#<@cal>ab\r\ndentist\r\n#<@cal>99\r\n");
        writeFile(dir.filePath(u"202311.cal"_s), monthFile({{0, u"ＤＥＮＴＩＳＴ day"_s}}));
        writeFile(dir.filePath(u"202401 (conflict).cal"_s), monthFile({{6, u"dentist"_s}}));
        // Both lines of this day match, yet the expected result below has a single hit for its
        // first line.
        writeFile(dir.filePath(u"201001.cal"_s), monthFile({{1, u"dentist\r\nｄｅｎｔｉｓｔ"_s}}));

        const Collected found =
            findAllIn(dir.path(), u"dentist"_s, false, u"Todo\nCall the dentist"_s);
        QCOMPARE(describe(found.hits()), (QStringList{
                                             u"todo 0/0/0 w0 Call the dentist [9:7]"_s,
                                             u"day 2024/1/5 w5 Dentist [0:7]"_s,
                                             u"memo 2023/11/0 w0 ＤＥＮＴＩＳＴ day [0:7]"_s,
                                             u"day 2010/1/1 w5 dentist [0:7]"_s,
                                         }));
        // The problem names the file only, not its full path, and carries the conversion message.
        QCOMPARE(found.problems(), QStringList{u"202312.cal: 'ab' は数値ではありません"_s});
        // Four files count: the conflict copy is never listed, while the damaged file is counted
        // as done.
        QCOMPARE(found.batches.back().filesDone, 4);
        QCOMPARE(found.batches.back().filesTotal, 4);

        QVERIFY(findAllIn(dir.path(), QString(), false, u"x"_s).hits().empty());
        QVERIFY(findAllIn(dir.filePath(u"none"_s), u"x"_s).hits().empty());
    }

    // The first results go out before the last file is read, and a cancelled
    // search stops.
    void incremental() {
        QTemporaryDir dir;
        for (int month = 1; month <= 12; ++month)
            writeFile(dir.filePath(u"2020%1.cal"_s.arg(month, 2, 10, QChar(u'0'))),
                      monthFile({{1, u"会議"_s}}));
        FindRequest request;
        request.pattern = u"会議"_s;
        request.dataDir = QFile::encodeName(dir.path()).toStdString();

        std::vector<int> done;
        findAll(
            request, [] { return false; },
            [&](FindBatch&& batch) { done.push_back(batch.filesDone); });
        // The first batch arrives with one file done, so results are delivered per file rather
        // than at the end.
        QCOMPARE(done.front(), 1);
        QCOMPARE(done.back(), 12);

        int batches = 0;
        bool stop = false;
        // The first batch sets stop, and the search checks the callback before going on, so
        // exactly one batch arrives.
        findAll(
            request, [&] { return stop; },
            [&](FindBatch&&) {
                ++batches;
                stop = true;
            });
        QCOMPARE(batches, 1);
    }

    // Read once, before the first search or by it, then from memory until the file changes
    // or goes; a file that cannot be read is left to the search, which names it.
    void cache() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"202405.cal"_s);
        writeFile(path, monthFile({{2, u"旅行"_s}}));
        // This file cannot be read, so filling must skip it without storing an entry.
        writeFile(dir.filePath(u"202406.cal"_s), "#<@cal>zz\r\n");
        MonthTextCache cache;
        // A cancel callback that is already true leaves the cache untouched.
        fillMonthTextCache(
            QFile::encodeName(dir.path()).toStdString(), false, [] { return true; }, cache);
        QVERIFY(cache.entries.empty()); // cancelled before the first file
        fillMonthTextCache(
            QFile::encodeName(dir.path()).toStdString(), false, [] { return false; }, cache);
        QCOMPARE(cache.entries.size(), 1u);
        // The fill asked for folding without kana, and the slot at index 0 is set for it.
        QVERIFY(cache.entries.begin()->second.hasFolded[0]);
        // The broken file is removed so that the searches below report no problem.
        QVERIFY(QFile::remove(dir.filePath(u"202406.cal"_s)));
        QCOMPARE(findAllIn(dir.path(), u"旅行"_s, false, {}, &cache).hits().size(), 1u);
        QCOMPARE(cache.entries.size(), 1u);
        // The cached kanji text has no reading, so a hiragana pattern finds nothing even with kana
        // folding.
        QCOMPARE(findAllIn(dir.path(), u"りょこう"_s, true, {}, &cache).hits().size(), 0u);

        // The new content has a different size, so the cache must read the file again and find
        // only row 3 (2024-05-03, a Friday).
        writeFile(path, monthFile({{2, u"出張"_s}, {3, u"旅行の準備"_s}}));
        QCOMPARE(describe(findAllIn(dir.path(), u"旅行"_s, false, {}, &cache).hits()),
                 QStringList{u"day 2024/5/3 w5 旅行の準備 [0:2]"_s});

        // A writer that keeps the size and sets the old time back is still seen: the change
        // time differs (a tick of the file system's clock after the last write).
        struct stat before {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &before), 0);
        QTest::qSleep(20);
        // 会議 and 旅行 take the same number of CP932 bytes, so the size stays the same. Restoring the
        // access and modification times leaves only the change time to differ.
        writeFile(path, monthFile({{2, u"出張"_s}, {3, u"会議の準備"_s}}));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        QVERIFY(findAllIn(dir.path(), u"旅行"_s, false, {}, &cache).hits().empty());

        writeFile(path, "#<@cal>zz\r\n");
        // A file that no longer reads gives one problem and its cache entry is dropped.
        QCOMPARE(findAllIn(dir.path(), u"旅行"_s, false, {}, &cache).problems().size(), 1);
        QVERIFY(cache.entries.empty());
        QVERIFY(QFile::remove(path));
        // After the file is removed, the stale text is not searched.
        QVERIFY(findAllIn(dir.path(), u"旅行"_s, false, {}, &cache).hits().empty());
    }

    // On its own thread: a new search replaces the running one, and nothing
    // of the old one arrives after that.
    void runner() {
        QTemporaryDir dir;
        for (int month = 1; month <= 12; ++month)
            writeFile(dir.filePath(u"2021%1.cal"_s.arg(month, 2, 10, QChar(u'0'))),
                      monthFile({{month, u"会議 a"_s}, {month + 1, u"会議 b"_s}}));
        FindRunner runner;
        QSignalSpy found(&runner, &FindRunner::found);
        QSignalSpy finished(&runner, &FindRunner::finished);
        FindRequest request;
        request.dataDir = QFile::encodeName(dir.path()).toStdString();
        request.pattern = u"会議"_s;
        // Each start returns a new id, and starting again replaces the search still running.
        const quint64 first = runner.start(request);
        request.pattern = u"会議 b"_s;
        const quint64 second = runner.start(request);
        QVERIFY(first != second);
        // Waits with the event loop running until the runner's thread has reported.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<quint64>(), second);
        QVERIFY(!runner.isRunning());
        std::size_t hits = 0;
        for (const QList<QVariant>& signal : found) {
            // Every found signal carries the second id, so nothing from the replaced search
            // arrives.
            QCOMPARE(signal.at(0).value<quint64>(), second);
            hits += signal.at(1).value<FindBatch>().hits.size();
        }
        QCOMPARE(hits, 12u);

        runner.start(request);
        // A cancelled search sends no finished signal, so the count stays at one after the wait.
        runner.cancel();
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
    }
};

// The main creates a core application without a GUI, whose event loop the signal spies and waits
// need.
QTEST_GUILESS_MAIN(TestFind)
#include "tst_find.moc"
