/*
 * Converts between bytes and integers and trims text. StrToInt parses decimal or hexadecimal into
 * a 32-bit int and throws EConvertError on malformed or out-of-range text. TrimView and Trim strip
 * blanks and control bytes from both ends.
 */
#include "platform/sysutils.h"

#include "platform/errors.h"

#include <cstdint>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Only leading blanks are skipped; a trailing blank or any other stray character fails, and the
// error shows the text as given.
int StrToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string_view rest = text.substr(i);
    // Declared to return int so "return fail()" type-checks, though it always throws.
    auto fail = [&]() -> int {
        throw EConvertError::notANumber(text);
    };

    // Hexadecimal: "$", "x" or "0x", no sign; any 32-bit pattern.
    size_t hexStart = std::string_view::npos;
    // "$FF", "xFF" and "0xFF" all give 255. A prefix with no digits after it, such as "0x" alone,
    // fails.
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X'))
        hexStart = 1;
    else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        hexStart = 2;
    if (hexStart != std::string_view::npos) {
        if (hexStart == rest.size())
            return fail();
        std::uint64_t value = 0;
        for (size_t k = hexStart; k < rest.size(); ++k) {
            int d = hexDigit(rest[k]);
            if (d < 0)
                return fail();
            value = value * 16 + static_cast<unsigned>(d);
            if (value > 0xFFFFFFFFu)
                return fail();
        }
        // Any value up to 0xFFFFFFFF is accepted and read as a bit pattern: "$FFFFFFFF" gives -1
        // and "$80000000" gives INT_MIN.
        return static_cast<int>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    size_t k = 0;
    if (k < rest.size() && (rest[k] == '+' || rest[k] == '-')) {
        negative = rest[k] == '-';
        ++k;
    }
    if (k == rest.size())
        return fail();
    std::int64_t value = 0;
    for (; k < rest.size(); ++k) {
        char c = rest[k];
        if (c < '0' || c > '9')
            return fail();
        value = value * 10 + (c - '0');
        // Capping at 2147483648 stops the loop from overflowing and still lets "-2147483648"
        // through. Without the minus, 2147483648 is rejected by the check after the sign.
        if (value > 2147483648LL)
            return fail();
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return fail();
    return static_cast<int>(value);
}

std::string IntToStr(int value) {
    return std::to_string(value);
}

std::string_view TrimView(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    // Every byte up to 0x20 counts as blank. Comparing as unsigned keeps UTF-8 bytes above 0x7F.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}
