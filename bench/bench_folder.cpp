// Makes a data folder for the start-up measurement (tools/bench.sh):
//   bench_folder FOLDER MONTHS HOLIDAYS [LINES]
// MONTHS typical month files up to and including the current month, HOLIDAYS records in
// hollyday.txt and sp_day.txt, and with LINES the current month heavy instead: LINES lines of
// Japanese text a day (1,000: about 3 MB). Prints the size of the current month's file.
#include "monthdata.h"

#include "core/calendar.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_folder FOLDER MONTHS HOLIDAYS [LINES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int months = std::atoi(argv[2]);
    const int holidays = std::atoi(argv[3]);
    const int lines = argc > 4 ? std::atoi(argv[4]) : 0;

    TCalendar today;
    today.GetToday();
    const std::string data = folder + "/data";
    std::filesystem::create_directories(data);
    if (months > 0) {
        const int nextYear = today.TodayMonth == 12 ? today.TodayYear + 1 : today.TodayYear;
        const int nextMonth = today.TodayMonth == 12 ? 1 : today.TodayMonth + 1;
        bench::writePastMonths(data, nextYear, nextMonth, months);
    }
    std::size_t size = 0;
    if (lines > 0) {
        size = bench::writeMonth(data, today.TodayYear, today.TodayMonth,
                                 bench::monthOf(today.TodayYear, today.TodayMonth, lines))
                   .size();
    } else if (months > 0) {
        size = bench::writeMonth(data, today.TodayYear, today.TodayMonth,
                                 bench::monthOf(today.TodayYear, today.TodayMonth, 0))
                   .size();
    }
    if (holidays > 0)
        bench::writeHolidays(folder, holidays);
    std::printf("%zu\n", size);
    return 0;
}
