#pragma once

// A factory for measuring and checking the office backend: it hands out one
// application for every create and keeps it after the export has released its
// own references, and with keepDocument also the last workbook and worksheet
// obtained through it. The office ends when the keeper lets go.

#include "platform/automation.h"

#include <chrono>

class KeepingAutomation : public AutomationFactory {
public:
    explicit KeepingAutomation(AutomationFactory& inner, bool keep = true)
        : keepDocument(keep), m_inner(inner) {}

    AutomationRef create(const QString& progId) override;

    const bool keepDocument;
    AutomationRef app, book, sheet;
    std::chrono::steady_clock::time_point opened; // when "Open" returned

private:
    AutomationFactory& m_inner;
};

namespace keeping_detail {

class Kept : public AutomationObject {
public:
    Kept(AutomationRef real, KeepingAutomation& keeper)
        : m_real(std::move(real)), m_keeper(keeper) {}

    AutomationValue get(const QString& name, const AutomationArgs& args) override {
        return keep(name, m_real->get(name, args));
    }
    void put(const QString& name, const AutomationValue& value) override {
        m_real->put(name, value);
    }
    AutomationValue call(const QString& name, const AutomationArgs& args) override {
        return keep(name, m_real->call(name, args));
    }

private:
    AutomationValue keep(const QString& name, const AutomationValue& value) {
        const auto* object = std::get_if<AutomationRef>(&value);
        if (!object || !*object)
            return value;
        if (name == QLatin1StringView("Open"))
            m_keeper.opened = std::chrono::steady_clock::now();
        if (m_keeper.keepDocument && name == QLatin1StringView("Open"))
            m_keeper.book = *object;
        if (m_keeper.keepDocument && name == QLatin1StringView("Item"))
            m_keeper.sheet = *object;
        return std::make_shared<Kept>(*object, m_keeper);
    }

    AutomationRef m_real;
    KeepingAutomation& m_keeper;
};

} // namespace keeping_detail

inline AutomationRef KeepingAutomation::create(const QString& progId) {
    if (!app)
        app = m_inner.create(progId);
    return std::make_shared<keeping_detail::Kept>(app, *this);
}
