#include "fakes/FakeGeocoder.h"
#include "fakes/FakeLocationProvider.h"
#include "features/weather/WeatherManager.h"
#include "harness/WebTestFixture.h"
#include "platform/linux/NominatimGeocoder.h"
#include "support/JsonCodec.h"
#include "support/Watchers.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

const QString kForecast = QStringLiteral("/v1/forecast");
const QByteArray kCurrentList =
    "current=temperature_2m,apparent_temperature,relative_humidity_2m,wind_speed_10m,"
    "weather_code,is_day";

QByteArray forecast(double temperature, int code = 2, int isDay = 1) {
    return QStringLiteral(R"({"current":{"temperature_2m":%1,"apparent_temperature":%2,)"
                          R"("relative_humidity_2m":40,"wind_speed_10m":7.5,)"
                          R"("weather_code":%3,"is_day":%4}})")
        .arg(temperature)
        .arg(temperature - 2)
        .arg(code)
        .arg(isDay)
        .toUtf8();
}

SavedLocation city(const QString& name, double latitude, double longitude) {
    return SavedLocation{QUuid::createUuid(), name, latitude, longitude};
}

struct Weather {
    WebTestFixture f;
    FakeLocationProvider location;
    FakeGeocoder geocoder;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    std::unique_ptr<WeatherManager> manager;

    Weather() {
        f.server.setResponse(kForecast, LocalHttpServer::Response::json(forecast(21.4)));
        make();
    }
    // A manager as the next launch makes it, on the same settings.
    WeatherManager& make() {
        manager = std::make_unique<WeatherManager>(&f.defaults, &location, &geocoder, &f.services,
                                                   [this] { return now; });
        return *manager;
    }
    void addCities(const QList<SavedLocation>& cities) {
        for (const SavedLocation& c : cities)
            manager->appendSavedLocation(c);
    }
    int fetches() const { return static_cast<int>(f.requestsFor(kForecast).size()); }
    QByteArray lastTarget() const { return f.requestsFor(kForecast).last().target; }
    // Waits until `count` forecast requests have been answered and applied.
    bool settle(int count) {
        return QTest::qWaitFor([&] { return fetches() >= count && !manager->isLoading(); }, 5000);
    }
    // Started, with the own position's weather in, named "Home".
    bool startAtHome() {
        geocoder.answerEveryQuestionWith(QStringLiteral("Home"));
        manager->start();
        location.deliverLocation(1.5, 2.5);
        return settle(1);
    }
};

} // namespace

class WeatherManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestTarget_data();
    void requestTarget();
    void replyBecomesTheRecordAndSurvivesARestart();
    void failedFetchKeepsTheLastRecord_data();
    void failedFetchKeepsTheLastRecord();
    void slowServiceIsWaitedForUpToTheLimit();
    void unnamedPositionReadsCurrentLocation_data();
    void unnamedPositionReadsCurrentLocation();
    void cyclingGoesRoundTheRing_data();
    void cyclingGoesRoundTheRing();
    void replyForAPlaceNoLongerShownIsDropped();
    void offlineStepsShowEachPlaceWithoutAReading();
    void ownPositionIsNeverNamedAfterAnotherPlace();
    void removingCities();
    void removingTheShownCityAwaitsTheNextOnesWeather();
    void unitChangeRefreshesAtOnce();
    void refreshInterval_data();
    void refreshInterval();
    void positionIsTakenOncePerStartOfUpdates();
    void unreadableStoresAreMovedAside();
    void offlineWaitsForItsOwnInterval();
    void switchingOffTakesBackAPositionWaitingToBeNamed();
};

void WeatherManagerTest::requestTarget_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QByteArray>("tail");
    const QByteArray fahrenheit = "&temperature_unit=fahrenheit&wind_speed_unit=mph";
    QTest::newRow("no setting") << QString() << fahrenheit;
    QTest::newRow("fahrenheit") << "fahrenheit" << fahrenheit;
    QTest::newRow("celsius") << "celsius" << QByteArray();
    QTest::newRow("anything else") << "kelvin" << fahrenheit;
}

