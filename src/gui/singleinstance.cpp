#include "gui/singleinstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The whole conversation: one line asks, one line answers.
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
constexpr qint64 kMaxLine = 64;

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
    if (m_server)
        m_server->close();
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
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath(folder));
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < kMaxLine) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        reply += socket.readAll();
    }
    return reply == kRaised;
}

// Only this program's own starts talk to the socket, and nothing here throws, so the handlers
// are connected without guarded().
void SingleInstance::listen(const QString& folder) {
    const QString path = socketPath(folder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a program that was killed; the lock says it is ours now.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qWarning("Nimu: cannot listen on %s: %s", qUtf8Printable(path),
                 qUtf8Printable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            answer(socket);
        }
    });
}

void SingleInstance::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= kMaxLine)
            socket->abort();
        return;
    }
    if (socket->readLine(kMaxLine) == kRaise) {
        raiseWindow();
        socket->write(kRaised);
    }
    socket->disconnectFromServer();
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
