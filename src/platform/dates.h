#pragma once

#include <optional>

// Dates as day numbers in the proleptic Gregorian calendar; day 0 is 1899-12-30.
using TDate = int;

// Throws EDateError "日付に変換できない値が渡されました" for a year outside
// 1..9999, a month outside 1..12 or a day outside the month.
TDate EncodeDate(int year, int month, int day);
void DecodeDate(TDate date, int& year, int& month, int& day);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDate date);
// Today's local date: the system clock's, or the date SetCurrentDate fixed.
TDate CurrentDate();
// Fixes the date CurrentDate answers, so tests do not depend on the day they run
// (or on midnight passing during a run); std::nullopt goes back to the system clock.
void SetCurrentDate(std::optional<TDate> date);
