/*
 * Tests the clock views against a TimeManager whose current instant and local time zone come from
 * fields the test sets, so every expected text is computed from a fixed moment. Each test builds a
 * Clock, puts the hover indicator, the expanded panel or a ShrinkingLabel on it, then changes
 * `now` or `zone` and calls `tick()` to push the change into the views. The views read the manager
 * only when it ticks or when they first show. All expected strings assume US English unless a test
 * sets another default locale and restores it.
 */
#include "features/time/TimeExpandedView.h"
#include "features/time/TimeHoverIndicator.h"
#include "features/time/TimeManager.h"
#include "harness/TestEnvironment.h"
#include "ui/ShrinkingLabel.h"

#include <QLabel>
#include <QLocale>

#include <memory>

namespace {

// A controllable clock: 14:05:09 UTC on a Monday in January, seen from Paris, which is then UTC+1.
struct Clock {
    QDateTime now = QDateTime(QDate(2024, 1, 15), QTime(14, 5, 9), Qt::UTC);
    QTimeZone zone{QByteArray("Europe/Paris")};
    // The lambdas capture `this` and read the fields at each call, so a test changes `now` or
    // `zone` and the next `tick()` shows it.
    TimeManager manager{[this] { return now; }, [this] { return zone; }};
};

// Finds the first QLabel with this object name among all descendants of `parent`, however deep,
// and returns its text.
QString labelText(QWidget* parent, const char* name) {
    return parent->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

class TimeViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the default locale so that 12-hour times with AM/PM and English day and month names
    // are what the views produce.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void hoverWidgetShowsTheCompactTime();
    void panelShowsLocalTimeAndNearbyZones();
    void textsFollowTheLocale_data();
    void textsFollowTheLocale();
    void stoppedClockFreezesThePanel();
    void clockTicksOnlyWhileAViewIsOnScreen();
    void longCityNamesShrinkThenTruncate_data();
    void longCityNamesShrinkThenTruncate();
};

void TimeViewsTest::hoverWidgetShowsTheCompactTime() {
    Clock c;
    TimeHoverIndicator widget(&c.manager);
    widget.show();
    // 14:05 UTC plus Paris's one hour gives 15:05, shown as 3:05 PM without seconds.
    QCOMPARE(widget.timeText(), QString("3:05 PM"));
    c.now = c.now.addSecs(60);
    // Only a tick makes the widget reread the manager; changing `now` alone changes nothing on
    // screen.
    c.manager.tick();
    QCOMPARE(widget.timeText(), QString("3:06 PM"));
    QVERIFY(widget.findChild<QLabel*>("symbol")->pixmap().isNull() == false);
}

void TimeViewsTest::panelShowsLocalTimeAndNearbyZones() {
    Clock c;
    TimeExpandedView panel(&c.manager);
    panel.resize(500, 180);
    panel.show();
    // Waiting for exposure lets the layout give the zone columns their final geometry before
    // positions and widths are checked.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(labelText(&panel, "localTime"), QString("3:05:09 PM"));
    QCOMPARE(labelText(&panel, "localDate"), QString("Monday, January 15"));
    // Only the suffix is checked, so the zone's display name in front of it may vary with the
    // platform's time zone data.
    QVERIFY(labelText(&panel, "localZone").endsWith(" (UTC+1)"));
    const QStringList ids = {"Atlantic/Azores", "Europe/London", "Africa/Cairo", "Europe/Istanbul",
                             "Europe/Moscow"};
    // The ids and their order are the view's choice for a Paris zone at this instant.
    QCOMPARE(panel.shownZoneIDs(), ids);
    QWidget* london = panel.zoneColumn("Europe/London");
    QCOMPARE(london->findChild<ShrinkingLabel*>("city")->text(), QString("London"));
    QCOMPARE(labelText(london, "time"), QString("2:05 PM"));
    QCOMPARE(labelText(london, "offset"), QString("UTC+0"));
    // The columns share the width equally, in the order given.
    int left = -1;
    for (const QString& id : ids) {
        QWidget* column = panel.zoneColumn(id);
        // Each column starts strictly right of the one before, and all have the first column's
        // width.
        QVERIFY(column->x() > left);
        left = column->x();
        QCOMPARE(column->width(), panel.zoneColumn(ids.first())->width());
    }

    // Every tick redraws.
    c.now = c.now.addSecs(1);
    c.manager.tick();
    QCOMPARE(labelText(&panel, "localTime"), QString("3:05:10 PM"));
    // A daylight-saving turn shows at the first tick after it.
    c.now = QDateTime(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC);
    c.manager.tick();
    QVERIFY(labelText(&panel, "localZone").endsWith(" (UTC+2)"));
    QCOMPARE(labelText(panel.zoneColumn("Europe/London"), "offset"), QString("UTC+1"));
    QCOMPARE(labelText(panel.zoneColumn("Europe/London"), "time"), QString("1:00 PM"));
    // A row with other cities replaces its columns.
    c.zone = QTimeZone(QByteArray("Asia/Kolkata"));
    c.now = QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    // The local zone changes to Kolkata, so the panel picks a new set of neighbouring zones at
    // this tick.
    c.manager.tick();
    QCOMPARE(panel.shownZoneIDs(), (QStringList{"Europe/Istanbul", "Asia/Dubai", "Asia/Karachi",
                                                "Asia/Dhaka", "Asia/Bangkok"}));
    // Exactly five city labels remain in the row, so the London columns were removed, not kept
    // beside the new ones.
    QCOMPARE(panel.findChild<QWidget*>("zoneRow")->findChildren<ShrinkingLabel*>().size(), 5);
    QVERIFY(!panel.zoneColumn("Europe/London"));
}

void TimeViewsTest::textsFollowTheLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("london");
    // German words in German order, on a 24-hour clock without a day period.
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "15:05:09"
                           << "Montag, 15. Januar"
                           << "15:05"
                           << "14:05";
    // The C locale keeps a 24-hour clock but puts the day before the month, with English names.
    QTest::newRow("C") << QLocale::c() << "15:05:09"
                       << "Monday, 15 January"
                       << "15:05"
                       << "14:05";
}

