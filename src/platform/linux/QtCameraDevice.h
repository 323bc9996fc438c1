#pragma once

#include "platform/CameraDevice.h"

#include <QStringList>

// The camera through Qt Multimedia. Linux has no per-program camera
// permission: access follows the devices themselves, read afresh on every
// question.
//
//   no camera at all                                restricted (nothing can grant it)
//   cameras, but none this user can open            denied
//   (a /dev/video* node without read and write permission)
//   a camera this user can open                     authorized
//
// Asking for access opens nothing; it answers the same later. No camera is
// started here.
class QtCameraDevice final : public CameraDevice {
    Q_OBJECT
public:
    using CameraDevice::CameraDevice;

    // The status for cameras with these identifiers. An identifier that is a
    // device path counts when this user may read and write it; any other
    // identifier names a device the media framework opens for us and counts
    // as openable.
    static AuthorizationStatus statusForDevices(const QStringList& deviceIds);

    AuthorizationStatus authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> done) override;
};
