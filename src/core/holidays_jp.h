#pragma once

#include <string>
#include <vector>

class THollyday;

// Japan's national holidays, computed from the national holiday law as amended:
// the fixed and the moving holidays, the equinox days, substitute holidays, the
// citizens' holiday between two holidays and the one-off days. The names are
// the ones of the government's published list, in CP932.

struct NationalHoliday {
    int month = 0;
    int day = 0;
    std::string name; // CP932

    bool operator==(const NationalHoliday&) const = default;
};

// The year's holidays in date order; none before the law took effect on
// 20 July 1948, and none outside the years 1..9999.
std::vector<NationalHoliday> NationalHolidays(int year);

// The name of the date's holiday; empty when it is none.
std::string NationalHolidayName(int year, int month, int day);

// The holiday box's text for a date when the national holidays are shown too:
// the name the user's files give it wins; a national holiday on a date they
// do not name shows its own name; when both name the date and the user's name
// does not already hold the national one, both, joined by "、". Empty on the
// month memo row (day 0).
std::string HolidayBoxName(const THollyday& table, int year, int month, int day);

// Day of March (vernal) and of September (autumnal) on which the equinox falls
// in Japan: the approximation formulas in use for the published dates up to
// 2150, the astronomical computation after that, and past 3000 the day of 400
// years earlier.
int VernalEquinoxDay(int year);
int AutumnalEquinoxDay(int year);
// The astronomical computation alone (Meeus), for the years 1000 to 3000.
int EquinoxDayByAstronomy(int year, bool vernal);
