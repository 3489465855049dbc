#pragma once

#include "platform/automation.h"

#include <QStringList>

#include <map>
#include <memory>
#include <utility>

// A backend for tests. Every operation and every release of an object is
// written to one log, in order:
//   create Excel.Application -> #1
//   #1 put Visible "True"
//   #1 get Workbooks -> #2
//   #5 get Cells 4 2 -> #7
//   release #6
// Every get and every call returns a new object, but for the methods named in
// Log::returnsNothing. The values put into "Value" of an
// object that "Cells" returned are also kept by (row, column).
class RecordingAutomation : public AutomationFactory {
public:
    struct Log {
        QStringList lines;
        std::map<std::pair<int, int>, QString> cells;
        // The first operation whose line starts with this text throws instead.
        QString failOn;
        QStringList returnsNothing{QStringLiteral("Calculate")};
        int live = 0; // objects not yet released
        int nextId = 1;

        // Writes the line, or throws EAutomationError when failOn matches it.
        void record(const QString& line, const QString& result = {});
    };

    explicit RecordingAutomation(std::shared_ptr<Log> log = std::make_shared<Log>())
        : m_log(std::move(log)) {}

    AutomationRef create(const QString& progId) override;

    Log& log() { return *m_log; }
    const QStringList& lines() const { return m_log->lines; }

private:
    std::shared_ptr<Log> m_log;
};
