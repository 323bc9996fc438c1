#pragma once

#include "platform/CameraDevice.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QStringList>

class LatestFrameSlot;
class QCamera;

// The camera through Qt Multimedia. Linux has no per-program camera
// permission: access follows the devices themselves, read afresh on every
// question.
//
//   no camera at all                                restricted (nothing can grant it)
//   cameras, but none this user can open            denied
//   (a /dev/video* node without read and write permission)
//   a camera this user can open                     authorized
//
// Asking for access opens nothing; it answers the same later.
//
// The capture runs a QCamera into a QVideoSink. Frames are converted off the
// GUI thread and handed over one at a time (LatestFrameSlot), at most 15 a
// second; frames that come while one is on its way are dropped.
class QtCameraDevice final : public CameraDevice {
    Q_OBJECT
public:
    explicit QtCameraDevice(QObject* parent = nullptr);
    ~QtCameraDevice() override;

    // The status for cameras with these identifiers. An identifier that is a
    // device path counts when this user may read and write it; any other
    // identifier names a device the media framework opens for us and counts
    // as openable.
    static AuthorizationStatus statusForDevices(const QStringList& deviceIds);

    // What a camera offers in one of its formats.
    struct FormatOffer {
        QSize resolution;
        float minFrameRate = 0;
        float maxFrameRate = 0;
        bool compressed = false; // delivered as JPEG, which needs a decoder
        bool operator==(const FormatOffer&) const = default;
    };
    // The offer closest to a medium-sized picture at 15 frames per second:
    // uncompressed before compressed, a frame-rate range that holds 15 before
    // one that does not, then the pixel count nearest to 480 x 360. -1 for an
    // empty list.
    static int preferredFormat(const QList<FormatOffer>& offers);

    AuthorizationStatus authorizationStatus() const override;
    bool hasCamera() const override;
    void requestAccess(std::function<void(bool granted)> done) override;

    bool startCapture() override;
    void stopCapture() override;
    bool isCapturing() const override;

private:
    void reportFailure(const QString& message);

    LatestFrameSlot* m_frames;
    // Parent of the camera, its session and its sink while a capture runs.
    QPointer<QObject> m_capture;
    QPointer<QCamera> m_camera;
    QString m_lastReported;
};
