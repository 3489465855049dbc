#pragma once

// Failures the tests inject into the system calls of the safe write. The test
// programs define fsync and rename themselves (syscallshim.cpp), so the
// program's own code calls these before the C library's.

#include <atomic>

// The errno the next calls fail with; 0 passes them to the C library.
extern std::atomic<int> g_failFsync;
extern std::atomic<int> g_failRename;

// Sets a failure for the lifetime of the object.
class InjectedFailure {
public:
    InjectedFailure(std::atomic<int>& call, int error) : m_call(call) { m_call = error; }
    ~InjectedFailure() { m_call = 0; }
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;

private:
    std::atomic<int>& m_call;
};
