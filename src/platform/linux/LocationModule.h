#pragma once

#include "platform/LocationProvider.h"

#include <QString>

#include <functional>

// What the program and the module "tarvelo-location" share. The module holds
// the location layer over Qt Positioning (QtLocationProvider), which opens the
// desktop's positioning plugin (GeoClue2) when asked for a position: kept in
// a module, neither is loaded before the weather first asks where it is
// (OnDemandLocationProvider decides).
namespace LocationModule {

// Raised whenever what crosses between the two changes.
inline constexpr int interfaceVersion = 1;
// The module's file, without the suffix QLibrary adds.
inline constexpr char fileName[] = "tarvelo-location";
// `PrepareFunction` and `OpenFunction`, exported by the module with C linkage.
inline constexpr char prepareEntryPoint[] = "tarvelo_location_prepare";
inline constexpr char openEntryPoint[] = "tarvelo_location_open";

// Each runs on the GUI thread, never after the provider is deleted, and comes
// when the LocationProvider signal of the same name would: later, never inside
// a call to the provider.
struct Hooks {
    std::function<void()> authorizationChanged;
    std::function<void(double latitude, double longitude)> locationUpdated;
    std::function<void(const QString& description)> locationFailed;
};

// The position service, used on the GUI thread; each call does what
// LocationProvider's of the same name does.
class Provider {
public:
    virtual ~Provider() = default;
    virtual LocationProvider::AuthorizationStatus authorizationStatus() const = 0;
    virtual void requestWhenInUseAuthorization() = 0;
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
    virtual void requestLocation() = 0;
};

// Finds the positioning plugins (reading their descriptions, not loading
// them): runs on a worker thread. False when `version` is not the module's.
using PrepareFunction = bool (*)(int version);
// Opens the provider on the GUI thread, after PrepareFunction, with a copy of
// the hooks. nullptr when `version` is not the module's or there are no hooks.
using OpenFunction = Provider* (*)(int version, const Hooks* hooks);

} // namespace LocationModule
