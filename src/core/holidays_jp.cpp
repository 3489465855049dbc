#include "core/holidays_jp.h"

#include "core/hollyday.h"
#include "platform/codec.h"
#include "platform/dates.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

enum Name {
    GanjitsuName,
    SeijinName,
    KenkokuName,
    ShunbunName,
    TennoTanjobiName,
    ShowaName,
    MidoriName,
    KenpoName,
    KodomoName,
    UmiName,
    YamaName,
    KeiroName,
    ShubunName,
    TaiikuName,
    TaiikuSportsName, // the published name of 2019, the year before the rename
    SportsName,
    BunkaName,
    KinroName,
    KyujitsuName,       // substitute holiday and citizens' holiday
    KyujitsuShukujitsu, // 2019's one-off days, counted as national holidays
    KekkonName,
    TaisoName,
    SokuiName,
    NameCount
};

const std::string& nameText(Name name) {
    static const std::array<std::string, NameCount> texts = [] {
        const QString utf16[NameCount] = {
            u"元日"_s,         u"成人の日"_s,         u"建国記念の日"_s,
            u"春分の日"_s,     u"天皇誕生日"_s,       u"昭和の日"_s,
            u"みどりの日"_s,   u"憲法記念日"_s,       u"こどもの日"_s,
            u"海の日"_s,       u"山の日"_s,           u"敬老の日"_s,
            u"秋分の日"_s,     u"体育の日"_s,         u"体育の日（スポーツの日）"_s,
            u"スポーツの日"_s, u"文化の日"_s,         u"勤労感謝の日"_s,
            u"休日"_s,         u"休日（祝日扱い）"_s, u"結婚の儀"_s,
            u"大喪の礼"_s,     u"即位礼正殿の儀"_s,
        };
        std::array<std::string, NameCount> out;
        for (int i = 0; i < NameCount; ++i)
            out[static_cast<std::size_t>(i)] = encodeCp932(utf16[i]);
        return out;
    }();
    return texts[static_cast<std::size_t>(name)];
}

constexpr int kSunday = 1; // DayOfWeek
constexpr int kMonday = 2;

// The day of the month of its n-th Monday.
int nthMonday(int year, int month, int n) {
    const int first = DayOfWeek(EncodeDate(year, month, 1));
    const int firstMonday = 1 + (kMonday - first + 7) % 7;
    return firstMonday + 7 * (n - 1);
}

// ---- equinoxes ------------------------------------------------------------

// The approximation formulas for the equinox day in Japan Standard Time, as
// the published dates follow them. The integer division truncates toward zero.
int equinoxByFormula(int year, double base1900, double base1980, double base2100) {
    const double drift = 0.242194 * (year - 1980);
    if (year < 1980)
        return static_cast<int>(base1900 + drift - (year - 1983) / 4);
    const double base = year < 2100 ? base1980 : base2100;
    return static_cast<int>(base + drift - (year - 1980) / 4);
}

// Julian ephemeris day of the equinox (Meeus, Astronomical Algorithms, ch. 27).
double equinoxJde(int year, bool vernal) {
    const double y = (year - 2000) / 1000.0;
    const double jde0 = vernal ? 2451623.80984 + 365242.37404 * y + 0.05169 * y * y -
                                     0.00411 * y * y * y - 0.00057 * y * y * y * y
                               : 2451810.21715 + 365242.01767 * y - 0.11575 * y * y +
                                     0.00337 * y * y * y + 0.00078 * y * y * y * y;
    struct Term {
        double a, b, c;
    };
    static constexpr Term kTerms[] = {
        {485, 324.96, 1934.136},  {203, 337.23, 32964.467}, {199, 342.08, 20.186},
        {182, 27.85, 445267.112}, {156, 73.14, 45036.886},  {136, 171.52, 22518.443},
        {77, 222.54, 65928.934},  {74, 296.72, 3034.906},   {70, 243.58, 9037.513},
        {58, 119.81, 33718.147},  {52, 297.17, 150.678},    {50, 21.02, 2281.226},
        {45, 247.54, 29929.562},  {44, 325.15, 31555.956},  {29, 60.93, 4443.417},
        {18, 155.12, 67555.328},  {17, 288.79, 4562.452},   {16, 198.04, 62894.029},
        {14, 199.76, 31436.921},  {12, 95.39, 14577.848},   {12, 287.11, 31931.756},
        {12, 320.81, 34777.259},  {9, 227.73, 1222.114},    {8, 15.45, 16859.074},
    };
    constexpr double kRad = std::numbers::pi / 180.0;
    const double t = (jde0 - 2451545.0) / 36525.0;
    const double w = (35999.373 * t - 2.47) * kRad;
    const double dl = 1 + 0.0334 * std::cos(w) + 0.0007 * std::cos(2 * w);
    double s = 0;
    for (const Term& term : kTerms)
        s += term.a * std::cos((term.b + term.c * t) * kRad);
    return jde0 + 0.00001 * s / dl;
}

} // namespace

