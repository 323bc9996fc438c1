/*
 * Tests NominatimGeocoder's reverse geocoding against the local HTTP server of WebTestFixture.
 * Each test sets a JSON response for /reverse and calls reverseGeocode with a position, a context
 * object and a callback. It then checks the answers and the requests the server received. The
 * tests cover the request's query and headers, how the locality is chosen from a response,
 * failures, the spacing of requests by a child timer, and reuse of answers for a named place and
 * for a position whose request is still under way. initTestCase sets a German default locale,
 * which the Accept-Language check depends on.
 */
#include "harness/WebTestFixture.h"
#include "platform/linux/NominatimGeocoder.h"

#include <QLocale>
#include <QTimer>

#include <optional>

namespace {

// The server's responses are keyed by this path alone. Requests carry their query after it.
const QString kReverse = QStringLiteral("/reverse");

struct Asked {
    // Three states: an empty outer optional means the callback has not run, an empty inner
    // optional means it ran but named no place, and a string is the place.
    std::optional<std::optional<QString>> answer;
};

} // namespace

class GeocoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void requestNamesTheProgramAndThePosition();
    void locality_data();
    void locality();
    void failedRequestsNameNoPlace();
    void requestsGoOutASecondApart();
    void aNamedPlaceIsNotAskedForAgain();
    void aPositionUnderWayIsNotAskedAgain_data();
    void aPositionUnderWayIsNotAskedAgain();
};

void GeocoderTest::requestNamesTheProgramAndThePosition() {
    WebTestFixture f;
    QVERIFY(f.listening);
    f.server.setResponse(kReverse, LocalHttpServer::Response::json(
                                       R"({"address":{"city":"Berlin","country":"Deutschland"}})"));
    NominatimGeocoder geocoder(&f.services);
    QObject context;
    Asked asked;
    // The longitude 13.0 is sent as "13.0", as the expected target shows. The latitude keeps its
    // two decimals.
    geocoder.reverseGeocode(52.52, 13.0, &context,
                            [&asked](const std::optional<QString>& l) { asked.answer = l; });
    QVERIFY(!asked.answer); // never inside the call
    QTRY_VERIFY(asked.answer.has_value());
    QCOMPARE(*asked.answer, std::optional<QString>("Berlin"));
    // Exactly one request per answer: nothing is retried or sent twice.
    QCOMPARE(f.server.requests().size(), 1);
    const LocalHttpServer::Request& request = f.server.requests().first();
    QCOMPARE(request.target, QByteArray("/reverse?format=jsonv2&lat=52.52&lon=13.0"));
    QCOMPARE(request.header("User-Agent"), WebServices::userAgent());
    QVERIFY(request.header("User-Agent").startsWith("Tarvelo/1.0.6 ("));
    // The de_DE default locale is sent as the tag de-DE, with a dash.
    QCOMPARE(request.header("Accept-Language"), QByteArray("de-DE"));
}

void GeocoderTest::locality_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("locality");
    using L = std::optional<QString>;
    // When both city and town are present, city is taken.
    QTest::newRow("city") << QByteArray(R"({"address":{"city":"Lyon","town":"X"}})") << L("Lyon");
    QTest::newRow("town") << QByteArray(R"({"address":{"town":"Hay-on-Wye"}})") << L("Hay-on-Wye");
    QTest::newRow("village") << QByteArray(R"({"address":{"village":"Giethoorn"}})")
                             << L("Giethoorn");
    // A city made only of blanks counts as missing, so the town is used.
    QTest::newRow("empty city, then town")
        << QByteArray(R"({"address":{"city":" ","town":"Ely"}})") << L("Ely");
    // County is not one of the keys that name a locality.
    QTest::newRow("county only") << QByteArray(R"({"address":{"county":"Kent"}})") << L();
    QTest::newRow("open sea") << QByteArray(R"({"error":"Unable to geocode"})") << L();
    // A city that is not a string gives no locality rather than its number as text.
    QTest::newRow("city not text") << QByteArray(R"({"address":{"city":7}})") << L();
    QTest::newRow("not json") << QByteArray("<html>busy</html>") << L();
    // Valid JSON that is not an object also gives no locality.
    QTest::newRow("array") << QByteArray("[]") << L();
}

void GeocoderTest::locality() {
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, locality);
    QCOMPARE(NominatimGeocoder::locality(body), locality);
}

void GeocoderTest::failedRequestsNameNoPlace() {
    WebTestFixture f;
    QVERIFY(f.listening);
    f.server.setResponse(kReverse,
                         LocalHttpServer::Response::json(R"({"address":{"city":"X"}})", 429));
    NominatimGeocoder geocoder(&f.services);
    QObject context;
    Asked asked;
    geocoder.reverseGeocode(1, 2, &context,
                            [&asked](const std::optional<QString>& l) { asked.answer = l; });
    QTRY_VERIFY(asked.answer.has_value());
    QCOMPARE(*asked.answer, std::optional<QString>());

    // A position that is no position is not asked for at all.
    Asked nowhere;
    // A NaN latitude still gets a callback, but the server count below stays at one.
    geocoder.reverseGeocode(qQNaN(), 2, &context,
                            [&nowhere](const std::optional<QString>& l) { nowhere.answer = l; });
    QTRY_VERIFY(nowhere.answer.has_value());
    QCOMPARE(f.server.requests().size(), 1);
}

