#include "core/hollyday.h"

#include "platform/errors.h"
#include "platform/files.h"

#include <climits>
#include <cstddef>
#include <optional>

namespace {

// Constant-initialised: the global table is loaded during static start-up.
constexpr std::string_view kNameSeparator = "\x81\x41"; // 、

bool isSpace(unsigned char c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Reads the files the way a loop of fscanf("%d %d %s") would, and decides what
// that loop leaves open: a token that is not a number where one is due throws
// away the rest of its line, and a record that the end of the file cuts short
// is dropped.
class HolidayReader {
public:
    explicit HolidayReader(std::string_view bytes) : m_bytes(bytes) {}

    std::vector<HolidayRecord> readAll() {
        std::vector<HolidayRecord> records;
        while (!atEnd()) {
            const auto month = nextInt();
            const auto day = month ? nextInt() : std::nullopt;
            if (!day) {
                skipLine();
                continue;
            }
            skipSpace();
            if (atEnd())
                break;
            records.push_back({*month, *day, readName()});
        }
        return records;
    }

private:
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    unsigned char peek(std::size_t ahead = 0) const {
        return static_cast<unsigned char>(m_bytes[m_pos + ahead]);
    }

    void skipSpace() {
        while (!atEnd() && isSpace(peek()))
            ++m_pos;
    }

    // The next whitespace-separated integer; none at the end of the text.
    std::optional<int> nextInt() {
        skipSpace();
        if (atEnd())
            return std::nullopt;
        return readInt();
    }

    void skipLine() {
        while (!atEnd() && peek() != '\n' && peek() != '\r')
            ++m_pos;
    }

    // An optional sign and at least one ASCII digit; a value beyond int comes
    // out as INT_MIN or INT_MAX, which no range check accepts.
    std::optional<int> readInt() {
        std::size_t pos = m_pos;
        bool negative = false;
        if (pos < m_bytes.size() && (m_bytes[pos] == '+' || m_bytes[pos] == '-')) {
            negative = m_bytes[pos] == '-';
            ++pos;
        }
        if (pos >= m_bytes.size() || !isDigit(static_cast<unsigned char>(m_bytes[pos])))
            return std::nullopt;
        long long value = 0;
        bool overflow = false;
        while (pos < m_bytes.size() && isDigit(static_cast<unsigned char>(m_bytes[pos]))) {
            if (!overflow) {
                value = value * 10 + (m_bytes[pos] - '0');
                if (value > static_cast<long long>(INT_MAX) + 1)
                    overflow = true;
            }
            ++pos;
        }
        m_pos = pos;
        if (negative)
            value = -value;
        if (overflow || value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
        return static_cast<int>(value);
    }

    std::string readName() {
        const std::size_t start = m_pos;
        while (!atEnd() && !isSpace(peek()))
            ++m_pos;
        return std::string(m_bytes.substr(start, m_pos - start));
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

bool inRange(const HolidayRecord& record) {
    return record.month >= 1 && record.month <= 12 && record.day >= 1 && record.day <= 31;
}

// A missing or unreadable file counts as an empty one.
std::string readIfPresent(const char* fileName) {
    if (!FileExists(fileName))
        return std::string();
    try {
        return ReadFile(fileName);
    } catch (const Exception&) {
        return std::string();
    }
}

} // namespace

std::vector<HolidayRecord> ParseHolidays(std::string_view bytes) {
    return HolidayReader(bytes).readAll();
}

THollyday::THollyday() {
    Load();
}

void THollyday::Load() {
    const std::string hollyday = readIfPresent(kHollydayFileName);
    const std::string spday = readIfPresent(kSPdayFileName);
    LoadFrom(hollyday, spday);
}

void THollyday::LoadFrom(std::string_view hollydayBytes, std::string_view spdayBytes) {
    for (int m = 0; m < 12; ++m) {
        for (int d = 0; d < 31; ++d) {
            Names[m][d].clear();
            Kinds[m][d] = dkNone;
        }
    }

    for (const HolidayRecord& record : ParseHolidays(hollydayBytes)) {
        if (!inRange(record))
            continue;
        Names[record.month - 1][record.day - 1] = record.name;
        Kinds[record.month - 1][record.day - 1] = dkHollyday;
    }

    for (const HolidayRecord& record : ParseHolidays(spdayBytes)) {
        if (!inRange(record))
            continue;
        std::string& name = Names[record.month - 1][record.day - 1];
        if (name.empty())
            name = record.name;
        else
            name.append(kNameSeparator).append(record.name);
        TDayKind& kind = Kinds[record.month - 1][record.day - 1];
        if (kind == dkNone)
            kind = dkSPday;
    }
}

std::string THollyday::GetName(int month, int day) const {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::string();
    return Names[month - 1][day - 1];
}

TDayKind THollyday::GetKind(int month, int day) const {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return dkNone;
    return Kinds[month - 1][day - 1];
}

TColor THollyday::GetFontColor(int month, int day, const TSettings& settings) const {
    switch (GetKind(month, day)) {
    case dkHollyday:
        return settings.colorFHollyday;
    case dkSPday:
        return settings.colorFSPday;
    default:
        return settings.colorFNormal;
    }
}

TColor THollyday::GetBackColor(int month, int day, const TSettings& settings) const {
    switch (GetKind(month, day)) {
    case dkHollyday:
        return settings.colorBHollyday;
    case dkSPday:
        return settings.colorBSPday;
    default:
        return settings.colorBNormal;
    }
}
