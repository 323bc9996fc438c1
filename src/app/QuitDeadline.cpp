/*
 * Ends the process with _exit once a quit deadline passes. arm() writes a millisecond count into a
 * pipe. A detached watcher thread reads each count and keeps the earliest resulting deadline. It
 * polls for the time left and, when that runs out, unlinks the file from removeWhenEnding() and
 * exits. start() makes the pipe and the thread once; until it succeeds, g_writeEnd stays -1 and
 * arm() does nothing.
 */
#include "app/QuitDeadline.h"

#include "support/Log.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace QuitDeadline {

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("QuitDeadline"));
    return log;
}

// Written by arm(), read by the watcher: one int (milliseconds) per arming.
std::atomic<int> g_writeEnd{-1};
// removeWhenEnding()'s file, as the watcher needs it at the end.
QByteArray g_fileToRemove;

void watch(int readEnd) {
    using Clock = std::chrono::steady_clock;
    // Empty until the first arming; the poll timeout is then -1, meaning wait without limit.
    std::optional<Clock::time_point> deadline;
    int grantedMs = 0;
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            // A deadline already passed gives timeout 0, so poll returns at once and the expiry
            // check below runs. A deadline 250 ms ahead gives 250.
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd watched{readEnd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, timeout);
        // A poll interrupted by a signal is simply retried with a fresh timeout.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            int ms = 0;
            // Short reads and negative counts are ignored. Example: arm(900) at t, then arm(3000)
            // at t+100 asks for t+3100, which is later than t+900, so t+900 stays.
            if (::read(readEnd, &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms) && ms >= 0) {
                const Clock::time_point asked = Clock::now() + std::chrono::milliseconds(ms);
                if (!deadline || asked < *deadline) {
                    deadline = asked;
                    grantedMs = ms;
                }
            }
            // After each read the loop recomputes the time left.
            continue;
        }
        // Reached on a poll timeout or a poll error other than EINTR. The process only ends once
        // the deadline has really passed.
        if (deadline && Clock::now() >= *deadline) {
            logger().error("Quitting took longer than %d ms — ending now, leaving unfinished "
                           "work behind",
                           grantedMs);
            // _exit runs no destructors, so the lock file that the normal quit releases is removed
            // here by name.
            if (!g_fileToRemove.isEmpty())
                ::unlink(g_fileToRemove.constData());
            ::_exit(0);
        }
    }
}

} // namespace

bool start() {
    // The static's initialiser runs once, even across threads; later calls return its first
    // result.
    static const bool started = [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            logger().error("Cannot watch the quit deadline: %{public}s",
                           QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        try {
            // The thread is never joined and lives until the process ends.
            std::thread(watch, ends[0]).detach();
        } catch (const std::system_error& error) {
            logger().error("Cannot watch the quit deadline: %{public}s",
                           QString::fromLocal8Bit(error.what()));
            ::close(ends[0]);
            ::close(ends[1]);
            return false;
        }
        // The write end is published only after the reader thread exists.
        g_writeEnd.store(ends[1]);
        return true;
    }();
    return started;
}

void removeWhenEnding(const QString& path) {
    // The name is kept as file-system bytes, ready for unlink() at the end.
    g_fileToRemove = QFile::encodeName(path);
}

void arm(int ms) {
    const int fd = g_writeEnd.load();
    if (fd < 0)
        return;
    // One small write is atomic on a pipe and safe in a signal handler.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(fd, &ms, sizeof ms);
    // Restored because the code a signal handler interrupts may be about to read errno.
    errno = saved;
}

} // namespace QuitDeadline
