/*
 * Tests how wheel and touchpad scrolling in the expanded notch panel is shared between the feature
 * lists and the panel's own open and close gesture. Fixture builds the window controller with the
 * real content views over fakes and a hand-driven clock. It fills one feature through its manager,
 * then expands the panel by setting NotchState and advancing the content animations. The first
 * test scrolls a long list down and back up, and checks that the panel closes only on a fresh
 * quick run of steps at the top. The second sends a single event to the notch, the tab bar or a
 * short list and compares the resulting state.
 */
#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "fakes/FakeFileTypes.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeScreenProvider.h"
#include "fakes/FakeSharingServices.h"
#include "fakes/FakeWorkspace.h"
#include "features/clipboard/ClipboardManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/notes/NotesManager.h"
#include "features/todo/TodoManager.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "harness/WheelInput.h"
#include "models/NotchState.h"
#include "shell/ExpandedPanelView.h"
#include "shell/GestureManager.h"
#include "shell/Managers.h"
#include "shell/NotchContentView.h"
#include "shell/NotchPanel.h"
#include "shell/NotchWindowController.h"
#include "shell/PanelRoutes.h"
#include "support/UserDefaults.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

// These declarations let addColumn and QFETCH carry the two enums as test data.
Q_DECLARE_METATYPE(ActivePanel)
Q_DECLARE_METATYPE(NotchExpandedState)

namespace {

// The notch panel of the program, with its real views and feature panels, on
// a 1920 x 1080 screen, and a clock for the gestures that the test moves.
struct Fixture {
    // Members are built in declaration order, so the folder and the defaults must stay above the
    // managers whose constructors take them.
    QTemporaryDir dir;
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    NotchState state{&defaults};
    ThemeManager theme{&defaults};
    HoverLayoutManager hover{&defaults};
    PanelOrderManager panels{&defaults};
    FakeScreenProvider screens;
    FakeInputMonitor input;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeSharingServices sharing;
    FakeFileTypes fileTypes;
    // Notes, to-dos and the shelf keep their files in the temporary folder, so each Fixture starts
    // without stored items.
    NotesManager notes{dir.filePath(NotesManager::fileName), {}, {}};
    TodoManager todo{dir.filePath(TodoManager::fileName), {}, {}};
    ClipboardManager clipboard{&defaults, &pasteboard};
    FileShelfManager shelf{&fileTypes, dir.filePath(QStringLiteral("shelf"))};
    // The controller is built in the constructor body, after every manager exists. Being declared
    // last, it is also destroyed first, before the objects it points to.
    std::unique_ptr<NotchWindowController> controller;
    // This is the value the gesture clock returns. Tests advance it by hand between steps, so
    // whether steps count as quick depends only on these numbers and not on real time.
    qint64 now = 0;

    Fixture() {
        screens.setScreens({FakeScreenProvider::screen("DP-1", {0, 0, 1920, 1080}, 25)});
        Managers m;
        m.defaults = &defaults;
        m.notchState = &state;
        m.themeManager = &theme;
        m.hoverLayoutManager = &hover;
        m.panelOrderManager = &panels;
        m.workspace = &workspace;
        m.sharingServices = &sharing;
        m.notesManager = &notes;
        m.todoManager = &todo;
        m.clipboardManager = &clipboard;
        m.fileShelfManager = &shelf;
        // The controller gets a factory rather than a view, so the content is created with the
        // panel as its parent. It uses the production routes, so the pages are the ones the
        // program shows.
        auto content = [](const Managers& managers, NotchPanel* panel) -> QWidget* {
            return new NotchContentView(managers, PanelRoutes::production(), HoverWidgetViews(), {},
                                        {}, panel);
        };
        controller = std::make_unique<NotchWindowController>(m, &screens, &input, content);
        // The clock is set before the window is shown, so the gesture manager reads now for any
        // input that follows.
        controller->gestureManager()->setClock([this] { return now; });
        controller->showWindow();
    }