void WeatherManagerTest::requestTarget() {
    QFETCH(QString, unit);
    QFETCH(QByteArray, tail);
    Weather w;
    QVERIFY(w.f.listening);
    if (!unit.isNull())
        w.f.defaults.setString("temperatureUnit", unit);
    w.geocoder.answerEveryQuestionWith(QStringLiteral("Berlin"));
    w.manager->start();
    QCOMPARE(w.fetches(), 0); // no fix, no cache: nothing to fetch for yet
    QCOMPARE(w.location.locationRequests(), 1);
    w.location.deliverLocation(52.52, 13.0);
    QVERIFY(w.settle(1));
    QCOMPARE(w.lastTarget(), "/v1/forecast?latitude=52.52&longitude=13.0&" + kCurrentList + tail);
    QCOMPARE(w.manager->temperatureUnit(), unit == "celsius"
                                               ? WeatherManager::TemperatureUnit::celsius
                                               : WeatherManager::TemperatureUnit::fahrenheit);
}

void WeatherManagerTest::replyBecomesTheRecordAndSurvivesARestart() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    QCOMPARE(m.weather(), WeatherData::placeholder(w.now));
    QCOMPARE(m.currentLocationName(), QString("Current Location"));
    w.f.server.setResponse(kForecast, LocalHttpServer::Response::json(forecast(72.5, 61, 0)));
    m.start();
    w.location.deliverLocation(52.52, 13.4);
    QTRY_COMPARE(w.geocoder.questions.size(), 1);
    QVERIFY(m.isLoading()); // the place is being named
    QCOMPARE(w.geocoder.questions.first().latitude, 52.52);
    w.now = w.now.addSecs(5);
    w.geocoder.answerNext(QStringLiteral("Berlin"));
    QVERIFY(!m.isLoading());
    const WeatherData shown = m.weather();
    QCOMPARE(shown.temperature, 72.5);
    QCOMPARE(shown.feelsLike, 70.5);
    QCOMPARE(shown.humidity, qint64(40));
    QCOMPARE(shown.windSpeed, 7.5);
    QCOMPARE(shown.weatherCode, qint64(61));
    QVERIFY(!shown.isDay);
    QCOMPARE(shown.lastUpdated, w.now);
    QCOMPARE(shown.locationName, QString("Berlin"));
    QCOMPARE(m.currentLocationName(), QString("Berlin"));
    QCOMPARE(w.f.defaults.numberValue("weather_temperature"), std::optional<double>(72.5));
    QCOMPARE(w.f.defaults.numberValue("weather_cachedLatitude"), std::optional<double>(52.52));
    QCOMPARE(w.f.defaults.stringValue("weather_locationName"), std::optional<QString>("Berlin"));

    // The next launch shows the same record at once, and without a fix
    // fetches for the cached coordinates.
    m.stop();
    w.f.server.clearRequests();
    WeatherManager& next = w.make();
    QCOMPARE(next.weather(), shown);
    QCOMPARE(next.cachedCoordinates(), std::make_optional(std::make_pair(52.52, 13.4)));
    w.geocoder.answerEveryQuestionWith(QStringLiteral("Berlin"));
    next.start();
    QVERIFY(w.settle(1));
    QVERIFY(w.lastTarget().startsWith("/v1/forecast?latitude=52.52&longitude=13.4&current="));
    QCOMPARE(w.location.locationRequests(), 2); // and asks for a position all the same
}

void WeatherManagerTest::failedFetchKeepsTheLastRecord_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("dropConnection");
    QTest::addColumn<QString>("logged"); // how the log line starts
    const QString service = QStringLiteral("Fetch failed: forecast service");
    QTest::newRow("server error with a JSON body")
        << 500 << QByteArray(R"({"error":true,"reason":"boom"})") << false
        << service + " answered HTTP 500";
    QTest::newRow("error page") << 503 << QByteArray("<html>busy</html>") << false
                                << service + " answered HTTP 503";
    QTest::newRow("bad request")
        << 400 << QByteArray(R"({"error":true,"reason":"Cannot initialize WeatherVariable"})")
        << false << service + " answered HTTP 400";
    QTest::newRow("a member missing")
        << 200 << QByteArray(forecast(3).replace(",\"is_day\":1", "")) << false
        << service + ": The data couldn't be read because it isn't in the correct format.";
    QTest::newRow("dropped connection") << 200 << QByteArray() << true << service + ": ";
}

