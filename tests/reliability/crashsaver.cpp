// The program the kill trials kill: in DIR, it saves the big month again and
// again through the month file's save, numbering the saves from FIRST, and
// writes one byte to standard output after each save has returned.
//   crashsaver DIR FIRST BYTES_PER_DAY
#include "bigmonth.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4 || chdir(argv[1]) != 0)
        return 2;
    const long long first = std::atoll(argv[2]);
    const BigMonth month(static_cast<std::size_t>(std::atoll(argv[3])));
    if (write(STDOUT_FILENO, "r", 1) != 1) // ready: the kill may come from now on
        return 2;
    for (long long n = first;; ++n) {
        const RowsColumn column(month.rows(n));
        SaveSchedule(kTrialYear, kTrialMonth, column);
        if (write(STDOUT_FILENO, "s", 1) != 1)
            return 2;
    }
}
