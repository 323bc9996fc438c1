/*
 * Checks what a screen reader gets from the notch shell: the names, roles, values and change
 * announcements of hand-drawn labels, the media panel, the tab bar, the level overlay, the hover
 * widgets and each panel page. The helpers in the anonymous namespace walk the accessibility tree
 * from a root widget through AccessibleWalk and collect nodes by role, by name or by a missing
 * name. press drives the press action the way a screen reader would. Announcements records each
 * change event that passes through Accessibility's observer while it lives, so tests create it
 * just before the step whose announcements they check. Program launches the whole app with every
 * hover widget placed, and its show switches the notch state and lets the views settle.
 */
#include "app/AppDelegate.h"
#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "fakes/FakeCalendarStore.h"
#include "fakes/FakeHostStatistics.h"
#include "fakes/FakeNotifier.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeSmcConnection.h"
#include "fakes/FakeSoundPlayer.h"
#include "features/battery/BatteryManager.h"
#include "features/calendar/CalendarManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/media/MarqueeText.h"
#include "features/media/MediaPanelView.h"
#include "features/notes/NotesManager.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/time/TimeManager.h"
#include "features/updatechecker/UpdateChecker.h"
#include "harness/AccessibleWalk.h"
#include "harness/FakeDesktop.h"
#include "harness/LaunchedProgram.h"
#include "harness/MediaTestFixture.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "shell/ExpandedPanelView.h"
#include "shell/HudOverlayView.h"
#include "shell/NotchCollapsedView.h"
#include "shell/NotchContentView.h"
#include "shell/NotchPanel.h"
#include "shell/NotchWindowController.h"
#include "shell/PanelRoutes.h"
#include "support/AppFolder.h"
#include "support/UserDefaults.h"
#include "ui/Accessibility.h"
#include "ui/ElidedLabel.h"
#include "ui/ShrinkingLabel.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

using AccessibleWalk::accessible;
using AccessibleWalk::isControl;
using AccessibleWalk::reachable;

// Name as a screen reader reads it, taken from the widget's accessible interface rather than from
// any text the widget holds.
QString nameOf(QObject* object) {
    return accessible(object)->text(QAccessible::Name);
}

QString describe(QAccessibleInterface* node) {
    // The role as its enum number plus the object name, enough to tell in a failure message which
    // node it was.
    return QStringLiteral("%1 %2").arg(int(node->role())).arg(node->object()->objectName());
}

// Controls a screen reader would announce without a name.
QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QAccessibleInterface* node : reachable(accessible(root))) {
        // Only control roles count, and a name of nothing but whitespace counts as missing, since
        // it reads as nothing.
        if (isControl(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(describe(node));
    }
    return unnamed;
}

// What Tab stops at that a screen reader would announce without a name.
QStringList unnamedTabStops(QWidget* root) {
    QStringList unnamed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren returns descendants at every depth but not the root itself, so the root is
    // added to be checked as well.
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        // The whole TabFocus bit must be set, which StrongFocus includes and ClickFocus alone
        // lacks; hidden or disabled widgets are skipped because Tab passes over them.
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisible() &&
            widget->isEnabled() && nameOf(widget).trimmed().isEmpty())
            unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + u' ' +
                           widget->objectName());
    }
    return unnamed;
}

// The reachable node of this role and name, or nullptr.
QAccessibleInterface* find(QWidget* root, QAccessible::Role role, const QString& name) {
    // Returns the first match in walk order, so a later node with the same role and name is never
    // returned.
    for (QAccessibleInterface* node : reachable(accessible(root))) {
        if (node->role() == role && node->text(QAccessible::Name) == name)
            return node;
    }
    return nullptr;
}

QStringList namesOf(QWidget* root, QAccessible::Role role) {
    QStringList names;
    for (QAccessibleInterface* node : reachable(accessible(root))) {
        // Names are gathered in walk order, so comparing the result with a QStringList also checks
        // the order, as the media buttons and the tab names do.
        if (node->role() == role)
            names.append(node->text(QAccessible::Name));
    }
    return names;
}

