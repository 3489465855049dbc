#pragma once

#include "core/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TDayKind : std::int32_t { dkNone = 0, dkHollyday = 1, dkSPday = 2 };

inline const char* const kHollydayFileName = "hollyday.txt";
inline const char* const kSPdayFileName = "sp_day.txt";

struct HolidayRecord {
    int month;
    int day;
    std::string name; // CP932
};

// The month, day, name records of a holiday file, in file order, including
// records whose month or day is out of range.
std::vector<HolidayRecord> ParseHolidays(std::string_view bytes);

// Names and kinds of every month and day, for every year.
class THollyday {
public:
    THollyday(); // loads the two files

    std::string Names[12][31];
    TDayKind Kinds[12][31];

    // Empties the table and reads both files of the working directory.
    void Load();
    // Empties the table and reads the two files' contents.
    void LoadFrom(std::string_view hollydayBytes, std::string_view spdayBytes);

    // Empty outside 1..12 / 1..31.
    std::string GetName(int month, int day) const;
    TDayKind GetKind(int month, int day) const;
    // The holiday, anniversary or normal colours by the date's kind.
    TColor GetFontColor(int month, int day, const TSettings& settings) const;
    TColor GetBackColor(int month, int day, const TSettings& settings) const;
};

extern THollyday Hollyday;