void WeatherManagerTest::failedFetchKeepsTheLastRecord() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, dropConnection);
    QFETCH(QString, logged);
    Weather w;
    QVERIFY(w.f.listening);
    w.addCities({city("Oslo", 59.9, 10.7)});
    w.manager->cycleToNextLocation();
    QVERIFY(w.settle(1));
    const WeatherData good = w.manager->weather();
    QCOMPARE(good.locationName, QString("Oslo"));
    const QVariant cached = w.f.defaults.object("weather_temperature");

    LogCapture log;
    if (dropConnection) {
        w.f.server.queueResponse(kForecast, {200, {}, "late", 200});
        connect(&w.f.server, &LocalHttpServer::requestReceived, &w.f.server,
                [&w] { w.f.server.close(); });
    } else {
        w.f.server.queueResponse(kForecast, LocalHttpServer::Response::json(body, status));
    }
    w.now = w.now.addSecs(600);
    w.manager->refreshWeather();
    QVERIFY(w.manager->isLoading());
    QTRY_VERIFY(!w.manager->isLoading());
    QCOMPARE(w.manager->weather(), good);
    QCOMPARE(w.f.defaults.object("weather_temperature"), cached);
    const QStringList lines = log.messages("WeatherManager");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(logged), qPrintable(lines.first()));
    // The request names the place; the log never does.
    for (const LogCapture::Line& line : log.lines())
        QVERIFY2(!line.message.contains("59.9") && !line.message.contains("latitude"),
                 qPrintable(line.message));
}

void WeatherManagerTest::slowServiceIsWaitedForUpToTheLimit() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    QCOMPARE(WeatherManager::defaultRequestTimeoutMs, 60000);
    m.setRequestTimeoutMs(2000);
    w.addCities({city("Oslo", 59.9, 10.7)});
    // A service that thinks for a while is waited for...
    w.f.server.queueResponse(kForecast, LocalHttpServer::Response::json(forecast(4), 200, 600));
    m.cycleToNextLocation();
    QVERIFY(w.settle(1));
    QCOMPARE(m.weather().temperature, 4.0);
    QVERIFY(m.weather().hasReading);

    // ...up to the limit, after which the request is cut and the log says why.
    m.setRequestTimeoutMs(300);
    w.f.server.queueResponse(kForecast, LocalHttpServer::Response::json(forecast(9), 200, 60000));
    LogCapture log;
    m.refreshWeather();
    QVERIFY(m.isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!m.isLoading(), 3000);
    QCOMPARE(log.messages("WeatherManager"),
             QStringList{"Fetch failed: forecast service: The request timed out."});
    QCOMPARE(m.weather().temperature, 4.0);
}

void WeatherManagerTest::unnamedPositionReadsCurrentLocation_data() {
    QTest::addColumn<int>("status"); // 0: nothing listens
    QTest::newRow("server error") << 500;
    QTest::newRow("forbidden") << 403;
    QTest::newRow("too many requests") << 429;
    QTest::newRow("unreachable") << 0;
}

void WeatherManagerTest::unnamedPositionReadsCurrentLocation() {
    // A first run: nothing cached, nothing named before.
    QFETCH(int, status);
    Weather w;
    QVERIFY(w.f.listening);
    if (status > 0) {
        w.f.server.setResponse("/reverse", LocalHttpServer::Response::json(
                                               R"({"error":"Unable to geocode"})", status));
    } else {
        LocalHttpServer gone;
        QVERIFY(gone.listen());
        w.f.defaults.setString(WebServices::addressKey(WebServices::Service::reverseGeocoding),
                               gone.baseAddress());
    }
    NominatimGeocoder geocoder(&w.f.services);
    WeatherManager m(&w.f.defaults, &w.location, &geocoder, &w.f.services, [&w] { return w.now; });
    m.start();
    w.location.deliverLocation(52.52, 13.4);
    QTRY_VERIFY(m.weather().hasReading);
    QCOMPARE(m.weather().temperature, 21.4);
    QCOMPARE(m.weather().locationName, QString("Current Location"));
    QCOMPARE(w.f.defaults.stringValue("weather_locationName"),
             std::optional<QString>("Current Location"));
}

