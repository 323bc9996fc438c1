/*
 * Keeps the shown place's current weather. It picks coordinates from the ring index (the own fix,
 * a saved city or the cached coordinates), fetches the forecast, names own-position readings by
 * reverse geocoding, then publishes, caches and signals the record. Every fetch takes a new
 * generation number and each asynchronous step checks it again, so invalidateReplies drops every
 * answer still in flight. The record, its coordinates and the saved cities live in the user
 * defaults and are read back in the constructor. Refreshing runs on a watched timer only while
 * started and enabled.
 */
#include "features/weather/WeatherManager.h"

#include "models/OpenMeteoResponse.h"
#include "platform/Geocoder.h"
#include "platform/LocationProvider.h"
#include "support/BoundedFetch.h"
#include "support/DecimalText.h"
#include "support/JsonCodec.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"
#include "support/WatchedTimer.h"
#include "support/WebServices.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The cache keys: cacheKeys() lists them in the order cacheWeather writes them, and
// loadCachedWeather moves all of them aside together.
const QString kTemperature = QStringLiteral("weather_temperature");
const QString kFeelsLike = QStringLiteral("weather_feelsLike");
const QString kHumidity = QStringLiteral("weather_humidity");
const QString kWindSpeed = QStringLiteral("weather_windSpeed");
const QString kWeatherCode = QStringLiteral("weather_weatherCode");
const QString kIsDay = QStringLiteral("weather_isDay");
const QString kLastUpdated = QStringLiteral("weather_lastUpdated");
const QString kLocationName = QStringLiteral("weather_locationName");
const QString kCachedLatitude = QStringLiteral("weather_cachedLatitude");
const QString kCachedLongitude = QStringLiteral("weather_cachedLongitude");

const Log& locationDelegateLog() {
    static const Log log(QStringLiteral("LocationDelegate"));
    return log;
}

// Logged when a reply with a 2xx status has a body that does not decode, so that log line carries
// a message instead of an HTTP status.
const char* const kUndecodable =
    "The data couldn't be read because it isn't in the correct format.";

// Both values must be finite: a fix failing this is ignored, and fetchWeather builds no URL for
// it.
bool isCoordinate(double latitude, double longitude) {
    return std::isfinite(latitude) && std::isfinite(longitude);
}

} // namespace

const QStringList& WeatherManager::cacheKeys() {
    static const QStringList keys = {kTemperature,    kFeelsLike,      kHumidity,    kWindSpeed,
                                     kWeatherCode,    kIsDay,          kLastUpdated, kLocationName,
                                     kCachedLatitude, kCachedLongitude};
    return keys;
}

WeatherManager::WeatherManager(UserDefaults* defaults, LocationProvider* location,
                               Geocoder* geocoder, WebServices* services, Clock clock,
                               QObject* parent)
    : QObject(parent), m_defaults(defaults), m_location(location), m_geocoder(geocoder),
      m_services(services), m_answerContext(new QObject(this)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_refreshTimer(new WatchedTimer(
          refreshIntervalMs(), [this] { refreshWeather(); }, this)) {
    // Milliseconds until the next refresh is due: zero before any refresh, otherwise the interval
    // less the time since the last one. For example, a 300000 ms interval and a refresh 120 s ago
    // leave 180000; an overdue refresh gives zero or less.
    m_refreshTimer->setUntilDue([this]() -> qint64 {
        if (!m_lastRefresh)
            return 0;
        return m_refreshTimer->interval() - m_lastRefresh->msecsTo(m_clock());
    });
    // The placeholder comes first so the record is defined when no cache exists. Coordinates load
    // after the record because the named position below needs both.
    m_weather = WeatherData::placeholder(m_clock());
    loadCachedWeather();
    loadCachedCoordinates();
    loadSavedLocations();
    // The cached record names the place at the cached coordinates.
    if (m_weather.hasReading && m_cachedLatitude && m_cachedLongitude)
        m_namedPosition =
            NamedPosition{*m_cachedLatitude, *m_cachedLongitude, m_weather.locationName};
    // Every defaults change is heard, but only the temperature unit key leads anywhere.
    if (m_defaults)
        connect(m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
            if (key == temperatureUnitKey)
                unitChanged();
        });
}

WeatherManager::~WeatherManager() = default;

