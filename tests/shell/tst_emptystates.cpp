/*
 * Builds the whole program on a fake desktop in which every listing is empty, and checks how the
 * production panel routes render each empty panel. For each panel, the page must show exactly one
 * visible EmptyState with the panel's own text. Its label must have the same font and window-text
 * colour as the first panel's label. Program grants calendar access and switches off every
 * system-monitor module through the settings before the AppDelegate is created.
 */
#include "app/AppDelegate.h"
#include "fakes/FakeCalendarStore.h"
#include "features/systemmonitor/SystemMonitorDisplay.h"
#include "harness/FakeDesktop.h"
#include "harness/TestEnvironment.h"
#include "shell/PanelRoutes.h"
#include "ui/EmptyState.h"

#include <QLabel>

#include <memory>

namespace {
// The program's managers on fakes of the desktop, with nothing to list: no
// events, notes, tasks, stocks or clipboard entries, and no system-monitor
// module switched on.
struct Program : FakeDesktop {
    FakeCalendarStore calendarStore;
    std::unique_ptr<AppDelegate> delegate;

    Program() {
        // With access granted and no events set, the calendar page is expected to show its empty
        // state.
        calendarStore.setStatus(CalendarStore::AuthorizationStatus::fullAccess);
        // All four module keys are written as false. The system-monitor page then has no modules
        // and shows "No modules enabled".
        for (const QString& key :
             {SystemMonitorDisplay::cpuKey, SystemMonitorDisplay::memoryKey,
              SystemMonitorDisplay::networkKey, SystemMonitorDisplay::temperatureKey})
            defaults.setBool(key, false);
        // The fake desktop's platform is copied, and only its calendar store is replaced before
        // the AppDelegate is built on it.
        Platform platform = this->platform();
        platform.calendarStore = &calendarStore;
        delegate = std::make_unique<AppDelegate>(&defaults, platform);
    }
};
} // namespace

class EmptyStatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelsShareOneEmptyState();
};

// Every panel with nothing to show says so alike: in one widget, none of them
// changing its text's size or colour.
void EmptyStatesTest::panelsShareOneEmptyState() {
    // Declared first, so it is destroyed after the host and the pages built on its managers.
    Program program;
    const PanelRoutes routes = PanelRoutes::production();
    const QList<std::pair<ActivePanel, QString>> panels = {
        {ActivePanel::calendar, "No upcoming events"},
        {ActivePanel::notes, "No notes yet"},
        {ActivePanel::todo, "No tasks yet"},
        {ActivePanel::stockTicker, "No stocks added"},
        {ActivePanel::clipboard, "No clipboard history"},
        {ActivePanel::systemMonitor, "No modules enabled"},
    };
    // The host is shown so that pages shown inside it report isVisible, which needs every ancestor
    // to be shown.
    QWidget host;
    host.resize(500, 300);
    host.show();
    // Set to the first panel's label, which serves as the reference font and colour for every
    // later panel.
    QLabel* first = nullptr;
    for (const auto& [panel, text] : panels) {
        QWidget* page = routes.makePage(panel, program.delegate->managers(), &host);
        QVERIFY(page);
        page->resize(host.size());
        page->show();
        QList<EmptyState*> shown;
        // Only visible EmptyState widgets count. A page may hold hidden ones for other states.
        for (EmptyState* state : page->findChildren<EmptyState*>()) {
            if (state->isVisible())
                shown.append(state);
        }
        // Exactly one visible empty state per page. Zero or two both fail.
        QCOMPARE(shown.size(), 1);
        QLabel* label = shown.first()->textLabel();
        QCOMPARE(label->text(), text);
        if (!first)
            first = label;
        QCOMPARE(label->font(), first->font());
        QCOMPARE(label->palette().color(QPalette::WindowText),
                 first->palette().color(QPalette::WindowText));
        // The first page stays alive under the host because its label is the reference for later
        // comparisons. Every other page is deleted once checked.
        if (label != first)
            delete page;
    }
}

TARVELO_TEST_MAIN(EmptyStatesTest)
#include "tst_emptystates.moc"
