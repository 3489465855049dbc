// StrToInt against std::from_chars, and Trim against its definition.
#include "fuzz.h"

#include "platform/errors.h"
#include "platform/sysutils.h"

#include <charconv>
#include <optional>

namespace {

// Gives a value only when from_chars takes every byte of text; an empty text, a stray trailing
// byte or a value out of T's range gives nullopt.
template <class T> std::optional<T> whole(std::string_view text, int base) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Leading blanks, then a signed decimal, or a hexadecimal 32-bit pattern after
// "$", "x" or "0x" in either case.
std::optional<int> expected(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::string_view hex;
    // For example, "$FFFFFFFF" reads as the uint32 4294967295, which the cast turns into -1, and
    // "0x10" gives 16.
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        hex = text.substr(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        hex = text.substr(2);
    // A matched prefix leaves hex with non-null data even when nothing follows it, so "$" alone
    // reaches the empty check and is refused.
    if (hex.data() != nullptr) {
        if (hex.empty() || hex.front() == '-' || hex.front() == '+')
            return std::nullopt;
        if (const auto value = whole<std::uint32_t>(hex, 16))
            return static_cast<int>(*value);
        return std::nullopt;
    }
    // from_chars takes no plus sign, so one is dropped here, and "+-5" is refused rather than read
    // as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-'))
            return std::nullopt;
    }
    return whole<std::int32_t>(text, 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzzBytes(data, size);
    std::optional<int> value;
    try {
        // value stays empty only when StrToInt throws, so the check below demands that expected
        // gives nullopt exactly then.
        value = StrToInt(text);
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
    }
    FUZZ_CHECK(value == expected(text));
    if (value)
        FUZZ_CHECK(StrToInt(IntToStr(*value)) == *value);

    const std::string trimmed = Trim(text);
    FUZZ_CHECK(trimmed.empty() || (!isBlankByte(trimmed.front()) && !isBlankByte(trimmed.back())));
    FUZZ_CHECK(text.find(trimmed) != std::string_view::npos);
    std::size_t blanks = 0;
    for (char c : text)
        blanks += isBlankByte(c) ? 1 : 0;
    FUZZ_CHECK(trimmed.size() + blanks >= text.size());
    return 0;
}
