// Find across 30 years of months (360 files, a few megabytes) against reading
// and decoding the same files: the search should stay within twice that time.
#include "core/fileio.h"
#include "core/find.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A data folder of 360 months, every day with a few lines of mixed Japanese,
// full-width and Latin text.
class Months {
public:
    Months() {
        const QString lines[] = {
            u"10:00 会議（第二会議室）資料を印刷しておく"_s,
            u"ＡＢＣ商事 田中様 打合せ ｶﾀﾛｸﾞ持参"_s,
            u"買い物：牛乳、卵、パン、コーヒー豆"_s,
            u"Dentist 15:30 / 歯科の予約を確認"_s,
            u"ジョギング 5km、ストレッチ"_s,
        };
        std::vector<std::string> encoded;
        for (const QString& line : lines)
            encoded.push_back(encodeCp932(line));
        for (int year = 1995; year < 2025; ++year) {
            for (int month = 1; month <= 12; ++month) {
                std::vector<std::string> rows(32);
                for (int day = 0; day <= 31; ++day) {
                    std::string& row = rows[static_cast<std::size_t>(day)];
                    for (int k = 0; k < 6; ++k)
                        row += encoded[static_cast<std::size_t>((day + k + month) % 5)] + "\r\n";
                }
                const QString name = QString::asprintf("%04d%02d.cal", year, month);
                const std::string path = QFile::encodeName(m_dir.filePath(name)).toStdString();
                const std::string bytes = FormatSchedule(rows);
                WriteFileSafely(path, bytes);
                m_paths.push_back(path);
                m_bytes += static_cast<int64_t>(bytes.size());
            }
        }
    }
    std::string dir() const { return QFile::encodeName(m_dir.path()).toStdString(); }
    const std::vector<std::string>& paths() const { return m_paths; }
    int64_t bytes() const { return m_bytes; }

private:
    QTemporaryDir m_dir;
    std::vector<std::string> m_paths;
    int64_t m_bytes = 0;
};

const Months& months() {
    static const Months m;
    return m;
}

// The floor: every file read and decoded, nothing searched.
void readAndDecode(benchmark::State& state) {
    const Months& data = months();
    for (auto _ : state) {
        for (const std::string& path : data.paths())
            benchmark::DoNotOptimize(decodeCp932(ReadFile(path)));
    }
    state.SetBytesProcessed(state.iterations() * data.bytes());
    state.counters["files"] = static_cast<double>(data.paths().size());
    state.counters["MB"] = static_cast<double>(data.bytes()) / 1e6;
}
BENCHMARK(readAndDecode)->Unit(benchmark::kMillisecond);

// Without a cache (findAll's own way), with an empty one (the find window's
// first search: what is read is kept), with one filled by a search before, or
// with one filled as the find window does while the first word is typed (folded
// without the kana option).
enum class Cache { None, Empty, Filled, Prepared };

void search(benchmark::State& state, const QString& pattern, bool kanaEqual, Cache mode) {
    const Months& data = months();
    FindRequest request;
    request.pattern = pattern;
    request.kanaEqual = kanaEqual;
    request.dataDir = data.dir();
    MonthTextCache cache;
    std::size_t hits = 0;
    auto run = [&] {
        hits = 0;
        findAll(
            request, [] { return false; }, [&](FindBatch&& batch) { hits += batch.hits.size(); },
            mode == Cache::None ? nullptr : &cache);
    };
    if (mode == Cache::Filled)
        run();
    for (auto _ : state) {
        if (mode == Cache::Empty || mode == Cache::Prepared) {
            state.PauseTiming();
            cache.entries.clear();
            if (mode == Cache::Prepared)
                fillMonthTextCache(
                    data.dir(), false, [] { return false; }, cache);
            state.ResumeTiming();
        }
        run();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetBytesProcessed(state.iterations() * data.bytes());
}

// A first search reads every file: a rare word, a word on every day, and the
// kana option.
BENCHMARK_CAPTURE(search, rare, u"歯医者"_s, false, Cache::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, everyDay, u"こーひー"_s, true, Cache::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, fullWidth, u"abc商事"_s, false, Cache::None)
    ->Unit(benchmark::kMillisecond);
// The same as the find window runs it, keeping what it reads.
BENCHMARK_CAPTURE(search, rareKept, u"歯医者"_s, false, Cache::Empty)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, everyDayKept, u"こーひー"_s, true, Cache::Empty)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, fullWidthKept, u"abc商事"_s, false, Cache::Empty)
    ->Unit(benchmark::kMillisecond);
// The find window's first search after it read the months while the word was typed.
BENCHMARK_CAPTURE(search, rarePrepared, u"歯医者"_s, false, Cache::Prepared)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, everyDayPrepared, u"こーひー"_s, true, Cache::Prepared)
    ->Unit(benchmark::kMillisecond);
// The next keystrokes search what the first one read.
BENCHMARK_CAPTURE(search, rareCached, u"歯医者"_s, false, Cache::Filled)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, everyDayCached, u"こーひー"_s, true, Cache::Filled)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
