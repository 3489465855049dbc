#include "core/fileio.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/sysutils.h"

#include <QString>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// ---- month file -----------------------------------------------------------

constexpr std::string_view kMarkerPrefix = "#<@cal>";
constexpr int kLastRow = 31;

bool isMarker(std::string_view line) {
    return line.substr(0, kMarkerPrefix.size()) == kMarkerPrefix;
}

// A line starts the text and follows every CR and LF, as splitLines reads it; only where the
// prefix occurs is there a line to look at, so a month of megabytes is checked in one search.
bool hasMarkerLine(std::string_view text) {
    for (std::size_t pos = text.find(kMarkerPrefix); pos != std::string_view::npos;
         pos = text.find(kMarkerPrefix, pos + 1)) {
        if (pos == 0 || text[pos - 1] == '\r' || text[pos - 1] == '\n')
            return true;
    }
    return false;
}

QString rowLabel(int row) {
    if (row == 0)
        return u"（メモ）"_s;
    return u"（%1日）"_s.arg(row);
}

// A line that reads back as a marker would split the row and could overwrite
// another day; a NUL would end the readable file there. Neither can be stored.
void checkStorable(std::string_view text, int row) {
    if (row > kLastRow)
        throw EFormatError(u"%1 行目は保存できません"_s.arg(row));
    if (text.find('\0') != std::string_view::npos)
        throw EFormatError(u"NUL 文字は保存できません"_s + rowLabel(row));
    if (hasMarkerLine(text))
        throw EFormatError(u"「#<@cal>」で始まる行は保存できません"_s + rowLabel(row));
}

std::string formatMarker(int row) {
    char marker[32];
    std::snprintf(marker, sizeof marker, "#<@cal>%02d", row);
    return marker;
}

// ---- settings file --------------------------------------------------------

// The colour keys and fields, in file order.
struct ColorKey {
    const char* key;
    TColor TSettings::*field;
};

constexpr ColorKey kColorKeys[] = {
    {"colorFNormal", &TSettings::colorFNormal},   {"colorFSaturday", &TSettings::colorFSaturday},
    {"colorFSunday", &TSettings::colorFSunday},   {"colorFHollyday", &TSettings::colorFHollyday},
    {"colorFSPday", &TSettings::colorFSPday},     {"colorFToday", &TSettings::colorFToday},
    {"colorFDoc", &TSettings::colorFDoc},         {"colorFEdit", &TSettings::colorFEdit},
    {"colorFSubView", &TSettings::colorFSubView}, {"colorFTodo", &TSettings::colorFTodo},
    {"colorBNormal", &TSettings::colorBNormal},   {"colorBSaturday", &TSettings::colorBSaturday},
    {"colorBSunday", &TSettings::colorBSunday},   {"colorBHollyday", &TSettings::colorBHollyday},
    {"colorBSPday", &TSettings::colorBSPday},     {"colorBToday", &TSettings::colorBToday},
    {"colorBDoc", &TSettings::colorBDoc},         {"colorBEdit", &TSettings::colorBEdit},
    {"colorBSubView", &TSettings::colorBSubView}, {"colorBTodo", &TSettings::colorBTodo},
};

struct FontNameKey {
    const char* key;
    std::string TSettings::*field;
};

const FontNameKey kFontNameKeys[] = {
    {"fontNameSchedule", &TSettings::fontNameSchedule},
    {"fontNameEdit", &TSettings::fontNameEdit},
    {"fontNameSubView", &TSettings::fontNameSubView},
    {"fontNameDate", &TSettings::fontNameDate},
};

struct IntKey {
    const char* key;
    int TSettings::*field;
};

constexpr IntKey kFontSizeKeys[] = {
    {"fontSizeSchedule", &TSettings::fontSizeSchedule},
    {"fontSizeEdit", &TSettings::fontSizeEdit},
    {"fontSizeSubView", &TSettings::fontSizeSubView},
    {"fontSizeDate", &TSettings::fontSizeDate},
};

void setIntIfPresent(const TStringList& lines, const char* key, int& target) {
    const std::string value = lines.Values(key);
    if (!value.empty())
        target = StrToInt(value);
}

