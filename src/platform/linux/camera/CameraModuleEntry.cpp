// The entry points of the module "tarvelo-camera" (see CameraModule.h).
#include "platform/linux/CameraModule.h"
#include "platform/linux/camera/QtCameraDevice.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace {

class ModuleCamera final : public CameraModule::Camera {
public:
    explicit ModuleCamera(const CameraModule::Hooks& hooks) : m_hooks(hooks) {
        QObject::connect(&m_device, &CameraDevice::frameCaptured, [this](const QImage& frame) {
            if (m_hooks.frameCaptured)
                m_hooks.frameCaptured(frame);
        });
        QObject::connect(&m_device, &CameraDevice::captureFailed, [this](const QString& message) {
            if (m_hooks.captureFailed)
                m_hooks.captureFailed(message);
        });
    }

    CameraDevice::AuthorizationStatus authorizationStatus() const override {
        return m_device.authorizationStatus();
    }
    bool hasCamera() const override { return m_device.hasCamera(); }
    bool startCapture() override { return m_device.startCapture(); }
    void stopCapture() override { m_device.stopCapture(); }
    bool isCapturing() const override { return m_device.isCapturing(); }

private:
    // Declared first: the device, going first, may still report to them.
    CameraModule::Hooks m_hooks;
    QtCameraDevice m_device;
};

} // namespace

extern "C" Q_DECL_EXPORT bool tarvelo_camera_prepare(int version) {
    if (version != CameraModule::interfaceVersion)
        return false;
    // Starts the media framework and its device monitor; what the camera asks
    // later on the GUI thread is then answered at once.
    QMediaDevices::videoInputs();
    return true;
}

extern "C" Q_DECL_EXPORT CameraModule::Camera*
tarvelo_camera_open(int version, const CameraModule::Hooks* hooks) {
    if (version != CameraModule::interfaceVersion || !hooks)
        return nullptr;
    return new ModuleCamera(*hooks);
}
