#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Splits bytes into lines at CR LF, a lone CR or a lone LF. A NUL ends the
// text; the last line needs no line end; an empty text has no lines.
std::vector<std::string> splitLines(std::string_view bytes);

// The lines of splitLines, each handed to f as a view into bytes: nothing is copied, and
// line ends are found with memchr, so a month of megabytes is read in one quick pass.
template <class F> void forEachLine(std::string_view bytes, F&& f) {
    if (auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    if (bytes.empty())
        return;
    const char* const end = bytes.data() + bytes.size();
    auto next = [end](const char* from, char c) {
        const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return found ? static_cast<const char*>(found) : end;
    };
    const char* p = bytes.data();
    const char* cr = next(p, '\r'); // the next CR and LF, each searched again once passed
    const char* lf = next(p, '\n');
    while (p < end) {
        if (cr < p)
            cr = next(p, '\r');
        if (lf < p)
            lf = next(p, '\n');
        const char* stop = std::min(cr, lf);
        f(std::string_view(p, static_cast<std::size_t>(stop - p)));
        if (stop == end)
            return;
        p = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
    }
}

// A list of byte lines.
class TStringList {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    int Count() const { return static_cast<int>(m_lines.size()); }
    const std::string& operator[](int index) const { return m_lines[static_cast<size_t>(index)]; }
    void Add(std::string line) { m_lines.push_back(std::move(line)); }
    void Clear() { m_lines.clear(); }
    const std::vector<std::string>& lines() const { return m_lines; }

    // Throws EFOpenError when the file exists but cannot be read.
    void LoadFromFile(const std::string& fileName);
    // Every line followed by CR LF, through the safe write; throws EFCreateError.
    void SaveToFile(const std::string& fileName) const;

    // The lines joined, each followed by CR LF.
    std::string Text() const;
    void SetText(std::string_view bytes) { m_lines = splitLines(bytes); }

    // The rest of the first line whose part before its first "=" equals key,
    // ignoring the case of ASCII letters; empty when no line matches.
    std::string Values(std::string_view key) const;

private:
    std::vector<std::string> m_lines;
};
