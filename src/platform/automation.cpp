/*
 * Two helpers over AutomationValue: one unwraps an object result or throws an error naming the
 * operation, and the other renders any value as text.
 */
#include "platform/automation.h"

using namespace Qt::StringLiterals;

AutomationRef asObject(const AutomationValue& value, const QString& what) {
    // A held AutomationRef that is null counts as not an object, just like a string or an empty
    // value.
    if (auto object = std::get_if<AutomationRef>(&value); object && *object)
        return *object;
    throw EAutomationError(u"%1 の結果がオブジェクトではありません"_s.arg(what));
}

QString describe(const AutomationValue& value) {
    struct {
        QString operator()(std::monostate) const { return u"(empty)"_s; }
        QString operator()(const QString& s) const {
            QString quoted = s;
            // Backslashes are escaped first, so those added for CR, LF and quotes are not doubled;
            // a"b gives "a\"b".
            quoted.replace(u'\\', u"\\\\"_s)
                .replace(u'\r', u"\\r"_s)
                .replace(u'\n', u"\\n"_s)
                .replace(u'"', u"\\\""_s);
            return u'"' + quoted + u'"';
        }
        QString operator()(std::int32_t i) const { return QString::number(i); }
        QString operator()(const AutomationRef& o) const { return o ? u"(object)"_s : u"(null)"_s; }
    } visitor;
    return std::visit(visitor, value);
}