void WeatherManager::setIsEnabled(bool enabled) {
    if (enabled == m_isEnabled)
        return;
    // Repeated values return early above, so isEnabledChanged fires only on a real change.
    // Switching back on leaves m_started false after the earlier stop, so updateRefreshing keeps
    // the timer off until start().
    m_isEnabled = enabled;
    // Switched off, the position is asked for no more and nothing under way
    // is used: the stop step, whoever switched.
    if (!enabled)
        stop();
    updateRefreshing();
    Q_EMIT isEnabledChanged(enabled);
}

bool WeatherManager::isRefreshing() const {
    return m_refreshTimer->isRunning();
}

const QTimer* WeatherManager::refreshTimer() const {
    return m_refreshTimer->timer();
}

Watchers* WeatherManager::watchers() const {
    return m_refreshTimer->watchers();
}

void WeatherManager::updateRefreshing() {
    // isRefreshing reports whether this timer is running.
    m_refreshTimer->setOn(m_started && m_isEnabled);
}

// --- start, stop and the refresh timer

void WeatherManager::start() {
    // Switched off, the weather sends nothing: no position is asked for and
    // no request carries one. The cached record stays on show.
    if (!m_isEnabled)
        return;
    // Setup comes before refreshWeather so that its last branch, which needs m_locationSetUp, can
    // ask for a position when no fix exists yet.
    setupLocationManager();
    if (m_location && m_location->authorizationStatus() ==
                          LocationProvider::AuthorizationStatus::authorizedAlways)
        m_location->startUpdatingLocation();
    refreshWeather();
    // Set after the first refresh; restartTimer then reads the current interval setting before the
    // timer is switched on.
    m_started = true;
    restartTimer();
    updateRefreshing();
}

void WeatherManager::stop() {
    // Cleared first so the timer stops and unitChanged no longer refetches. invalidateReplies then
    // drops forecasts and geocoder answers in flight and lowers the loading flag.
    m_started = false;
    updateRefreshing();
    if (m_locationSetUp && m_location)
        m_location->stopUpdatingLocation();
    invalidateReplies();
}

