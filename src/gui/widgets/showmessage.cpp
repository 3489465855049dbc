/*
 * Shows the text in a modal box with one OK button, or hands it to the hook instead while
 * setShowMessageHook has set one.
 */
#include "gui/widgets/showmessage.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

std::function<void(const QString&)>& showMessageHook() {
    // A function-local static is built on first use, so the hook exists for any caller, however
    // early.
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void ShowMessage(const QString& text) {
    if (const auto& hook = showMessageHook()) {
        hook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, u"Nimu"_s, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void setShowMessageHook(std::function<void(const QString&)> hook) {
    showMessageHook() = std::move(hook);
}
