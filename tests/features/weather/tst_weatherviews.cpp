/*
 * Tests the weather views: the expanded panel, the collapsed view, the hover indicator, and the
 * hover widget that opens the weather panel. Scene builds a WeatherManager over the fixture's
 * defaults, fake location and geocoder, services, and a clock that reads Scene::now. A cached
 * record is written to the defaults before the manager is built. Each test drives the manager with
 * calls, local server responses and mouse clicks, then reads the texts, state, geometry or pixels
 * that the views expose. The helpers at the top build records and measure what a widget paints.
 */
#include "fakes/FakeGeocoder.h"
#include "fakes/FakeLocationProvider.h"
#include "features/weather/WeatherCollapsedView.h"
#include "features/weather/WeatherExpandedView.h"
#include "features/weather/WeatherHoverIndicator.h"
#include "features/weather/WeatherManager.h"
#include "harness/WebTestFixture.h"
#include "models/NotchState.h"
#include "shell/HoverWidgetViews.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/Managers.h"
#include "shell/PanelRoutes.h"
#include "support/JsonCodec.h"
#include "support/Symbols.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QTimeZone>
#include <QTimer>

#include <memory>

namespace {

// A fixed instant that serves as the clock's start and as every record's lastUpdated, so each age
// is an addSecs offset from it.
const QDateTime kUpdated(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());

// Members are built in declaration order and destroyed in reverse, so the manager, declared last,
// is destroyed before the defaults, fakes and fixture it points to.
struct Scene {
    WebTestFixture f;
    FakeLocationProvider location;
    FakeGeocoder geocoder;
    // The manager and each panel read the clock through a lambda that captures this, so assigning
    // s.now takes effect on the next read, and the Scene must outlive both.
    QDateTime now = kUpdated;
    std::unique_ptr<WeatherManager> manager;

