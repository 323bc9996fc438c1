/*
 * Derives the camera status from the video inputs Qt Multimedia lists, checking file access for
 * identifiers that are device paths, and answers access requests later through the event loop with
 * that status.
 */
#include "platform/linux/QtCameraDevice.h"

#include "support/Log.h"

#include <QCameraDevice>
#include <QFile>
#include <QMediaDevices>

#include <unistd.h>

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("CameraDevice"));
    return log;
}

bool canOpen(const QString& id) {
    // Identifiers that are not paths cannot be checked with access() and count as openable.
    if (!id.startsWith(u'/'))
        return true;
    return ::access(QFile::encodeName(id).constData(), R_OK | W_OK) == 0;
}
} // namespace

CameraDevice::AuthorizationStatus QtCameraDevice::statusForDevices(const QStringList& deviceIds) {
    if (deviceIds.isEmpty())
        return AuthorizationStatus::restricted;
    // One openable camera is enough: an inaccessible node beside an accessible one still gives
    // authorized.
    for (const QString& id : deviceIds) {
        if (canOpen(id))
            return AuthorizationStatus::authorized;
    }
    return AuthorizationStatus::denied;
}

CameraDevice::AuthorizationStatus QtCameraDevice::authorizationStatus() const {
    QStringList ids;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs())
        ids.append(QString::fromUtf8(camera.id()));
    const AuthorizationStatus status = statusForDevices(ids);
    // The static flag is shared by every instance, so the missing camera is logged once per
    // process.
    static bool reported = false;
    if (status == AuthorizationStatus::restricted && !reported) {
        reported = true;
        logger().info("No camera on this machine");
    }
    return status;
}

void QtCameraDevice::requestAccess(std::function<void(bool granted)> done) {
    if (!done)
        return;
    // Queued so that done runs after requestAccess returns; the status is read when the call runs,
    // and access is granted only for authorized.
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
            done(authorizationStatus() == AuthorizationStatus::authorized);
        },
        Qt::QueuedConnection);
}
