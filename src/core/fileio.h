#pragma once

#include "core/settings.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TStringList;
struct FileVersion;

// ---- month file -----------------------------------------------------------

// Row texts by row number 0..31 (0 is the month memo).
using ScheduleTexts = std::map<int, std::string>;

// "data/YYYYMM.cal"
std::string ScheduleFileName(int year, int month);

// Throws EConvertError for a marker whose row is not a number. Rows outside
// 0..31 are dropped.
ScheduleTexts ParseSchedule(std::string_view bytes);
// The same texts without a copy each: text(row, bytes) for every block in file
// order (a later block of a row replaces an earlier one). The bytes are the
// file's own where its lines end in CR LF, as the program writes them, else
// the block rebuilt; either is valid only during the call.
void ForEachScheduleText(std::string_view bytes,
                         const std::function<void(int, std::string_view)>& text);
// The file of these row texts (index = row); empty when no row has text.
// Throws EFormatError for a line that would read back as a marker.
std::string FormatSchedule(std::span<const std::string_view> rows);
std::string FormatSchedule(const std::vector<std::string>& rows);

// The texts of a month's file; empty when it has none. Throws EFOpenError for a file
// that cannot be read and EConvertError for a damaged one. With read, the file as it was
// read (a missing file does not exist).
ScheduleTexts LoadSchedule(int year, int month, FileVersion* read = nullptr);
// rows[r] is the text of row r (0 the month memo). Writes them, or deletes the file
// when none has text. Throws EFormatError or EFCreateError and then leaves the file
// as it was. With written, the file as it was written (or that there is none).
void SaveSchedule(int year, int month, std::span<const std::string_view> rows,
                  FileVersion* written = nullptr);
void SaveSchedule(int year, int month, const std::vector<std::string>& rows,
                  FileVersion* written = nullptr);

// ---- settings file --------------------------------------------------------

inline const char* const kIniFileName = "nimu.ini";

// The Todo pane's height as the window is designed.
constexpr int kDesignedTodoHeight = 71;

// The window's place and size and the Todo pane's height, kept beside the
// settings record.
struct WindowGeometry {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::optional<int> TodoHeight;

    bool operator==(const WindowGeometry&) const = default;
};

// Applies the lines over settings and geometry, key by key in file order.
// Throws EConvertError at the first value that does not convert.
void ParseIni(const TStringList& lines, TSettings& settings, WindowGeometry& geometry);
std::string FormatIni(const TSettings& settings, const WindowGeometry& geometry);

// False, and nothing changed, when there is no settings file.
bool LoadIni(TSettings& settings, WindowGeometry& geometry);
void SaveIni(const TSettings& settings, const WindowGeometry& geometry);

// ---- Todo note ------------------------------------------------------------

inline const char* const kTodoFileName = "data/todo.txt";
inline const char* const kDataDirName = "data";

// Every CR LF, lone CR and lone LF becomes CR LF.
std::string NormalizeLineEnds(std::string_view bytes);
// The note's text from its file's bytes: NULs left out, line ends normalised.
std::string ParseTodo(std::string_view bytes);
// Whether the file holds NULs, which the note leaves out: written back, it would differ.
bool TodoFileHasNul(std::string_view bytes);
// The note with normalised line ends; empty when there is no file. With read, the version
// of the file read; with hasNul, TodoFileHasNul of its bytes.
std::string LoadTodo(FileVersion* read = nullptr, bool* hasNul = nullptr);
// Writes the note's bytes exactly. A NUL, which the note read again would leave out, is
// refused with EFormatError.
void SaveTodo(std::string_view bytes, FileVersion* written = nullptr);