    // A manager that restores this record from the cache (none: nothing cached).
    explicit Scene(std::optional<WeatherData> cached = std::nullopt) {
        // The keys are written before the manager exists at the end of the constructor, so they
        // are already in place when it is built.
        if (cached) {
            f.defaults.setDouble("weather_temperature", cached->temperature);
            f.defaults.setDouble("weather_feelsLike", cached->feelsLike);
            f.defaults.setInteger("weather_humidity", cached->humidity);
            f.defaults.setDouble("weather_windSpeed", cached->windSpeed);
            f.defaults.setInteger("weather_weatherCode", cached->weatherCode);
            f.defaults.setBool("weather_isDay", cached->isDay);
            // The date is stored as a double of seconds counted by JsonCodec from its reference
            // date, not as a QDateTime.
            f.defaults.setDouble("weather_lastUpdated",
                                 JsonCodec::secondsSinceReferenceDate(cached->lastUpdated));
            f.defaults.setString("weather_locationName", cached->locationName);
        }
        manager = std::make_unique<WeatherManager>(&f.defaults, &location, &geocoder, &f.services,
                                                   [this] { return now; });
    }
    // The panel shares the Scene's clock and is shown at 542 by 130, so isVisible checks on its
    // children are meaningful. The caller must declare it after the Scene so it is destroyed
    // first.
    std::unique_ptr<WeatherExpandedView> panel() {
        auto view = std::make_unique<WeatherExpandedView>(manager.get(), [this] { return now; });
        view->resize(542, 130);
        view->show();
        return view;
    }
};

// Fixed extras make the chip texts predictable: a temperature of 72.5 gives a feels-like value of
// 70.9, shown as "71°"; humidity 81 shows as "81%"; wind 12.4 shows as "12".
WeatherData record(double temperature, qint64 code, bool isDay, const QString& place) {
    WeatherData data;
    data.temperature = temperature;
    data.feelsLike = temperature - 1.6;
    data.humidity = 81;
    data.windSpeed = 12.4;
    data.weatherCode = code;
    data.isDay = isDay;
    data.lastUpdated = kUpdated;
    data.locationName = place;
    return data;
}

// grab paints the widget and its children into a pixmap, and the colour is read at the given point
// of that image.
QColor pixelAt(QWidget& widget, const QPoint& point) {
    return widget.grab().toImage().pixelColor(point);
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect paintedRect(const QImage& image) {
    // A default QRect is null, and uniting a null rect with another yields the other, so the first
    // painted pixel seeds the result. An image with no painted pixel leaves it empty. Every pixel
    // is visited, so this suits only small images such as chip symbols.
    QRect painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                painted |= QRect(x, y, 1, 1);
    return painted;
}

// The widget alone, without what lies behind it, painted at a pixel ratio.
QImage renderAt(QWidget* widget, qreal ratio) {
    // The pixmap holds widget size times ratio physical pixels, and setting the ratio lets the
    // widget paint in logical coordinates. The transparent fill, with only DrawChildren and no
    // window background, leaves nonzero alpha only where the widget itself paints. The ARGB32
    // conversion matches the reference image's format so the two compare pixel for pixel.
    QPixmap canvas(widget->size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    widget->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    return canvas.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class WeatherViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void updatedAgo_data();
    void updatedAgo();
    void gradientColors_data();
    void gradientColors();
    void placeWithoutReadingShowsLoadingThenUnavailable();
    void noPlaceSaysHowToAddOne();
    void panelShowsTheRecordAndSteersThePlaces();
    void absurdReadingsReadAsUnknown_data();
    void absurdReadingsReadAsUnknown();
    void ageTextFollowsTheClockOnScreen();
    void compactTextsRoundAwayFromZero();
    void conditionSymbolStaysClearOfTheChips_data();
    void conditionSymbolStaysClearOfTheChips();
    void chipSymbolsAreWholeAndSharp_data();
    void chipSymbolsAreWholeAndSharp();
    void hoverWidgetAppearsWithAPlaceAndOpensThePanel();
};

// Each row is a clock offset from the update time and the expected text. 89 s is 1.48 min and
// rounds to 1, while 90 s is 1.5 and rounds up to 2; 150 min is 2.5 h and rounds to 3 h. A
// negative age, with the clock before the update, still reads "just now".
void WeatherViewsTest::updatedAgo_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Rounded to the nearest minute, then hour, as every panel tells an age.
    QTest::newRow("29 s") << 29 << "Updated just now";
    QTest::newRow("30 s") << 30 << "Updated 1 min ago";
    QTest::newRow("89 s") << 89 << "Updated 1 min ago";
    QTest::newRow("90 s") << 90 << "Updated 2 min ago";
    QTest::newRow("150 min") << 150 * 60 << "Updated 3 h ago";
    QTest::newRow("in the future") << -600 << "Updated just now";
}

void WeatherViewsTest::updatedAgo() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    // updatedAgoString is static: it takes the update time and the current time, so no view or
    // manager is needed.
    QCOMPARE(WeatherExpandedView::updatedAgoString(kUpdated, kUpdated.addSecs(seconds)), text);
}

// The colours are built from float components, and QCOMPARE checks them exactly. Code 81 must give
// the same pair as 61. Codes 100 and -1 share one pair across day and night. Code 99 is the one
// row whose second colour is lighter than its first.
void WeatherViewsTest::gradientColors_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("isDay");
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    const auto c = [](double r, double g, double b) { return QColor::fromRgbF(r, g, b); };
    QTest::newRow("0 day") << qint64(0) << true << c(0.95, 0.7, 0.2) << c(0.9, 0.4, 0.1);
    QTest::newRow("2 night") << qint64(2) << false << c(0.12, 0.15, 0.3) << c(0.1, 0.1, 0.22);
    QTest::newRow("3 night as day")
        << qint64(3) << false << c(0.35, 0.38, 0.45) << c(0.25, 0.28, 0.35);
    QTest::newRow("61 rain") << qint64(61) << true << c(0.15, 0.25, 0.5) << c(0.1, 0.18, 0.38);
    QTest::newRow("81 showers, as rain")
        << qint64(81) << true << c(0.15, 0.25, 0.5) << c(0.1, 0.18, 0.38);
    QTest::newRow("77 snow grains")
        << qint64(77) << true << c(0.5, 0.55, 0.65) << c(0.35, 0.4, 0.5);
    QTest::newRow("99") << qint64(99) << true << c(0.15, 0.1, 0.3) << c(0.25, 0.15, 0.4);
    QTest::newRow("100") << qint64(100) << true << c(0.2, 0.2, 0.25) << c(0.15, 0.15, 0.2);
    QTest::newRow("-1") << qint64(-1) << false << c(0.2, 0.2, 0.25) << c(0.15, 0.15, 0.2);
}

