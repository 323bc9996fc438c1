/*
 * Installs handlers for the quit signals. Each handler pushes the signal number as one byte into a
 * non-blocking pipe and arms the quit deadline. A QSocketNotifier on the read end brings the bytes
 * into the event loop, where readPipe logs each one and emits quitRequested. The pipe and the
 * replaced handlers live in globals because a signal handler can reach nothing else, so only one
 * object can work at a time.
 */
#include "app/QuitSignals.h"

#include "app/QuitDeadline.h"
#include "support/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("QuitSignals"));
    return log;
}

int g_pipe[2] = {-1, -1};
// One slot per entry of signalNumbers(), at the same index.
struct sigaction g_previous[3];

void onSignal(int number) {
    // Only what is safe in a signal handler: one write, errno kept.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // The write end is non-blocking, so with a full pipe the write fails instead of stalling the
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
    // Ends the process even when the GUI thread never gets to the pipe.
    QuitDeadline::arm(QuitDeadline::afterSignalMs);
}

} // namespace

QList<int> QuitSignals::signalNumbers() {
    return {SIGTERM, SIGINT, SIGHUP};
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // A second live object would overwrite the first one's pipe and saved handlers.
    Q_ASSERT(g_pipe[0] < 0);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        logger().error("Cannot watch for quit signals: %{public}s",
                       QString::fromLocal8Bit(std::strerror(errno)));
        // The globals go back to -1, so the assertion holds for a later object.
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted. SA_RESETHAND restores the default
    // action after the first delivery, so a second signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    const QList<int> numbers = signalNumbers();
    for (int i = 0; i < numbers.size(); ++i)
        ::sigaction(numbers.at(i), &action, &g_previous[i]);
}

QuitSignals::~QuitSignals() {
    if (!m_notifier)
        return;
    const QList<int> numbers = signalNumbers();
    for (int i = 0; i < numbers.size(); ++i)
        ::sigaction(numbers.at(i), &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t count = 0;
    // Reads until the non-blocking pipe is empty (read returns -1). One notification can carry
    // several signals, and each byte gives its own quitRequested.
    while ((count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int number = bytes[i];
            logger().info("Received %{public}s — quitting",
                          QString::fromLocal8Bit(strsignal(number)));
            Q_EMIT quitRequested(number);
        }
    }
}
