// The Todo note: its text is the file's bytes without their NULs, every line end
// made CR LF, and nothing else changes.
#include "fuzz.h"

#include "core/fileio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzzBytes(data, size);
    const std::string note = ParseTodo(bytes);

    std::string withoutNuls(bytes);
    std::erase(withoutNuls, '\0');
    FUZZ_CHECK(note == crLfLines(withoutNuls));
    FUZZ_CHECK(note.find('\0') == std::string::npos);
    // Read again, as after the close wrote it: no byte changes.
    FUZZ_CHECK(ParseTodo(note) == note);
    return 0;
}
