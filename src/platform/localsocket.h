#pragma once

// A local (Unix domain) stream socket for the few bytes two starts of the program exchange.
// Plain system calls: a network library would be loaded at every start for this alone.

#include <chrono>
#include <string>
#include <string_view>

// A file descriptor that closes itself.
class LocalSocket {
public:
    LocalSocket() = default;
    explicit LocalSocket(int fd) : m_fd(fd) {}
    ~LocalSocket();
    LocalSocket(LocalSocket&& other) noexcept : m_fd(other.release()) {}
    LocalSocket& operator=(LocalSocket&& other) noexcept;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

    // Listens at path, a socket file only its owner may use; a file left there by a program
    // that was killed is replaced. Invalid, with errno set, on failure.
    static LocalSocket listen(const std::string& path);
    // The next waiting connection, not blocking; invalid when none is waiting.
    LocalSocket accept() const;
    // Connected to the program listening at path; invalid, with errno set, when none is.
    static LocalSocket connect(const std::string& path);

    // Writes all of bytes, waiting until the deadline at most. False on failure or time out.
    bool writeAll(std::string_view bytes, std::chrono::steady_clock::time_point deadline) const;
    // Reads what is there without waiting: appended to into, at most max bytes in all. False
    // when the peer has closed or the socket failed.
    bool readSome(std::string& into, std::size_t max) const;
    // Waits until something can be read, or the deadline. False on time out.
    bool waitReadable(std::chrono::steady_clock::time_point deadline) const;

private:
    int m_fd = -1;
};
