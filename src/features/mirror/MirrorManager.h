#pragma once

#include "protocols/FeatureModule.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class CameraDevice;

// The camera mirror: the live picture of the camera for the mirror panel.
// The capture runs only while the panel is on screen: the panel calls
// startSession() when it appears and stopSession() when it goes. Nothing of
// the mirror is stored; isMirrored starts true at every launch.
//
//   idle     no capture. startSession() learns (or asks for) camera access
//            and, with access, starts the capture.
//   waiting  access asked for, answer not in yet (isAwaitingAccess). A
//            stopSession() now cancels the start: an answer that comes after
//            the panel has gone is published in hasPermission (and
//            hasCamera) but starts nothing.
//   running  the capture runs and each frame becomes latestFrame.
//            stopSession() ends it and clears the picture; frames that still
//            come after that are dropped. A capture that has sent no picture
//            for pictureTimeout(), since its start or since its last picture,
//            is given up at the device (CameraDevice::abandonCapture(), which
//            lets go of what serves it too), its picture cleared, and failed
//            as below (a camera that opens but never delivers, or stops
//            delivering, must not leave the panel waiting, or showing an old
//            picture as live, for good).
//
// A machine without a camera leaves the manager idle with hasCamera false
// (learnt by startSession(), which asks again each time, and with each access
// answer). A capture that cannot be set up, or that fails while running (the
// camera went away, its helper ended or sent what cannot be read), leaves the
// manager idle with hasPermission true and hasCaptureFailed true, so the
// panel says so instead of waiting for a picture that cannot come; the next
// startSession() (the panel's "Try Again", or its next appearance) tries
// again.
class MirrorManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QImage latestFrame READ latestFrame NOTIFY latestFrameChanged)
    Q_PROPERTY(bool isMirrored READ isMirrored WRITE setIsMirrored NOTIFY isMirroredChanged)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY hasPermissionChanged)
    Q_PROPERTY(bool hasCamera READ hasCamera NOTIFY hasCameraChanged)
    Q_PROPERTY(bool isAwaitingAccess READ isAwaitingAccess NOTIFY isAwaitingAccessChanged)
    Q_PROPERTY(bool hasCaptureFailed READ hasCaptureFailed NOTIFY hasCaptureFailedChanged)

public:
    static constexpr std::chrono::milliseconds defaultPictureTimeout{10000};

    // Touches no device and asks for nothing.
    explicit MirrorManager(CameraDevice* camera, QObject* parent = nullptr);
    ~MirrorManager() override;

    QString featureID() const override { return QStringLiteral("mirror"); }
    QString featureName() const override { return QStringLiteral("Mirror"); }
    QString iconName() const override { return QStringLiteral("person.crop.square"); }
    // The switch; the manager itself never reads it.
    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;
    // Nothing to start: the capture follows the panel.
    void start() override {}
    // stopSession().
    void stop() override;

    // The newest camera frame, unflipped; null while no capture delivers.
    const QImage& latestFrame() const { return m_latestFrame; }
    // Whether the panel shows the picture flipped left to right.
    bool isMirrored() const { return m_isMirrored; }
    void setIsMirrored(bool mirrored);
    // Whether camera access was granted, as last learnt by startSession().
    bool hasPermission() const { return m_hasPermission; }
    // Whether the machine has a camera, as last learnt by startSession() or
    // an access answer; true until then.
    bool hasCamera() const { return m_hasCamera; }
    // Whether a start waits for the answer to its access request.
    bool isAwaitingAccess() const { return m_pendingRequest != 0; }
    // True from a successful set-up of the capture until stopSession().
    bool isSessionRunning() const { return m_isSessionRunning; }
    // Whether the last capture could not be set up or ended on its own;
    // cleared by the next start or a stop.
    bool hasCaptureFailed() const { return m_hasCaptureFailed; }

    // How long a running capture may go without sending a picture.
    std::chrono::milliseconds pictureTimeout() const { return m_pictureTimeout; }
    void setPictureTimeout(std::chrono::milliseconds timeout);

    // Does nothing while running or waiting for an access answer.
    void startSession();
    // Cancels a start that waits for access, ends the capture and clears the
    // picture and a failure. hasPermission and isMirrored keep their values.
    void stopSession();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void latestFrameChanged();
    void isMirroredChanged(bool mirrored);
    void hasPermissionChanged(bool hasPermission);
    void hasCameraChanged(bool hasCamera);
    void isAwaitingAccessChanged(bool awaiting);
    void hasCaptureFailedChanged(bool failed);

private:
    void accessAnswered(quint64 request, bool granted);
    void setupAndRunSession();
    void frameCaptured(const QImage& frame);
    void captureFailed();
    void pictureOverdue();
    void setHasPermission(bool granted);
    void setHasCamera(bool present);
    void setPendingRequest(quint64 request);
    void setLatestFrame(const QImage& frame);
    void setHasCaptureFailed(bool failed);

    QPointer<CameraDevice> m_camera;
    bool m_isEnabled = false;
    QImage m_latestFrame;
    bool m_isMirrored = true;
    bool m_hasPermission = false;
    bool m_hasCamera = true;
    bool m_isSessionRunning = false;
    bool m_hasCaptureFailed = false;
    quint64 m_lastRequest = 0;
    // The request whose answer may start the capture; 0 when none may.
    quint64 m_pendingRequest = 0;
    std::chrono::milliseconds m_pictureTimeout = defaultPictureTimeout;
    // Runs while a capture runs; a child named "pictureTimer". It is not
    // started again for every picture: when it fires it looks at the time
    // since the last one.
    QTimer* m_pictureTimer;
    // Since the capture's start or its last picture.
    QElapsedTimer m_sinceLastPicture;
};
