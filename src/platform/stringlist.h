#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits bytes into lines at CR LF, a lone CR or a lone LF. A NUL ends the
// text; the last line needs no line end; an empty text has no lines.
std::vector<std::string> splitLines(std::string_view bytes);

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
