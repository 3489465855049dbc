/*
 * Holds text as byte lines. SetText and LoadFromFile split with splitLines, and Text and
 * SaveToFile put CR LF after each line. A list whose lines contain no CR or LF therefore survives
 * a save and load unchanged.
 */
#include "platform/stringlist.h"

#include "platform/files.h"

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    forEachLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void TStringList::LoadFromFile(const std::string& fileName) {
    SetText(ReadFile(fileName));
}

void TStringList::SaveToFile(const std::string& fileName) const {
    WriteFileSafely(fileName, Text());
}

// An empty list gives an empty text. The last line also gets CR LF, which splitLines does not turn
// into an extra empty line.
std::string TStringList::Text() const {
    std::string text;
    for (const auto& line : m_lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::string TStringList::Values(std::string_view key) const {
    for (const auto& line : m_lines) {
        // Only the first "=" separates key from value, so a key containing "=" never matches and a
        // value may contain more of them.
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (equalsIgnoringAsciiCase(std::string_view(line).substr(0, eq), key))
            return line.substr(eq + 1);
    }
    return {};
}
