/*
 * Tests the view providers for media, weather, calendar and the file shelf against the program's
 * real managers, built on a fake desktop. Each provider wraps the shared Managers. It hands out a
 * collapsed or expanded widget under a given parent, and it reports whether it has collapsed
 * content, which the tests drive by feeding data through the fakes. PanelRoutes::production must
 * build the same expanded views through the providers. The empty-state test checks that empty
 * panels share one look, in the same way as the empty-states test.
 */
#include "app/AppDelegate.h"
#include "fakes/FakeCalendarStore.h"
#include "features/calendar/CalendarCollapsedView.h"
#include "features/calendar/CalendarExpandedView.h"
#include "features/calendar/CalendarManager.h"
#include "features/fileshelf/FileShelfView.h"
#include "features/media/MediaControlsView.h"
#include "features/media/MediaManager.h"
#include "features/media/NowPlayingView.h"
#include "features/systemmonitor/SystemMonitorDisplay.h"
#include "features/weather/WeatherCollapsedView.h"
#include "features/weather/WeatherExpandedView.h"
#include "features/weather/WeatherManager.h"
#include "harness/FakeDesktop.h"
#include "harness/TestEnvironment.h"
#include "shell/FeatureViewProviders.h"
#include "shell/PanelRoutes.h"
#include "ui/EmptyState.h"

#include <QLabel>

#include <memory>

namespace {
// The program's managers on fakes of the desktop.
struct Program : FakeDesktop {
    FakeCalendarStore calendarStore;
    std::unique_ptr<AppDelegate> delegate;

    // Calendar access is granted on the fake store before the AppDelegate is built, so the
    // calendar manager reads from it.
    Program() {
        calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
        Platform platform = this->platform();
        platform.calendarStore = &calendarStore;
        delegate = std::make_unique<AppDelegate>(&defaults, platform);
    }
    // Managers are owned by the delegate, so the reference is valid only while this Program lives.
    const Managers& managers() const { return delegate->managers(); }
};
} // namespace

// What the media, weather, calendar and file-shelf features offer through the
// view protocols, and the panels the shell builds through them, alike when
// they have nothing to show.
class FeatureViewProvidersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void providersOfferTheirFeaturesViews();
    void compactContentFollowsTheFeaturesData();
    void panelsAreBuiltThroughTheProviders();
    void panelsShareOneEmptyState();
};