int WeatherManager::refreshIntervalMs() const {
    const double minutes =
        SafeNumber::setting(m_defaults ? m_defaults->numberValue(updateIntervalKey) : std::nullopt,
                            minimumRefreshMinutes, maximumRefreshMinutes, defaultRefreshMinutes);
    // At most an hour: the milliseconds always fit.
    return static_cast<int>(std::round(minutes * 60'000));
}

void WeatherManager::unitChanged() {
    // The numbers on screen are in the unit of their request.
    if (m_started && configuredUnit() != m_temperatureUnit)
        refreshWeather();
}

void WeatherManager::restartTimer() {
    // Only the interval changes here; when the next refresh comes is left to the until-due
    // callback, which measures from m_lastRefresh.
    m_refreshTimer->setInterval(refreshIntervalMs());
}

// --- position

void WeatherManager::setupLocationManager() {
    // Connections are made once; m_locationSetUp prevents duplicates on later starts.
    if (m_locationSetUp || !m_location)
        return;
    m_locationSetUp = true;
    connect(m_location, &LocationProvider::locationUpdated, this, &WeatherManager::locationArrived);
    // A permission change starts updates only while started and only for "always"; the fix then
    // arrives through locationArrived.
    connect(m_location, &LocationProvider::authorizationChanged, this, [this] {
        if (m_started && m_location->authorizationStatus() ==
                             LocationProvider::AuthorizationStatus::authorizedAlways)
            m_location->startUpdatingLocation();
    });
    connect(m_location, &LocationProvider::locationFailed, this,
            [](const QString& description) { locationDelegateLog().print("%s", description); });
}

void WeatherManager::locationArrived(double latitude, double longitude) {
    // One fix per start of updates.
    m_location->stopUpdatingLocation();
    // A fix that comes after the switch went off is not kept.
    if (!m_isEnabled || !isCoordinate(latitude, longitude))
        return;
    // The fix is kept even while a saved city is shown, so stepping back to index 0 fetches for it
    // without a new position request.
    m_lastLocation = std::make_pair(latitude, longitude);
    if (m_currentLocationIndex == 0)
        fetchWeather(latitude, longitude);
}

// --- fetching

QString WeatherManager::forecastPathAndQuery(double latitude, double longitude,
                                             TemperatureUnit unit) {
    // Coordinates are written with DecimalText::shortest. Fahrenheit adds the unit and mph
    // parameters; Celsius sends neither and leaves the service's own units.
    QString text = QStringLiteral("/v1/forecast?latitude=") + DecimalText::shortest(latitude) +
                   QStringLiteral("&longitude=") + DecimalText::shortest(longitude) +
                   QStringLiteral("&current=temperature_2m,apparent_temperature,"
                                  "relative_humidity_2m,wind_speed_10m,weather_code,is_day");
    if (unit == TemperatureUnit::fahrenheit)
        text += QStringLiteral("&temperature_unit=fahrenheit&wind_speed_unit=mph");
    return text;
}

void WeatherManager::refreshWeather() {
    if (!m_isEnabled)
        return;
    // Recorded before any fetch, even when the index names no city or no position is known, so the
    // until-due callback counts from this attempt.
    m_lastRefresh = m_clock();
    const qint64 index = m_currentLocationIndex;
    if (index >= 1) {
        // An index past the end of the list fetches nothing.
        if (index - 1 < m_savedLocations.size()) {
            const SavedLocation& city = m_savedLocations.at(index - 1);
            fetchWeather(city.latitude, city.longitude);
        }
        return;
    }
    if (m_lastLocation) {
        fetchWeather(m_lastLocation->first, m_lastLocation->second);
        return;
    }
    // Without a fix, the cached coordinates are fetched at once and a single position is also
    // requested; its arrival fetches again through locationArrived.
    if (m_cachedLatitude && m_cachedLongitude)
        fetchWeather(*m_cachedLatitude, *m_cachedLongitude);
    if (m_locationSetUp && m_location)
        m_location->requestLocation();
}

WeatherManager::TemperatureUnit WeatherManager::configuredUnit() const {
    // Anything but the exact string "celsius", including an absent key or no defaults, selects
    // Fahrenheit.
    return m_defaults && m_defaults->stringForKey(temperatureUnitKey) == QLatin1String("celsius")
               ? TemperatureUnit::celsius
               : TemperatureUnit::fahrenheit;
}

void WeatherManager::fetchWeather(double latitude, double longitude) {
    // Every request carries a position: none while switched off.
    if (!m_isEnabled)
        return;
    // A new generation per fetch makes forecastArrived drop the reply of every earlier fetch.
    const quint64 generation = ++m_generation;
    // Loading is raised before the URL check and lowered again when no URL can be built, as
    // without WebServices or with a non-finite coordinate.
    setIsLoading(true);
    // The unit is fixed per request, so unitChanged can compare the setting with the unit the
    // numbers on screen were fetched in.
    m_temperatureUnit = configuredUnit();
    // The own position's weather is awaited under the position's own name.
    if (m_currentLocationIndex == 0 && !m_weather.hasReading && isCoordinate(latitude, longitude))
        setWeather(WeatherData::awaiting(positionName(latitude, longitude)));
    const QUrl url =
        m_services && isCoordinate(latitude, longitude)
            ? m_services->url(WebServices::Service::forecast,
                              forecastPathAndQuery(latitude, longitude, m_temperatureUnit))
            : QUrl();
    if (!url.isValid()) {
        setIsLoading(false);
        return;
    }
    BoundedFetch::Request request;
    request.url = url;
    // The service may take its time; a transfer that trickles on is still
    // cut at the same limit.
    request.timeLimitMs = m_requestTimeoutMs;
    request.idleTimeoutMs = m_requestTimeoutMs;
    // The callback captures the requested position, so the reply is named and cached for those
    // coordinates whatever fix has come since.
    BoundedFetch::get(m_services->network(), request, this,
                      [this, generation, latitude, longitude](const BoundedFetch::Reply& reply) {
                          forecastArrived(generation, latitude, longitude, reply);
                      });
}

void WeatherManager::forecastArrived(quint64 generation, double latitude, double longitude,
                                     const BoundedFetch::Reply& reply) {
    // A newer request, another place or a stop came after this one.
    if (generation != m_generation)
        return;
    // The request names the position: log lines name the service and the
    // status, never the address.
    if (!reply.answered()) {
        m_log.print("Fetch failed: forecast service: %s", reply.error);
        setIsLoading(false);
        return;
    }
    // Whatever the status, the body is what counts: an error page does not decode.
    const std::optional<OpenMeteoResponse> decoded = OpenMeteoResponse::decode(reply.body);
    if (!decoded) {
        // A non-2xx answer is logged by its status number; a 2xx answer whose body still fails to
        // decode is logged with kUndecodable.
        if (*reply.status < 200 || *reply.status > 299)
            m_log.print("Fetch failed: forecast service answered HTTP %d", *reply.status);
        else
            m_log.print("Fetch failed: forecast service: %s", kUndecodable);
        setIsLoading(false);
        return;
    }
    const OpenMeteoResponse::CurrentWeather& current = decoded->current;
    WeatherData record;
    record.temperature = current.temperature2m;
    record.feelsLike = current.apparentTemperature;
    record.humidity = current.relativeHumidity2m;
    record.windSpeed = current.windSpeed10m;
    record.weatherCode = current.weatherCode;
    // Only 1 counts as day; any other value is night.
    record.isDay = current.isDay == 1;
    record.hasReading = true;

    // The index is read at arrival. cycle and removeLocation both bump the generation whenever
    // they change the shown place, so it still names the requested place.
    const qint64 index = m_currentLocationIndex;
    if (index >= 1) {
        // An index past the list keeps the name already on show.
        record.locationName = index - 1 < m_savedLocations.size()
                                  ? m_savedLocations.at(index - 1).name
                                  : m_weather.locationName;
        publish(record, latitude, longitude);
        return;
    }
    // Without a geocoder, positionName supplies the name: the earlier geocoded name for these
    // exact coordinates, else "Current Location".
    if (!m_geocoder) {
        record.locationName = positionName(latitude, longitude);
        publish(record, latitude, longitude);
        return;
    }
    // The answer is tied to m_answerContext, which invalidateReplies replaces. The generation is
    // checked again because another fetch may start while geocoding runs.
    m_geocoder->reverseGeocode(
        latitude, longitude, m_answerContext,
        [this, generation, record, latitude, longitude](const std::optional<QString>& locality) {
            if (generation != m_generation)
                return;
            WeatherData named = record;
            if (locality && !locality->isEmpty()) {
                // A non-empty locality becomes the named position, so a later empty answer at the
                // same coordinates reuses it.
                m_namedPosition = NamedPosition{latitude, longitude, *locality};
                named.locationName = *locality;
            } else {
                named.locationName = positionName(latitude, longitude);
            }
            publish(named, latitude, longitude);
        });
}

QString WeatherManager::positionName(double latitude, double longitude) const {
    // Another position's name would put this one's weather under it.
    if (m_namedPosition && m_namedPosition->latitude == latitude &&
        m_namedPosition->longitude == longitude && !m_namedPosition->name.isEmpty())
        return m_namedPosition->name;
    return currentLocationText;
}

void WeatherManager::publish(WeatherData record, double latitude, double longitude) {
    // Stamped at publish time, after any geocoding, not when the request went out.
    record.lastUpdated = m_clock();
    // Set before caching because cacheWeather writes from m_weather; loading is lowered only after
    // both steps.
    setWeather(record);
    cacheWeather(latitude, longitude);
    setIsLoading(false);
}

// --- the cache

void WeatherManager::cacheWeather(double latitude, double longitude) {
    if (!m_defaults)
        return;
    // Unchanged values are not written again.
    const auto number = [this](const QString& key, double value) {
        // An absent key's empty optional differs from every value, so the first write always
        // happens.
        if (m_defaults->numberValue(key) != value)
            m_defaults->setDouble(key, value);
    };
    number(kTemperature, m_weather.temperature);
    number(kFeelsLike, m_weather.feelsLike);
    // Whole numbers are stored as numbers like the rest.
    number(kHumidity, static_cast<double>(m_weather.humidity));
    number(kWindSpeed, m_weather.windSpeed);
    number(kWeatherCode, static_cast<double>(m_weather.weatherCode));
    if (m_defaults->boolValue(kIsDay) != m_weather.isDay)
        m_defaults->setBool(kIsDay, m_weather.isDay);
    // Stored as seconds since JsonCodec's reference date and read back with
    // dateFromReferenceSeconds.
    number(kLastUpdated, JsonCodec::secondsSinceReferenceDate(m_weather.lastUpdated));
    if (m_defaults->stringValue(kLocationName) != m_weather.locationName)
        m_defaults->setString(kLocationName, m_weather.locationName);
    // These are the coordinates of whichever place was published, a saved city's included. They
    // are mirrored in memory for refreshWeather's no-fix branch.
    number(kCachedLatitude, latitude);
    number(kCachedLongitude, longitude);
    m_cachedLatitude = latitude;
    m_cachedLongitude = longitude;
}

void WeatherManager::loadCachedWeather() {
    // Without a stored temperature nothing loads and the placeholder stays.
    if (!m_defaults || !m_defaults->contains(kTemperature))
        return;
    // A value of another type than its own makes the whole record unreadable:
    // it is kept aside, whole, rather than read as zeros and overwritten.
    const QStringList numbers = {kTemperature, kFeelsLike,   kHumidity,       kWindSpeed,
                                 kWeatherCode, kLastUpdated, kCachedLatitude, kCachedLongitude};
    bool readable = true;
    for (const QString& key : numbers)
        readable = readable && (!m_defaults->contains(key) || m_defaults->numberValue(key));
    readable = readable && (!m_defaults->contains(kIsDay) || m_defaults->boolValue(kIsDay));
    readable = readable &&
               (!m_defaults->contains(kLocationName) || m_defaults->stringValue(kLocationName));
    if (!readable) {
        m_log.error("The cached weather could not be read; keeping it aside");
        for (const QString& key : cacheKeys())
            m_defaults->moveAside(key);
        return;
    }
    WeatherData cached;
    cached.hasReading = true;
    cached.temperature = m_defaults->doubleForKey(kTemperature);
    cached.feelsLike = m_defaults->doubleForKey(kFeelsLike);
    cached.humidity = m_defaults->integerForKey(kHumidity);
    cached.windSpeed = m_defaults->doubleForKey(kWindSpeed);
    cached.weatherCode = m_defaults->integerForKey(kWeatherCode);
    // An absent day flag reads as night.
    cached.isDay = m_defaults->boolForKey(kIsDay, false);
    const std::optional<double> updated = m_defaults->numberValue(kLastUpdated);
    // A missing update time reads as the current clock time.
    cached.lastUpdated = updated ? JsonCodec::dateFromReferenceSeconds(*updated) : m_clock();
    cached.locationName = m_defaults->stringForKey(kLocationName);
    // A reading is never without a place; an unnamed one is the position's.
    if (cached.locationName.isEmpty())
        cached.locationName = currentLocationText;
    setWeather(cached);
}

void WeatherManager::loadCachedCoordinates() {
    if (!m_defaults || !m_defaults->contains(kCachedLatitude))
        return;
    const std::optional<double> latitude = m_defaults->numberValue(kCachedLatitude);
    const std::optional<double> longitude = m_defaults->numberValue(kCachedLongitude);
    // The latitude must read as a number. An absent longitude is taken as 0, but a present
    // unreadable one sets both aside.
    if (!latitude || (m_defaults->contains(kCachedLongitude) && !longitude)) {
        m_log.error("The cached coordinates could not be read; keeping them aside");
        m_defaults->moveAside(kCachedLatitude);
        m_defaults->moveAside(kCachedLongitude);
        return;
    }
    m_cachedLatitude = latitude;
    m_cachedLongitude = longitude.value_or(0);
}

std::optional<std::pair<double, double>> WeatherManager::cachedCoordinates() const {
    if (!m_cachedLatitude || !m_cachedLongitude)
        return std::nullopt;
    return std::make_pair(*m_cachedLatitude, *m_cachedLongitude);
}

// --- saved cities

void WeatherManager::loadSavedLocations() {
    if (!m_defaults || !m_defaults->contains(savedLocationsKey))
        return;
    // A missing byte value and an undecodable one both count as unreadable.
    const std::optional<QByteArray> bytes = m_defaults->dataValue(savedLocationsKey);
    const auto decoded = bytes ? SavedLocation::decodeList(*bytes) : std::nullopt;
    if (!decoded) {
        // Kept aside, so the next change does not wipe the user's list.
        m_log.error("The saved cities could not be read; keeping them aside");
        m_defaults->moveAside(savedLocationsKey);
        return;
    }
    m_savedLocations = *decoded;
    Q_EMIT savedLocationsChanged();
}

void WeatherManager::persistSavedLocations() {
    if (m_defaults)
        m_defaults->setData(savedLocationsKey, SavedLocation::encodeList(m_savedLocations));
}

void WeatherManager::appendSavedLocation(const SavedLocation& location) {
    // The new city goes at the end of the ring, so the shown index still names the same place and
    // nothing is refetched.
    m_savedLocations.append(location);
    Q_EMIT savedLocationsChanged();
    persistSavedLocations();
}

void WeatherManager::removeLocation(qsizetype index) {
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= m_savedLocations.size())
        return;
    const qint64 shown = m_currentLocationIndex;
    m_savedLocations.removeAt(index);
    Q_EMIT savedLocationsChanged();
    // Cities are 1-based in the ring. With 3 cities and index 3 shown, removing any city leaves 2
    // < 3, so the own position at index 0 is shown.
    if (m_savedLocations.size() < m_currentLocationIndex)
        setCurrentLocationIndex(0);
    persistSavedLocations();
    // The shown city went, or a city before it did and the index now names
    // the next one: show the place the index names now.
    if (shown >= 1 && index <= shown - 1) {
        invalidateReplies();
        showPlaceForCurrentIndex();
        refreshWeather();
    }
}

// --- cycling

void WeatherManager::cycleToNextLocation() {
    cycle(1);
}

void WeatherManager::cycleToPreviousLocation() {
    cycle(-1);
}

void WeatherManager::cycle(int step) {
    // Switched off, the panel keeps the record it shows.
    if (!m_isEnabled || m_savedLocations.isEmpty())
        return;
    // The ring holds one place more than the cities, and the double modulo keeps negative steps in
    // range. From index 0 with 2 cities, ((0 − 1) % 3 + 3) % 3 = 2, the last city.
    const qint64 places = m_savedLocations.size() + 1;
    setCurrentLocationIndex(((m_currentLocationIndex + step) % places + places) % places);
    // Old replies are dropped first, then the new place shows by name, then its fetch starts under
    // a fresh generation.
    invalidateReplies();
    showPlaceForCurrentIndex();
    refreshWeather();
}

void WeatherManager::showPlaceForCurrentIndex() {
    const qint64 index = m_currentLocationIndex;
    if (index >= 1) {
        if (index - 1 < m_savedLocations.size())
            setWeather(WeatherData::awaiting(m_savedLocations.at(index - 1).name));
        return;
    }
    // The own position: named when there is a position to name, else no place yet.
    const std::optional<std::pair<double, double>> position =
        m_lastLocation ? m_lastLocation : cachedCoordinates();
    setWeather(WeatherData::awaiting(position ? positionName(position->first, position->second)
                                              : QString()));
}

QString WeatherManager::currentLocationName() const {
    const qint64 index = m_currentLocationIndex;
    if (index >= 1) {
        if (index - 1 < m_savedLocations.size())
            return m_savedLocations.at(index - 1).name;
        return QStringLiteral("Unknown");
    }
    return m_weather.locationName.isEmpty() ? currentLocationText : m_weather.locationName;
}

// --- state

void WeatherManager::invalidateReplies() {
    ++m_generation;
    // A question still waiting its turn at the geocoder is not sent: it
    // would carry a position that nobody wants named any more.
    delete m_answerContext;
    m_answerContext = new QObject(this);
    // Nothing is pending afterwards, so loading is lowered here; a following refreshWeather raises
    // it again.
    setIsLoading(false);
}

void WeatherManager::setCurrentLocationIndex(qint64 index) {
    // Each setter returns early on an equal value, so its signal fires only on a change.
    if (index == m_currentLocationIndex)
        return;
    m_currentLocationIndex = index;
    Q_EMIT currentLocationIndexChanged(index);
}

void WeatherManager::setWeather(const WeatherData& weather) {
    // Relies on WeatherData's equality, so an identical record sends no weatherChanged.
    if (weather == m_weather)
        return;
    m_weather = weather;
    Q_EMIT weatherChanged(m_weather);
}

void WeatherManager::setIsLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged(loading);
}
