#include "gui/singleinstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The whole conversation: one line asks, one line answers.
constexpr std::string_view kRaise = "raise\n";
constexpr std::string_view kRaised = "raised\n";
constexpr std::size_t kMaxLine = 64;

std::function<void(const QString&)>& messageHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// The runtime directory is private to the user (0700), so nobody else can take the lock or
// talk to the socket.
QString pathFor(const QString& folder, const QString& suffix) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    QFileInfo info(folder);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return runtime + u"/nimu-"_s + QString::fromLatin1(key) + suffix;
}

void showMessage(const QString& text) {
    if (const auto& hook = messageHook()) {
        hook(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, u"Nimu"_s, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    // The socket goes first, so that nobody connects to a program that no longer holds the lock.
    m_incoming.reset();
    if (m_listener.valid()) {
        m_listener = LocalSocket();
        ::unlink(m_socketPath.c_str());
    }
}

QString SingleInstance::lockPath(const QString& folder) {
    return pathFor(folder, u".lock"_s);
}

QString SingleInstance::socketPath(const QString& folder) {
    return pathFor(folder, u".sock"_s);
}

QString SingleInstance::notAnsweringMessage(const QString& folder) {
    return u"このフォルダーでは Nimu "
           u"がすでに起動していますが、そのウィンドウを前面に出せませんでした。\n"
           u"同じフォルダーを二つの Nimu で開くと書いた内容が失われるため、ここで終了します。\n\n"
           u"フォルダー: %1"_s.arg(QDir::toNativeSeparators(folder));
}

bool SingleInstance::claim(int answerTimeoutMs) {
    const QString folder = QDir::currentPath();
    const QString lock = lockPath(folder);
    if (lock.isEmpty()) {
        // Without a runtime directory there is nowhere to keep the lock; refusing to start would
        // lock the user out of their notes, so the program runs as it always did.
        qWarning("Nimu: no runtime directory; a second start in this folder is not detected");
        return true;
    }
    m_lock = std::make_unique<QLockFile>(lock);
    // The program holds the lock for hours: only a dead owner makes it stale, never its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen(folder);
        return true;
    }
    const QLockFile::LockError error = m_lock->error();
    m_lock.reset();
    if (error != QLockFile::LockFailedError) {
        qWarning("Nimu: cannot create the lock %s; a second start in this folder is not detected",
                 qUtf8Printable(lock));
        return true;
    }
    if (!askRunningToRaise(folder, answerTimeoutMs))
        showMessage(notAnsweringMessage(folder));
    return false;
}

void SingleInstance::setWindow(QWidget* window) {
    m_window = window;
}

// The running program may hold the lock a moment before it listens, so connecting is retried
// until the deadline.
bool SingleInstance::askRunningToRaise(const QString& folder, int timeoutMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const std::string path = QFile::encodeName(socketPath(folder)).toStdString();
    LocalSocket socket;
    for (;;) {
        socket = LocalSocket::connect(path);
        if (socket.valid())
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(50);
    }
    if (!socket.writeAll(kRaise, deadline))
        return false;
    std::string reply;
    while (reply.find('\n') == std::string::npos && reply.size() < kMaxLine) {
        if (!socket.waitReadable(deadline))
            return false;
        if (!socket.readSome(reply, kMaxLine))
            break; // the running program said its line and hung up
    }
    return reply == kRaised;
}

// Only this program's own starts talk to the socket, and nothing here throws, so the handlers
// are connected without guarded().
void SingleInstance::listen(const QString& folder) {
    m_socketPath = QFile::encodeName(socketPath(folder)).toStdString();
    m_listener = LocalSocket::listen(m_socketPath);
    if (!m_listener.valid()) {
        qWarning("Nimu: cannot listen on %s: %s", m_socketPath.c_str(), std::strerror(errno));
        return;
    }
    m_incoming = std::make_unique<QSocketNotifier>(m_listener.fd(), QSocketNotifier::Read);
    connect(m_incoming.get(), &QSocketNotifier::activated, this, [this] { acceptCallers(); });
}

void SingleInstance::acceptCallers() {
    for (LocalSocket socket = m_listener.accept(); socket.valid(); socket = m_listener.accept()) {
        auto caller = std::make_unique<Caller>();
        caller->readable = std::make_unique<QSocketNotifier>(socket.fd(), QSocketNotifier::Read);
        caller->socket = std::move(socket);
        Caller* raw = caller.get();
        connect(caller->readable.get(), &QSocketNotifier::activated, this,
                [this, raw] { answer(raw); });
        m_callers.push_back(std::move(caller));
        answer(raw);
    }
}

// One line asked, one line answered, then the conversation ends; a caller that says more, or
// something else, is simply let go.
void SingleInstance::answer(Caller* caller) {
    const bool open = caller->socket.readSome(caller->received, kMaxLine);
    const std::size_t end = caller->received.find('\n');
    if (end == std::string::npos && open && caller->received.size() < kMaxLine)
        return; // the rest of the line is still on its way
    if (std::string_view(caller->received).substr(0, end + 1) == kRaise) {
        raiseWindow();
        (void)caller->socket.writeAll(kRaised,
                                      std::chrono::steady_clock::now() + std::chrono::seconds(1));
    }
    // Deleted later: this may run inside the notifier's own signal.
    caller->readable->setEnabled(false);
    const auto found = std::find_if(m_callers.begin(), m_callers.end(),
                                    [caller](const auto& c) { return c.get() == caller; });
    if (found != m_callers.end()) {
        found->get()->readable.release()->deleteLater();
        m_callers.erase(found);
    }
}

// A modal dialog (the settings) stays in front of the main window, so it is the one raised.
void SingleInstance::raiseWindow() {
    if (m_window && m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = m_window;
    if (!target)
        return;
    target->show();
    target->raise();
    target->activateWindow();
}

void setSingleInstanceMessageHook(std::function<void(const QString&)> hook) {
    messageHook() = std::move(hook);
}