int EquinoxDayByAstronomy(int year, bool vernal) {
    // Terrestrial time runs ahead of the Earth's rotation; the long-term
    // extrapolation of Morrison and Stephenson gives the difference.
    const double u = (year - 1820) / 100.0;
    const double deltaT = (-20 + 32 * u * u) / 86400.0;
    const double jst = equinoxJde(year, vernal) - deltaT + 9.0 / 24.0;
    // Julian day numbers start at noon; day number 0 of TDate is 1899-12-30.
    const auto days = static_cast<TDate>(std::floor(jst + 0.5) - 2415019.0);
    int y = 0, m = 0, d = 0;
    DecodeDate(days, y, m, d);
    return d;
}

namespace {

// ---- the year's days ------------------------------------------------------

constexpr int kLawYear = 1948; // the law took effect on 20 July 1948

using Days = std::map<TDate, Name>;

// The national holidays themselves (and the one-off days counted as such),
// without the substitute and citizens' holidays they cause.
Days statutoryHolidays(int year) {
    Days days;
    auto add = [&](int month, int day, Name name) {
        days[EncodeDate(year, month, day)] = name;
    };
    const bool fullYear = year > kLawYear;

    if (fullYear) {
        add(1, 1, GanjitsuName);
        add(1, year >= 2000 ? nthMonday(year, 1, 2) : 15, SeijinName);
        if (year >= 1967)
            add(2, 11, KenkokuName);
        if (year >= 2020)
            add(2, 23, TennoTanjobiName);
        add(3, VernalEquinoxDay(year), ShunbunName);
        if (year <= 1988)
            add(4, 29, TennoTanjobiName);
        else if (year <= 2006)
            add(4, 29, MidoriName);
        else
            add(4, 29, ShowaName);
        add(5, 3, KenpoName);
        if (year >= 2007)
            add(5, 4, MidoriName);
        add(5, 5, KodomoName);
    }

    // Marine Day, Mountain Day and Sports Day of 2020 and 2021 moved around
    // the Olympic Games.
    if (year == 2020) {
        add(7, 23, UmiName);
        add(7, 24, SportsName);
        add(8, 10, YamaName);
    } else if (year == 2021) {
        add(7, 22, UmiName);
        add(7, 23, SportsName);
        add(8, 8, YamaName);
    } else {
        if (year >= 2003)
            add(7, nthMonday(year, 7, 3), UmiName);
        else if (year >= 1996)
            add(7, 20, UmiName);
        if (year >= 2016)
            add(8, 11, YamaName);
        if (year >= 2022)
            add(10, nthMonday(year, 10, 2), SportsName);
        else if (year >= 2000)
            add(10, nthMonday(year, 10, 2), year == 2019 ? TaiikuSportsName : TaiikuName);
        else if (year >= 1966)
            add(10, 10, TaiikuName);
    }

    if (year >= 2003)
        add(9, nthMonday(year, 9, 3), KeiroName);
    else if (year >= 1966)
        add(9, 15, KeiroName);
    add(9, AutumnalEquinoxDay(year), ShubunName);
    add(11, 3, BunkaName);
    add(11, 23, KinroName);
    if (year >= 1989 && year <= 2018)
        add(12, 23, TennoTanjobiName);

    // Days of the Imperial family that laws of their own made holidays.
    switch (year) {
    case 1959:
        add(4, 10, KekkonName);
        break;
    case 1989:
        add(2, 24, TaisoName);
        break;
    case 1990:
        add(11, 12, SokuiName);
        break;
    case 1993:
        add(6, 9, KekkonName);
        break;
    case 2019:
        add(5, 1, KyujitsuShukujitsu);
        add(10, 22, KyujitsuShukujitsu);
        break;
    default:
        break;
    }
    return days;
}

Days yearHolidays(int year) {
    Days days = statutoryHolidays(year);
    const Days statutory = days;
    auto isStatutory = [&](TDate date) {
        return statutory.count(date) != 0;
    };

    // Substitute holidays: from 12 April 1973 a holiday on a Sunday gives the
    // Monday off; from 2007 the first following day that is no holiday.
    const TDate substitutesFrom = EncodeDate(1973, 4, 12);
    Days substitutes;
    for (const auto& [date, name] : statutory) {
        if (date < substitutesFrom || DayOfWeek(date) != kSunday)
            continue;
        TDate next = date + 1;
        if (year >= 2007) {
            while (isStatutory(next))
                ++next;
        } else if (isStatutory(next)) {
            continue;
        }
        substitutes[next] = KyujitsuName;
    }

    // The citizens' holiday: from 27 December 1985 a day between two holidays
    // that is none itself; until 2006 not a Sunday or a substitute holiday.
    const TDate citizensFrom = EncodeDate(1985, 12, 27);
    for (const auto& [date, name] : statutory) {
        const TDate between = date + 1;
        if (between < citizensFrom || isStatutory(between) || !isStatutory(between + 1))
            continue;
        if (year < 2007 && (DayOfWeek(between) == kSunday || substitutes.count(between)))
            continue;
        days[between] = KyujitsuName;
    }
    for (const auto& [date, name] : substitutes)
        days.emplace(date, name);
    return days;
}

} // namespace

