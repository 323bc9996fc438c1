#pragma once

#include "models/SavedLocation.h"
#include "models/WeatherData.h"
#include "protocols/FeatureModule.h"
#include "support/Log.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Geocoder;
class LocationProvider;
class QTimer;
class UserDefaults;
class Watchers;
class WatchedTimer;
class WebServices;

namespace BoundedFetch {
struct Reply;
}

// The weather: the current conditions at the user's position or at one of
// the saved cities, from the Open-Meteo forecast service. The places form a
// ring: index 0 is the own position, index k the k-th saved city. The last
// result is kept in the user defaults ("weather_…" keys) and shown at once on
// the next launch; the saved cities are kept under "weather_savedLocations".
//
// The own position is taken once per start of location updates (at start()
// when allowed, when the permission turns to "always", and by the single
// request of a refresh that has no fix yet) and named by reverse geocoding;
// a position the service cannot name is "Current Location", unless it is the
// very position named before.
//
// The record always belongs to the place shown: stepping to another place
// (or removing the shown city) shows that place's name without a reading
// until its own weather arrives, and a failed fetch leaves it so. A forecast
// reply is used only while it is the latest word: a reply that arrives after
// a newer request, after the shown place changed or after a stop is dropped.
// A change of the temperature unit refreshes at once while started. A store
// that cannot be read (the saved cities, the cached record) is moved aside,
// not overwritten by the next write.
//
// Switched off, the weather sends nothing: start() does nothing, switching
// off performs the stop step, and no refresh, step along the ring or
// position fix asks for a position or sends a request. The cached record
// and coordinates stay stored and on show.
class WeatherManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(WeatherData weather READ weather NOTIFY weatherChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QList<SavedLocation> savedLocations READ savedLocations NOTIFY savedLocationsChanged)
    Q_PROPERTY(
        qint64 currentLocationIndex READ currentLocationIndex NOTIFY currentLocationIndexChanged)

public:
    enum class TemperatureUnit { celsius, fahrenheit };
    Q_ENUM(TemperatureUnit)

    static inline const QString savedLocationsKey = QStringLiteral("weather_savedLocations");
    static inline const QString temperatureUnitKey = QStringLiteral("temperatureUnit");
    static inline const QString updateIntervalKey = QStringLiteral("weatherUpdateIntervalMinutes");
    // The cached record, in the order it is written.
    static const QStringList& cacheKeys();
    // The range of the settings' refresh slider, in minutes.
    static constexpr double defaultRefreshMinutes = 5;
    static constexpr double minimumRefreshMinutes = 5;
    static constexpr double maximumRefreshMinutes = 60;
    static inline const QString currentLocationText = QStringLiteral("Current Location");
    // How long a forecast request may take, waiting for the service included.
    static constexpr int defaultRequestTimeoutMs = 60000;

    using Clock = std::function<QDateTime()>;

    // Restores the cached record, its coordinates and the saved cities;
    // starts nothing and requests nothing. Without a clock, the system clock.
    WeatherManager(UserDefaults* defaults, LocationProvider* location, Geocoder* geocoder,
                   WebServices* services, Clock clock = {}, QObject* parent = nullptr);
    ~WeatherManager() override;

    QString featureID() const override { return QStringLiteral("weather"); }
    QString featureName() const override { return QStringLiteral("Weather"); }
    QString iconName() const override { return QStringLiteral("cloud.sun.fill"); }
    bool isEnabled() const override { return m_isEnabled; }
    // Switching off performs the stop step; switching on starts nothing
    // (the caller starts).
    void setIsEnabled(bool enabled) override;

    // Switched on: sets up location, starts location updates when allowed
    // and refreshes now, then refreshes at the interval while a view shows
    // the weather (at once when one comes and the last refresh is older).
    // Switched off: nothing.
    void start() override;
    // Ends the refresh timer and location updates; a reply still under way
    // is dropped.
    void stop() override;
    // Follows a new interval setting: the next refresh comes when the last
    // one is that old (at once when it is older already).
    void restartTimer();
    void setRequestTimeoutMs(int timeoutMs) { m_requestTimeoutMs = timeoutMs; }
    // Whether the periodic refresh runs: started, switched on and watched.
    bool isRefreshing() const;
    // The timer of the next refresh.
    const QTimer* refreshTimer() const;
    // The views that show the weather count themselves in while on screen.
    Watchers* watchers() const;
    // "weatherUpdateIntervalMinutes" in milliseconds, kept to 5...60 minutes:
    // 5 when nothing usable is stored, the nearer bound for a value outside.
    int refreshIntervalMs() const;

    // Fetches for the shown place: the saved city, the last fix, or (without a
    // fix) the cached coordinates, then asks for a position. Nothing while
    // switched off.
    void refreshWeather();
    // One step along the ring (nothing without saved cities, or switched
    // off), then a refresh.
    void cycleToNextLocation();
    void cycleToPreviousLocation();
    // Removes the saved city at that position and stores the list. When that
    // changes the place on screen, the new place is shown by name, without a
    // reading, and fetched.
    void removeLocation(qsizetype index);
    // Appends a city and stores the list; fetches nothing.
    void appendSavedLocation(const SavedLocation& location);
    // Stores the saved cities under "weather_savedLocations".
    void persistSavedLocations();

    const WeatherData& weather() const { return m_weather; }
    bool isLoading() const { return m_isLoading; }
    TemperatureUnit temperatureUnit() const { return m_temperatureUnit; }
    const QList<SavedLocation>& savedLocations() const { return m_savedLocations; }
    qint64 currentLocationIndex() const { return m_currentLocationIndex; }
    // The shown place's name for display: the saved city's ("Unknown" when the
    // index names none), or the record's ("Current Location" when it has none).
    QString currentLocationName() const;
    // The unit the settings ask for now.
    TemperatureUnit configuredUnit() const;

    std::optional<std::pair<double, double>> lastLocation() const { return m_lastLocation; }
    std::optional<std::pair<double, double>> cachedCoordinates() const;

    // The forecast request after the service's address.
    static QString forecastPathAndQuery(double latitude, double longitude, TemperatureUnit unit);

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void weatherChanged(const WeatherData& weather);
    void isLoadingChanged(bool loading);
    void savedLocationsChanged();
    void currentLocationIndexChanged(qint64 index);