void WeatherManagerTest::cyclingGoesRoundTheRing_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("to");
    QTest::newRow("next from 0") << 0 << 1 << 1;
    QTest::newRow("next from 2 wraps") << 2 << 1 << 0;
    QTest::newRow("previous from 0 wraps") << 0 << -1 << 2;
    QTest::newRow("previous from 1") << 1 << -1 << 0;
}

void WeatherManagerTest::cyclingGoesRoundTheRing() {
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(int, to);
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    // Without saved cities nothing moves and nothing is fetched.
    m.cycleToNextLocation();
    m.cycleToPreviousLocation();
    QCOMPARE(m.currentLocationIndex(), qint64(0));
    QCOMPARE(w.fetches(), 0);

    w.addCities({city("Oslo", 59.9, 10.7), city("Lima", -12.05, -77.04)});
    for (int i = 0; i < from; ++i)
        m.cycleToNextLocation();
    QVERIFY(w.settle(from));
    const int before = w.fetches();
    QSignalSpy index(&m, &WeatherManager::currentLocationIndexChanged);
    step > 0 ? m.cycleToNextLocation() : m.cycleToPreviousLocation();
    QCOMPARE(m.currentLocationIndex(), qint64(to));
    QCOMPARE(index.count(), 1);
    if (to == 0) {
        // Own position without a fix or cached place: nothing to fetch, the
        // name on screen waits for the position's reply.
        QCOMPARE(w.fetches(), before);
        return;
    }
    // The city's name shows at once; its weather follows.
    const QString name = m.savedLocations().at(to - 1).name;
    QCOMPARE(m.weather().locationName, name);
    QCOMPARE(m.currentLocationName(), name);
    QVERIFY(w.settle(before + 1));
    QVERIFY(w.lastTarget().contains(to == 1 ? "latitude=59.9&longitude=10.7"
                                            : "latitude=-12.05&longitude=-77.04"));
    QCOMPARE(m.weather().locationName, name);
}

void WeatherManagerTest::replyForAPlaceNoLongerShownIsDropped() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    w.addCities({city("Oslo", 59.9, 10.7), city("Lima", -12.05, -77.04)});
    // Oslo's reply is slow; the user moves on to Lima, whose reply is quick.
    w.f.server.queueResponse(kForecast, LocalHttpServer::Response::json(forecast(-3), 200, 300));
    w.f.server.queueResponse(kForecast, LocalHttpServer::Response::json(forecast(24)));
    QSignalSpy changes(&m, &WeatherManager::weatherChanged);
    m.cycleToNextLocation();
    QTRY_COMPARE(w.fetches(), 1);
    m.cycleToNextLocation();
    QTRY_COMPARE(w.fetches(), 2);
    QTRY_COMPARE(m.weather().temperature, 24.0);
    QTest::qWait(500); // past Oslo's late reply
    QCOMPARE(m.weather().temperature, 24.0);
    QCOMPARE(m.weather().locationName, QString("Lima"));
    for (const QList<QVariant>& change : changes) {
        const WeatherData data = change.first().value<WeatherData>();
        QVERIFY2(!(data.temperature == -3 && data.locationName == "Lima"),
                 "Oslo's weather was shown under Lima's name");
    }
    QVERIFY(!m.isLoading());
}

