#pragma once

#include "core/export.h"

#include <functional>
#include <memory>

class QWidget;

// The window's side of the spreadsheet export.

// Runs ExportExcel on the month read at the click. The office takes a few
// seconds to start, so the export runs on a thread of its own while this
// function waits: the window stays painted, shows a busy cursor and a short
// status text, and every window of the program ignores input until the export
// ends (a message the export shows takes input as usual). An error that is not
// one of the export's own three is rethrown here, on the GUI thread.
void RunExport(QWidget* window, const ExportMonth& month);
// Whether an export is running (its windows take no input until it ends).
bool ExportRunning();

// The backend the export uses: LibreOffice unless a test puts another in its
// place (an empty function restores it).
using AutomationMaker = std::function<std::unique_ptr<AutomationFactory>()>;
void setExportAutomationHook(AutomationMaker maker);

// The status text shown while the export runs.
QString exportStatusText();
