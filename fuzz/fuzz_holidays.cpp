// The holiday files. The input is read as both files (the second half as the
// anniversaries); the table keeps its invariants and the records, written out
// one to a line, read back the same.
#include "fuzz.h"

#include "core/hollyday.h"

#include <string>

namespace {

bool isWhitespace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzBytes(data, size);

    const std::vector<HolidayRecord> records = ParseHolidays(bytes);
    std::string lines;
    for (const HolidayRecord& record : records) {
        FUZZ_CHECK(!record.name.empty());
        for (char c : record.name)
            FUZZ_CHECK(!isWhitespace(c));
        lines += std::to_string(record.month) + ' ' + std::to_string(record.day) + ' ' +
                 record.name + "\r\n";
    }
    const std::vector<HolidayRecord> again = ParseHolidays(lines);
    FUZZ_CHECK(again.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        FUZZ_CHECK(again[i].month == records[i].month && again[i].day == records[i].day);
        FUZZ_CHECK(again[i].name == records[i].name);
    }

    static THollyday table; // built once: its constructor reads the working directory
    table.LoadFrom(bytes, bytes.substr(size / 2));
    const TSettings settings;
    for (int month = -1; month <= 13; ++month) {
        for (int day = -1; day <= 32; ++day) {
            const std::string name = table.GetName(month, day);
            const TDayKind kind = table.GetKind(month, day);
            FUZZ_CHECK(kind == dkNone || kind == dkHollyday || kind == dkSPday);
            FUZZ_CHECK(name.empty() == (kind == dkNone));
            const TColor font = table.GetFontColor(month, day, settings);
            FUZZ_CHECK(kind != dkNone || font == settings.colorFNormal);
        }
    }
    return 0;
}
