// The program's global objects, in one file so that their order of
// construction is fixed: the calendar first, then the holiday table, which
// reads its files from the working directory as it is built.
#include "core/calendar.h"
#include "core/hollyday.h"

TCalendar Calendar;
THollyday Hollyday;