void WeatherManagerTest::offlineStepsShowEachPlaceWithoutAReading() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    QVERIFY(w.startAtHome());
    QCOMPARE(m.weather().locationName, QString("Home"));
    w.addCities({city("Oslo, Oslo, Norway", 59.9, 10.7), city("Cairo", 30.04, 31.24)});

    // The network goes; the user steps through the places.
    w.f.server.close();
    QSignalSpy changes(&m, &WeatherManager::weatherChanged);
    w.now = w.now.addSecs(30);
    for (const QString& name : {QString("Oslo, Oslo, Norway"), QString("Cairo")}) {
        m.cycleToNextLocation();
        QCOMPARE(m.weather().locationName, name);
        QVERIFY(!m.weather().hasReading);
        QVERIFY(m.isLoading());
        QTRY_VERIFY(!m.isLoading());
        QCOMPARE(m.weather().locationName, name);
        QVERIFY(!m.weather().hasReading);
    }
    for (const QList<QVariant>& change : std::as_const(changes)) {
        const WeatherData data = change.first().value<WeatherData>();
        QVERIFY2(!data.hasReading, qPrintable(data.locationName));
    }
}

void WeatherManagerTest::ownPositionIsNeverNamedAfterAnotherPlace() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    m.start();
    w.location.deliverLocation(48.85, 2.35);
    QTRY_COMPARE(w.geocoder.questions.size(), 1);
    w.geocoder.answerNext(QStringLiteral("Paris"));
    w.addCities({city("Oslo", 59.9, 10.7)});
    m.cycleToNextLocation();
    QVERIFY(w.settle(2));
    QCOMPARE(m.weather().locationName, QString("Oslo"));

    // Back at the own position: its own name at once, without Oslo's
    // numbers; when geocoding names no place, the same position keeps its name.
    m.cycleToPreviousLocation();
    QCOMPARE(m.weather().locationName, QString("Paris"));
    QVERIFY(!m.weather().hasReading);
    QTRY_COMPARE(w.geocoder.questions.size(), 1);
    w.geocoder.answerNext(std::nullopt);
    QCOMPARE(m.weather().locationName, QString("Paris"));
    QVERIFY(m.weather().hasReading);

    // The user moves on and the service cannot name the new position: it is
    // not Paris, nor stored as Paris.
    w.location.deliverLocation(52.52, 13.4);
    QTRY_COMPARE(w.geocoder.questions.size(), 1);
    w.geocoder.answerNext(std::nullopt);
    QCOMPARE(m.weather().locationName, QString("Current Location"));
    QCOMPARE(w.f.defaults.stringValue("weather_locationName"),
             std::optional<QString>("Current Location"));

    // A fresh launch that has never named its position says "Current Location".
    WeatherManager& next = w.make();
    next.appendSavedLocation(city("Lima", -12.05, -77.04));
    next.cycleToNextLocation();
    QVERIFY(w.settle(5));
    next.start();
    w.location.deliverLocation(48.85, 2.35);
    next.cycleToPreviousLocation();
    QCOMPARE(next.weather().locationName, QString("Current Location"));
    QTRY_COMPARE(w.geocoder.questions.size(), 1);
    w.geocoder.answerNext(std::nullopt);
    QCOMPARE(next.weather().locationName, QString("Current Location"));
}

void WeatherManagerTest::removingCities() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    QVERIFY(w.startAtHome());
    w.addCities(
        {city("Oslo", 59.9, 10.7), city("Lima", -12.05, -77.04), city("Pune", 18.52, 73.85)});

    // Out of range: nothing.
    m.removeLocation(3);
    m.removeLocation(-1);
    QCOMPARE(m.savedLocations().size(), 3);

    // Lima shown (index 2); Oslo goes: the index now names Pune, which is
    // named and fetched.
    m.cycleToNextLocation();
    m.cycleToNextLocation();
    QVERIFY(w.settle(3));
    QCOMPARE(m.weather().locationName, QString("Lima"));
    m.removeLocation(0);
    QCOMPARE(m.currentLocationIndex(), qint64(2));
    QCOMPARE(m.weather().locationName, QString("Pune"));
    QVERIFY(w.settle(4));
    QVERIFY(w.lastTarget().contains("latitude=18.52"));
    const auto stored =
        SavedLocation::decodeList(w.f.defaults.dataValue("weather_savedLocations").value());
    QCOMPARE(stored->size(), 2);
    QCOMPARE(stored->first().name, QString("Lima"));

    // A city after the shown one goes: the screen stays as it is.
    m.cycleToPreviousLocation();
    QVERIFY(w.settle(5));
    m.removeLocation(1);
    QCOMPARE(m.currentLocationIndex(), qint64(1));
    QCOMPARE(w.fetches(), 5);

    // The shown city, the last one, goes: back to the own position, fetched anew.
    m.removeLocation(0);
    QCOMPARE(m.currentLocationIndex(), qint64(0));
    QVERIFY(m.savedLocations().isEmpty());
    QVERIFY(w.settle(6));
    QVERIFY(w.lastTarget().contains("latitude=1.5&longitude=2.5"));
    QTRY_COMPARE(m.weather().locationName, QString("Home"));
    QCOMPARE(w.f.defaults.dataValue("weather_savedLocations"), std::optional<QByteArray>("[]"));
}

