// The camera helper "tarvelo-camera" (see CameraHelper.h): the camera layer
// over Qt Multimedia, run for the program in a process of its own and driven
// over standard input and output.
#include "platform/linux/CameraHelper.h"
#include "platform/linux/camera/QtCameraDevice.h"
#include "support/Log.h"

#include <QGuiApplication>
#include <QImage>
#include <QMediaDevices>
#include <QSocketNotifier>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("CameraHelper"));
    return log;
}

bool writeAll(const char* data, qint64 size) {
    while (size > 0) {
        // Loops because write may take only part of the buffer, and retries when a signal
        // interrupts it; a failed or zero-byte write returns false, which callers treat as the
        // program having gone.
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Writes to standard output on a thread of its own, so that a program slow
// to read never holds up the camera. Lines go out in order; of the frames
// only the newest one not yet written waits, replaced by any newer one.
class Output {
public:
    // Starting the thread here is only possible because m_thread is declared last: members are
    // built in declaration order, so the mutex, queue and frame exist before run() touches them.
    Output() : m_thread([this] { run(); }) {}
    // run() only returns once no lines and no frame are left, so everything already queued is
    // written before the join completes, unless a write fails first.
    ~Output() {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void sendLine(const QByteArray& line) {
        {
            const std::lock_guard lock(m_mutex);
            // The newline is added here, so callers pass bare lines; the queue has no bound.
            m_lines.push_back(line + '\n');
        }
        m_wake.notify_one();
    }
    void sendFrame(quint64 run, const QImage& frame) {
        {
            const std::lock_guard lock(m_mutex);
            // Overwrites any frame still waiting, so a slow reader only ever gets the newest
            // frame, tagged with the run it came from.
            m_frame = frame;
            m_frameRun = run;
        }
        m_wake.notify_one();
    }
    // Drops the frame that has not gone out yet.
    void dropFrame() {
        const std::lock_guard lock(m_mutex);
        m_frame = QImage();
    }

private:
    void run() {
        for (;;) {
            QByteArray line;
            QImage frame;
            quint64 run = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock,
                            [this] { return m_ending || !m_lines.empty() || !m_frame.isNull(); });
                // Lines go first, so a waiting frame is held back until every queued line has been
                // written.
                if (!m_lines.empty()) {
                    line = m_lines.front();
                    m_lines.pop_front();
                } else if (!m_frame.isNull()) {
                    frame = std::exchange(m_frame, QImage());
                    run = m_frameRun;
                } else {
                    return;
                }
            }
            // The write happens outside the lock so callers never wait on the pipe; on failure
            // _exit ends the whole process from this thread without running destructors.
            const bool written =
                frame.isNull() ? writeAll(line.constData(), line.size()) : writeFrame(run, frame);
            // The program is gone.
            if (!written)
                ::_exit(0);
        }
    }

    static bool writeFrame(quint64 run, QImage frame) {
        constexpr int side = CameraHelper::maxFrameSide;
        // Shrinks the frame to fit a side by side box while keeping its shape; smaller frames are
        // left at their own size.
        if (frame.width() > side || frame.height() > side)
            frame = frame.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
        frame = frame.convertToFormat(QImage::Format_RGB32);
        const qint64 bytes = CameraHelper::frameBytes(frame.width(), frame.height());
        // A zero size sends nothing and still counts as written, so the thread carries on.
        if (bytes == 0)
            return true;
        // The header has the form "frame <run> <width> <height> <bytes>", for example "frame 7 640
        // 480 <bytes>", and the raw pixels follow it directly.
        const QByteArray header =
            "frame " + QByteArray::number(run) + ' ' + QByteArray::number(frame.width()) + ' ' +
            QByteArray::number(frame.height()) + ' ' + QByteArray::number(bytes) + '\n';
        if (!writeAll(header.constData(), header.size()))
            return false;
        const qint64 rowBytes = qint64(frame.width()) * CameraHelper::bytesPerPixel;
        // Unpadded scanlines go out in one write; otherwise each row is written on its own so the
        // padding at the end of each line is left out.
        if (frame.bytesPerLine() == rowBytes)
            return writeAll(reinterpret_cast<const char*>(frame.constBits()), bytes);
        for (int y = 0; y < frame.height(); ++y) {
            if (!writeAll(reinterpret_cast<const char*>(frame.constScanLine(y)), rowBytes))
                return false;
        }
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_lines;
    // Holds at most one pending frame; a null image means none is waiting.
    QImage m_frame;
    quint64 m_frameRun = 0;
    bool m_ending = false;
    std::thread m_thread;
};

// m_output is declared first, so it is destroyed last, after the camera whose signals feed it.
class Helper {
public:
    Helper() : m_input(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&m_camera, &CameraDevice::frameCaptured, [this](const QImage& frame) {
            // Frames that arrive while no run is active are ignored.
            if (m_run != 0)
                m_output.sendFrame(m_run, frame);
        });
        QObject::connect(&m_camera, &CameraDevice::captureFailed, [this](const QString& message) {
            if (m_run != 0)
                failed(std::exchange(m_run, 0), message);
        });
        // A status line is sent at startup and again whenever the list of video inputs changes.
        QObject::connect(&m_devices, &QMediaDevices::videoInputsChanged, [this] { sendStatus(); });
        QObject::connect(&m_input, &QSocketNotifier::activated, [this] { readInput(); });
        sendStatus();
    }

    ~Helper() { stop(); }

private:
    void sendStatus() {
        const bool present = m_camera.hasCamera();
        const int status = int(m_camera.authorizationStatus());
        // For example "status 1 2": camera present, then the authorization status as the integer
        // value of its enum.
        m_output.sendLine("status " + QByteArray::number(present ? 1 : 0) + ' ' +
                          QByteArray::number(status));
    }

    void failed(quint64 run, const QString& message) {
        // simplified() turns newlines into spaces so the message stays on one line; the cut to
        // maxLineLength - 1 bytes leaves room for the newline.
        QByteArray text = message.simplified().toUtf8();
        if (text.isEmpty())
            text = "The camera failed";
        m_output.sendLine(("failed " + QByteArray::number(run) + ' ' + text)
                              .left(CameraHelper::maxLineLength - 1));
    }

    void readInput() {
        char buffer[512];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // On EINTR the data is still unread, so the notifier fires again.
        if (size < 0 && errno == EINTR)
            return;
        if (size <= 0) {
            // The program closed our input or is gone.
            m_input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (ssize_t i = 0; i < size; ++i) {
            if (buffer[i] != '\n') {
                // A partial line carries over between reads in m_line; a longer line is cut to
                // maxLineLength bytes and still runs when its newline arrives.
                if (m_line.size() < CameraHelper::maxLineLength)
                    m_line.append(buffer[i]);
                continue;
            }
            command(std::exchange(m_line, {}));
        }
    }

    void command(const QByteArray& line) {
        const QList<QByteArray> words = line.split(' ');
        if (line == "stop") {
            stop();
        } else if (words.size() == 2 && words.first() == "start") {
            bool ok = false;
            const quint64 run = words.at(1).toULongLong(&ok);
            // Only a nonzero decimal tag is accepted, since 0 means no run; "start 0" or "start x"
            // are ignored without a reply.
            if (!ok || run == 0)
                return;
            stop();
            m_run = run;
            // If startCapture already emitted captureFailed, that handler has reported and cleared
            // m_run, so the check prevents a second failure line.
            if (!m_camera.startCapture() && m_run == run) {
                m_run = 0;
                failed(run, QStringLiteral("The camera could not be started"));
            }
        } else {
            // Only the first 64 bytes are logged.
            logger().error("Unknown command: %{public}s", line.left(64));
        }
    }

    void stop() {
        // m_run is cleared before stopping so frames or failures emitted during stopCapture are
        // ignored, and a frame from the old run that is still waiting is dropped.
        m_run = 0;
        m_camera.stopCapture();
        m_output.dropFrame();
    }

    Output m_output;
    QMediaDevices m_devices;
    QtCameraDevice m_camera;
    QSocketNotifier m_input;
    QByteArray m_line;
    quint64 m_run = 0; // the running capture's tag, 0 while none runs
};

} // namespace

int main(int argc, char* argv[]) {
    // Ends with the program, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1)
        return 0;
    // A write to a program that has gone fails instead of killing us.
    std::signal(SIGPIPE, SIG_IGN);
    // Room for a few frames in the pipe to the program.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    // Nothing is drawn here: no display is touched.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QGuiApplication app(argc, argv);
    // Built after app and destroyed before it; exec returns once readInput calls quit at end of
    // input.
    Helper helper;
    return app.exec();
}
