// The entry points of the module "tarvelo-location" (see LocationModule.h).
#include "platform/linux/LocationModule.h"
#include "platform/linux/location/QtLocationProvider.h"

#include <QGeoPositionInfoSource>

namespace {

// Forwards each call to a QtLocationProvider and relays its three signals to the host's hooks.
class ModuleProvider final : public LocationModule::Provider {
public:
    explicit ModuleProvider(const LocationModule::Hooks& hooks) : m_hooks(hooks) {
        QObject::connect(&m_provider, &LocationProvider::authorizationChanged, [this] {
            // Each hook is optional: an empty one is skipped rather than called.
            if (m_hooks.authorizationChanged)
                m_hooks.authorizationChanged();
        });
        QObject::connect(&m_provider, &LocationProvider::locationUpdated,
                         [this](double latitude, double longitude) {
                             if (m_hooks.locationUpdated)
                                 m_hooks.locationUpdated(latitude, longitude);
                         });
        QObject::connect(&m_provider, &LocationProvider::locationFailed,
                         [this](const QString& description) {
                             if (m_hooks.locationFailed)
                                 m_hooks.locationFailed(description);
                         });
    }

    LocationProvider::AuthorizationStatus authorizationStatus() const override {
        return m_provider.authorizationStatus();
    }
    void requestWhenInUseAuthorization() override { m_provider.requestWhenInUseAuthorization(); }
    void startUpdatingLocation() override { m_provider.startUpdatingLocation(); }
    void stopUpdatingLocation() override { m_provider.stopUpdatingLocation(); }
    void requestLocation() override { m_provider.requestLocation(); }

private:
    // Declared first: the provider, going first, may still report to them.
    LocationModule::Hooks m_hooks;
    QtLocationProvider m_provider;
};

} // namespace

extern "C" Q_DECL_EXPORT bool tarvelo_location_prepare(int version) {
    // Any other version is refused before the positioning plugins are touched.
    if (version != LocationModule::interfaceVersion)
        return false;
    // Reads which positioning plugins there are; making the source on the GUI
    // thread then only loads the chosen one.
    QGeoPositionInfoSource::availableSources();
    return true;
}

extern "C" Q_DECL_EXPORT LocationModule::Provider*
tarvelo_location_open(int version, const LocationModule::Hooks* hooks) {
    // A version mismatch or missing hooks gives null, and nothing is created.
    if (version != LocationModule::interfaceVersion || !hooks)
        return nullptr;
    // Each open makes a new provider with its own copy of the hooks, allocated with new and not
    // kept here.
    return new ModuleProvider(*hooks);
}
