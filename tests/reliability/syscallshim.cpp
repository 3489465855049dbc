/*
 * Replaces fsync and rename so that each fails with the errno stored in g_failFsync or
 * g_failRename while that value is nonzero. Otherwise each forwards to the next definition that
 * dlsym(RTLD_NEXT) finds, looked up on the first forwarded call.
 */
#include "syscallshim.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

std::atomic<int> g_failFsync{0};
std::atomic<int> g_failRename{0};

namespace {

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    if (const int error = g_failFsync.load()) {
        errno = error;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (const int error = g_failRename.load()) {
        errno = error;
        return -1;
    }
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}