    // Adds count items named "item 0", "item 1" and so on to the feature behind panel. The
    // clipboard gets them through the fake pasteboard and a change check, and the shelf gets real
    // files written under sources/.
    void fill(ActivePanel panel, int count) {
        for (int i = 0; i < count; ++i) {
            const QString text = QStringLiteral("item %1").arg(i);
            switch (panel) {
            case ActivePanel::notes:
                notes.addItem(text);
                break;
            case ActivePanel::todo:
                todo.addItem(text);
                break;
            case ActivePanel::clipboard:
                pasteboard.copy(text);
                clipboard.checkForChanges();
                pasteboard.answerReads();
                break;
            case ActivePanel::fileShelf: {
                const QString path = dir.filePath(QStringLiteral("sources/%1.txt").arg(i));
                writeFile(path, text.toUtf8());
                shelf.addFile(QUrl::fromLocalFile(path));
                break;
            }
            default:
                // QFAIL returns from fill only, but the test still ends up marked as failed.
                QFAIL("no such list");
            }
        }
        // This waits, processing events, until the shelf reports no copies pending, so a shelf
        // page has all its files before it is expanded.
        QTRY_COMPARE(shelf.pendingCopies(), 0);
    }

    // Sets the active panel before the expanded state, then advances the animations and processes
    // events so the expanded view is built and laid out. The caller checks the returned pointer
    // for null.
    ExpandedPanelView* expand(ActivePanel panel) {
        state.setActivePanel(panel);
        state.setExpandedState(NotchExpandedState::expanded);
        auto* content = controller->window()->findChild<NotchContentView*>();
        content->advanceAnimations(10);
        QCoreApplication::processEvents();
        return content->expandedPanel();
    }

    // The scroll area of the shown page that has something to scroll.
    QAbstractScrollArea* scrolledList(ExpandedPanelView* view) {
        // Returns the first visible scroll area whose vertical bar has a range, or nullptr. A list
        // too short to scroll has maximum 0 and is skipped.
        for (auto* area : view->currentPage()->findChildren<QAbstractScrollArea*>()) {
            if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
                return area;
        }
        return nullptr;
    }
};

// One upward step of the device: a wheel notch, or a touchpad's strong pull
// (25 points, more than the 17.5 that close the panel at the defaults).
void stepUp(QWidget* widget, bool touchpad) {
    // Positive deltas point up. The touchpad form sends both an angle delta and a pixel delta,
    // while the wheel form turns one notch.
    if (touchpad)
        WheelInput::send(widget, widget->rect().center(), QPoint(0, 50), QPoint(0, 25));
    else
        WheelInput::turn(widget, 1);
}

// This mirrors stepUp with the deltas negated.
void stepDown(QWidget* widget, bool touchpad) {
    if (touchpad)
        WheelInput::send(widget, widget->rect().center(), QPoint(0, -50), QPoint(0, -25));
    else
        WheelInput::turn(widget, -1);
}

} // namespace

class PanelScrollTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsTakeTheScrollBeforeThePanel_data();
    void listsTakeTheScrollBeforeThePanel();
    void scrollsOutsideListsOpenAndClose_data();
    void scrollsOutsideListsOpenAndClose();
};

void PanelScrollTest::listsTakeTheScrollBeforeThePanel_data() {
    QTest::addColumn<ActivePanel>("panel");
    QTest::addColumn<bool>("touchpad");
    // Each of the four panels gets a wheel row and a touchpad row, eight rows in all.
    for (const auto& [name, panel] :
         {std::pair{"notes", ActivePanel::notes}, std::pair{"to-dos", ActivePanel::todo},
          std::pair{"clipboard", ActivePanel::clipboard},
          std::pair{"shelf grid", ActivePanel::fileShelf}}) {
        QTest::addRow("%s, wheel", name) << panel << false;
        QTest::addRow("%s, touchpad", name) << panel << true;
    }
}

