/*
 * Runs the camera in a separate helper process and talks to it in a line protocol over its
 * standard input and output. The commands "start <run>" and "stop" go in; "status" and "failed"
 * lines come out, along with "frame" headers that are followed by raw pixel bytes. Every public
 * query first calls launch(), which starts the helper when none runs; statusKnown records its
 * answer and releases queued access requests. Each capture gets a new run number, so output from
 * older runs can be recognised and dropped. helperEnded and endHelper both detach the process,
 * reset the read state and answer waiting callers, but only helperEnded reports a failure.
 */
#include "platform/linux/HelperCameraDevice.h"

#include "platform/linux/CameraHelper.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

#include <cstring>
#include <limits>
#include <optional>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("CameraDevice"));
    return log;
}

// How long a helper asked to end may take before it is killed.
constexpr std::chrono::milliseconds kEndGrace{5000};

// A whole decimal number in [min, max], or nothing.
std::optional<quint64> number(const QByteArray& word, quint64 min, quint64 max) {
    bool ok = false;
    const quint64 value = word.toULongLong(&ok);
    // A leading '+' is refused even when the conversion accepts it, so "+1" for a 0..1 field fails
    // while "1" gives 1.
    if (!ok || value < min || value > max || word.startsWith('+'))
        return std::nullopt;
    return value;
}
} // namespace

HelperCameraDevice::HelperCameraDevice(QObject* parent)
    : HelperCameraDevice(QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString::fromLatin1(CameraHelper::fileName)),
                         {}, defaultIdleTime, parent) {}

HelperCameraDevice::HelperCameraDevice(const QString& program, const QStringList& arguments,
                                       std::chrono::milliseconds idleTime, QObject* parent)
    : CameraDevice(parent), m_program(program), m_arguments(arguments), m_idleTime(idleTime) {
    // Started when a helper launches or a capture stops, and stopped when a capture starts, so
    // idle() fires only after idleTime with no capture running.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleTime);
    connect(&m_idleTimer, &QTimer::timeout, this, &HelperCameraDevice::idle);
}

HelperCameraDevice::~HelperCameraDevice() {
    // The running helper and any still ending.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

void HelperCameraDevice::launch() const {
    // Lets const queries such as authorizationStatus start the helper, which changes the device's
    // own state.
    const_cast<HelperCameraDevice*>(this)->launchNow();
}

void HelperCameraDevice::launchNow() {
    if (m_process)
        return;
    // A helper that failed lately is not tried again before the idle time.
    if (m_failedAt.isValid() && !m_failedAt.hasExpired(m_idleTime.count()))
        return;
    // m_failedAt is set only when a helper ended before answering. With a 30000 ms idle time, a
    // failure at t=0 makes launches at t=10 s return with no process; a launch at t=31 s clears
    // the mark and tries again.
    m_failedAt.invalidate();
    // Queries answer as unknown until this new helper has sent its status.
    m_known = false;
    m_process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // It draws nothing and must not touch the display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process->setProcessEnvironment(environment);
    // Its log goes where ours does.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Signals are connected before start(), so a failure to start reaches errorOccurred.
    watch(m_process);
    m_launchTime.start();
    m_process->start(m_program, m_arguments);
    // Measures only the start() call; the time until the first status is logged from m_launchTime
    // in statusKnown.
    m_launchCost = m_launchTime.nsecsElapsed();
    // If no status has arrived when this fires, idle() ends the helper as not answering.
    m_idleTimer.start();
}

void HelperCameraDevice::watch(QProcess* process) {
    connect(process, &QProcess::readyReadStandardOutput, this, &HelperCameraDevice::readOutput);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Errors from a process that is no longer m_process are ignored.
        if (error == QProcess::FailedToStart && process == m_process)
            helperEnded(QStringLiteral("The camera helper could not be started: %1")
                            .arg(process->errorString()));
    });
    connect(
        process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
            // What it said last still counts.
            readOutput();
            if (process != m_process)
                return;
            helperEnded(status == QProcess::CrashExit
                            ? QStringLiteral("The camera helper crashed")
                            : QStringLiteral("The camera helper ended (exit code %1)").arg(code));
        });
}

void HelperCameraDevice::send(const QByteArray& line) {
    // Nothing is written while no helper runs.
    if (m_process)
        m_process->write(line + '\n');
}

CameraDevice::AuthorizationStatus HelperCameraDevice::authorizationStatus() const {
    launch();
    // Before the helper answers this is notDetermined; after a helper ended without answering,
    // helperEnded has made it restricted.
    return m_known ? m_status : AuthorizationStatus::notDetermined;
}

bool HelperCameraDevice::hasCamera() const {
    launch();
    // Counted as present until the helper says otherwise.
    return m_known ? m_present : true;
}