private:
    // A position and the name reverse geocoding gave it.
    struct NamedPosition {
        double latitude;
        double longitude;
        QString name;
    };

    void setupLocationManager();
    void locationArrived(double latitude, double longitude);
    void fetchWeather(double latitude, double longitude);
    void forecastArrived(quint64 generation, double latitude, double longitude,
                         const BoundedFetch::Reply& reply);
    void publish(WeatherData record, double latitude, double longitude);
    // The name of the own position at these coordinates when no service names it.
    QString positionName(double latitude, double longitude) const;
    void cacheWeather(double latitude, double longitude);
    // Shows the place the index names, by name and without a reading.
    void showPlaceForCurrentIndex();
    void unitChanged();
    void loadCachedWeather();
    void loadCachedCoordinates();
    void loadSavedLocations();
    // Drops every reply under way: the shown place changed, or a stop.
    void invalidateReplies();
    void setCurrentLocationIndex(qint64 index);
    void setWeather(const WeatherData& weather);
    void setIsLoading(bool loading);
    void cycle(int step);
    void updateRefreshing();

    const Log m_log{QStringLiteral("WeatherManager")};
    UserDefaults* m_defaults;
    LocationProvider* m_location;
    Geocoder* m_geocoder;
    WebServices* m_services;
    // The context of the questions to the geocoder; replaced when replies
    // are dropped, which takes back the questions not yet sent.
    QObject* m_answerContext;
    Clock m_clock;

    bool m_isEnabled = true;
    WeatherData m_weather;
    bool m_isLoading = false;
    TemperatureUnit m_temperatureUnit = TemperatureUnit::fahrenheit;
    QList<SavedLocation> m_savedLocations;
    qint64 m_currentLocationIndex = 0;

    int m_requestTimeoutMs = defaultRequestTimeoutMs;
    bool m_started = false;
    WatchedTimer* m_refreshTimer;
    // When the last refresh was asked for; none before the first.
    std::optional<QDateTime> m_lastRefresh;
    bool m_locationSetUp = false;
    std::optional<std::pair<double, double>> m_lastLocation;
    std::optional<double> m_cachedLatitude;
    std::optional<double> m_cachedLongitude;
    quint64 m_generation = 0;
    // The own position reverse geocoding named last (or the cached record's).
    std::optional<NamedPosition> m_namedPosition;
};
