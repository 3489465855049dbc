// Costs of the work done per month shown and per commit: reading and writing a
// month file, and the CP932 conversions the grid does on every paint.
#include "core/fileio.h"
#include "platform/codec.h"

#include "monthdata.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> fullMonth() {
    // Every row with three lines of Japanese text.
    const std::string line = encodeCp932(QString::fromUtf8("会議 10:00 資料を表にまとめる"));
    std::vector<std::string> rows;
    for (int r = 0; r < 32; ++r)
        rows.push_back(line + "\r\n" + line + "\r\n" + line);
    return rows;
}

void parseMonth(benchmark::State& state) {
    const std::string file = FormatSchedule(fullMonth());
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseSchedule(file));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(parseMonth);

void formatMonth(benchmark::State& state) {
    const auto rows = fullMonth();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatSchedule(rows));
}
BENCHMARK(formatMonth);

void decodeCell(benchmark::State& state) {
    const std::string cell = fullMonth()[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeCp932(cell));
}
BENCHMARK(decodeCell);

void encodeCell(benchmark::State& state) {
    const QString text = decodeCp932(fullMonth()[0]);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeCp932(text));
}
BENCHMARK(encodeCell);

// A whole heavy month (31 days of 1,000 lines, about 3 MB) in one piece, as a month is read.
void decodeHeavyMonth(benchmark::State& state) {
    const std::string file = FormatSchedule(bench::heavyMonth(31, 1000));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeCp932(file));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(decodeHeavyMonth)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