void press(QAccessibleInterface* node) {
    // Fails the test if the node is null, has no action interface or does not offer press, so a
    // control that reads correctly but cannot be activated is caught.
    QVERIFY(node);
    QVERIFY(node->actionInterface());
    QVERIFY(
        node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The changes announced while it lives.
struct Announcements {
    // Each (object, event) pair in arrival order; contains asks only whether a pair occurred,
    // regardless of order or repeats.
    QList<QPair<QObject*, QAccessible::Event>> seen;
    Announcements() {
        // The observer is set through a static call, not on any one widget, so from here on every
        // announcement from any object lands in seen, and nothing raised before construction does.
        Accessibility::setObserver([this](QObject* object, QAccessible::Event event) {
            seen.append({object, event});
        });
    }
    // Resets the observer so that no later announcement writes into a list that no longer exists.
    ~Announcements() { Accessibility::setObserver({}); }
    bool contains(QObject* object, QAccessible::Event event) const {
        return seen.contains(qMakePair(object, event));
    }
};

// The whole program, with every hover widget placed.
struct Program : LaunchedProgram {
    Program() {
        HoverLayoutManager* layout = managers().hoverLayoutManager;
        // Only hidden placements are toggled, so every hover widget ends up visible whatever the
        // saved layout held; toggling a visible one would hide it.
        for (const HoverWidgetPlacement& placement : layout->placements()) {
            if (!placement.isVisible)
                layout->toggleVisibility(placement.id);
        }
    }
    void show(NotchExpandedState expanded) {
        // settle lets the views catch up with the new state before the caller inspects them.
        state()->setExpandedState(expanded);
        settle();
    }
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textComponentsReadTheirText_data();
    void textComponentsReadTheirText();
    void mediaPanelReadsTheTrackAndItsControls();
    void tabsArePageTabsOfTheirPanels();
    void overlayReadsAsALevel();
    void hoverWidgetsReadWhatTheyShow();
    void everyControlOfTheNotchHasAName();
    void scrollingAreasTabStopsAtAreNamed();
};

// Each row supplies a factory that builds the widget with its first text and a setter for later
// texts; the static casts rely on each setter receiving the widget its own factory built.
void AccessibilityTest::textComponentsReadTheirText_data() {
    using Make = std::function<QWidget*(const QString&)>;
    using Set = std::function<void(QWidget*, const QString&)>;
    QTest::addColumn<Make>("make");
    QTest::addColumn<Set>("setText");
    QTest::newRow("elided label") << Make([](const QString& text) {
        auto* label = new ElidedLabel;
        label->setText(text);
        return label;
    }) << Set([](QWidget* w, const QString& text) { static_cast<ElidedLabel*>(w)->setText(text); });
    QTest::newRow("scrolling title") << Make([](const QString& text) {
        return new MarqueeText(text, QFont(), Qt::white);
    }) << Set([](QWidget* w, const QString& text) { static_cast<MarqueeText*>(w)->setText(text); });
    QTest::newRow("shrinking label") << Make([](const QString& text) {
        auto* label = new ShrinkingLabel;
        label->setText(text);
        return label;
    }) << Set([](QWidget* w, const QString& text) {
        static_cast<ShrinkingLabel*>(w)->setText(text);
    });
}

// Drawn by hand, read as static text: the name is the text set, on one line
// and bounded, and every change is announced.
void AccessibilityTest::textComponentsReadTheirText() {
    using Make = std::function<QWidget*(const QString&)>;
    using Set = std::function<void(QWidget*, const QString&)>;
    QFETCH(Make, make);
    QFETCH(Set, setText);
    // Owned here because it has no parent. The 40x16 box is far narrower than the text, so the
    // full name checked below shows that the name is the text set, not the part drawn.
    std::unique_ptr<QWidget> widget(make(QStringLiteral("Morning run")));
    widget->resize(40, 16);
    widget->show();
    QCOMPARE(accessible(widget.get())->role(), QAccessible::StaticText);
    QCOMPARE(nameOf(widget.get()), QStringLiteral("Morning run"));

    Announcements announced;
    // The recorder starts only now, so the NameChanged checked below must come from this setText;
    // the newline is expected to be read as a space.
    setText(widget.get(), QStringLiteral("Evening swim\nwith friends"));
    QCOMPARE(nameOf(widget.get()), QStringLiteral("Evening swim with friends"));
    QVERIFY(announced.contains(widget.get(), QAccessible::NameChanged));

    // A 200000-character text tests the bound: the name is cut to Accessibility::nameCharacters
    // characters and ends in one ellipsis character, so its length is that bound plus one.
    setText(widget.get(), QString(200000, QChar(u'a')));
    const QString name = nameOf(widget.get());
    QCOMPARE(name.size(), Accessibility::nameCharacters + 1);
    QVERIFY(name.endsWith(QChar(0x2026)));
}

void AccessibilityTest::mediaPanelReadsTheTrackAndItsControls() {
    MediaTestFixture media;
    MediaPanelView view(&media.manager, &media.theme);
    view.resize(500, 160);
    view.show();
    // The track is served only after the view is shown, so the view must pick up a track that
    // arrives later.
    media.serve(MediaTestFixture::Track{});

    // Other static texts may be present, so only containment is checked for the title, the artist
    // and the album.
    QStringList texts = namesOf(&view, QAccessible::StaticText);
    for (const char* shown : {"Song", "Band", "Record"})
        QVERIFY2(texts.contains(QString::fromLatin1(shown)), shown);
    // Exactly these three buttons, in this order, with no other button under the view.
    QCOMPARE(namesOf(&view, QAccessible::Button),
             (QStringList{"Previous track", "Pause", "Next track"}));
    QAccessibleInterface* progress = find(&view, QAccessible::ProgressBar, "Track progress");
    QVERIFY(progress);
    QVERIFY(progress->valueInterface());
    // Compared exactly as a double, so the view must report the same fraction this expression
    // computes, not a percentage.
    QCOMPARE(progress->valueInterface()->currentValue().toDouble(), 10.0 / 185);

    // Pressed by a screen reader: the command goes out and the button now
    // offers the other action.
    Announcements announced;
    press(find(&view, QAccessible::Button, "Pause"));
    // QTRY_COMPARE polls because the command may reach the service after press returns; exactly
    // one togglePlayPause must go out.
    QTRY_COMPARE(media.service.commands,
                 QList<NowPlayingService::Command>{NowPlayingService::Command::togglePlayPause});
    // Looked up again by its new name; the NameChanged must be on the object that now carries that
    // name.
    QAccessibleInterface* play = find(&view, QAccessible::Button, "Play");
    QVERIFY(play);
    QVERIFY(announced.contains(play->object(), QAccessible::NameChanged));

    // The new track replaces the old texts, so the old title must be gone rather than kept beside
    // the new one.
    media.serve(MediaTestFixture::Track{}.withTitle("Other song").withAlbum(""));
    texts = namesOf(&view, QAccessible::StaticText);
    QVERIFY(texts.contains("Other song"));
    QVERIFY(!texts.contains("Song"));

    media.serveNothing();
    // With nothing playing, the placeholder is the only static text, and no control that is still
    // reachable may lack a name.
    QCOMPARE(namesOf(&view, QAccessible::StaticText), QStringList{"No media playing"});
    QVERIFY(unnamedControls(&view).isEmpty());
}

// The icon-only tabs read as page tabs named after their panels; the active
// one is selected, and pressing another switches the panel.
void AccessibilityTest::tabsArePageTabsOfTheirPanels() {
    // Builds by hand only the managers this view uses, on a fresh settings file, and routes that
    // give each panel a bare QWidget, so the tab bar is tested without real panels.
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    NotchState state(&defaults);
    ThemeManager theme(&defaults);
    PanelOrderManager order(&defaults);
    Managers managers;
    managers.defaults = &defaults;
    managers.notchState = &state;
    managers.themeManager = &theme;
    managers.panelOrderManager = &order;
    PanelRoutes routes;
    // Three routes, so the bar must offer exactly these three tabs, in this order.
    for (ActivePanel panel : {ActivePanel::media, ActivePanel::calendar, ActivePanel::notes})
        routes.add(panel, [](const Managers&, QWidget* parent) { return new QWidget(parent); });
    state.setActivePanel(ActivePanel::media);
    ExpandedPanelView view(managers, routes, {});
    view.resize(566, 220);
    view.show();

    QAccessibleInterface* bar = accessible(view.tabBar());
    QCOMPARE(bar->role(), QAccessible::PageTabList);
    QCOMPARE(namesOf(view.tabBar(), QAccessible::PageTab),
             (QStringList{"Media", "Calendar", "Notes"}));
    QAccessibleInterface* media = find(view.tabBar(), QAccessible::PageTab, "Media");
    QAccessibleInterface* calendar = find(view.tabBar(), QAccessible::PageTab, "Calendar");
    // The active panel set before construction decides which tab starts out selected.
    QVERIFY(media->state().selected);
    QVERIFY(!calendar->state().selected);

    Announcements announced;
    press(calendar);
    // No settle and no wait: pressing the tab changes the state at once.
    QCOMPARE(state.activePanel(), ActivePanel::calendar);
    QVERIFY(calendar->state().selected);
    QVERIFY(!media->state().selected);
    // Both the newly selected tab and the deselected one must announce a state change.
    QVERIFY(announced.contains(calendar->object(), QAccessible::StateChanged));
    QVERIFY(announced.contains(media->object(), QAccessible::StateChanged));
}

void AccessibilityTest::overlayReadsAsALevel() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    NotchState state(&defaults);
    // The HUD state is set before the overlay is built, so its first reading comes from state that
    // already exists.
    state.setHudType(HUDType::volume);
    state.setHudValue(0.4);
    HudOverlayView overlay(&state);
    overlay.resize(566, 120);
    overlay.show();
    QAccessibleInterface* level = accessible(&overlay);
    QCOMPARE(level->role(), QAccessible::ProgressBar);
    QCOMPARE(level->text(QAccessible::Name), QStringLiteral("Volume"));
    QCOMPARE(level->valueInterface()->currentValue().toDouble(), 0.4);
    QCOMPARE(level->childCount(), 0); // the symbol and the bar are the level itself

    Announcements announced;
    state.setHudType(HUDType::brightness);
    // A value of 1.5 is reported as 1.0, since the level is capped at 1.
    state.setHudValue(1.5);
    QCOMPARE(level->text(QAccessible::Name), QStringLiteral("Brightness"));
    QCOMPARE(level->valueInterface()->currentValue().toDouble(), 1.0);
    // Both changes are announced on the overlay itself, which is the only accessible node here.
    QVERIFY(announced.contains(&overlay, QAccessible::NameChanged));
    QVERIFY(announced.contains(&overlay, QAccessible::ValueChanged));
}

// Each hover widget is one button read as what it shows; the name follows
// the data, and pressing it opens the widget's panel like a tap.
void AccessibilityTest::hoverWidgetsReadWhatTheyShow() {
    // Hovering builds the collapsed view's bar, holding every hover widget that Program placed.
    Program program;
    program.show(NotchExpandedState::hovering);
    QWidget* bar = program.content()->collapsedView();

    const QStringList buttons = namesOf(bar, QAccessible::Button);
    // The clock's name depends on the current time, so it is built from the time manager's own
    // string rather than written out.
    const QString clock =
        QStringLiteral("Clock: ") + program.managers().timeManager->compactTimeString();
    // The bar may hold more buttons than these; each listed name must be present, and a failure
    // prints the full list.
    for (const QString& expected :
         {QStringLiteral("Media"), QStringLiteral("Pause"), clock, QStringLiteral("Focus Timer"),
          QStringLiteral("Mirror"), QStringLiteral("Next event: Standup"),
          QStringLiteral("File Shelf"), QStringLiteral("Notes"),
          QStringLiteral("Battery: 57%, On Battery"),
          QStringLiteral("System Stats: CPU 0%, Memory 3.0G, Network up/down 0K/0K, "
                         "Temperature 46\u00B0")})
        QVERIFY2(buttons.contains(expected), qPrintable(expected + " in " + buttons.join(", ")));
    // The now-playing text is a static text, separate from any button name.
    QVERIFY(namesOf(bar, QAccessible::StaticText).contains(QStringLiteral("Song \u2014 Band")));

    Announcements announced;
    // Recording started just before this, so the NameChanged checked below must come from adding
    // the note.
    program.managers().notesManager->addItem(QStringLiteral("Buy milk"));
    QAccessibleInterface* notes = find(bar, QAccessible::Button, QStringLiteral("Notes: 1 note"));
    QVERIFY(notes);
    QVERIFY(announced.contains(notes->object(), QAccessible::NameChanged));

    // Pressing the renamed button expands the notch onto the notes panel, as a tap would.
    press(notes);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::expanded);
    QCOMPARE(program.state()->activePanel(), ActivePanel::notes);

    // The system figures and the battery are read anew with each reading,
    // and only the figures the user chose to show.
    program.show(NotchExpandedState::hovering);
    // New processor tick counts, picked up at the next sample. With the network and memory
    // settings off, the name keeps only CPU and temperature.
    program.host.ticks = HostStatistics::ProcessorTicks{150, 150, 900, 0};
    program.defaults.setBool("sysMonNetwork", false);
    program.defaults.setBool("sysMonMemory", false);
    // The next sample, at most one sampling interval away.
    const QString expected = QStringLiteral("System Stats: CPU 50%, Temperature 46\u00B0");
    // Polled for up to 5000 ms; the node is then looked up again because the macro keeps no
    // pointer to it.
    QTRY_VERIFY_WITH_TIMEOUT(find(bar, QAccessible::Button, expected), 5000);
    QAccessibleInterface* stats = find(bar, QAccessible::Button, expected);
    QVERIFY(announced.contains(stats->object(), QAccessible::NameChanged));
    program.power.setSources(
        PowerSource::Descriptions{FakePowerSource::battery(58, true, true, -1, 40)});
    // Called directly so the battery name changes now rather than at the manager's next reading.
    program.managers().batteryManager->updateBatteryInfo();
    QVERIFY(find(bar, QAccessible::Button, QStringLiteral("Battery: 58%, Charging")));
    // stats is the same node whose name changed, and pressing it opens the system monitor panel.
    press(stats);
    QCOMPARE(program.state()->activePanel(), ActivePanel::systemMonitor);
}