void WeatherViewsTest::gradientColors() {
    QFETCH(qint64, code);
    QFETCH(bool, isDay);
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    const auto [top, bottom] = WeatherExpandedView::gradientColors(code, isDay);
    QCOMPARE(top, first);
    QCOMPARE(bottom, second);
}

// The two queued responses are consumed in order: the success by Oslo's fetch and the 500 by
// Lima's. Berlin comes only from the cache.
void WeatherViewsTest::placeWithoutReadingShowsLoadingThenUnavailable() {
    Scene s(record(18, 0, true, "Berlin"));
    QVERIFY(s.f.listening);
    s.f.server.queueResponse("/v1/forecast",
                             LocalHttpServer::Response::json(
                                 R"({"current":{"temperature_2m":5,"apparent_temperature":3,)"
                                 R"("relative_humidity_2m":50,"wind_speed_10m":4,)"
                                 R"("weather_code":3,"is_day":1}})",
                                 200, 300));
    // A 500 with an empty body is the failure that Lima's fetch runs into below.
    s.f.server.queueResponse("/v1/forecast", LocalHttpServer::Response::json("{}", 500));
    s.manager->appendSavedLocation({QUuid::createUuid(), "Oslo", 59.9, 10.7});
    s.manager->appendSavedLocation({QUuid::createUuid(), "Lima", -12.05, -77.04});
    // At 30 s past kUpdated, Berlin's cached reading would read "Updated 1 min ago", so the "just
    // now" expected for Oslo below shows that a fetched reading's age is not measured from
    // kUpdated.
    s.now = kUpdated.addSecs(30);
    auto panel = s.panel();
    WeatherHoverIndicator hover(s.manager.get());
    QCOMPARE(panel->temperatureText(), QString("18"));

    // A step to Oslo shows Oslo's name and that its weather is on its way,
    // never Berlin's numbers; nor does the hover bar.
    QTest::mouseClick(panel->findChild<QAbstractButton*>("nextLocation"), Qt::LeftButton);
    // Checked right after the click, before the event loop runs, so the request cannot have been
    // answered yet.
    QVERIFY(panel->isShowingLoading());
    QVERIFY(!panel->isShowingReading());
    QCOMPARE(panel->placeText(), QString("Oslo"));
    QCOMPARE(panel->statusText(), QString("Loading weather..."));
    QCOMPARE(panel->updatedAgoText(), QString());
    QCOMPARE(hover.temperatureText(), QString("--°"));
    // QTRY_VERIFY spins the event loop until the response is handled or the default timeout
    // passes.
    QTRY_VERIFY(panel->isShowingReading());
    QCOMPARE(panel->temperatureText(), QString("5"));
    QCOMPARE(panel->placeText(), QString("Oslo"));
    QCOMPARE(panel->updatedAgoText(), QString("Updated just now"));
    QCOMPARE(hover.temperatureText(), QString("5°"));

    // Lima's fetch fails: its name stays, with no numbers and no age.
    QTest::mouseClick(panel->findChild<QAbstractButton*>("nextLocation"), Qt::LeftButton);
    // The test waits on the manager, not the view, since the failure leaves the view in neither
    // the loading nor the reading state.
    QTRY_VERIFY(!s.manager->isLoading());
    QVERIFY(!panel->isShowingReading());
    QVERIFY(!panel->isShowingLoading());
    QCOMPARE(panel->statusText(), QString("Weather unavailable"));
    QCOMPARE(panel->placeText(), QString("Lima"));
    QCOMPARE(panel->updatedAgoText(), QString());
    QVERIFY(panel->findChild<QAbstractButton*>("refreshButton")->isVisible());
    // Three dots: the own-position page plus the two saved cities, matching zero dots with no
    // place and two with one city in the next test.
    QCOMPARE(panel->pageDotCount(), 3);

    // A first fetch at the own position shows it under "Current Location".
    Scene fresh;
    // setResponse answers every request alike. A 200 with no "current" object still ends as
    // "Weather unavailable" below.
    fresh.f.server.setResponse("/v1/forecast", LocalHttpServer::Response::json("{}", 200, 300));
    auto loading = fresh.panel();
    fresh.manager->start();
    // The delivered position starts the first fetch; the place reads "Current Location" while it
    // is loading.
    fresh.location.deliverLocation(1, 2);
    QVERIFY(loading->isShowingLoading());
    QCOMPARE(loading->placeText(), QString("Current Location"));
    QTRY_VERIFY(!fresh.manager->isLoading());
    QCOMPARE(loading->statusText(), QString("Weather unavailable"));
}

