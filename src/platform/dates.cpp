/*
 * Converts between calendar dates and day numbers counted from 1899-12-30, gives the weekday, and
 * reports today's date from the local clock unless a test fixed it. EncodeDate checks the ranges,
 * then adds the offset to the days counted from 1970. DecodeDate subtracts that offset and
 * reverses the calculation.
 */
#include "platform/dates.h"

#include "platform/errors.h"

#include <ctime>

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Starts the year in March, so the leap day falls last and January and February count with the
    // previous year.
    y -= m <= 2;
    // Floor division into 400-year eras, which repeat exactly; subtracting 399 makes negative
    // years round down.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: March 1 gives (0+2)/5 = 0, and January 1 gives (153*10+2)/5
    // = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

constexpr long long kEpochOffset = 25569; // 1970-01-01 as a day number from 1899-12-30

std::optional<TDate> g_fixedToday;

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

TDate EncodeDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Bad months are refused here, so kDays is only ever indexed with 0..11.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        throw EDateError();
    int length = kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
    if (day > length)
        throw EDateError();
    return static_cast<TDate>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kEpochOffset);
}

void DecodeDate(TDate date, int& year, int& month, int& day) {
    civilFromDays(static_cast<long long>(date) - kEpochOffset, year, month, day);
}

int DayOfWeek(TDate date) {
    // 1899-12-30 was a Saturday (7).
    long long w = (static_cast<long long>(date) + 6) % 7;
    // A negative date leaves a negative remainder: day -7 gives -1, then 6, then 7, Saturday.
    if (w < 0)
        w += 7;
    return static_cast<int>(w) + 1;
}

void SetCurrentDate(std::optional<TDate> date) {
    g_fixedToday = date;
}

TDate CurrentDate() {
    if (g_fixedToday)
        return *g_fixedToday;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local copy, so no static buffer is shared; tm_year counts from 1900 and
    // tm_mon from 0.
    localtime_r(&now, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}