void TimeViewsTest::textsFollowTheLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, time);
    QFETCH(QString, date);
    QFETCH(QString, compact);
    QFETCH(QString, london);
    // Set before the views are built, so both of them format with this locale from the start.
    QLocale::setDefault(locale);
    Clock c;
    TimeExpandedView panel(&c.manager);
    TimeHoverIndicator hover(&c.manager);
    panel.resize(500, 180);
    panel.show();
    QCOMPARE(labelText(&panel, "localTime"), time);
    QCOMPARE(labelText(&panel, "localDate"), date);
    QCOMPARE(labelText(panel.zoneColumn("Europe/London"), "time"), london);
    QCOMPARE(hover.timeText(), compact);
    // Restores the default for the later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TimeViewsTest::stoppedClockFreezesThePanel() {
    Clock c;
    // Started before the panel exists and stopped before any tick, so the panel keeps the texts it
    // read when it was built.
    c.manager.start();
    TimeExpandedView panel(&c.manager);
    c.manager.stop();
    c.now = c.now.addSecs(3600);
    // Spins the event loop for 20 ms so that a timer still running would get a chance to fire and
    // update the labels.
    QTest::qWait(20);
    QCOMPARE(labelText(&panel, "localTime"), QString("3:05:09 PM"));
    QCOMPARE(labelText(panel.zoneColumn("Europe/London"), "time"), QString("2:05 PM"));
}

void TimeViewsTest::clockTicksOnlyWhileAViewIsOnScreen() {
    Clock c;
    c.manager.start();
    TimeHoverIndicator widget(&c.manager);
    // Building a view is not enough; the manager ticks only while some view is shown.
    QVERIFY(!c.manager.isTicking()); // made, not shown
    // Shown after two minutes unseen: the time is that of now at once.
    c.now = c.now.addSecs(120);
    widget.show();
    QVERIFY(c.manager.isTicking());
    // 14:07 UTC in Paris is 3:07 PM: showing refreshes at once, without waiting for a tick.
    QCOMPARE(widget.timeText(), QString("3:07 PM"));
    {
        TimeExpandedView panel(&c.manager);
        panel.show();
        widget.hide();
        QVERIFY(c.manager.isTicking());
    } // the panel goes while on screen
    // Destroying a view that is on screen counts as leaving the screen, and with the hover
    // indicator hidden no view remains.
    QVERIFY(!c.manager.isTicking());

    // A view inside a window counts while the window is shown.
    QWidget window;
    // The window owns the indicator and deletes it; the indicator itself is never shown directly.
    new TimeHoverIndicator(&c.manager, &window);
    QVERIFY(!c.manager.isTicking());
    window.show();
    QVERIFY(c.manager.isTicking());
    window.hide();
    QVERIFY(!c.manager.isTicking());
}

void TimeViewsTest::longCityNamesShrinkThenTruncate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << "London" << 200 << false << false;
    // A negative width means that many pixels less than the label's size hint, here 10 px short of
    // fitting at full size.
    QTest::newRow("shrinks") << "Los Angeles" << -10 << true << false; // 10 px short
    QTest::newRow("truncates") << "Los Angeles Los Angeles" << 40 << true << true;
}

void TimeViewsTest::longCityNamesShrinkThenTruncate() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, shrunk);
    QFETCH(bool, cut);
    ShrinkingLabel label;
    QFont font = label.font();
    font.setPixelSize(20);
    label.setFont(font);
    label.setMinimumScale(0.7);
    label.setText(text);
    // Widths above zero are used as they are; others are added to the size hint's width.
    label.resize(width > 0 ? width : label.sizeHint().width() + width, 30);
    // 0.7 of the 20 px font is 14 px, the smallest size the label may use before it cuts the text.
    QVERIFY(label.shownPixelSize() >= 14); // never below 0.7 of 20
    QCOMPARE(label.shownPixelSize() < 20, shrunk);
    // U+2026 is the horizontal ellipsis that marks cut text.
    QCOMPARE(label.shownText().endsWith(QChar(0x2026)), cut);
    QCOMPARE(label.shownText() == text, !cut);
}

TARVELO_TEST_MAIN(TimeViewsTest)
#include "tst_timeviews.moc"
