#pragma once

#include <csignal>
#include <sys/resource.h>

// Stands in for a full disk without privileges: while a limit is set, no file
// this process writes can grow past it, and a write beyond it fails with
// EFBIG (SIGXFSZ is ignored meanwhile). lift() is the space coming back; the
// old limit and signal handling return when the object goes.
class FileSizeLimit {
public:
    FileSizeLimit() {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_original) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        lift();
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set (the test should skip).
    bool limit(rlim_t bytes) {
        rlimit limited = m_original;
        limited.rlim_cur = bytes;
        return m_ok && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    void lift() {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_original);
    }

private:
    rlimit m_original{};
    bool m_ok = false;
    void (*m_oldHandler)(int) = SIG_DFL;
};
