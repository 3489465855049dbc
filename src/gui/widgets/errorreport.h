#pragma once

#include "platform/errors.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

// The text the error report shows: "." is appended when the message's last
// character compares greater than ".".
QString errorReportText(const QString& message);

// The application's error report: a modal box captioned "Nimu" with the error
// icon and an OK button, over the active window.
void showErrorReport(const QString& message);

// A modal Yes/No question captioned "Nimu"; true for Yes.
bool askYesNo(const QString& text, bool defaultYes);

// Test hooks: while one is set no box is shown and the hook gets the final text
// (and, for the question, gives the answer). An empty function removes the hook.
void setErrorReportHook(std::function<void(const QString&)> hook);
void setAskYesNoHook(std::function<bool(const QString&)> hook);

// Runs an event handler's body; an error that leaves it is reported here, so no
// exception ever crosses Qt. False when the body was ended by an error.
template <class F> bool guarded(F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const Exception& e) {
        showErrorReport(e.message());
    } catch (const std::exception& e) {
        showErrorReport(QString::fromUtf8(e.what()));
    }
    return false;
}

// The one way a window connects a member handler to a Qt signal: the handler runs inside
// guarded(). A connection without it is a deliberate exception and says why.
//   connect(btnToday, &QPushButton::clicked, this, guardedSlot(this, &TfrmMain::btnTodayClick));
template <class Obj, class... Args> auto guardedSlot(Obj* object, void (Obj::*handler)(Args...)) {
    return [object, handler](Args... args) {
        guarded([&] { (object->*handler)(args...); });
    };
}

// The same for a hook that answers (a veto, "key handled"): when the handler is ended by an
// error, the hook gives fallback.
template <class R, class Obj, class... Args>
auto guardedHook(Obj* object, R (Obj::*handler)(Args...), R fallback) {
    return [object, handler, fallback](Args... args) {
        R answer = fallback;
        guarded([&] { answer = (object->*handler)(args...); });
        return answer;
    };
}
