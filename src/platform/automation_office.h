#pragma once

#include "platform/automation.h"

#include <memory>

// The LibreOffice Calc backend. It lives in a plugin beside the executable
// (kOfficePluginName) that is loaded when the first application object is
// created, so the program starts without an office installed; creating the
// object then throws EAutomationError.
//
// "Excel.Application" starts a new office of our own for every object: a fresh
// temporary profile, a private pipe, never an office that is already running.

inline constexpr char kOfficePluginName[] = "libnimu_office.so";

struct OfficeOptions {
    // No window at all: for tests and for a session without a display.
    bool headless = false;
    // Leave the office running with the filled document when the last object
    // is released. Otherwise (and always when no document was opened, which
    // would leave an office without a window) it is ended and its profile removed.
    bool keepOpen = true;
};

// pluginPath: where the plugin lies; empty for beside the executable.
std::unique_ptr<AutomationFactory> officeAutomation(const OfficeOptions& options,
                                                    const QString& pluginPath = {});

// The plugin's one entry point.
extern "C" {
using OfficeAutomationEntry = AutomationFactory* (*)(const OfficeOptions* options);
}
inline constexpr char kOfficeEntryName[] = "nimuOfficeAutomation";
