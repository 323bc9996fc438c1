/*
 * Tests for the weather records: how a weather code and day flag map to a description and icon,
 * how a temperature is rounded to its text, which forecast and geocoding replies decode, and the
 * stored JSON form of the saved city list. Each decoder returns an empty optional when a reply is
 * unusable. Data rows pair a body with whether it decodes and, if it does, the values expected
 * from it.
 */
#include "harness/TestEnvironment.h"
#include "models/GeocodingResponse.h"
#include "models/OpenMeteoResponse.h"
#include "models/SavedLocation.h"
#include "models/WeatherData.h"

#include <limits>

class WeatherRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conditionTable_data();
    void conditionTable();
    void temperatureString_data();
    void temperatureString();
    void forecastReply_data();
    void forecastReply();
    void geocodingReply_data();
    void geocodingReply();
    void savedCitiesStoredForm();
    void savedCitiesReading_data();
    void savedCitiesReading();
};

// Code 0 has a sun by day and a moon by night; codes 1 to 3 are checked at night only. The later
// rows take single codes from each family, some by day and some by night.
void WeatherRecordsTest::conditionTable_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("isDay");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("icon");
    QTest::newRow("0 day") << qint64(0) << true << "Clear Sky"
                           << "sun.max.fill";
    QTest::newRow("0 night") << qint64(0) << false << "Clear Sky"
                             << "moon.stars.fill";
    QTest::newRow("1 night") << qint64(1) << false << "Mainly Clear"
                             << "moon.fill";
    QTest::newRow("2 night") << qint64(2) << false << "Partly Cloudy"
                             << "cloud.moon.fill";
    QTest::newRow("3 night") << qint64(3) << false << "Overcast"
                             << "cloud.fill";
    QTest::newRow("48") << qint64(48) << true << "Foggy"
                        << "cloud.fog.fill";
    QTest::newRow("55") << qint64(55) << true << "Drizzle"
                        << "cloud.drizzle.fill";
    QTest::newRow("61") << qint64(61) << true << "Rain"
                        << "cloud.rain.fill";
    QTest::newRow("67") << qint64(67) << false << "Freezing Rain"
                        << "cloud.sleet.fill";
    QTest::newRow("73") << qint64(73) << true << "Snow"
                        << "cloud.snow.fill";
    QTest::newRow("77") << qint64(77) << true << "Snow Grains"
                        << "cloud.snow.fill";
    QTest::newRow("81") << qint64(81) << true << "Showers"
                        << "cloud.heavyrain.fill";
    QTest::newRow("86") << qint64(86) << true << "Snow Showers"
                        << "cloud.snow.fill";
    QTest::newRow("95") << qint64(95) << true << "Thunderstorm"
                        << "cloud.bolt.rain.fill";
    QTest::newRow("96") << qint64(96) << true << "Thunderstorm with Hail"
                        << "cloud.bolt.rain.fill";
    QTest::newRow("99 night") << qint64(99) << false << "Thunderstorm with Hail"
                              << "cloud.bolt.rain.fill";
    // Codes outside the table all read as Unknown with a question mark. These include gaps such as
    // 4 and 50, a code above 99, and a negative code. addRow names each row by its number.
    for (const qint64 code : {4, 50, 100, -1})
        QTest::addRow("%lld", static_cast<long long>(code)) << code << false << "Unknown"
                                                            << "questionmark.circle";
}

// Only the two inputs are set, on an otherwise default WeatherData.
void WeatherRecordsTest::conditionTable() {
    QFETCH(qint64, code);
    QFETCH(bool, isDay);
    QFETCH(QString, description);
    QFETCH(QString, icon);
    WeatherData data;
    data.weatherCode = code;
    data.isDay = isDay;
    QCOMPARE(data.conditionDescription(), description);
    QCOMPARE(data.conditionIcon(), icon);
}

// Halves round away from zero: 72.5 gives 73 and -2.5 gives -3, while -0.4 gives 0 with no minus.
// NaN, and a value too large for a 64-bit integer such as 1e300, both show as --°.
void WeatherRecordsTest::temperatureString_data() {
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QString>("text");
    QTest::newRow("72.5") << 72.5 << "73°";
    QTest::newRow("72.4") << 72.4 << "72°";
    QTest::newRow("-2.5") << -2.5 << "-3°";
    QTest::newRow("-0.4") << -0.4 << "0°";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "--°";
    QTest::newRow("beyond 64 bits") << 1e300 << "--°";
}