void WeatherViewsTest::noPlaceSaysHowToAddOne() {
    Scene s;
    // With location access denied and no saved city, there is no place to fetch for.
    s.location.setStatus(LocationProvider::AuthorizationStatus::denied);
    s.manager->start();
    s.now = kUpdated.addSecs(180);
    auto panel = s.panel();
    // Nothing fetched: no numbers, no condition, no age.
    QVERIFY(!panel->isShowingReading());
    QVERIFY(!panel->isShowingLoading());
    QVERIFY(!panel->findChild<QLabel*>("temperature")->isVisible());
    QVERIFY(!panel->findChild<QLabel*>("description")->isVisible());
    QCOMPARE(panel->statusText(), QString("No place yet"));
    QCOMPARE(panel->statusDetailText(), QString("Add a city in Settings › Features"));
    QVERIFY(panel->findChild<QLabel*>("statusDetail")->isVisible());
    QCOMPARE(panel->placeText(), QString());
    QCOMPARE(panel->updatedAgoText(), QString());
    QCOMPARE(panel->pageDotCount(), 0);
    WeatherCollapsedView compact(s.manager.get());
    QCOMPARE(compact.temperatureText(), QString("--°"));

    // With a saved city there is somewhere to go.
    s.manager->appendSavedLocation({QUuid::createUuid(), "Oslo", 59.9, 10.7});
    // No QTRY here: the panel's texts and dots update as soon as the city is appended.
    QCOMPARE(panel->statusText(), QString("No position available"));
    QCOMPARE(panel->pageDotCount(), 2);
    QVERIFY(panel->findChild<QAbstractButton*>("nextLocation")->isVisible());
}