void HelperCameraDevice::requestAccess(std::function<void(bool granted)> done) {
    if (!done)
        return;
    launch();
    if (!m_known) {
        // Answered by answerWaiting, either when statusKnown arrives or when the helper ends.
        m_waiting.append(std::move(done));
        return;
    }
    // Queued even when the status is already known, so done never runs inside requestAccess.
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
            done(m_known && m_status == AuthorizationStatus::authorized);
        },
        Qt::QueuedConnection);
}

bool HelperCameraDevice::startCapture() {
    // A capture already running counts as started, and no new run is sent.
    if (m_run != 0)
        return true;
    launch();
    // launch may have just started a helper, and that helper cannot have answered yet, so the
    // first call after a helper starts returns false.
    if (!m_process || !m_known || !m_present)
        return false;
    // Run numbers start at 1 and only grow, so 0 can mean "no capture" and a frame tagged with an
    // earlier run is known to be stale.
    m_run = ++m_lastRun;
    // The helper is not ended while a capture runs.
    m_idleTimer.stop();
    send("start " + QByteArray::number(m_run));
    logger().debug("Camera capture started");
    return true;
}

void HelperCameraDevice::stopCapture() {
    if (m_run == 0)
        return;
    m_run = 0;
    // The helper keeps running until the idle timer ends it.
    send("stop");
    m_idleTimer.start();
    logger().debug("Camera capture stopped");
}

void HelperCameraDevice::abandonCapture() {
    if (m_run == 0)
        return;
    m_run = 0;
    logger().debug("Camera capture given up");
    // Killed at once rather than waiting for its input to close.
    endHelper(Ending::now);
}

void HelperCameraDevice::readOutput() {
    // Kept so that, after the loop, frames are emitted only if no handled line has ended or
    // replaced this helper.
    QProcess* const process = m_process;
    if (!process)
        return;
    const QByteArray data = process->readAllStandardOutput();
    QImage newest;
    qint64 at = 0;
    while (at < data.size()) {
        if (m_pixelsMissing > 0) {
            // Pixel bytes continue where the previous read stopped. For a 640×480 RGB32 frame of
            // 1228800 bytes, a read carrying 1000000 of them leaves 228800 missing, and the next
            // read copies those at offset 1000000.
            const qint64 take = std::min(m_pixelsMissing, data.size() - at);
            const qint64 filled = m_pixels.sizeInBytes() - m_pixelsMissing;
            std::memcpy(m_pixels.bits() + filled, data.constData() + at, size_t(take));
            at += take;
            m_pixelsMissing -= take;
            if (m_pixelsMissing == 0) {
                QImage frame = std::exchange(m_pixels, QImage());
                // Only frames of the current run count; a frame finishing after a stop, or under
                // an older run, is dropped.
                if (m_frameRun == m_run && m_run != 0)
                    newest = std::move(frame);
            }
            continue;
        }
        const qsizetype end = data.indexOf('\n', at);
        const qint64 lineEnd = end < 0 ? data.size() : end;
        // The limit also counts the part carried over from earlier reads, so a long line split
        // across reads is caught.
        if (m_line.size() + (lineEnd - at) >= CameraHelper::maxLineLength) {
            protocolFault(
                QStringLiteral("a line longer than %1 bytes").arg(CameraHelper::maxLineLength));
            return;
        }
        m_line.append(data.constData() + at, lineEnd - at);
        // An unfinished line waits in m_line for the next read.
        if (end < 0)
            break;
        at = end + 1;
        // A false answer means the helper was ended, and its remaining bytes are not read.
        if (!takeLine(std::exchange(m_line, {})))
            return;
    }
    // Only the newest frame completed in this read is emitted; earlier ones in the same chunk are
    // skipped.
    if (!newest.isNull() && process == m_process && m_run != 0)
        Q_EMIT frameCaptured(newest);
}

