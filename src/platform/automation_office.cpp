/*
 * Makes the factory whose objects come from a plugin loaded on first use. officeAutomation only
 * stores the options and path. The first create of each factory loads the plugin, calls its entry
 * point to build a backend factory, and forwards that create and every later one to the backend.
 */
#include "platform/automation_office.h"

#include "platform/executable.h"

#include <QLibrary>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The plugin is loaded once and never unloaded: office libraries do not
// support being unloaded. A failed load is tried again at the next export.
OfficeAutomationEntry officeEntry(QString path) {
    // The mutex and entry are shared by every factory, so concurrent first creates load the plugin
    // once.
    static std::mutex mutex;
    static OfficeAutomationEntry entry = nullptr;
    std::lock_guard lock(mutex);
    if (entry)
        return entry;
    if (path.isEmpty()) {
        const QString exe = ExecutablePath();
        // Keeps the directory up to and including its last slash; with no slash, lastIndexOf gives
        // -1 and only the plugin name remains.
        path = exe.left(exe.lastIndexOf(u'/') + 1) + QLatin1StringView(kOfficePluginName);
    }
    // Destroying this QLibrary object does not unload the library, so the resolved entry stays
    // usable afterwards.
    QLibrary library(path);
    if (!library.load())
        throw EAutomationError(library.errorString());
    entry = reinterpret_cast<OfficeAutomationEntry>(library.resolve(kOfficeEntryName));
    if (!entry)
        throw EAutomationError(library.errorString());
    return entry;
}

class OfficeFactory : public AutomationFactory {
public:
    OfficeFactory(const OfficeOptions& options, const QString& pluginPath)
        : m_options(options), m_pluginPath(pluginPath) {}

    AutomationRef create(const QString& progId) override {
        // The entry receives a pointer to m_options, which lives as long as this factory.
        if (!m_backend)
            m_backend.reset(officeEntry(m_pluginPath)(&m_options));
        return m_backend->create(progId);
    }

private:
    OfficeOptions m_options;
    QString m_pluginPath;
    std::unique_ptr<AutomationFactory> m_backend;
};

} // namespace

std::unique_ptr<AutomationFactory> officeAutomation(const OfficeOptions& options,
                                                    const QString& pluginPath) {
    return std::make_unique<OfficeFactory>(options, pluginPath);
}