void WeatherViewsTest::panelShowsTheRecordAndSteersThePlaces() {
    // 72.5 is a value with exactly half, to show the panel's rounding. Code 0 at night is checked
    // by colour below.
    Scene s(record(72.5, 0, false, "Berlin"));
    QVERIFY(s.f.listening);
    s.f.server.setResponse("/v1/forecast",
                           LocalHttpServer::Response::json(
                               R"({"current":{"temperature_2m":5,"apparent_temperature":3,)"
                               R"("relative_humidity_2m":50,"wind_speed_10m":4,)"
                               R"("weather_code":3,"is_day":1}})"));
    for (const char* name : {"Oslo", "Lima", "Pune"})
        s.manager->appendSavedLocation({QUuid::createUuid(), name, 10, 20});
    auto panel = s.panel();
    QCOMPARE(panel->temperatureText(), QString("72")); // "%.0f": halves to even
    QCOMPARE(panel->descriptionText(), QString("Clear Sky"));
    QCOMPARE(panel->placeText(), QString("Berlin"));
    QCOMPARE(panel->chipValue("feelsChip"), QString("71°"));
    QCOMPARE(panel->chipValue("humidityChip"), QString("81%"));
    QCOMPARE(panel->chipValue("windChip"), QString("12"));
    // Four pages: the cached place on page 0, then Oslo, Lima and Pune as pages 1 to 3.
    QCOMPARE(panel->pageDotCount(), 4);
    QCOMPARE(panel->currentPageDot(), 0);
    // Night colours of code 0: deep blue.
    const QColor corner = pixelAt(*panel, QPoint(8, 8));
    // Only the relation of blue to red is checked, which holds for the night pair of code 0
    // without tying the test to exact blended pixels.
    QVERIFY2(corner.blue() > corner.red(), qPrintable(corner.name()));

    // The chevrons step through the ring; the name shows at once.
    auto* next = panel->findChild<QAbstractButton*>("nextLocation");
    auto* previous = panel->findChild<QAbstractButton*>("previousLocation");
    QVERIFY(next->isVisible() && !next->accessibleName().isEmpty());
    // Two steps forward from page 0 reach Lima on page 2; one step back reaches Oslo. Each name is
    // checked before any fetch is allowed to finish.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(s.manager->currentLocationIndex(), qint64(2));
    QCOMPARE(panel->currentPageDot(), 2);
    QCOMPARE(panel->placeText(), QString("Lima"));
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(panel->currentPageDot(), 1);
    QCOMPARE(panel->placeText(), QString("Oslo"));
    QTRY_VERIFY(!s.manager->isLoading());
    QVERIFY(panel->isShowingReading());

    // The refresh button asks again for the shown place, without a progress sign.
    const qsizetype before = s.f.server.requests().size();
    QTest::mouseClick(panel->findChild<QAbstractButton*>("refreshButton"), Qt::LeftButton);
    QVERIFY(s.manager->isLoading());
    // The manager is loading, yet the loading state stays off because a reading is already on
    // screen.
    QVERIFY(!panel->isShowingLoading());
    QTRY_COMPARE(s.f.server.requests().size(), before + 1);
}

void WeatherViewsTest::absurdReadingsReadAsUnknown_data() {
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("feelsLike");
    QTest::addColumn<qint64>("humidity");
    QTest::addColumn<double>("wind");
    // Order of the list: panel temperature, feels chip, humidity chip, wind chip, then the compact
    // temperature.
    QTest::addColumn<QStringList>("shown"); // temperature, feels, humidity, wind, compact
    // Only the temperature is out of range, and only the temperature-based texts show "--"; the
    // other chips keep their values.
    QTest::newRow("a temperature from a faulty server")
        << 1.8e300 << 20.0 << qint64(50) << 10.0 << QStringList{"--", "20°", "50%", "10", "--°"};
    QTest::newRow("every value beyond reason") << -1e300 << 1e300 << qint64(1000000000) << 1e300
                                               << QStringList{"--", "--°", "--%", "--", "--°"};
    // These extremes still display as numbers, so out-of-range detection must lie beyond them.
    QTest::newRow("far but possible") << 134.0 << -128.0 << qint64(100) << 408.0
                                      << QStringList{"134", "-128°", "100%", "408", "134°"};
}

void WeatherViewsTest::absurdReadingsReadAsUnknown() {
    QFETCH(double, temperature);
    QFETCH(double, feelsLike);
    QFETCH(qint64, humidity);
    QFETCH(double, wind);
    QFETCH(QStringList, shown);
    // Code 2 by day; only the four measured values vary from row to row.
    WeatherData reading = record(temperature, 2, true, "Oslo");
    reading.feelsLike = feelsLike;
    reading.humidity = humidity;
    reading.windSpeed = wind;
    Scene s(reading);
    auto panel = s.panel();
    WeatherCollapsedView compact(s.manager.get());
    QCOMPARE((QStringList{panel->temperatureText(), panel->chipValue("feelsChip"),
                          panel->chipValue("humidityChip"), panel->chipValue("windChip"),
                          compact.temperatureText()}),
             shown);
}