void PanelScrollTest::listsTakeTheScrollBeforeThePanel() {
    QFETCH(ActivePanel, panel);
    QFETCH(bool, touchpad);
    Fixture f;
    // Twenty items give the list room to scroll.
    f.fill(panel, 20);
    ExpandedPanelView* view = f.expand(panel);
    QVERIFY(view);
    QAbstractScrollArea* list = nullptr;
    // The double parentheses mark the assignment as intended. QTRY_VERIFY retries until layout
    // gives some list a range.
    QTRY_VERIFY((list = f.scrolledList(view)));
    QScrollBar* bar = list->verticalScrollBar();
    QWidget* viewport = list->viewport();

    // Down the list: it scrolls, the panel stays.
    for (int i = 0; i < 3; ++i)
        stepDown(viewport, touchpad);
    // The position after three down steps lets the first up step be shown to move the list.
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);
    QCOMPARE(f.state.expandedState(), NotchExpandedState::expanded);

    // Back up: the list takes every step while it can move, also in a quick
    // run that goes on past its top.
    f.now += 1000;
    stepUp(viewport, touchpad);
    QVERIFY(bar->value() < scrolled);
    QCOMPARE(f.state.expandedState(), NotchExpandedState::expanded);
    // The bound of 40 keeps the loop finite if the list never reaches its top; the QCOMPARE below
    // then fails.
    for (int i = 0; i < 40 && bar->value() > bar->minimum(); ++i) {
        f.now += 50;
        stepUp(viewport, touchpad);
    }
    QCOMPARE(bar->value(), bar->minimum());
    // Four more quick steps carry the same run past the top, and the panel must stay open.
    for (int i = 0; i < 4; ++i) {
        f.now += 50;
        stepUp(viewport, touchpad);
    }
    QCOMPARE(f.state.expandedState(), NotchExpandedState::expanded);

    // At the top, a new run: one step or two stay with the list; a quick
    // third closes the panel.
    f.now += 1000;
    stepUp(viewport, touchpad);
    f.now += 100;
    stepUp(viewport, touchpad);
    QCOMPARE(f.state.expandedState(), NotchExpandedState::expanded);
    f.now += 100;
    stepUp(viewport, touchpad);
    // Only the third step of the new run closes, so a run has to begin at the top before the panel
    // takes it.
    QCOMPARE(f.state.expandedState(), NotchExpandedState::collapsed);
}

void PanelScrollTest::scrollsOutsideListsOpenAndClose_data() {
    QTest::addColumn<NotchExpandedState>("from");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<NotchExpandedState>("to");
    using S = NotchExpandedState;
    // Rows with an empty pixel delta act as wheel notches, and positive y means up.
    const QPoint notchUp(0, WheelInput::notch);
    const QPoint notchDown(0, -WheelInput::notch);
    QTest::newRow("notch down opens the notch")
        << S::collapsed << "notch" << notchDown << QPoint() << S::expanded;
    QTest::newRow("notch down opens the hover bar")
        << S::hovering << "notch" << notchDown << QPoint() << S::expanded;
    QTest::newRow("notch up over the tabs closes")
        << S::expanded << "tabs" << notchUp << QPoint() << S::collapsed;
    QTest::newRow("notch up over a list with nothing to scroll closes")
        << S::expanded << "short list" << notchUp << QPoint() << S::collapsed;
    // The gentle and strong rows differ only in size, one on each side of the amount that closes
    // the panel.
    QTest::newRow("gentle touchpad pull over the tabs stays")
        << S::expanded << "tabs" << QPoint(0, 20) << QPoint(0, 10) << S::expanded;
    QTest::newRow("strong touchpad pull over the tabs closes")
        << S::expanded << "tabs" << QPoint(0, 50) << QPoint(0, 25) << S::collapsed;
}

void PanelScrollTest::scrollsOutsideListsOpenAndClose() {
    QFETCH(NotchExpandedState, from);
    QFETCH(QString, where);
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixels);
    QFETCH(NotchExpandedState, to);
    Fixture f;
    // Two notes are too few for the notes list to scroll, and the short list row checks this at
    // its maximum.
    f.fill(ActivePanel::notes, 2);
    f.state.setActivePanel(ActivePanel::notes);
    // Collapsed and hovering rows scroll over the window itself, where the notch is.
    QWidget* target = f.controller->window();
    if (from == NotchExpandedState::expanded) {
        ExpandedPanelView* view = f.expand(ActivePanel::notes);
        QVERIFY(view);
        // Expanded rows aim at the tab bar, unless the row names the short list.
        target = view->tabBar();
        if (where == QLatin1String("short list")) {
            auto* list = view->currentPage()->findChild<QAbstractScrollArea*>();
            QVERIFY(list && list->isVisible());
            QCOMPARE(list->verticalScrollBar()->maximum(), 0);
            target = list->viewport();
        }
    } else {
        // Collapsed and hovering starts are set straight on the state, without expanding.
        f.state.setExpandedState(from);
    }
    // One event at the target's centre has to be enough to change the state.
    WheelInput::send(target, target->rect().center(), angle, pixels);
    QCOMPARE(f.state.expandedState(), to);
}

TARVELO_TEST_MAIN(PanelScrollTest)
#include "tst_panelscroll.moc"
