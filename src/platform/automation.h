#pragma once

#include "platform/errors.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

// A small late-bound automation interface: objects whose properties are read
// and written and whose methods are called by name, as a spreadsheet
// application exposes them. Every call is synchronous; a failure throws
// EAutomationError.

class AutomationObject;
using AutomationRef = std::shared_ptr<AutomationObject>;

// Nothing, a string, a 32-bit integer or an object.
using AutomationValue = std::variant<std::monostate, QString, std::int32_t, AutomationRef>;
using AutomationArgs = std::vector<AutomationValue>;

class EAutomationError : public Exception {
public:
    using Exception::Exception;
};

class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    virtual AutomationValue get(const QString& name, const AutomationArgs& args = {}) = 0;
    virtual void put(const QString& name, const AutomationValue& value) = 0;
    virtual AutomationValue call(const QString& name, const AutomationArgs& args = {}) = 0;
};

// Creates the application object of a programmatic identifier, always a new instance.
class AutomationFactory {
public:
    virtual ~AutomationFactory() = default;
    virtual AutomationRef create(const QString& progId) = 0;
};

// The object a get or call returned; throws EAutomationError for any other value.
AutomationRef asObject(const AutomationValue& value, const QString& what);

// The value as the texts of error messages and test records show it.
QString describe(const AutomationValue& value);