void WeatherViewsTest::ageTextFollowsTheClockOnScreen() {
    Scene s(record(10, 3, true, "Oslo"));
    // At 29 s the age is "just now"; at 31 s it rounds to "1 min", per the updatedAgo rows.
    s.now = kUpdated.addSecs(29);
    auto panel = s.panel();
    QCOMPARE(panel->updatedAgoText(), QString("Updated just now"));
    // About a second later the age rounds to a minute; the panel notices by itself.
    s.now = kUpdated.addSecs(31);
    // Nothing prods the panel after the clock moves, so the new text within 3 s must come from the
    // panel's own refresh.
    QTRY_COMPARE_WITH_TIMEOUT(panel->updatedAgoText(), QString("Updated 1 min ago"), 3000);
    // Off screen nothing ticks.
    panel->hide();
    const auto timers = panel->findChildren<QTimer*>();
    for (const QTimer* timer : timers) {
        // Only single-shot timers are checked: once the panel is hidden, none of them may still be
        // waiting to fire.
        if (timer->isSingleShot())
            QVERIFY(!timer->isActive());
    }
}

void WeatherViewsTest::compactTextsRoundAwayFromZero() {
    Scene s(record(72.5, 2, false, "Oslo"));
    WeatherCollapsedView compact(s.manager.get());
    WeatherHoverIndicator hover(s.manager.get());
    // The compact view rounds 72.5 away from zero to "73", while the panel shows "72" for the same
    // record. The hover view of -2.5 shows "-3°" in the last test.
    QCOMPARE(compact.temperatureText(), QString("73°"));
    QCOMPARE(compact.symbolName(), QString("cloud.moon.fill"));
    QCOMPARE(hover.temperatureText(), QString("73°"));
    QCOMPARE(hover.symbolName(), QString("cloud.moon.fill"));
    // The accessible name joins the compact temperature with the condition text of code 2.
    QCOMPARE(hover.accessibleName(), QString("Weather: 73°, Partly Cloudy"));
}

void WeatherViewsTest::conditionSymbolStaysClearOfTheChips_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<int>("width");
    // A positive side means a square of exactly that size; -1 means narrower than watermarkSize; 0
    // means no symbol at all.
    QTest::addColumn<int>("side"); // of the symbol drawn; 0: none
    // Rain and thunderstorm symbols fill their square down to the drops.
    QTest::newRow("rain") << qint64(63) << 542 << WeatherExpandedView::watermarkSize;
    QTest::newRow("heavy rain") << qint64(65) << 542 << WeatherExpandedView::watermarkSize;
    QTest::newRow("thunderstorm") << qint64(95) << 542 << WeatherExpandedView::watermarkSize;
    QTest::newRow("thunderstorm, narrow, smaller") << qint64(95) << 330 << -1;
    QTest::newRow("thunderstorm, no room") << qint64(95) << 260 << 0;
}

void WeatherViewsTest::conditionSymbolStaysClearOfTheChips() {
    QFETCH(qint64, code);
    QFETCH(int, width);
    QFETCH(int, side);
    Scene s(record(14, code, true, "Bergen"));
    auto panel = s.panel();
    panel->resize(width, 130);
    // The window must be exposed and the content layout activated, so the resize has reached every
    // child's geometry before the symbol's rectangle is read.
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    auto* content = panel->findChild<QWidget*>("weatherContent");
    content->layout()->activate();
    const QRect symbol = panel->conditionSymbolRect();
    if (side == 0) {
        QVERIFY(symbol.isEmpty());
        return;
    }
    if (side > 0)
        QCOMPARE(symbol.size(), QSize(side, side));
    else
        QVERIFY(symbol.width() < WeatherExpandedView::watermarkSize);
    // The rectangle is compared with content->rect(), so it is taken as being in weatherContent's
    // coordinates. Each chip is mapped into the same coordinates before the overlap test.
    QVERIFY(content->rect().contains(symbol));
    for (const char* name : {"feelsChip", "humidityChip", "windChip"}) {
        const QWidget* widget = content->findChild<QWidget*>(name);
        const QRect chip(widget->mapTo(content, QPoint()), widget->size());
        QVERIFY2(!symbol.intersects(chip), name);
    }
}

void WeatherViewsTest::chipSymbolsAreWholeAndSharp_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

