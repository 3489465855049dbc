// The month file. The input is read as a file; it is also cut into row texts
// for the writer, whose file must read back to every text it was given.
#include "fuzz.h"

#include "core/fileio.h"
#include "platform/errors.h"

#include <vector>

namespace {

constexpr std::string_view kMarker = "#<@cal>";

std::string trimmed(std::string_view text) {
    while (!text.empty() && isBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankByte(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// A line of the text that the reader would take for a marker.
bool holdsMarkerLine(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        if (text.substr(start, kMarker.size()) == kMarker)
            return true;
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
    return false;
}

// The writer stores a row or says why it cannot: never a silent loss.
bool storable(const std::vector<std::string>& rows) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string text = trimmed(rows[row]);
        if (text.empty())
            continue;
        if (row > 31 || text.find('\0') != std::string::npos || holdsMarkerLine(text))
            return false;
    }
    return true;
}

void checkWriterKeepsEveryText(const std::vector<std::string>& rows) {
    std::string written;
    try {
        written = FormatSchedule(rows);
    } catch (const EFormatError&) {
        FUZZ_CHECK(!storable(rows));
        return;
    }
    FUZZ_CHECK(storable(rows));
    const ScheduleTexts readBack = ParseSchedule(written);
    std::size_t stored = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string text = trimmed(rows[row]);
        if (text.empty())
            continue;
        ++stored;
        const auto found = readBack.find(static_cast<int>(row));
        FUZZ_CHECK(found != readBack.end());
        FUZZ_CHECK(found->second == crLfLines(text) + "\r\n");
    }
    FUZZ_CHECK(readBack.size() == stored);
}

std::vector<std::string> rowsOf(const ScheduleTexts& texts) {
    std::vector<std::string> rows(32);
    for (const auto& [row, text] : texts)
        rows[static_cast<std::size_t>(row)] = text;
    return rows;
}

// Row texts cut at 0xFF bytes (no CP932 character holds one); more than 32
// pieces give rows the writer must refuse.
std::vector<std::string> rowsCutFrom(std::string_view bytes) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = bytes.find('\xFF', start);
        rows.emplace_back(bytes.substr(start, cut - start));
        if (cut == std::string_view::npos || rows.size() == 40)
            return rows;
        start = cut + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzBytes(data, size);

    ScheduleTexts texts;
    try {
        texts = ParseSchedule(bytes);
    } catch (const EConvertError&) {
        texts.clear(); // a marker whose row is not a number
    }
    for (const auto& [row, text] : texts) {
        FUZZ_CHECK(row >= 0 && row <= 31);
        FUZZ_CHECK(text.size() >= 2 && text.ends_with("\r\n"));
    }
    // What was read saves without loss, and saving it again changes no byte.
    const std::vector<std::string> rows = rowsOf(texts);
    checkWriterKeepsEveryText(rows);
    if (storable(rows)) {
        const std::string once = FormatSchedule(rows);
        FUZZ_CHECK(FormatSchedule(rowsOf(ParseSchedule(once))) == once);
    }

    checkWriterKeepsEveryText(rowsCutFrom(bytes));
    return 0;
}
