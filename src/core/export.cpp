/*
 * Exports one month to a spreadsheet template through an automation interface, and supplies the
 * helpers it needs: the template's path, the title, the message texts and a cell-text normaliser.
 * ExportExcel walks from application to workbooks, workbook, sheets and sheet, holding each in its
 * own AutomationRef. writeCell decodes the CP932 bytes of every value before it writes the cell.
 * Only the three failures the export catches become messages.
 */
#include "core/export.h"

#include "platform/codec.h"
#include "platform/sysutils.h"

using namespace Qt::StringLiterals;

QString TemplatePath(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(u'/');
    // For "/a/b/app" the result is "/a/b/print.xlt"; a path without a slash gives "/print.xlt".
    return (slash < 0 ? QString() : executablePath.left(slash)) + u"/print.xlt"_s;
}

QString ExportTitle(int year, int month) {
    return u"%1年 %2月"_s.arg(year).arg(month);
}

std::string NormalizeCellText(std::string_view cp932) {
    std::string trimmed = Trim(cp932);
    std::string out;
    out.reserve(trimmed.size());
    for (char c : trimmed) {
        // Dropping the CR of a CR LF can make a new pair with a CR before it.
        if (c == '\n')
            while (!out.empty() && out.back() == '\r')
                out.pop_back();
        // For "a\r\r\n", both CRs are popped when the LF arrives, which leaves "a\n".
        out += c;
    }
    return out;
}

QString CannotStartMessage() {
    return u"Excelを起動することができません"_s;
}

QString CannotOpenMessage(const QString& templatePath) {
    return templatePath + u"が Excel で開けません"_s;
}

QString NoScheduleMessage() {
    return u"Schedule が見つかりません"_s;
}

namespace {

// Each cell is fetched anew, replacing the one held before.
void writeCell(AutomationObject& sheet, AutomationRef& cell, int row, int col,
               const QString& value) {
    cell = asObject(sheet.get(u"Cells"_s, {row, col}), u"Cells"_s);
    cell->put(u"Value"_s, value);
}

} // namespace

void ExportExcel(const ExportMonth& month, const QString& templatePath,
                 AutomationFactory& automation,
                 const std::function<void(const QString&)>& showMessage) {
    // Declared in the order they are obtained, so they are released in reverse.
    AutomationRef app, books, book, sheets, sheet, cell;

    try {
        app = automation.create(u"Excel.Application"_s);
    } catch (const EAutomationError&) {
        showMessage(CannotStartMessage());
        return;
    }
    app->put(u"Visible"_s, u"True"_s);
    // A failure to get Workbooks is not caught here and leaves the export as an exception.
    books = asObject(app->get(u"Workbooks"_s), u"Workbooks"_s);
    try {
        book = asObject(books->call(u"Open"_s, {templatePath}), u"Open"_s);
    } catch (const EAutomationError&) {
        showMessage(CannotOpenMessage(templatePath));
        return;
    }
    sheets = asObject(book->get(u"WorkSheets"_s), u"WorkSheets"_s);
    try {
        sheet = asObject(sheets->get(u"Item"_s, {u"Schedule"_s}), u"Item"_s);
    } catch (const EAutomationError&) {
        showMessage(NoScheduleMessage());
        return;
    }

    writeCell(*sheet, cell, 1, 1, ExportTitle(month.year, month.month));
    const int rowCount = static_cast<int>(month.days.size()) + 1;
    for (int d = 1; d < rowCount; ++d) {
        const ExportDay& day = month.days[static_cast<size_t>(d - 1)];
        writeCell(*sheet, cell, 3 + d, 2, decodeCp932(day.weekday));
        writeCell(*sheet, cell, 3 + d, 3, decodeCp932(NormalizeCellText(day.text)));
    }
    writeCell(*sheet, cell, 35, 3, decodeCp932(NormalizeCellText(month.todo)));
    sheet->call(u"Calculate"_s);
}
