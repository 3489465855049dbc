// Feeds arbitrary bytes to every reader of the program's files and to the codec.
// Anything but a clean result or one of the program's own errors is a fault.
#include "core/fileio.h"
#include "core/hollyday.h"
#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/stringlist.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    try {
        // What the writer writes reads back to texts that re-save to the same bytes.
        auto toRows = [](const ScheduleTexts& texts) {
            std::vector<std::string> rows(32);
            for (const auto& [row, text] : texts)
                rows[static_cast<std::size_t>(row)] = text;
            return rows;
        };
        const std::string written = FormatSchedule(toRows(ParseSchedule(bytes)));
        if (FormatSchedule(toRows(ParseSchedule(written))) != written)
            __builtin_trap();
    } catch (const EConvertError&) {
    } catch (const EFormatError&) {
    }

    THollyday table;
    table.LoadFrom(bytes, bytes);

    TSettings settings;
    WindowGeometry geometry;
    try {
        ParseIni(TStringList(splitLines(bytes)), settings, geometry);
    } catch (const EConvertError&) {
    }

    const QString text = decodeCp932(bytes);
    try {
        encodeCp932(text);
    } catch (const EEncodeError&) {
    }
    return 0;
}
