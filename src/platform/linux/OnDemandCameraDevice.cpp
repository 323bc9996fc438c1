/*
 * Provides the camera through a module loaded on demand. Queries that find no camera yet start the
 * load and answer provisionally, and loaded() opens the module's camera with hooks that re-emit
 * frames and capture failures. Access requests made before the load ends wait in m_waiting and are
 * answered when it finishes, whether or not a camera opened.
 */
#include "platform/linux/OnDemandCameraDevice.h"

#include "platform/linux/ModuleLoader.h"
#include "support/Log.h"

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("CameraDevice"));
    return log;
}
} // namespace

OnDemandCameraDevice::OnDemandCameraDevice(QObject* parent)
    : OnDemandCameraDevice(
          ModuleLoader::pathBesideExecutable(QString::fromLatin1(CameraModule::fileName)), parent) {
}

OnDemandCameraDevice::OnDemandCameraDevice(const QString& modulePath, QObject* parent)
    : CameraDevice(parent), m_loader(new ModuleLoader(modulePath, CameraModule::prepareEntryPoint,
                                                      CameraModule::openEntryPoint,
                                                      CameraModule::interfaceVersion, this)) {
    connect(m_loader, &ModuleLoader::finished, this, &OnDemandCameraDevice::loaded);
}

OnDemandCameraDevice::~OnDemandCameraDevice() {
    // The camera and its capture go before the hooks' target.
    m_camera.reset();
}

bool OnDemandCameraDevice::moduleMissing() const {
    return m_loader->state() == ModuleLoader::State::failed;
}

// Callable from const queries because only the loader object it points to changes.
void OnDemandCameraDevice::load() const {
    m_loader->load();
}

void OnDemandCameraDevice::loaded() {
    if (const auto open = reinterpret_cast<CameraModule::OpenFunction>(m_loader->openFunction())) {
        CameraModule::Hooks hooks;
        hooks.frameCaptured = [this](const QImage& frame) { Q_EMIT frameCaptured(frame); };
        hooks.captureFailed = [this](const QString& message) { Q_EMIT captureFailed(message); };
        m_camera.reset(open(CameraModule::interfaceVersion, &hooks));
    }
    if (!m_camera)
        logger().error("No camera: the camera module cannot be used (%{public}s)",
                       m_loader->errorString());
    const bool granted = authorizationStatus() == AuthorizationStatus::authorized;
    // Waiting requests are answered even when no camera opened, each with the one status read
    // here.
    for (const auto& done : std::exchange(m_waiting, {}))
        done(granted);
}

CameraDevice::AuthorizationStatus OnDemandCameraDevice::authorizationStatus() const {
    if (m_camera)
        return m_camera->authorizationStatus();
    if (moduleMissing())
        return AuthorizationStatus::restricted;
    load();
    // Before the load ends the status is undecided rather than denied, and the query itself starts
    // the load.
    return AuthorizationStatus::notDetermined;
}

bool OnDemandCameraDevice::hasCamera() const {
    if (m_camera)
        return m_camera->hasCamera();
    if (moduleMissing())
        return false;
    load();
    // Until the module answers, a camera is assumed to be present.
    return true;
}

void OnDemandCameraDevice::requestAccess(std::function<void(bool granted)> done) {
    if (!done)
        return;
    if (m_camera || moduleMissing()) {
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)] {
                // The status is read when the queued call runs, not when access was asked for.
                done(authorizationStatus() == AuthorizationStatus::authorized);
            },
            Qt::QueuedConnection);
        return;
    }
    m_waiting.append(std::move(done));
    load();
}

bool OnDemandCameraDevice::startCapture() {
    if (m_camera)
        return m_camera->startCapture();
    // Capture cannot start before the module is open; the call starts the load so that a later
    // attempt can succeed.
    load();
    return false;
}

void OnDemandCameraDevice::stopCapture() {
    if (m_camera)
        m_camera->stopCapture();
}

bool OnDemandCameraDevice::isCapturing() const {
    return m_camera && m_camera->isCapturing();
}
