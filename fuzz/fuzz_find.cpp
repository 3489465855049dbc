// Feeds arbitrary text to the search: a pattern (raw UTF-16, lone surrogates and
// combining marks included) and a month file. Every match must lie inside its
// line, in order and without overlap, and the folded text with positions must
// be the folded text.
#include "core/find.h"
#include "platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const bool kanaEqual = data[0] & 1;
    const std::size_t patternUnits = (data[0] >> 1) % 8;
    const std::size_t patternBytes = std::min(patternUnits * 2, size - 1);
    const QString pattern = QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 1),
                                               static_cast<qsizetype>(patternBytes / 2));
    const std::string_view month(reinterpret_cast<const char*>(data + 1 + patternBytes),
                                 size - 1 - patternBytes);

    const FoldedText mapped = foldForSearchMapped(pattern, kanaEqual);
    if (mapped.text != foldForSearch(pattern, kanaEqual))
        __builtin_trap();
    for (std::size_t i = 0; i < mapped.begin.size(); ++i) {
        if (mapped.begin[i] >= mapped.end[i] || mapped.end[i] > pattern.size() ||
            (i > 0 && mapped.begin[i] < mapped.begin[i - 1]))
            __builtin_trap();
    }

    try {
        for (const FindHit& hit : findInMonth(2024, 2, month, SearchPattern(pattern, kanaEqual))) {
            qsizetype after = 0;
            if (hit.spans.isEmpty() || hit.day < 0 || hit.day > 29)
                __builtin_trap();
            for (const MatchSpan& span : hit.spans) {
                if (span.start < after || span.length <= 0 ||
                    span.start + span.length > hit.line.size())
                    __builtin_trap();
                after = span.start + span.length;
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