void WeatherRecordsTest::temperatureString() {
    QFETCH(double, temperature);
    QFETCH(QString, text);
    WeatherData data;
    data.temperature = temperature;
    QCOMPARE(data.temperatureString(), text);
}

// Each row edits one member of a full reply with replace() on a copy. isDay is the is_day expected
// when the reply decodes; on rows that fail it is 0 and never read.
void WeatherRecordsTest::forecastReply_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<qint64>("isDay");
    const QByteArray full = R"({"latitude":52.5,"current":{"time":"2024-05-01T12:00",)"
                            R"("temperature_2m":21.4,"apparent_temperature":20.1,)"
                            R"("relative_humidity_2m":65,"wind_speed_10m":9.7,)"
                            R"("weather_code":2,"is_day":1}})";
    QTest::newRow("full reply") << full << true << qint64(1);
    // An is_day of 2 still decodes and is kept as 2.
    QTest::newRow("is_day 2") << QByteArray(full).replace("\"is_day\":1", "\"is_day\":2") << true
                              << qint64(2);
    // Removing is_day, giving humidity a fraction, or sending the code as a string each makes the
    // whole reply fail, not just that field.
    QTest::newRow("no is_day") << QByteArray(full).replace(",\"is_day\":1", "") << false
                               << qint64(0);
    QTest::newRow("humidity with a fraction")
        << QByteArray(full).replace("\"relative_humidity_2m\":65", "\"relative_humidity_2m\":65.5")
        << false << qint64(0);
    QTest::newRow("code as text") << QByteArray(full).replace("\"weather_code\":2",
                                                              "\"weather_code\":\"2\"")
                                  << false << qint64(0);
    QTest::newRow("no current") << QByteArray(R"({"latitude":52.5})") << false << qint64(0);
    // An error object and a non-JSON body fail in the same way as a reply without current.
    QTest::newRow("error object") << QByteArray(
                                         R"({"error":true,"reason":"Latitude must be in range"})")
                                  << false << qint64(0);
    QTest::newRow("html") << QByteArray("<html>500</html>") << false << qint64(0);
}

// When a reply decodes, every current field is compared with the full reply's values, since the
// decoding rows differ from it only in is_day.
void WeatherRecordsTest::forecastReply() {
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(qint64, isDay);
    const std::optional<OpenMeteoResponse> reply = OpenMeteoResponse::decode(body);
    QCOMPARE(reply.has_value(), decodes);
    if (!reply)
        return;
    QCOMPARE(reply->current.temperature2m, 21.4);
    QCOMPARE(reply->current.apparentTemperature, 20.1);
    QCOMPARE(reply->current.relativeHumidity2m, qint64(65));
    QCOMPARE(reply->current.windSpeed10m, 9.7);
    QCOMPARE(reply->current.weatherCode, qint64(2));
    QCOMPARE(reply->current.isDay, isDay);
}

// An empty object and null results both decode to an empty list. Results of the wrong type, a
// match missing its latitude, or an empty body make the whole reply fail.
void WeatherRecordsTest::geocodingReply_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty object") << QByteArray("{}") << true << QStringList();
    QTest::newRow("null results") << QByteArray(R"({"results":null})") << true << QStringList();
    // displayName joins name, admin1 and country with commas, leaving out any that are missing or
    // null; the order of the results is kept.
    QTest::newRow("three, in order")
        << QByteArray(R"({"results":[)"
                      R"({"name":"Springfield","latitude":39.8,"longitude":-89.6,)"
                      R"("admin1":"Illinois","country":"United States","id":1},)"
                      R"({"name":"Monaco","latitude":43.7,"longitude":7.4,"country":"Monaco"},)"
                      R"({"name":"Nowhere","latitude":0,"longitude":0,"admin1":null}]})")
        << true << QStringList{"Springfield, Illinois, United States", "Monaco, Monaco", "Nowhere"};
    QTest::newRow("a match without latitude")
        << QByteArray(R"({"results":[{"name":"A","latitude":1,"longitude":2},)"
                      R"({"name":"B","longitude":2}]})")
        << false << QStringList();
    // With a limit of 3, the fourth match and the broken fifth entry are never read, so the broken
    // entry does not make the reply fail.
    QTest::newRow("only the first three are read")
        << QByteArray(R"({"results":[{"name":"A","latitude":1,"longitude":2},)"
                      R"({"name":"B","latitude":1,"longitude":2},)"
                      R"({"name":"C","latitude":1,"longitude":2},)"
                      R"({"name":"D","latitude":1,"longitude":2},{"broken":true}]})")
        << true << QStringList{"A", "B", "C"};
    QTest::newRow("results not a list")
        << QByteArray(R"({"results":{}})") << false << QStringList();
    QTest::newRow("not json") << QByteArray("") << false << QStringList();
}