void WeatherManagerTest::removingTheShownCityAwaitsTheNextOnesWeather() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    w.addCities({city("Oslo", 59.9, 10.7), city("Lima", -12.05, -77.04)});
    w.f.server.queueResponse(kForecast, LocalHttpServer::Response::json(forecast(-3)));
    m.cycleToNextLocation();
    QVERIFY(w.settle(1));
    QCOMPARE(m.weather().temperature, -3.0);

    // Oslo goes; Lima's reply takes a while. Until it is there Lima shows
    // by name only, never with Oslo's numbers.
    w.f.server.queueResponse(kForecast, LocalHttpServer::Response::json(forecast(24), 200, 200));
    QSignalSpy changes(&m, &WeatherManager::weatherChanged);
    m.removeLocation(0);
    QCOMPARE(m.weather().locationName, QString("Lima"));
    QVERIFY(!m.weather().hasReading);
    QVERIFY(m.isLoading());
    QTRY_VERIFY(m.weather().hasReading);
    QCOMPARE(m.weather().temperature, 24.0);
    QCOMPARE(m.weather().locationName, QString("Lima"));
    for (const QList<QVariant>& change : std::as_const(changes)) {
        const WeatherData data = change.first().value<WeatherData>();
        QVERIFY(!(data.hasReading && data.temperature == -3.0));
    }
}

void WeatherManagerTest::unitChangeRefreshesAtOnce() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    w.addCities({city("Oslo", 59.9, 10.7)});
    // Not started: nothing is asked for.
    w.f.defaults.setString("temperatureUnit", "celsius");
    QTest::qWait(20);
    QCOMPARE(w.fetches(), 0);

    m.start();
    m.cycleToNextLocation();
    QVERIFY(w.settle(1));
    QVERIFY(!w.lastTarget().contains("fahrenheit"));
    w.f.defaults.setString("temperatureUnit", "fahrenheit");
    QVERIFY(w.settle(2));
    QVERIFY(w.lastTarget().endsWith("&temperature_unit=fahrenheit&wind_speed_unit=mph"));
    QCOMPARE(m.temperatureUnit(), WeatherManager::TemperatureUnit::fahrenheit);
    // The same unit again asks for nothing.
    w.f.defaults.setString("temperatureUnit", "fahrenheit");
    QTest::qWait(20);
    QCOMPARE(w.fetches(), 2);
}

void WeatherManagerTest::refreshInterval_data() {
    QTest::addColumn<double>("minutes"); // -1: absent
    QTest::addColumn<int>("intervalMs");
    // Kept to the settings slider's 5...60 minutes.
    QTest::newRow("absent") << -1.0 << 300000;
    QTest::newRow("zero") << 0.0 << 300000;
    QTest::newRow("20") << 20.0 << 1200000;
    QTest::newRow("7.5") << 7.5 << 450000;
    QTest::newRow("a billionth of a minute") << 1e-9 << 300000;
    QTest::newRow("two minutes") << 2.0 << 300000;
    QTest::newRow("a day") << 1440.0 << 3600000;
    QTest::newRow("huge") << 1e300 << 3600000;
}

