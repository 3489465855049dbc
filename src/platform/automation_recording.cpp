/*
 * Implements the test backend. Every object is a RecordedObject that shares one Log. The Log
 * numbers objects from nextId, appends a line for each operation and release, counts live objects,
 * and keeps Value puts made on Cells results by row and column. Each operation passes through
 * Log::record, which throws once when a line matches the failOn prefix.
 */
#include "platform/automation_recording.h"

#include <optional>

using namespace Qt::StringLiterals;

using Log = RecordingAutomation::Log;

void Log::record(const QString& line, const QString& result) {
    // failOn is cleared before the throw, so only the first matching operation fails; its line is
    // still logged with a marker.
    if (!failOn.isEmpty() && line.startsWith(failOn)) {
        failOn.clear();
        lines << line + u" !! failed"_s;
        throw EAutomationError(u"recorded failure: "_s + line);
    }
    lines << (result.isEmpty() ? line : line + u" -> "_s + result);
}

namespace {

using Cell = std::optional<std::pair<int, int>>;

class RecordedObject : public AutomationObject {
public:
    RecordedObject(std::shared_ptr<Log> log, int id, Cell cell)
        : m_log(std::move(log)), m_id(id), m_cell(cell) {
        // live rises here and falls in the destructor, so a test can check that every object was
        // released.
        ++m_log->live;
    }
    ~RecordedObject() override {
        --m_log->live;
        m_log->lines << u"release #%1"_s.arg(m_id);
    }

    AutomationValue get(const QString& name, const AutomationArgs& args) override {
        return invoke(u"get"_s, name, args);
    }
    void put(const QString& name, const AutomationValue& value) override {
        m_log->record(u"#%1 put %2 %3"_s.arg(m_id).arg(name, describe(value)));
        // Only objects returned by Cells with two integer arguments carry a cell. A string is
        // stored as typed; any other value is stored as describe shows it, so 5 is stored as "5".
        if (name == u"Value"_s && m_cell) {
            const QString* text = std::get_if<QString>(&value);
            m_log->cells[*m_cell] = text ? *text : describe(value);
        }
    }
    AutomationValue call(const QString& name, const AutomationArgs& args) override {
        return invoke(u"call"_s, name, args);
    }

private:
    AutomationValue invoke(const QString& kind, const QString& name, const AutomationArgs& args) {
        QString line = u"#%1 %2 %3"_s.arg(m_id).arg(kind, name);
        for (const auto& arg : args)
            line += u' ' + describe(arg);
        Cell cell;
        if (name == u"Cells"_s && args.size() == 2) {
            auto row = std::get_if<std::int32_t>(&args[0]);
            auto col = std::get_if<std::int32_t>(&args[1]);
            if (row && col)
                cell = std::make_pair(*row, *col);
        }
        // Only calls are checked against returnsNothing; a get with the same name still yields a
        // new object.
        if (kind == u"call"_s && m_log->returnsNothing.contains(name)) {
            m_log->record(line);
            return {};
        }
        // The id is read before record and advanced after it, so a failing record uses up no id.
        int id = m_log->nextId;
        m_log->record(line, u"#%1"_s.arg(id));
        ++m_log->nextId;
        return std::make_shared<RecordedObject>(m_log, id, cell);
    }

    std::shared_ptr<Log> m_log;
    int m_id;
    Cell m_cell;
};

} // namespace

AutomationRef RecordingAutomation::create(const QString& progId) {
    int id = m_log->nextId;
    m_log->record(u"create "_s + progId, u"#%1"_s.arg(id));
    ++m_log->nextId;
    return std::make_shared<RecordedObject>(m_log, id, std::nullopt);
}
