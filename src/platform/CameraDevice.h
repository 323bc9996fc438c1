#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

// The machine's camera: the permission to use it, and one capture session
// that delivers the live picture.
class CameraDevice : public QObject {
    Q_OBJECT
public:
    // Whether this program may use the camera. The values are stored and
    // compared as numbers: keep them in this order.
    enum class AuthorizationStatus {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        authorized = 3,
    };
    Q_ENUM(AuthorizationStatus)

    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Whether the machine has a camera at all. Without one nothing can grant
    // access (the status is restricted): views say that there is no camera
    // rather than ask for access.
    virtual bool hasCamera() const = 0;
    // Asks for access to the camera. Returns at once; done runs later on the
    // GUI thread with whether access is granted. done is dropped when the
    // device object is destroyed first.
    virtual void requestAccess(std::function<void(bool granted)> done) = 0;

    // Starts capturing from the default camera (a front-facing one when there
    // is one) at about 15 frames per second. True when the capture was set
    // up, or already runs; false when it could not be (no camera, a camera
    // that cannot be opened), in which case nothing runs and nothing arrives.
    virtual bool startCapture() = 0;
    // Ends the capture and releases the camera. Frames still on their way are
    // dropped. Does nothing while no capture runs.
    virtual void stopCapture() = 0;
    // Ends a capture that is given up as stuck (it sent no picture in time):
    // stops it as stopCapture() does and also lets go of whatever serves it
    // (a helper process, an open device), so that the next startCapture()
    // begins afresh instead of with what got stuck. Frames still on their way
    // are dropped. Does nothing while no capture runs. By default the same as
    // stopCapture().
    virtual void abandonCapture() { stopCapture(); }
    virtual bool isCapturing() const = 0;

Q_SIGNALS:
    // The newest picture of the running capture, unflipped and unscaled, on
    // the GUI thread. At most one frame is on its way at a time: frames that
    // come while one is being handled are dropped, not queued.
    void frameCaptured(const QImage& frame);
    // A running capture ended on its own (the camera went away or failed).
    // The capture is stopped when this arrives; message is for the log.
    void captureFailed(const QString& message);
};