// A screen reader finds a name on every control of the hover bar and of
// every panel the tab bar offers, and on whatever else Tab stops at there.
void AccessibilityTest::everyControlOfTheNotchHasAName() {
    // Every control in the whole window is checked while hovering, not only those in the bar.
    Program program;
    program.show(NotchExpandedState::hovering);
    QCOMPARE(unnamedControls(program.window()), QStringList());

    program.state()->setActivePanel(ActivePanel::media);
    program.show(NotchExpandedState::expanded);
    // Expanded on media so the tab bar exists; tabPanels lists the panels that bar offers.
    ExpandedPanelView* panel = program.content()->expandedPanel();
    QVERIFY(panel);
    const QList<ActivePanel> tabs = panel->tabPanels();
    // More than five tabs means the loop below covers a real set of panels rather than passing on
    // a near-empty bar.
    QVERIFY(tabs.size() > 5);
    // What each panel draws by hand must be read too.
    const QHash<ActivePanel, QString> drawn{
        {ActivePanel::media, QStringLiteral("Song")},
        {ActivePanel::calendar, QStringLiteral("Standup")},
        {ActivePanel::fileShelf, QStringLiteral("Drop files here")},
        {ActivePanel::notes, QStringLiteral("No notes yet")},
        {ActivePanel::battery, QStringLiteral("57%")},
        {ActivePanel::systemMonitor, QStringLiteral("CPU")},
    };
    for (ActivePanel tab : tabs) {
        const QString label = ActivePanels::label(tab);
        // Each tab is reached by its accessible page tab named by ActivePanels::label, so a tab
        // whose accessible name differs from that label fails at press.
        press(find(panel->tabBar(), QAccessible::PageTab, label));
        // settle lets the pressed tab's page be built and shown before it is inspected.
        program.settle();
        QCOMPARE(program.state()->activePanel(), tab);
        QVERIFY2(unnamedControls(program.window()).isEmpty(),
                 qPrintable(label + ": " + unnamedControls(program.window()).join(", ")));
        // Tab stops are checked only on the current page; the window-wide check above covers named
        // controls everywhere.
        QVERIFY2(unnamedTabStops(panel->currentPage()).isEmpty(),
                 qPrintable(label + ": " + unnamedTabStops(panel->currentPage()).join(", ")));
        // Only the panels listed in drawn have a known hand-drawn text; the others are checked for
        // names alone.
        if (drawn.contains(tab)) {
            QVERIFY2(namesOf(panel->currentPage(), QAccessible::StaticText).contains(drawn[tab]),
                     qPrintable(label));
        }
    }
    // The pomodoro page is reached through the state rather than a tab press and must read its
    // status as one static text.
    program.state()->setActivePanel(ActivePanel::pomodoro);
    program.settle();
    QVERIFY(namesOf(panel->currentPage(), QAccessible::StaticText)
                .contains(QStringLiteral("Ready, 00:00")));
}