bool HelperCameraDevice::takeLine(const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    // split always yields at least one element, so an empty line still has a first word and then
    // matches no kind.
    const QByteArray& kind = words.first();
    if (kind == "status" && words.size() == 3) {
        const auto present = number(words.at(1), 0, 1);
        // Only the numeric values from notDetermined through authorized are accepted as a status.
        const auto status = number(words.at(2), int(AuthorizationStatus::notDetermined),
                                   int(AuthorizationStatus::authorized));
        if (present && status) {
            statusKnown(*present == 1, AuthorizationStatus(*status));
            return true;
        }
    } else if (kind == "frame" && words.size() == 5) {
        // A run number above m_lastRun was never sent, so it is refused.
        const auto run = number(words.at(1), 1, m_lastRun);
        const auto width = number(words.at(2), 1, CameraHelper::maxFrameSide);
        const auto height = number(words.at(3), 1, CameraHelper::maxFrameSide);
        const auto bytes = number(words.at(4), 1, std::numeric_limits<qint64>::max());
        // The byte count must match both CameraHelper::frameBytes and the QImage actually
        // allocated, so the pixel copy in readOutput can never write past m_pixels.
        if (run && width && height && bytes &&
            CameraHelper::frameBytes(qint64(*width), qint64(*height)) == qint64(*bytes)) {
            m_pixels = QImage(int(*width), int(*height), QImage::Format_RGB32);
            if (m_pixels.isNull() || m_pixels.sizeInBytes() != qint64(*bytes)) {
                protocolFault(QStringLiteral("a frame that cannot be held"));
                return false;
            }
            // Whether the frame is shown is decided only when its last byte arrives.
            m_frameRun = *run;
            m_pixelsMissing = qint64(*bytes);
            return true;
        }
    } else if (kind == "failed" && words.size() >= 3) {
        if (const auto run = number(words.at(1), 1, m_lastRun)) {
            // A failure of an older run is read and ignored; it does not end the current capture.
            if (*run == m_run) {
                const QString message =
                    QString::fromUtf8(line.mid(words.at(0).size() + words.at(1).size() + 2));
                logger().info("Camera capture unavailable: %{public}s", message);
                m_run = 0;
                m_idleTimer.start();
                Q_EMIT captureFailed(message);
            }
            return true;
        }
    }
    // Shown as printable ASCII, shortened.
    QByteArray shown = line.left(64);
    for (char& c : shown) {
        // Where char is signed, bytes at or above 0x80 are negative and caught by the first test.
        if (c < 0x20 || c > 0x7e)
            c = '?';
    }
    protocolFault(QStringLiteral("an unreadable line \"%1\"").arg(QString::fromLatin1(shown)));
    return false;
}

void HelperCameraDevice::statusKnown(bool present, AuthorizationStatus status) {
    // Logged once per helper, on its first status.
    if (!m_known)
        logger().debug("Camera helper ready after %lld ms (starting it took %.2f ms here)",
                       m_launchTime.elapsed(), double(m_launchCost) / 1e6);
    m_known = true;
    m_present = present;
    m_status = status;
    answerWaiting();
}

void HelperCameraDevice::answerWaiting() {
    const bool granted = m_known && m_status == AuthorizationStatus::authorized;
    // The list is swapped out before the calls, so a callback that queues a new request joins a
    // fresh list instead of the one being walked.
    for (const auto& done : std::exchange(m_waiting, {}))
        done(granted);
}

void HelperCameraDevice::protocolFault(const QString& what) {
    helperEnded(QStringLiteral("The camera helper sent %1").arg(what));
}

void HelperCameraDevice::helperEnded(const QString& why) {
    QProcess* const process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    logger().error("%{public}s", why);
    // Disconnected first, so the handlers set up in watch() do not run again for this process.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        // A process that still runs is deleted only after the kill has let it finish.
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }
    m_line.clear();
    m_pixels = QImage();
    m_pixelsMissing = 0;
    if (m_known) {
        // It will be asked again when next needed.
        m_known = false;
    } else {
        // It never said: no camera, for a while.
        m_known = true;
        m_present = false;
        m_status = AuthorizationStatus::restricted;
        m_failedAt.start();
    }
    m_idleTimer.stop();
    // Waiting requests get false in either branch: restricted is not authorized, and an unknown
    // status counts as refused.
    answerWaiting();
    // Reported only when a capture was running.
    if (m_run != 0) {
        m_run = 0;
        Q_EMIT captureFailed(why);
    }
}

void HelperCameraDevice::idle() {
    // A helper is never ended in the middle of a capture.
    if (m_run != 0)
        return;
    if (m_known)
        endHelper(Ending::whenInputCloses);
    else
        helperEnded(QStringLiteral("The camera helper did not answer"));
}

void HelperCameraDevice::endHelper(Ending ending) {
    QProcess* const process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    // The next query launches a new helper and waits for its status again.
    m_known = false;
    m_line.clear();
    m_pixels = QImage();
    m_pixelsMissing = 0;
    // Callers still waiting get false, because m_known was just cleared.
    answerWaiting();
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // Closing its output discards whatever it still sends; closing its input tells it to end.
    process->closeReadChannel(QProcess::StandardOutput);
    process->closeWriteChannel();
    if (ending == Ending::now) {
        process->kill();
        logger().debug("Camera helper ended: its capture was given up");
        return;
    }
    // The helper ends when its input closes; one that does not is killed.
    QTimer::singleShot(kEndGrace, process, [process] { process->kill(); });
    logger().debug("Camera helper ended: no capture for a while");
}