void WeatherRecordsTest::geocodingReply() {
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(QStringList, names);
    // The limit of 3 is passed on every row; the three-match rows sit exactly at it.
    const std::optional<GeocodingResponse> reply = GeocodingResponse::decode(body, 3);
    QCOMPARE(reply.has_value(), decodes);
    if (!reply)
        return;
    QStringList shown;
    for (const auto& result : reply->results)
        shown.append(result.displayName());
    QCOMPARE(shown, names);
}

// Two equal entries are stored. The first object, cut at its closing brace, is checked byte for
// byte: the id in upper case without braces, the slash escaped, and 13.0 written as 13. Decoding
// the whole list gives back both entries.
void WeatherRecordsTest::savedCitiesStoredForm() {
    const QUuid id("{0e8f3b2c-1d4a-4f6b-9a7e-5c3d2b1a0f9e}");
    const QList<SavedLocation> cities = {{id, "A/B, Somewhere", 52.52, 13.0},
                                         {id, "A/B, Somewhere", 52.52, 13.0}};
    const QByteArray stored = SavedLocation::encodeList(cities);
    QCOMPARE(stored.left(stored.indexOf('}') + 1),
             QByteArray(R"([{"id":"0E8F3B2C-1D4A-4F6B-9A7E-5C3D2B1A0F9E",)"
                        R"("name":"A\/B, Somewhere","latitude":52.52,"longitude":13})"));
    QCOMPARE(SavedLocation::decodeList(stored), std::optional<QList<SavedLocation>>(cities));
    // Same name and place, another identity: another entry.
    SavedLocation twin = cities.first();
    twin.id = QUuid::createUuid();
    QVERIFY(!(twin == cities.first()));
}

// A count of -1 marks a stored value that gives no list at all, while 0 is a valid empty list.
void WeatherRecordsTest::savedCitiesReading_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("count"); // -1: no list at all
    QTest::newRow("empty list") << QByteArray("[]") << 0;
    QTest::newRow("lower-case id, extra member, any order")
        << QByteArray(R"([{"longitude":2.35,"latitude":48.85,"name":"Paris",)"
                      R"("id":"0e8f3b2c-1d4a-4f6b-9a7e-5c3d2b1a0f9e","extra":1}])")
        << 1;
    // One bad entry makes the whole list fail instead of being dropped.
    QTest::newRow("one without name")
        << QByteArray(R"([{"id":"0E8F3B2C-1D4A-4F6B-9A7E-5C3D2B1A0F9E","name":"A","latitude":1,)"
                      R"("longitude":2},{"id":"0E8F3B2C-1D4A-4F6B-9A7E-5C3D2B1A0F9F",)"
                      R"("latitude":1,"longitude":2}])")
        << -1;
    QTest::newRow("not a list") << QByteArray(R"({"id":"x"})") << -1;
    QTest::newRow("not json") << QByteArray("cities") << -1;
}

void WeatherRecordsTest::savedCitiesReading() {
    QFETCH(QByteArray, stored);
    QFETCH(int, count);
    const auto cities = SavedLocation::decodeList(stored);
    QCOMPARE(cities.has_value(), count >= 0);
    if (cities)
        QCOMPARE(cities->size(), count);
}

TARVELO_TEST_MAIN(WeatherRecordsTest)
#include "tst_weatherrecords.moc"