// A scrolling area of a panel that Tab stops at (the shelf's files, the
// system monitor's tiles) says what it holds; the others let Tab pass on to
// what is in them.
void AccessibilityTest::scrollingAreasTabStopsAtAreNamed() {
    Program program;
    // A real file in the program's folder gives the shelf an item, so the shelf grid checked below
    // is shown.
    const QString path = program.folder.filePath(QStringLiteral("report.txt"));
    QFile file(path);
    // Both the open and a full 5-byte write must succeed, or the shelf would have no file to add.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("draft") == 5);
    file.close();
    program.managers().fileShelfManager->addFile(QUrl::fromLocalFile(path));
    // The test waits until the shelf holds exactly one item before opening the panels, since
    // adding may finish later.
    QTRY_COMPARE(program.managers().fileShelfManager->items().size(), 1);
    program.state()->setActivePanel(ActivePanel::media);
    program.show(NotchExpandedState::expanded);
    ExpandedPanelView* panel = program.content()->expandedPanel();
    QVERIFY(panel);
    QStringList unnamed;
    int areas = 0;
    for (ActivePanel tab : panel->tabPanels()) {
        program.state()->setActivePanel(tab);
        program.settle();
        QWidget* page = panel->currentPage();
        // findChildren skips the page itself, so a page that is itself a scroll area is added at
        // the front.
        QList<QAbstractScrollArea*> found = page->findChildren<QAbstractScrollArea*>();
        if (auto* whole = qobject_cast<QAbstractScrollArea*>(page))
            found.prepend(whole);
        for (QAbstractScrollArea* area : found) {
            // Hidden areas and those Tab skips are not counted; Tab moves on into their content,
            // so they need no name of their own.
            if (!area->isVisible() || (area->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
                continue;
            ++areas;
            // Each counted area needs a non-blank name; failures are gathered with their panel
            // label and object name so that all of them are reported together.
            if (nameOf(area).trimmed().isEmpty())
                unnamed.append(ActivePanels::label(tab) + QStringLiteral(": ") +
                               area->objectName());
        }
        if (tab == ActivePanel::fileShelf) {
            // The shelf grid is found by object name and must be visible and read as the panel's
            // name.
            auto* shelf = page->findChild<QWidget*>(QStringLiteral("shelfGrid"));
            QVERIFY(shelf && shelf->isVisible());
            QCOMPARE(nameOf(shelf), QStringLiteral("File Shelf"));
        }
    }
    QCOMPARE(unnamed, QStringList());
    // At least two such areas must have been counted, so the check cannot pass by finding none at
    // all.
    QVERIFY(areas >= 2);
}

TARVELO_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
