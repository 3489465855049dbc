#pragma once

#include "platform/automation.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The shown month as the export reads it at the click. Texts are CP932 bytes,
// as the grid and the Todo pane hold them.
struct ExportDay {
    std::string weekday; // grid column 1
    std::string text;    // grid column 2, may hold CR LF line breaks
};

struct ExportMonth {
    int year = 0;
    int month = 0;
    std::vector<ExportDay> days; // grid rows 1 .. RowCount - 1
    std::string todo;
};

// The template beside the real executable: its directory, then "/print.xlt".
QString TemplatePath(const QString& executablePath);

// "2000年 4月"
QString ExportTitle(int year, int month);

// A day's or the Todo note's text as a cell holds it: the bytes 0x00..0x20 are
// trimmed from both ends, then every CR that stands before an LF is dropped, so
// each line break is one LF. A lone CR or LF stays.
std::string NormalizeCellText(std::string_view cp932);

// The three messages the export shows itself.
QString CannotStartMessage();
QString CannotOpenMessage(const QString& templatePath);
QString NoScheduleMessage();

// Opens the template in a new, visible spreadsheet application and fills its
// sheet "Schedule": the title in A1, the weekday and text of day d in B(3+d)
// and C(3+d), the Todo note in C35; then recalculates. The application is left
// open with the unsaved workbook. A failure to start the application, to open
// the template or to find the sheet is shown through showMessage and ends the
// export; any other automation error is thrown.
void ExportExcel(const ExportMonth& month, const QString& templatePath,
                 AutomationFactory& automation,
                 const std::function<void(const QString&)>& showMessage);
