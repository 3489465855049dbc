/*
 * Wraps a Unix domain stream socket descriptor in a move-only owner and offers what two starts of
 * the program need: listen at a path, accept without blocking, connect, and bounded reads and
 * writes. Writes and waits take a steady-clock deadline, which waitFor turns into poll timeouts
 * and keeps through EINTR retries; reads never wait. Listening and accepted sockets are
 * non-blocking, while a connecting socket blocks only in connect and passes MSG_DONTWAIT on each
 * later send or recv. Moves hand the descriptor over through release(), so only the object holding
 * it last closes it.
 */
#include "platform/localsocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Rejects an empty path and any path that leaves no room for the terminating NUL. On Linux
// sun_path has 108 bytes, so a path of 108 characters fails with ENAMETOOLONG. The copy takes size
// + 1 bytes so that the NUL comes along.
bool addressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Milliseconds left until the deadline, for poll; 0 once it has passed.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    // duration_cast truncates, so 0.9 ms left gives 0 and poll returns at once. The clamp to one
    // day keeps the count inside an int, and a deadline already past gives 0, which makes poll a
    // non-blocking check.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 24 * 60 * 60 * 1000));
}

bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        // The timeout is recomputed on every pass, so a signal that interrupts poll does not
        // stretch the deadline. Any returned event counts as ready, POLLERR and POLLHUP included;
        // the send or recv that follows reports the actual error.
        const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

LocalSocket::~LocalSocket() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// The self-assignment guard matters: without it the descriptor would be closed and then taken back
// as its own.
LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int LocalSocket::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Each failure returns an invalid socket, and the temporary's destructor closes whatever
// descriptor was already made. unlink clears a file left at path, because bind fails with
// EADDRINUSE while any file is there. The listen backlog is 8.
LocalSocket LocalSocket::listen(const std::string& path) {
    sockaddr_un address;
    if (!addressOf(path, address))
        return {};
    LocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid())
        return {};
    // The file bind makes takes the socket's own mode: set before it exists, no other user
    // can ever connect.
    if (::fchmod(socket.fd(), S_IRUSR | S_IWUSR) != 0)
        return {};
    ::unlink(path.c_str());
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.fd(), 8) != 0)
        return {};
    return socket;
}

LocalSocket LocalSocket::accept() const {
    for (;;) {
        // The listening socket is non-blocking, so with nothing queued accept4 fails with EAGAIN
        // and an invalid socket comes back at once. Accepted connections are made non-blocking
        // too.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0 || errno != EINTR)
            return LocalSocket(fd);
    }
}

LocalSocket LocalSocket::connect(const std::string& path) {
    sockaddr_un address;
    if (!addressOf(path, address))
        return {};
    LocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return {};
    int result;
    do {
        result =
            ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // The explicit std::move is needed because a conditional expression is not moved from
    // implicitly and the class cannot be copied.
    return result == 0 ? std::move(socket) : LocalSocket();
}

bool LocalSocket::writeAll(std::string_view bytes,
                           std::chrono::steady_clock::time_point deadline) const {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would
        // end the process. MSG_DONTWAIT keeps the blocking socket that connect returns from
        // waiting past the deadline.
        const ssize_t written =
            ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(m_fd, POLLOUT, deadline))
            continue;
        // Reached on any other error, on a zero-byte send, or when the deadline passes before the
        // socket becomes writable.
        return false;
    }
    return true;
}

bool LocalSocket::readSome(std::string& into, std::size_t max) const {
    while (into.size() < max) {
        char buffer[256];
        // Reads in chunks of at most 256 bytes, capped by what max still allows. For example, with
        // 250 bytes already in into and max 300, it asks for 50.
        const std::size_t wanted = std::min(sizeof buffer, max - into.size());
        const ssize_t got = ::recv(m_fd, buffer, wanted, MSG_DONTWAIT);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A zero from recv means the peer closed, so the result is false; EAGAIN only means
        // nothing more is there yet. When into already holds max bytes, the loop is skipped and a
        // closed peer goes unnoticed until a later call.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

bool LocalSocket::waitReadable(std::chrono::steady_clock::time_point deadline) const {
    // POLLIN is also reported when the peer hangs up, so true can mean a closed connection; the
    // readSome that follows tells the two apart.
    return waitFor(m_fd, POLLIN, deadline);
}