void GeocoderTest::requestsGoOutASecondApart() {
    WebTestFixture f;
    QVERIFY(f.listening);
    f.server.setResponse(kReverse,
                         LocalHttpServer::Response::json(R"({"address":{"town":"Here"}})"));
    NominatimGeocoder geocoder(&f.services);
    // An injected clock starting at 5000 ms. Spacing is measured with it, so the test moves time
    // forward by hand.
    qint64 now = 5000;
    geocoder.setClock([&now] { return now; });
    QObject context;
    int answers = 0;
    const auto count = [&answers](const std::optional<QString>&) { ++answers; };
    // Three positions far apart, asked one after the other, so none can reuse another's answer.
    geocoder.reverseGeocode(10, 10, &context, count);
    geocoder.reverseGeocode(11, 11, &context, count);
    geocoder.reverseGeocode(12, 12, &context, count);
    QTRY_COMPARE(answers, 1);
    QTest::qWait(100);
    QCOMPARE(f.server.requests().size(), 1); // the others wait their turn
    // The spacing timer is the geocoder's only QTimer child. It is running while requests wait,
    // with the minimum spacing as its interval.
    const auto* spacing = geocoder.findChild<QTimer*>();
    QVERIFY(spacing && spacing->isActive());
    QCOMPARE(spacing->interval(), NominatimGeocoder::minimumSpacingMs);

    // A second later, the next one goes; the third waits another second.
    now += 1000;
    QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 3000);
    QCOMPARE(f.server.requests().size(), 2);
    QCOMPARE(f.server.requests().at(1).target,
             QByteArray("/reverse?format=jsonv2&lat=11.0&lon=11.0"));
    QTRY_VERIFY(spacing->isActive());
    QCOMPARE(answers, 2);
}

void GeocoderTest::aNamedPlaceIsNotAskedForAgain() {
    WebTestFixture f;
    QVERIFY(f.listening);
    f.server.setResponse(kReverse,
                         LocalHttpServer::Response::json(R"({"address":{"city":"Oslo"}})"));
    NominatimGeocoder geocoder(&f.services);
    QObject context;
    QList<std::optional<QString>> answers;
    const auto keep = [&answers](const std::optional<QString>& l) { answers.append(l); };
    geocoder.reverseGeocode(59.91391, 10.75224, &context, keep);
    QTRY_COMPARE(answers.size(), 1);
    // The same place within about ten metres.
    geocoder.reverseGeocode(59.91393, 10.75222, &context, keep);
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.at(1), std::optional<QString>("Oslo"));
    QCOMPARE(f.server.requests().size(), 1);
}

void GeocoderTest::aPositionUnderWayIsNotAskedAgain_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<std::optional<QString>>("locality");
    QTest::newRow("named") << 200 << std::optional<QString>("Oslo");
    QTest::newRow("the service fails") << 500 << std::optional<QString>();
}

void GeocoderTest::aPositionUnderWayIsNotAskedAgain() {
    QFETCH(int, status);
    QFETCH(std::optional<QString>, locality);
    WebTestFixture f;
    QVERIFY(f.listening);
    f.server.setResponse(
        kReverse, LocalHttpServer::Response::json(R"({"address":{"city":"Oslo"}})", status, 300));
    NominatimGeocoder geocoder(&f.services);
    // Each call has a context of its own, and all three callbacks must be answered.
    QObject first;
    QObject second;
    QObject third;
    QList<std::optional<QString>> answers;
    const auto keep = [&answers](const std::optional<QString>& l) { answers.append(l); };
    geocoder.reverseGeocode(59.91391, 10.75224, &first, keep);
    QTRY_COMPARE(f.server.requests().size(), 1);
    // Asked again while the first request is under way, and once more for
    // the same place within about ten metres.
    geocoder.reverseGeocode(59.91391, 10.75224, &second, keep);
    geocoder.reverseGeocode(59.91393, 10.75222, &third, keep);
    QTRY_COMPARE(answers.size(), 3);
    // All three get the single request's answer, and in the failing case all three get no place
    // and no new request.
    QCOMPARE(answers, QList<std::optional<QString>>(3, locality));
    // Nothing waits for its turn.
    const auto* spacing = geocoder.findChild<QTimer*>();
    // The timer is not running: nothing was queued behind the first request.
    QVERIFY(spacing && !spacing->isActive());
    QTest::qWait(50);
    QCOMPARE(f.server.requests().size(), 1);
}

TARVELO_TEST_MAIN(GeocoderTest)
#include "tst_geocoder.moc"