void WeatherViewsTest::chipSymbolsAreWholeAndSharp() {
    QFETCH(qreal, ratio);
    // Code 63 is a rain code, but only the three chips' own symbols are examined here.
    Scene s(record(14, 63, true, "Bergen"));
    auto panel = s.panel();
    const std::pair<const char*, const char*> chips[] = {
        {"feelsChip", "thermometer"}, {"humidityChip", "humidity"}, {"windChip", "wind"}};
    for (const auto& [chipName, symbolName] : chips) {
        // Each chip must own a child named "symbol"; QVERIFY2 stops with the chip's name if it is
        // missing.
        QWidget* symbol = panel->findChild<QWidget*>(chipName)->findChild<QWidget*>("symbol");
        QVERIFY2(symbol, chipName);
        const QImage image = renderAt(symbol, ratio);
        const QRect painted = paintedRect(image);
        QVERIFY2(!painted.isEmpty(), chipName);
        // A clear pixel all round: no edge of the glyph is cut off.
        QVERIFY2(image.rect().adjusted(1, 1, -1, -1).contains(painted), chipName);
        // Rendered at the device's resolution and placed at whole pixels: the
        // symbol's own rendering at that ratio, pixel for pixel.
        QColor tint(Qt::white);
        // The reference is the named symbol at 9 by 9 logical pixels in half-transparent white,
        // drawn at the same ratio. The chip's symbol must match it exactly once both are cropped
        // to their painted pixels.
        tint.setAlphaF(0.5f);
        const QImage sharp = Symbols::pixmap(symbolName, QSize(9, 9), tint, ratio)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const QRect expected = paintedRect(sharp);
        // Comparing sizes first gives a clear failure before the pixel comparison of the crops.
        QCOMPARE(painted.size(), expected.size());
        QCOMPARE(image.copy(painted), sharp.copy(expected));
    }
}

void WeatherViewsTest::hoverWidgetAppearsWithAPlaceAndOpensThePanel() {
    // No cached record and no place: the weather hover widget must stay hidden.
    Scene nameless;
    Managers managers;
    // Only the members the weather widget needs are filled in; the rest of Managers stays at its
    // defaults.
    managers.defaults = &nameless.f.defaults;
    NotchState state(&nameless.f.defaults);
    managers.notchState = &state;
    managers.weatherManager = nameless.manager.get();
    QVERIFY(!HoverWidgetVisibility::isVisible(managers, "weather"));

    // -2.5 with code 95 by day checks, through the production widget, both rounding away from zero
    // to "-3°" and the storm symbol.
    Scene s(record(-2.5, 95, true, "Oslo"));
    managers.weatherManager = s.manager.get();
    QVERIFY(HoverWidgetVisibility::isVisible(managers, "weather"));
    QWidget bar;
    // The widget is made with the bar as parent, so it lives and is shown with the bar, and its
    // indicator is found among its children.
    QWidget* widget = HoverWidgetViews::production().makeWidget("weather", managers, &bar);
    QVERIFY(widget);
    auto* indicator = widget->findChild<WeatherHoverIndicator*>();
    QCOMPARE(indicator->temperatureText(), QString("-3°"));
    QCOMPARE(indicator->symbolName(), QString("cloud.bolt.rain.fill"));
    bar.resize(200, 30);
    // The bar is sized and shown first, so grab paints an image wider than 20 pixels.
    bar.show();
    const QImage shown = widget->grab().toImage();
    QVERIFY(!shown.isNull() && shown.width() > 20);

    // A tap opens the weather panel.
    state.setActivePanel(ActivePanel::media);
    QTest::mouseClick(widget, Qt::LeftButton);
    QCOMPARE(state.expandedState(), NotchExpandedState::expanded);
    QCOMPARE(state.activePanel(), ActivePanel::weather);
    // The production routes must include weather, or the panel opened by the tap would have no
    // route.
    QVERIFY(PanelRoutes::production().contains(ActivePanel::weather));
}

TARVELO_TEST_MAIN(WeatherViewsTest)
#include "tst_weatherviews.moc"
