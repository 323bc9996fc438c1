/*
 * Builds the whole program on FakeDesktop's fakes plus fakes of its own for calendar,
 * notifications, sounds, host statistics, SMC and power, then launches it and waits until
 * launching has finished. The constructor's order matters: settings are written first, then the
 * fakes are filled, then one Platform holding every fake is handed to AppDelegate, so the delegate
 * sees all of them from its first call. After launch it answers the media manager's now-playing
 * request and waits for the calendar manager to report the upcoming event. The accessors reach
 * into the delegate's managers and window, and settle() drives every view's animations to their
 * end.
 */
#pragma once

#include "app/AppDelegate.h"
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeHostStatistics.h"
#include "fakes/FakeNotifier.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeSmcConnection.h"
#include "fakes/FakeSoundPlayer.h"
#include "features/calendar/CalendarManager.h"
#include "features/media/MediaManager.h"
#include "features/updatechecker/UpdateChecker.h"
#include "harness/FakeDesktop.h"
#include "shell/ExpandedPanelView.h"
#include "shell/NotchCollapsedView.h"
#include "shell/NotchContentView.h"
#include "shell/NotchPanel.h"
#include "shell/NotchWindowController.h"
#include "support/AppFolder.h"
#include "support/WebServices.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The whole program over fakes, launched and onboarded: every optional panel
// on, an upcoming event "Standup", a battery at 57 %, a host with a CPU,
// memory, a temperature and a network, and a track playing ("Song" by
// "Band" from "Record").
struct LaunchedProgram : FakeDesktop {
    // Stores of its own: what one test adds is not in the next one's panels.
    QTemporaryDir folder;
    FakeCalendarStore calendarStore;
    FakeNotifier notifier;
    FakeSoundPlayer sounds;
    FakeHostStatistics host;
    FakeSmcConnection smc;
    FakePowerSource power;
    // Declared after the fakes, so it is destroyed before them and never outlives the objects its
    // Platform points at.
    std::unique_ptr<AppDelegate> delegate;

    LaunchedProgram() {
        // Set before the delegate exists, so every store it opens lands in the temporary folder,
        // which QTemporaryDir removes when this object goes.
        AppFolder::setOverride(folder.path());
        defaults.setBool("hasCompletedOnboarding", true);
        for (const char* feature : {"clipboardEnabled", "pomodoroEnabled", "todoEnabled",
                                    "notesEnabled", "mirrorEnabled", "systemMonitorEnabled"})
            defaults.setBool(feature, true);
        // No web request leaves the machine: every service is a closed local port.
        for (const auto service :
             {WebServices::Service::forecast, WebServices::Service::geocoding,
              WebServices::Service::quotes, WebServices::Service::reverseGeocoding})
            defaults.setString(WebServices::addressKey(service), "http://127.0.0.1:9");
        // One event an hour from now, lasting 15 minutes, readable with full access: the
        // constructor's last wait holds until the calendar manager reports it as the next upcoming
        // event.
        calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
        CalendarStore::Event standup;
        standup.identifier = QStringLiteral("standup");
        standup.title = QStringLiteral("Standup");
        standup.startDate = QDateTime::currentDateTime().addSecs(3600);
        standup.endDate = standup.startDate.addSecs(900);
        calendarStore.setEvents({standup});
        host.ticks = HostStatistics::ProcessorTicks{100, 100, 800, 0};
        // 8 GiB in total with 3 GiB of it used.
        host.totalMemory = 8ull << 30;
        host.usedMemory = 3ull << 30;
        host.interfaces = QList<HostStatistics::InterfaceBytes>{{"eth0", 0, 0}};
        smc.setKey("TC0P", {2, "sp78", {0x2D, 0x80}});
        power.setSources(
            PowerSource::Descriptions{FakePowerSource::battery(57, false, false, 95, -1)});
        // Starts from FakeDesktop's platform and adds the fakes this struct owns.
        Platform platform = this->platform();
        platform.calendarStore = &calendarStore;
        platform.notifier = &notifier;
        platform.sounds = &sounds;
        platform.hostStatistics = &host;
        platform.smc = &smc;
        platform.powerSource = &power;
        delegate = std::make_unique<AppDelegate>(&defaults, platform);
        // Nor does the update check.
        delegate->managers().updateChecker->setUpdateSite("http://127.0.0.1:9");
        // Launching finishes asynchronously; QTRY_VERIFY keeps running the event loop until the
        // flag is set or the wait times out.
        delegate->applicationDidFinishLaunching();
        QTRY_VERIFY(delegate->hasFinishedLaunching());

        // The fetch records a request on the fake, and the answer goes to the newest one: with
        // three requests recorded, index 2.
        managers().mediaManager->fetchNowPlayingInfo();
        using S = NowPlayingService;
        nowPlaying.answerInfo({{S::titleKey, QStringLiteral("Song")},
                               {S::artistKey, QStringLiteral("Band")},
                               {S::albumKey, QStringLiteral("Record")},
                               {S::durationKey, 185.0},
                               {S::elapsedTimeKey, 10.0},
                               {S::playbackRateKey, 1.0}},
                              int(nowPlaying.infoRequests.size()) - 1);
        QTRY_VERIFY(managers().calendarManager->nextUpcomingEvent().has_value());
    }

    ~LaunchedProgram() {
        // Reset before the folder override is cleared, so the delegate's teardown still writes
        // into the temporary folder.
        delegate.reset();
        AppFolder::setOverride({});
    }

    const Managers& managers() const { return delegate->managers(); }
    NotchState* state() const { return managers().notchState; }
    NotchPanel* window() const { return delegate->notchWindowController()->window(); }
    NotchContentView* content() const { return window()->findChild<NotchContentView*>(); }
    // Every animation run to its end, and what they took away gone.
    void settle() const {
        content()->advanceAnimations(10);
        // The expanded panel exists only while the notch is expanded, hence the null check.
        if (ExpandedPanelView* panel = content()->expandedPanel())
            panel->advanceAnimations(10);
        content()->collapsedView()->advanceAnimations(10);
        // Runs the pending deleteLater calls, so views an animation removed are really gone before
        // the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
