#pragma once

#include "platform/CameraDevice.h"

#include <QImage>
#include <QString>

#include <functional>

// What the program and the module "tarvelo-camera" share. The module holds
// the camera layer over Qt Multimedia (QtCameraDevice), which brings in the
// media framework (GStreamer and its plugins) when it is first used: kept in
// a module, none of it is loaded before the mirror first needs the camera
// (OnDemandCameraDevice decides).
namespace CameraModule {

// Raised whenever what crosses between the two changes.
inline constexpr int interfaceVersion = 1;
// The module's file, without the suffix QLibrary adds.
inline constexpr char fileName[] = "tarvelo-camera";
// `PrepareFunction` and `OpenFunction`, exported by the module with C linkage.
inline constexpr char prepareEntryPoint[] = "tarvelo_camera_prepare";
inline constexpr char openEntryPoint[] = "tarvelo_camera_open";

// Each runs on the GUI thread, never after the camera is deleted, and comes
// when the CameraDevice signal of the same name would.
struct Hooks {
    // CameraDevice::frameCaptured.
    std::function<void(const QImage& frame)> frameCaptured;
    // CameraDevice::captureFailed.
    std::function<void(const QString& message)> captureFailed;
};

// The camera, used on the GUI thread; each call does what CameraDevice's of
// the same name does.
class Camera {
public:
    virtual ~Camera() = default;
    virtual CameraDevice::AuthorizationStatus authorizationStatus() const = 0;
    virtual bool hasCamera() const = 0;
    virtual bool startCapture() = 0;
    virtual void stopCapture() = 0;
    virtual bool isCapturing() const = 0;
};

// Sets up the media framework (it reads its plugin registry, building it on
// first use, and looks for devices), which takes a while: runs on a worker
// thread that has no event loop of its own. False when `version` is not the
// module's.
using PrepareFunction = bool (*)(int version);
// Opens the camera on the GUI thread, after PrepareFunction, with a copy of
// the hooks. nullptr when `version` is not the module's or there are no hooks.
using OpenFunction = Camera* (*)(int version, const Hooks* hooks);

} // namespace CameraModule