namespace {

// Past 3000 neither the orbit's series nor the Earth's rotation can be
// foreseen; the Gregorian calendar repeats every 400 years, and so do its
// equinox days.
int withinForeseeableYears(int year) {
    constexpr int kLastForeseen = 3000;
    if (year <= kLastForeseen)
        return year;
    return year - ((year - kLastForeseen + 399) / 400) * 400;
}

} // namespace

int VernalEquinoxDay(int year) {
    if (year <= 2150)
        return equinoxByFormula(year, 20.8357, 20.8431, 21.8510);
    return EquinoxDayByAstronomy(withinForeseeableYears(year), true);
}

int AutumnalEquinoxDay(int year) {
    if (year <= 2150)
        return equinoxByFormula(year, 23.2588, 23.2488, 24.2488);
    return EquinoxDayByAstronomy(withinForeseeableYears(year), false);
}

std::vector<NationalHoliday> NationalHolidays(int year) {
    std::vector<NationalHoliday> out;
    if (year < kLawYear || year > 9999)
        return out;
    for (const auto& [date, name] : yearHolidays(year)) {
        int y = 0, m = 0, d = 0;
        DecodeDate(date, y, m, d);
        if (y == year)
            out.push_back({m, d, nameText(name)});
    }
    return out;
}

std::string NationalHolidayName(int year, int month, int day) {
    // The grid asks for every date cell it paints: keep the last year asked for.
    static std::mutex mutex;
    static int cachedYear = 0;
    static std::vector<NationalHoliday> cached;
    const std::lock_guard lock(mutex);
    if (year != cachedYear) {
        cached = NationalHolidays(year);
        cachedYear = year;
    }
    for (const NationalHoliday& holiday : cached) {
        if (holiday.month == month && holiday.day == day)
            return holiday.name;
    }
    return std::string();
}

std::string HolidayBoxName(const THollyday& table, int year, int month, int day) {
    std::string name = table.GetName(month, day);
    if (day < 1)
        return name;
    const std::string national = NationalHolidayName(year, month, day);
    if (national.empty() || name == national)
        return name.empty() ? national : name;
    if (name.empty())
        return national;
    // The user's name may already hold the national one beside anniversaries;
    // compared as characters, since a CP932 byte pair can hide in another one.
    const QString separator = u"、"_s;
    if (decodeCp932(name).split(separator).contains(decodeCp932(national)))
        return name;
    return name.append(encodeCp932(separator)).append(national);
}
