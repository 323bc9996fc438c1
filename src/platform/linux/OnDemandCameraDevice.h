#pragma once

#include "platform/CameraDevice.h"
#include "platform/linux/CameraModule.h"

#include <QList>

#include <functional>
#include <memory>

class ModuleLoader;

// The camera through the module "tarvelo-camera" (see CameraModule.h),
// loaded and prepared on a worker thread the first time the camera is
// needed: a question about it, a request for access or a capture. Until the
// module is there the device knows nothing yet: its status is notDetermined,
// it counts as having a camera, and a capture cannot start. A request for
// access is answered once the module is there, with what the camera layer
// then says. Without the module there is no camera (restricted).
class OnDemandCameraDevice final : public CameraDevice {
    Q_OBJECT
public:
    // The module beside the executable.
    explicit OnDemandCameraDevice(QObject* parent = nullptr);
    explicit OnDemandCameraDevice(const QString& modulePath, QObject* parent = nullptr);
    ~OnDemandCameraDevice() override;

    // Whether the module's camera is open.
    bool isLoaded() const { return m_camera != nullptr; }

    AuthorizationStatus authorizationStatus() const override;
    bool hasCamera() const override;
    void requestAccess(std::function<void(bool granted)> done) override;

    bool startCapture() override;
    void stopCapture() override;
    bool isCapturing() const override;

private:
    bool moduleMissing() const;
    void load() const;
    void loaded();

    ModuleLoader* m_loader;
    std::unique_ptr<CameraModule::Camera> m_camera;
    QList<std::function<void(bool)>> m_waiting;
};
