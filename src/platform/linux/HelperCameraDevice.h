#pragma once

#include "platform/CameraDevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <functional>

// The camera through the helper "tarvelo-camera" (see CameraHelper.h), a
// process of its own that the device starts the first time the camera is
// needed: a question about it, a request for access or a capture. The media
// framework lives in the helper alone, so none of it ever weighs on the
// program.
//
// Until the running helper has said what it finds, the device knows nothing:
// its status is notDetermined, it counts as having a camera and a capture
// cannot start; a request for access is answered once the helper has
// answered. A helper that cannot be started, or ends before it answers,
// means no camera (restricted) until it is started again.
//
// startCapture() succeeds once the helper has said there is a camera: the
// helper opens it, and a camera that cannot be opened is reported by
// captureFailed. stopCapture() has the helper release the camera at once; the helper
// itself is ended once no capture has run for the idle time, and started
// again when the camera is next needed. What it said is forgotten with it.
// abandonCapture() ends the helper at once with the capture (it is killed:
// one that holds a stuck camera may not heed its closed input), so that the
// next start has a fresh helper instead of the stuck one.
//
// Everything the helper sends is checked: a line that cannot be read, a
// frame larger than CameraHelper::maxFrameSide or whose byte count does not
// match its size, or a helper that ends while capturing, ends the capture
// with captureFailed (a helper that cannot be understood is ended too).
// Frames and failures of a capture that has been stopped, or replaced by a
// newer one, are dropped.
class HelperCameraDevice final : public CameraDevice {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultIdleTime{30000};

    // The helper beside the executable.
    explicit HelperCameraDevice(QObject* parent = nullptr);
    HelperCameraDevice(const QString& program, const QStringList& arguments,
                       std::chrono::milliseconds idleTime, QObject* parent = nullptr);
    // Ends the helper.
    ~HelperCameraDevice() override;

    // Whether the helper process runs (started, not yet ended).
    bool isHelperRunning() const { return m_process != nullptr; }

    AuthorizationStatus authorizationStatus() const override;
    bool hasCamera() const override;
    void requestAccess(std::function<void(bool granted)> done) override;

    bool startCapture() override;
    void stopCapture() override;
    void abandonCapture() override;
    bool isCapturing() const override { return m_run != 0; }

private:
    void launch() const;
    void launchNow();
    void watch(QProcess* process);
    void send(const QByteArray& line);
    void readOutput();
    bool takeLine(const QByteArray& line);
    void takeFrame();
    void statusKnown(bool present, AuthorizationStatus status);
    void helperEnded(const QString& why);
    void protocolFault(const QString& what);
    void answerWaiting();
    void idle();
    enum class Ending { whenInputCloses, now };
    void endHelper(Ending ending);

    QString m_program;
    QStringList m_arguments;
    std::chrono::milliseconds m_idleTime;
    QProcess* m_process = nullptr;
    QTimer m_idleTimer;
    QElapsedTimer m_launchTime;
    qint64 m_launchCost = 0;  // nanoseconds QProcess::start() took
    QElapsedTimer m_failedAt; // when a helper last ended without answering

    // What the running helper said; known once it has.
    bool m_known = false;
    bool m_present = false;
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    QList<std::function<void(bool)>> m_waiting;

    quint64 m_run = 0; // the running capture's tag, 0 while none runs
    quint64 m_lastRun = 0;

    // What is being read: a line, or the pixels of a frame.
    QByteArray m_line;
    QImage m_pixels;
    qint64 m_pixelsMissing = 0;
    quint64 m_frameRun = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
};
