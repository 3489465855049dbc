#include "gui/widgets/errorreport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

std::function<void(const QString&)>& errorReportHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<bool(const QString&)>& askYesNoHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}

QString caption() {
    return u"Nimu"_s;
}

// A box stands over the window the user is in. Right after one box closes no window is
// active yet, and a box without a window lands in the middle of the screen, perhaps over
// another program's: then it goes over the window the last box stood over.
QWidget* boxOwner() {
    static QPointer<QWidget> last;
    QWidget* owner = QApplication::activeWindow();
    if (!owner)
        owner = QApplication::activeModalWidget();
    if (!owner && last && last->isVisible())
        owner = last;
    if (owner)
        last = owner;
    return owner;
}

} // namespace

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void showErrorReport(const QString& message) {
    const QString text = errorReportText(message);
    if (const auto& hook = errorReportHook()) {
        hook(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption(), text, QMessageBox::Ok, boxOwner());
    box.exec();
}

bool askYesNo(const QString& text, bool defaultYes) {
    if (const auto& hook = askYesNoHook())
        return hook(text);
    QMessageBox box(QMessageBox::Question, caption(), text, QMessageBox::Yes | QMessageBox::No,
                    boxOwner());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void setErrorReportHook(std::function<void(const QString&)> hook) {
    errorReportHook() = std::move(hook);
}

void setAskYesNoHook(std::function<bool(const QString&)> hook) {
    askYesNoHook() = std::move(hook);
}
