#pragma once

#include "platform/LocationProvider.h"
#include "platform/linux/LocationModule.h"

#include <memory>

class ModuleLoader;

// The position through the module "tarvelo-location" (see LocationModule.h),
// loaded and prepared on a worker thread the first time a position (or the
// permission) is asked for or updates are started. What is asked meanwhile
// is passed on once the module is there: the latest request, and the updates
// if they are still wanted. Until then the status is notDetermined, as it is
// before any request. Without the module there is no position service: a
// request ends restricted, with locationFailed().
class OnDemandLocationProvider final : public LocationProvider {
    Q_OBJECT
public:
    // The module beside the executable.
    explicit OnDemandLocationProvider(QObject* parent = nullptr);
    explicit OnDemandLocationProvider(const QString& modulePath, QObject* parent = nullptr);
    ~OnDemandLocationProvider() override;

    // Whether the module's provider is open.
    bool isLoaded() const { return m_provider != nullptr; }

    AuthorizationStatus authorizationStatus() const override;
    void requestWhenInUseAuthorization() override;
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;
    void requestLocation() override;

private:
    enum class Request { none, authorization, location, updates };

    // Passes the request on, or keeps it until the module is there.
    void ask(Request request);
    void forward(Request request);
    void loaded();
    void noService();

    ModuleLoader* m_loader;
    std::unique_ptr<LocationModule::Provider> m_provider;
    AuthorizationStatus m_status = AuthorizationStatus::notDetermined;
    // What was asked before the module was there: the latest request for a
    // position (or the permission), and whether updates are wanted.
    Request m_request = Request::none;
    bool m_wantsUpdates = false;
};