void appendLine(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out += '=';
    out.append(value);
    out += kCrLf;
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// ---- month file -----------------------------------------------------------

std::string ScheduleFileName(int year, int month) {
    char name[64];
    std::snprintf(name, sizeof name, "data/%04d%02d.cal", year, month);
    return name;
}

void ForEachScheduleText(std::string_view bytes,
                         const std::function<void(int, std::string_view)>& text) {
    // Reading stops at a NUL, as forEachLine does: a line end beyond it is not the line's.
    if (auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    const char* const limit = bytes.data() + bytes.size();
    int row = 0;
    // The lines since the last marker, each ended by CR LF: the file's bytes
    // [begin, end) as long as they are exactly that, then a copy rebuilt.
    const char* begin = nullptr;
    const char* end = nullptr;
    std::string block;
    bool rebuilt = false;
    forEachLine(bytes, [&](std::string_view line) {
        if (!isMarker(line)) {
            const char* lineEnd = line.data() + line.size();
            const bool crLf = limit - lineEnd >= 2 && lineEnd[0] == '\r' && lineEnd[1] == '\n';
            if (!rebuilt && crLf && (!begin || end == line.data())) {
                begin = begin ? begin : line.data();
                end = lineEnd + kCrLf.size();
                return;
            }
            if (!rebuilt && begin)
                block.assign(begin, static_cast<std::size_t>(end - begin));
            rebuilt = true;
            block.append(line).append(kCrLf);
            return;
        }
        const std::string_view done =
            rebuilt ? std::string_view(block)
                    : std::string_view(begin, begin ? static_cast<std::size_t>(end - begin) : 0);
        // Rows no grid shows (a negative one, 32 and up) have no cell to go to.
        if (!done.empty() && row >= 0 && row <= kLastRow)
            text(row, done);
        begin = end = nullptr;
        block.clear();
        rebuilt = false;
        row = StrToInt(line.substr(kMarkerPrefix.size(), 2));
    });
    // What follows the last marker is the end marker's empty block, or text a
    // writer never finished: either way it is not stored.
}

ScheduleTexts ParseSchedule(std::string_view bytes) {
    ScheduleTexts texts;
    ForEachScheduleText(bytes, [&](int row, std::string_view text) { texts[row] = text; });
    return texts;
}

namespace {

std::vector<std::string_view> viewsOf(const std::vector<std::string>& rows) {
    return {rows.begin(), rows.end()};
}

} // namespace

std::string FormatSchedule(const std::vector<std::string>& rows) {
    return FormatSchedule(viewsOf(rows));
}

std::string FormatSchedule(std::span<const std::string_view> rows) {
    // Room for all of it at once, and the texts trimmed in place: a month of megabytes is
    // copied once, into the file's bytes.
    const std::size_t marker = formatMarker(99).size() + kCrLf.size();
    std::size_t size = marker;
    for (std::string_view row : rows)
        size += marker + row.size() + kCrLf.size();
    std::string out;
    out.reserve(size);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const std::string_view text = TrimView(rows[static_cast<std::size_t>(row)]);
        if (text.empty())
            continue;
        checkStorable(text, row);
        out.append(formatMarker(row)).append(kCrLf);
        out.append(text).append(kCrLf);
    }
    if (!out.empty())
        out.append(formatMarker(99)).append(kCrLf);
    return out;
}

ScheduleTexts LoadSchedule(int year, int month, FileVersion* read) {
    const std::string fileName = ScheduleFileName(year, month);
    if (!FileExists(fileName)) {
        if (read)
            *read = {};
        return {};
    }
    return ParseSchedule(ReadFile(fileName, read));
}

void SaveSchedule(int year, int month, const std::vector<std::string>& rows, FileVersion* written) {
    SaveSchedule(year, month, viewsOf(rows), written);
}

void SaveSchedule(int year, int month, std::span<const std::string_view> rows,
                  FileVersion* written) {
    const std::string bytes = FormatSchedule(rows);
    const std::string fileName = ScheduleFileName(year, month);
    if (bytes.empty()) {
        DeleteFileSafely(fileName, written); // a month without text has no file
        return;
    }
    WriteFileSafely(fileName, bytes, written);
}

// ---- settings file --------------------------------------------------------

void ParseIni(const TStringList& lines, TSettings& settings, WindowGeometry& geometry) {
    geometry.Left = StrToInt(lines.Values("Left"));
    geometry.Top = StrToInt(lines.Values("Top"));
    geometry.Width = StrToInt(lines.Values("Width"));
    geometry.Height = StrToInt(lines.Values("Height"));
    const std::string todoHeight = lines.Values("TodoHeight");
    if (!todoHeight.empty())
        geometry.TodoHeight = StrToInt(todoHeight);

    setIntIfPresent(lines, "EditWidth", settings.EditWidth);
    setIntIfPresent(lines, "EditHeight", settings.EditHeight);
    settings.optionViewUpDown = lines.Values("optionViewUpDown") == "true";
    settings.optionHideEdit = lines.Values("optionHideEdit") == "true";
    settings.optionAutoHoliday = lines.Values("optionAutoHoliday") == "true";

    for (const ColorKey& color : kColorKeys)
        setIntIfPresent(lines, color.key, settings.*color.field);
    for (const FontNameKey& font : kFontNameKeys) {
        std::string value = lines.Values(font.key);
        if (!value.empty())
            settings.*font.field = std::move(value);
    }
    for (const IntKey& size : kFontSizeKeys)
        setIntIfPresent(lines, size.key, settings.*size.field);
}

std::string FormatIni(const TSettings& settings, const WindowGeometry& geometry) {
    std::string out = "[Nimu]";
    out.append(kCrLf);
    appendLine(out, "Left", IntToStr(geometry.Left));
    appendLine(out, "Top", IntToStr(geometry.Top));
    appendLine(out, "Width", IntToStr(geometry.Width));
    appendLine(out, "Height", IntToStr(geometry.Height));
    appendLine(out, "TodoHeight", IntToStr(geometry.TodoHeight.value_or(kDesignedTodoHeight)));
    appendLine(out, "EditWidth", IntToStr(settings.EditWidth));
    appendLine(out, "EditHeight", IntToStr(settings.EditHeight));
    appendLine(out, "optionViewUpDown", boolText(settings.optionViewUpDown));
    appendLine(out, "optionHideEdit", boolText(settings.optionHideEdit));
    for (const ColorKey& color : kColorKeys)
        appendLine(out, color.key, IntToStr(settings.*color.field));
    for (const FontNameKey& font : kFontNameKeys)
        appendLine(out, font.key, settings.*font.field);
    for (const IntKey& size : kFontSizeKeys)
        appendLine(out, size.key, IntToStr(settings.*size.field));
    // Beyond the 37 keys, and only when on: the file of a user who keeps the
    // national holidays off stays as it was.
    if (settings.optionAutoHoliday)
        appendLine(out, "optionAutoHoliday", "true");
    return out;
}

bool LoadIni(TSettings& settings, WindowGeometry& geometry) {
    if (!FileExists(kIniFileName))
        return false;
    TStringList lines;
    lines.LoadFromFile(kIniFileName);
    // Applied to copies so that a value that does not convert changes nothing.
    TSettings loadedSettings = settings;
    WindowGeometry loadedGeometry = geometry;
    ParseIni(lines, loadedSettings, loadedGeometry);
    settings = std::move(loadedSettings);
    geometry = loadedGeometry;
    return true;
}

void SaveIni(const TSettings& settings, const WindowGeometry& geometry) {
    WriteFileSafely(kIniFileName, FormatIni(settings, geometry));
}

// ---- Todo note ------------------------------------------------------------

std::string NormalizeLineEnds(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += kCrLf;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

// A NUL is no text, and the note cannot hold one: it is left out. Ending the note there, as
// a line list ends, would hide the text after it, and the next save of the note would lose it.
std::string ParseTodo(std::string_view bytes) {
    if (bytes.find('\0') == std::string_view::npos)
        return NormalizeLineEnds(bytes);
    std::string text(bytes);
    std::erase(text, '\0');
    return NormalizeLineEnds(text);
}

bool TodoFileHasNul(std::string_view bytes) {
    return bytes.find('\0') != std::string_view::npos;
}

std::string LoadTodo(FileVersion* read, bool* hasNul) {
    if (!FileExists(kTodoFileName)) {
        if (read)
            *read = {};
        if (hasNul)
            *hasNul = false;
        return std::string();
    }
    const std::string bytes = ReadFile(kTodoFileName, read);
    if (hasNul)
        *hasNul = TodoFileHasNul(bytes);
    return ParseTodo(bytes);
}

void SaveTodo(std::string_view bytes, FileVersion* written) {
    if (bytes.find('\0') != std::string_view::npos)
        throw EFormatError(u"NUL 文字は保存できません（Todo）"_s);
    WriteFileSafely(kTodoFileName, bytes, written);
}
