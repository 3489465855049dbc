// The settings file: any bytes load or give the conversion error, and what
// loaded saves to a file that reads back to exactly the same values.
#include "fuzz.h"

#include "core/fileio.h"
#include "platform/errors.h"
#include "platform/stringlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TSettings settings;
    WindowGeometry geometry;
    try {
        ParseIni(TStringList(splitLines(fuzzBytes(data, size))), settings, geometry);
    } catch (const EConvertError&) {
        return 0;
    }

    const std::string written = FormatIni(settings, geometry);
    TSettings settingsBack;
    WindowGeometry geometryBack;
    ParseIni(TStringList(splitLines(written)), settingsBack, geometryBack);
    FUZZ_CHECK(settingsBack == settings);
    geometry.TodoHeight = geometry.TodoHeight.value_or(kDesignedTodoHeight);
    FUZZ_CHECK(geometryBack == geometry);
    FUZZ_CHECK(FormatIni(settingsBack, geometryBack) == written);
    return 0;
}