void WeatherManagerTest::refreshInterval() {
    QFETCH(double, minutes);
    QFETCH(int, intervalMs);
    Weather w;
    if (minutes >= 0)
        w.f.defaults.setDouble("weatherUpdateIntervalMinutes", minutes);
    WeatherManager& m = *w.manager;
    m.watchers()->add(); // a view shows the weather
    QVERIFY(!m.isRefreshing());
    // Switched off, start() does nothing; switching on starts nothing either.
    m.setIsEnabled(false);
    m.start();
    QCOMPARE(w.location.locationRequests(), 0);
    m.setIsEnabled(true);
    QVERIFY(!m.isRefreshing());
    m.start();
    m.start();
    QCOMPARE(w.location.locationRequests(), 2);
    // Refreshed at start: the next refresh is an interval later.
    QVERIFY(m.isRefreshing());
    QCOMPARE(m.findChildren<QTimer*>().size(), 1);
    QCOMPARE(m.refreshTimer()->interval(), intervalMs);
    QCOMPARE(w.location.locationRequests(), 2);

    // The settings slider: a new interval counts from the last refresh.
    w.now = w.now.addSecs(60);
    w.f.defaults.setDouble("weatherUpdateIntervalMinutes", 20);
    m.restartTimer();
    QCOMPARE(m.findChildren<QTimer*>().size(), 1);
    QCOMPARE(m.refreshTimer()->interval(), 1200000 - 60000);

    // Each tick refreshes: without a fix or a cached place, by asking for a position.
    const_cast<QTimer*>(m.refreshTimer())->start(1);
    QTRY_COMPARE(w.location.locationRequests(), 3);
    QCOMPARE(m.refreshTimer()->interval(), 1200000);

    // Nothing on screen, nothing refreshes; a view coming after the
    // interval has the weather refreshed at once.
    m.watchers()->remove();
    QVERIFY(!m.isRefreshing());
    w.now = w.now.addSecs(1201);
    m.watchers()->add();
    QCOMPARE(w.location.locationRequests(), 4);
    QVERIFY(m.isRefreshing());
}

void WeatherManagerTest::positionIsTakenOncePerStartOfUpdates() {
    Weather w;
    QVERIFY(w.f.listening);
    WeatherManager& m = *w.manager;
    w.geocoder.answerEveryQuestionWith(QStringLiteral("Home"));
    w.location.setStatus(LocationProvider::AuthorizationStatus::authorizedAlways);
    m.start();
    QVERIFY(w.location.isUpdating());
    w.location.deliverLocation(10, 20);
    QVERIFY(!w.location.isUpdating()); // one fix per start of updates
    QVERIFY(w.settle(1));

    // A fix while a city is shown is kept for later, not fetched for.
    w.addCities({city("Oslo", 59.9, 10.7)});
    m.cycleToNextLocation();
    QVERIFY(w.settle(2));
    w.location.deliverLocation(11, 21);
    QTest::qWait(50);
    QCOMPARE(w.fetches(), 2);
    m.cycleToNextLocation();
    QVERIFY(w.settle(3));
    QVERIFY(w.lastTarget().contains("latitude=11.0&longitude=21.0"));
    QCOMPARE(w.location.locationRequests(), 1); // at start only: a fix is there since

    // Permission turning to "always" starts updates again.
    w.location.answer(LocationProvider::AuthorizationStatus::authorizedAlways);
    QVERIFY(w.location.isUpdating());

    // The service's failure is reported on standard output.
    LogCapture log;
    w.location.fail(QStringLiteral("No position arrived in time."));
    QCOMPARE(log.messages("LocationDelegate"), QStringList{"No position arrived in time."});

    // The stop step ends the timer and the updates.
    m.stop();
    QVERIFY(!m.isRefreshing());
    QVERIFY(!w.location.isUpdating());
}