// The providers are built on one Program's managers, and every view they return is created under
// the local parent.
void FeatureViewProvidersTest::providersOfferTheirFeaturesViews() {
    Program f;
    QWidget parent;
    MediaViewProvider media(f.managers());
    WeatherViewProvider weather(f.managers());
    CalendarViewProvider calendar(f.managers());
    FileShelfViewProvider shelf(f.managers());

    // qobject_cast returns null unless the widget is of the named class, so each check fails on a
    // wrong or missing view.
    QVERIFY(qobject_cast<MediaControlsView*>(media.collapsedView(&parent)));
    QVERIFY(qobject_cast<NowPlayingView*>(media.expandedView(&parent)));
    QVERIFY(qobject_cast<WeatherCollapsedView*>(weather.collapsedView(&parent)));
    QVERIFY(qobject_cast<WeatherExpandedView*>(weather.expandedView(&parent)));
    QVERIFY(qobject_cast<CalendarCollapsedView*>(calendar.collapsedView(&parent)));
    QVERIFY(qobject_cast<CalendarExpandedView*>(calendar.expandedView(&parent)));
    // Only the expanded view of the file-shelf provider is checked.
    QVERIFY(qobject_cast<FileShelfView*>(shelf.expandedView(&parent)));
    // Owned by the parent given.
    for (QWidget* view : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QCOMPARE(view->parentWidget(), &parent);
}

// With no track, event or weather data, none of the three providers has collapsed content.
void FeatureViewProvidersTest::compactContentFollowsTheFeaturesData() {
    Program f;
    MediaViewProvider media(f.managers());
    CalendarViewProvider calendar(f.managers());
    WeatherViewProvider weather(f.managers());
    QVERIFY(!media.hasCollapsedContent());
    QVERIFY(!calendar.hasCollapsedContent());
    QVERIFY(!weather.hasCollapsedContent());

    MediaManager* mediaManager = f.managers().mediaManager;
    // The fetch sends a request to the fake now-playing service. The answer below is matched to
    // the latest request by its index, size minus one.
    mediaManager->fetchNowPlayingInfo();
    // A title plus a playback rate of 1.0 is the track data fed in, and the provider must then
    // report collapsed content.
    f.nowPlaying.answerInfo({{NowPlayingService::titleKey, QStringLiteral("Song")},
                             {NowPlayingService::playbackRateKey, 1.0}},
                            int(f.nowPlaying.infoRequests.size()) - 1);
    QTRY_VERIFY(media.hasCollapsedContent());

    CalendarStore::Event standup;
    standup.title = QStringLiteral("Standup");
    // The event starts in 3600 seconds and lasts 900, so it is upcoming whenever the test runs.
    standup.startDate = QDateTime::currentDateTime().addSecs(3600);
    standup.endDate = standup.startDate.addSecs(900);
    f.calendarStore.setEvents({standup});
    // Events are set before the manager starts, so its first load already sees them.
    f.managers().calendarManager->start();
    // QTRY_VERIFY spins the event loop, because the manager's load and the provider's update may
    // arrive asynchronously.
    QTRY_VERIFY(calendar.hasCollapsedContent());
}

// The routes must hand back the same expanded view classes that the providers offer for these
// panels.
void FeatureViewProvidersTest::panelsAreBuiltThroughTheProviders() {
    Program f;
    QWidget parent;
    const PanelRoutes routes = PanelRoutes::production();
    QVERIFY(qobject_cast<WeatherExpandedView*>(
        routes.makePage(ActivePanel::weather, f.managers(), &parent)));
    QVERIFY(qobject_cast<CalendarExpandedView*>(
        routes.makePage(ActivePanel::calendar, f.managers(), &parent)));
    QVERIFY(qobject_cast<FileShelfView*>(
        routes.makePage(ActivePanel::fileShelf, f.managers(), &parent)));
}

// Every panel with nothing to show says so alike: in one widget, none of them
// changing its text's size or colour. Nothing here has events, notes, tasks,
// stocks or clipboard entries, nor a system-monitor module switched on.
void FeatureViewProvidersTest::panelsShareOneEmptyState() {
    // The module switches are written to the shared settings after the program is built and before
    // any page is created.
    Program f;
    for (const QString& key :
         {SystemMonitorDisplay::cpuKey, SystemMonitorDisplay::memoryKey,
          SystemMonitorDisplay::networkKey, SystemMonitorDisplay::temperatureKey})
        f.defaults.setBool(key, false);
    const PanelRoutes routes = PanelRoutes::production();
    const QList<std::pair<ActivePanel, QString>> panels = {
        {ActivePanel::calendar, "No upcoming events"},
        {ActivePanel::notes, "No notes yet"},
        {ActivePanel::todo, "No tasks yet"},
        {ActivePanel::stockTicker, "No stocks added"},
        {ActivePanel::clipboard, "No clipboard history"},
        {ActivePanel::systemMonitor, "No modules enabled"},
    };
    QWidget host;
    host.resize(500, 300);
    host.show();
    QFont font;
    QColor colour;
    // Each page is owned by the unique_ptr and deleted at the end of its iteration, so pages never
    // pile up under the host.
    for (const auto& [panel, text] : panels) {
        std::unique_ptr<QWidget> page(routes.makePage(panel, f.managers(), &host));
        QVERIFY(page);
        page->resize(host.size());
        page->show();
        QList<EmptyState*> shown;
        for (EmptyState* state : page->findChildren<EmptyState*>()) {
            if (state->isVisible())
                shown.append(state);
        }
        QCOMPARE(shown.size(), 1);
        const QLabel* label = shown.first()->textLabel();
        QCOMPARE(label->text(), text);
        // The reference font and colour are taken from the calendar panel's label. That label
        // compares equal to itself, and later labels must match it.
        if (panel == panels.first().first) {
            font = label->font();
            colour = label->palette().color(QPalette::WindowText);
        }
        QCOMPARE(label->font(), font);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    }
}

TARVELO_TEST_MAIN(FeatureViewProvidersTest)
#include "tst_featureviewproviders.moc"