void WeatherManagerTest::unreadableStoresAreMovedAside() {
    Weather w;
    w.f.defaults.setString("weather_savedLocations", "not a list"); // not even data
    w.f.defaults.setString("weather_temperature", "warm");
    w.f.defaults.setString("weather_locationName", "Kept");
    w.f.defaults.setDouble("weather_cachedLatitude", 5);
    LogCapture log;
    WeatherManager& m = w.make();
    QVERIFY(m.savedLocations().isEmpty());
    QCOMPARE(m.weather(), WeatherData::placeholder(w.now));
    QCOMPARE(m.cachedCoordinates(), std::nullopt);
    QVERIFY(!w.f.defaults.contains("weather_savedLocations"));
    QVERIFY(!w.f.defaults.contains("weather_temperature"));
    QVERIFY(log.messages("UserDefaults").size() >= 3);

    // The next save writes the new list beside the kept one.
    m.appendSavedLocation(city("Oslo", 59.9, 10.7));
    QVERIFY(w.f.defaults.dataValue("weather_savedLocations").has_value());
    w.f.defaults.sync();
    QFile file(w.f.defaults.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("\"weather_savedLocations.unreadable-"));
    QVERIFY(text.contains("\"not a list\""));
    QVERIFY(text.contains("\"weather_temperature.unreadable-"));
    QVERIFY(text.contains("\"warm\""));
}

void WeatherManagerTest::offlineWaitsForItsOwnInterval() {
    Weather w;
    w.f.server.close(); // nothing listens there any more
    WeatherManager& m = *w.manager;
    w.addCities({city("Oslo", 59.9, 10.7)});
    m.watchers()->add(); // a view shows the weather
    m.start();
    LogCapture log;
    m.cycleToNextLocation();
    QTRY_VERIFY(!m.isLoading());
    QTest::qWait(300);
    // One failed attempt; the only timer left is the refresh at its interval.
    QCOMPARE(log.messages("WeatherManager").size(), 1);
    const QList<QTimer*> timers = m.findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.first()->isActive());
    QCOMPARE(timers.first()->interval(), 300000);
    QCOMPARE(m.weather().locationName, QString("Oslo"));
}

// The reverse geocoding service is asked at most once a second: a position
// still waiting its turn when the weather is switched off is never sent.
void WeatherManagerTest::switchingOffTakesBackAPositionWaitingToBeNamed() {
    Weather w;
    QVERIFY(w.f.listening);
    w.f.server.setResponse("/reverse",
                           LocalHttpServer::Response::json(R"({"address":{"city":"Home"}})"));
    NominatimGeocoder geocoder(&w.f.services);
    qint64 ms = 0;
    geocoder.setClock([&ms] { return ms; });
    WeatherManager m(&w.f.defaults, &w.location, &geocoder, &w.f.services, [&w] { return w.now; });
    const auto namedAt = [&w] {
        QList<QByteArray> latitudes;
        for (const LocalHttpServer::Request& request : w.f.requestsFor("/reverse"))
            latitudes.append(QUrlQuery(request.query()).queryItemValue("lat").toLatin1());
        return latitudes;
    };
    m.start();
    w.location.deliverLocation(1.5, 2.5);
    QTRY_COMPARE(m.weather().locationName, QString("Home"));

    // A new fix within the second: its weather comes, its name must wait.
    w.location.deliverLocation(3.5, 4.5);
    QTRY_COMPARE(w.fetches(), 2);
    // (with the clock standing still, the wait is exactly the spacing)
    QTimer* spacing = nullptr;
    QTRY_VERIFY((spacing = [&geocoder]() -> QTimer* {
        for (QTimer* timer : geocoder.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (timer->isActive() && timer->interval() == NominatimGeocoder::minimumSpacingMs)
                return timer;
        return nullptr;
    }()));
    m.setIsEnabled(false);
    ms += 5000;
    spacing->start(0); // its turn comes
    QTRY_VERIFY(!spacing->isActive());

    // On again, a later fix is named; the one taken back never was.
    m.setIsEnabled(true);
    m.start();
    w.location.deliverLocation(5.5, 6.5);
    QTRY_COMPARE(namedAt().size(), 2);
    QCOMPARE(namedAt(), (QList<QByteArray>{"1.5", "5.5"}));
}

TARVELO_TEST_MAIN(WeatherManagerTest)
#include "tst_weathermanager.moc"
