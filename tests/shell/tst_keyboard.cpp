/*
 * Works the whole program's expanded panel from the keyboard alone. It checks focus on expanding,
 * Tab order through each page's controls, the accent-coloured focus ring, the panel-switching
 * keys, Escape, typing into fields, and Delete on list rows and shelf files. Program launches the
 * program with a custom accent colour and adds helpers that expand a panel, send keys to whichever
 * widget has focus, Tab to a control, and fill the clipboard or file shelf. Each test expands a
 * panel and moves focus with real key events, then checks focus, panel state and manager contents.
 * Keys always go to QApplication::focusWidget, so each step depends on where the previous one left
 * focus.
 */
#include "core/ThemeManager.h"
#include "features/clipboard/ClipboardHistoryView.h"
#include "features/clipboard/ClipboardListView.h"
#include "features/clipboard/ClipboardManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/fileshelf/FileShelfView.h"
#include "features/fileshelf/ShelfItemCell.h"
#include "features/notes/NotesManager.h"
#include "features/todo/TodoManager.h"
#include "features/weather/WeatherManager.h"
#include "harness/LaunchedProgram.h"
#include "harness/TestEnvironment.h"
#include "harness/WheelInput.h"
#include "models/NotchState.h"
#include "shell/ExpandedPanelView.h"
#include "ui/EmptyState.h"
#include "ui/RecordListModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

// Registers the enum so it can be a QTest data column.
Q_DECLARE_METATYPE(ActivePanel)

namespace {

// An accent colour nothing else in the panels is drawn in.
const QColor kAccent = QColor::fromHsvF(0.85f, 0.9f, 0.9f);

// The whole program, its accent colour kAccent.
struct Program : LaunchedProgram {
    Program() {
        // Custom mode with this hue and saturation is written before anything reads the theme.
        // ringIsDrawnInTheAccentColour checks that the theme manager's accent then equals kAccent,
        // and later changes the hue through the same defaults.
        defaults.setString(ThemeManager::themeModeKey, "custom");
        defaults.setDouble(ThemeManager::customAccentHueKey, kAccent.hsvHueF());
        defaults.setDouble(ThemeManager::customAccentSaturationKey, kAccent.hsvSaturationF());
    }

    // Both are looked up on every call, so after a panel switch they return the page now shown.
    ExpandedPanelView* panel() const { return content()->expandedPanel(); }
    QWidget* page() const { return panel()->currentPage(); }

    // Expanded on `panel` by the pointer, as a tap on the hover bar does.
    bool expand(ActivePanel shown) {
        // The panel is chosen before the state turns expanded, so the expansion opens on it.
        // settle lets transitions finish, and qWaitFor then waits up to its default five seconds
        // for the window to become active, which is when keys can reach it.
        state()->setActivePanel(shown);
        state()->setExpandedState(NotchExpandedState::expanded);
        settle();
        return QTest::qWaitFor([this] { return window()->isActiveWindow(); });
    }
    // What a key on the keyboard reaches: the widget holding it.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        // On failure QVERIFY returns only from this helper. The failure is recorded, but the
        // calling test carries on.
        QVERIFY(focus);
        QTest::keyClick(focus, key, modifiers);
    }
    // Presses Tab until `control` holds the keyboard; false when the keys
    // went all round the panel without reaching it.
    bool tabTo(const QWidget* control) {
        // Focus is checked before each press, so a control that already holds focus needs none.
        // The 60-press bound makes a control outside the tab chain fail instead of looping
        // forever.
        for (int presses = 0; presses < 60; ++presses) {
            if (QApplication::focusWidget() == control)
                return true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return false;
    }
    // Returns null when the panel has no child of that name, which is why callers test it before
    // isVisible.
    QWidget* ring() const { return panel()->findChild<QWidget*>("keyboardFocusRing"); }

    // Another application copies each text in turn, oldest first.
    void copy(const QStringList& texts) {
        // Each text is copied, the manager is told to check, and the pasteboard then answers the
        // reads. Doing this one text at a time makes each text its own entry, in the given order.
        for (const QString& text : texts) {
            pasteboard.copy(text);
            managers().clipboardManager->checkForChanges();
            pasteboard.answerReads();
        }
    }
    // Puts files of these names on the shelf, in this order.
    bool shelve(const QStringList& names) {
        FileShelfManager* shelf = managers().fileShelfManager;
        for (const QString& name : names) {
            QFile file(folder.filePath(name));
            // A failed open or a write of anything other than the 5 bytes of "draft" makes the
            // whole call return false.
            if (!file.open(QIODevice::WriteOnly) || file.write("draft") != 5)
                return false;
            file.close();
            // The event loop runs until the shelf count grows by one, so each file is on the shelf
            // before the next is added. A wait that times out returns false.
            const qsizetype before = shelf->items().size();
            shelf->addFile(QUrl::fromLocalFile(file.fileName()));
            if (!QTest::qWaitFor([&] { return shelf->items().size() == before + 1; }))
                return false;
        }
        return true;
    }
};

// The id of the list's current row; null for none.
QUuid currentId(const QAbstractItemView* list) {
    // With no current row the index is invalid, so its data is an invalid QVariant and the result
    // is a null QUuid.
    return list->currentIndex().data(ListRoles::id).toUuid();
}
QUuid idAt(const QAbstractItemView* list, int row) {
    return list->model()->index(row, 0).data(ListRoles::id).toUuid();
}

// findChild searches only descendants, so root is compared first, for a name that may belong to
// root itself.
QWidget* named(QWidget* root, const QString& name) {
    if (root->objectName() == name)
        return root;
    return root->findChild<QWidget*>(name);
}

QStringList menuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

// press: the key must emit clicked exactly once. menu: a popup menu must open and contain the
// given entry. none: reaching the control by Tab is all that is checked.
enum class Effect { press, menu, none };

} // namespace

Q_DECLARE_METATYPE(Effect)

// The expanded panel and its pages worked from the keyboard alone.
class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expandingByPointerGivesTheKeyboard();
    void tabReachesEachPanelsControls_data();
    void tabReachesEachPanelsControls();
    void ringIsDrawnInTheAccentColour();
    void panelKeysSwitchFromInsideTheList_data();
    void panelKeysSwitchFromInsideTheList();
    void panelKeysKeepWorkingAfterASwitch();
    void escapeCollapses();
    void escapeInAFieldWithTextEndsTheEditFirst();
    void clipboardPanelTakesWhatIsTyped();
    void listPanelFieldTakesWhatIsTyped_data();
    void listPanelFieldTakesWhatIsTyped();
    void deleteRemovesTheFocusedShelfFileAndMovesOn();
    void removingARowKeepsTheKeyboardInTheList_data();
    void removingARowKeepsTheKeyboardInTheList();
};

void KeyboardTest::expandingByPointerGivesTheKeyboard() {
    Program program;
    // The user works in another window.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    // Hovering alone must leave the other window active.
    program.state()->setExpandedState(NotchExpandedState::hovering);
    program.settle();
    // The short wait gives any activation time to happen before the check.
    QTest::qWait(20);
    QVERIFY(elsewhere.isActiveWindow()); // the hover bar takes nothing
    QVERIFY(program.expand(ActivePanel::battery));
    // The panel holds it, unringed, until Tab moves it on.
    QCOMPARE(QApplication::focusWidget(), program.panel());
    QVERIFY(!program.ring() || !program.ring()->isVisible());

    program.state()->setExpandedState(NotchExpandedState::collapsed);
    // Collapsing leaves the program's window with no focus widget.
    QVERIFY(!program.window()->focusWidget()); // nothing typed goes to the closed panel
}

void KeyboardTest::tabReachesEachPanelsControls_data() {
    QTest::addColumn<ActivePanel>("panel");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QString>("menuEntry");

    // The first row tabs to the weather tab button on the media page. Its Space is then checked to
    // switch the active panel.
    QTest::newRow("tab") << ActivePanel::media << "tab.weather" << int(Qt::Key_Space)
                         << Effect::press << QString();
    QTest::newRow("media play") << ActivePanel::media << "playPause" << int(Qt::Key_Space)
                                << Effect::press << QString();
    QTest::newRow("media next") << ActivePanel::media << "next" << int(Qt::Key_Return)
                                << Effect::press << QString();
    QTest::newRow("timer start") << ActivePanel::pomodoro << "playPauseButton"
                                 << int(Qt::Key_Return) << Effect::press << QString();
    QTest::newRow("timer reset") << ActivePanel::pomodoro << "resetButton" << int(Qt::Key_Space)
                                 << Effect::press << QString();
    QTest::newRow("timer faces") << ActivePanel::pomodoro << "pomodoroFace" << int(Qt::Key_Return)
                                 << Effect::menu << "Analog";
    QTest::newRow("weather city") << ActivePanel::weather << "nextLocation" << int(Qt::Key_Return)
                                  << Effect::press << QString();
    QTest::newRow("weather refresh") << ActivePanel::weather << "refreshButton"
                                     << int(Qt::Key_Space) << Effect::press << QString();
    QTest::newRow("calendar row") << ActivePanel::calendar << "eventRow" << int(Qt::Key_Space)
                                  << Effect::menu << "Open in Calendar";
    QTest::newRow("shelf file") << ActivePanel::fileShelf << "shelfItemCell" << int(Qt::Key_Return)
                                << Effect::menu << "Show in Folder";
    QTest::newRow("battery menu") << ActivePanel::battery << "batteryPanel" << int(Qt::Key_Return)
                                  << Effect::menu << "Lock Screen";
    QTest::newRow("system monitor") << ActivePanel::systemMonitor << "systemMonitorScroll"
                                    << int(Qt::Key_Down) << Effect::none << QString();
    QTest::newRow("clipboard search")
        << ActivePanel::clipboard << "searchField" << int(Qt::Key_A) << Effect::none << QString();
}

void KeyboardTest::tabReachesEachPanelsControls() {
    QFETCH(ActivePanel, panel);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(Effect, effect);
    QFETCH(QString, menuEntry);
    Program program;
    // Some pages need content before the control exists: a saved location for the weather page,
    // and one shelved file whose cell the shelf row tabs to.
    if (panel == ActivePanel::weather)
        program.managers().weatherManager->appendSavedLocation(
            {QUuid::createUuid(), QStringLiteral("Oslo"), 59.9, 10.7});
    if (panel == ActivePanel::fileShelf) {
        const QString path = program.folder.filePath(QStringLiteral("report.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("draft") == 5);
        file.close();
        program.managers().fileShelfManager->addFile(QUrl::fromLocalFile(path));
        // The expansion waits until the file is on the shelf, so the page is built with its cell.
        QTRY_COMPARE(program.managers().fileShelfManager->items().size(), 1);
    }
    QVERIFY(program.expand(panel));
    QWidget* target = named(program.panel(), control);
    QVERIFY2(target, qPrintable(control));

    QVERIFY2(program.tabTo(target), "Tab never reaches it");
    QVERIFY(program.ring() && program.ring()->isVisible());
    // For the search field the ring is checked around its parent widget. contains lets the ring be
    // larger than the outlined widget but not smaller.
    QWidget* outlined = control == QLatin1String("searchField") ? target->parentWidget() : target;
    const QRect around(outlined->mapTo(program.panel(), QPoint()), outlined->size());
    QVERIFY(program.ring()->geometry().contains(around));

    // The spy exists before the key is sent, so the click is caught. It is made only for buttons,
    // so a press row whose control isn't a button fails at QVERIFY(pressed).
    auto* button = qobject_cast<QAbstractButton*>(target);
    std::unique_ptr<QSignalSpy> pressed;
    if (button)
        pressed = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
    Program::key(Qt::Key(key));
    switch (effect) {
    case Effect::press:
        QVERIFY(pressed);
        QCOMPARE(pressed->size(), 1);
        break;
    case Effect::menu: {
        // Retries until a QMenu is the active popup. The menu is closed afterwards, so it doesn't
        // keep the keyboard.
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY2(menuTexts(menu).contains(menuEntry), qPrintable(menuTexts(menu).join(", ")));
        menu->close();
        break;
    }
    case Effect::none:
        break;
    }
    if (control == QLatin1String("tab.weather"))
        QCOMPARE(program.state()->activePanel(), ActivePanel::weather);
}

void KeyboardTest::ringIsDrawnInTheAccentColour() {
    Program program;
    QVERIFY(program.expand(ActivePanel::pomodoro));
    QWidget* play = named(program.panel(), "playPauseButton");
    QVERIFY(program.tabTo(play));
    // Confirms the accent resolved from the defaults is kAccent before any pixel is compared.
    QCOMPARE(program.managers().themeManager->accentColor().rgb(), kAccent.rgb());

    const QImage image = program.panel()->grab().toImage();
    const QRect control(play->mapTo(program.panel(), QPoint()), play->size());
    const int middle = control.center().y();
    // The ring: two pixels wide, one pixel off the control, on all four sides.
    for (const QPoint& at :
         {QPoint(control.left() - 2, middle), QPoint(control.right() + 2, middle),
          QPoint(control.center().x(), control.top() - 2),
          QPoint(control.center().x(), control.bottom() + 2)})
        QCOMPARE(image.pixelColor(at).rgb(), kAccent.rgb());
    // Five pixels out lies past the ring, so the ring is only two pixels wide there.
    QVERIFY(image.pixelColor(control.left() - 5, middle).rgb() != kAccent.rgb());

    // A new accent colour redraws it.
    program.defaults.setDouble(ThemeManager::customAccentHueKey, 0.3);
    const QColor green = program.managers().themeManager->accentColor();
    QCOMPARE(program.panel()->grab().toImage().pixelColor(control.left() - 2, middle).rgb(),
             green.rgb());
}

void KeyboardTest::panelKeysSwitchFromInsideTheList_data() {
    QTest::addColumn<int>("forward");
    QTest::addColumn<int>("backward");
    QTest::addColumn<int>("backwardModifiers");
    // Shift+Tab arrives as Key_Backtab, so the backward key for this row carries Ctrl and Shift.
    // Ctrl+PageUp needs Ctrl alone.
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::Key_Backtab)
                              << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Page") << int(Qt::Key_PageDown) << int(Qt::Key_PageUp)
                               << int(Qt::ControlModifier);
}

void KeyboardTest::panelKeysSwitchFromInsideTheList() {
    QFETCH(int, forward);
    QFETCH(int, backward);
    QFETCH(int, backwardModifiers);
    Program program;
    // Two to-dos give the list rows, so it can hold focus when the panel keys are pressed.
    program.managers().todoManager->addItem(QStringLiteral("Write the report"));
    program.managers().todoManager->addItem(QStringLiteral("Send it"));
    QVERIFY(program.expand(ActivePanel::todo));
    const QList<ActivePanel> tabs = program.panel()->tabPanels();
    const qsizetype todo = tabs.indexOf(ActivePanel::todo);
    QVERIFY(todo >= 0);
    auto* list = program.page()->findChild<QAbstractItemView*>("todoList");
    QVERIFY(program.tabTo(list));

    Program::key(Qt::Key(forward), Qt::ControlModifier);
    // The tab list wraps, so the expected panel is found modulo its length.
    QCOMPARE(program.state()->activePanel(), tabs.at((todo + 1) % tabs.size()));
    program.settle();
    Program::key(Qt::Key(backward), Qt::KeyboardModifiers(backwardModifiers));
    QCOMPARE(program.state()->activePanel(), ActivePanel::todo);
    Program::key(Qt::Key(backward), Qt::KeyboardModifiers(backwardModifiers));
    // tabs.size() is added before %, because C++ % keeps a negative sign. For to-do at index 0 of
    // 10 tabs: (0 − 1 + 10) % 10 = 9.
    QCOMPARE(program.state()->activePanel(), tabs.at((todo - 1 + tabs.size()) % tabs.size()));
    // The count is still 2, so the list used none of these keys to add or remove items.
    QCOMPARE(program.managers().todoManager->items().size(), 2); // the list took none of them

    // Wrapping at both ends of the tab bar.
    program.panel()->selectTab(tabs.last());
    Program::key(Qt::Key(forward), Qt::ControlModifier);
    QCOMPARE(program.state()->activePanel(), tabs.first());
    Program::key(Qt::Key(backward), Qt::KeyboardModifiers(backwardModifiers));
    QCOMPARE(program.state()->activePanel(), tabs.last());
}

void KeyboardTest::panelKeysKeepWorkingAfterASwitch() {
    Program program;
    QVERIFY(program.expand(ActivePanel::calendar));
    const QList<ActivePanel> tabs = program.panel()->tabPanels();
    QVERIFY(program.tabTo(named(program.panel(), "eventRow")));
    // The row goes with its page; the keys stay with the panel.
    for (qsizetype step = 1; step <= 3; ++step) {
        Program::key(Qt::Key_Tab, Qt::ControlModifier);
        program.settle();
        const qsizetype calendar = tabs.indexOf(ActivePanel::calendar);
        QCOMPARE(program.state()->activePanel(), tabs.at((calendar + step) % tabs.size()));
    }
    // The keyboard on a tab moves to the tab of the panel switched to.
    QAbstractButton* shown = program.panel()->tabButton(program.state()->activePanel());
    QVERIFY(program.tabTo(shown));
    Program::key(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(),
             program.panel()->tabButton(program.state()->activePanel()));
    QVERIFY(QApplication::focusWidget() != shown);

    // A refilled list takes its rows, and the keyboard on one, away.
    program.panel()->selectTab(ActivePanel::calendar);
    program.settle();
    QVERIFY(program.tabTo(named(program.panel(), "eventRow")));
    // Emitting eventsChanged directly refills the list, taking away the focused row. The test
    // waits until some widget holds focus, and Escape must still collapse the panel.
    Q_EMIT program.managers().calendarManager->eventsChanged();
    QTRY_VERIFY(QApplication::focusWidget());
    Program::key(Qt::Key_Escape);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::collapsed);
}

void KeyboardTest::escapeCollapses() {
    Program program;
    QVERIFY(program.expand(ActivePanel::media));
    Program::key(Qt::Key_Escape);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::collapsed);

    // From a control of the page, too.
    QVERIFY(program.expand(ActivePanel::pomodoro));
    // Escape collapses from a page control just as it does from the panel itself.
    QVERIFY(program.tabTo(named(program.panel(), "skipButton")));
    Program::key(Qt::Key_Escape);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::collapsed);
}

void KeyboardTest::escapeInAFieldWithTextEndsTheEditFirst() {
    Program program;
    QVERIFY(program.expand(ActivePanel::notes));
    auto* field = program.page()->findChild<QLineEdit*>();
    QVERIFY(program.tabTo(field));
    // Empty, the field has nothing to lose.
    Program::key(Qt::Key_Escape);
    // In an empty field, Escape collapses the panel straight away.
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::collapsed);

    QVERIFY(program.expand(ActivePanel::notes));
    // The field is looked up again after the re-expansion instead of reusing the earlier pointer.
    field = program.page()->findChild<QLineEdit*>();
    QVERIFY(program.tabTo(field));
    QTest::keyClicks(field, QStringLiteral("half a tho"));
    Program::key(Qt::Key_Escape);
    // With text in the field, the first Escape only takes focus from it and keeps the text, and
    // the panel stays expanded. The second Escape collapses.
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::expanded);
    QVERIFY(!field->hasFocus());
    QCOMPARE(field->text(), QStringLiteral("half a tho"));
    Program::key(Qt::Key_Escape);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::collapsed);
}

void KeyboardTest::clipboardPanelTakesWhatIsTyped() {
    Program program;
    // Copying alpha and then beta makes two clipboard entries.
    program.copy({QStringLiteral("alpha"), QStringLiteral("beta")});
    // The wheel turned down over the hover bar opens the panel; the panel
    // keys step on to the clipboard.
    program.state()->setExpandedState(NotchExpandedState::hovering);
    program.settle();
    // One step of the wheel, turned down over the collapsed view, expands the panel.
    WheelInput::turn(program.content()->collapsedView(), -1);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::expanded);
    program.settle();
    QVERIFY(QTest::qWaitFor([&program] { return program.window()->isActiveWindow(); }));
    // Ctrl+Tab is pressed at most 20 times; if the clipboard is never reached, the comparison that
    // follows fails.
    for (int presses = 0; presses < 20 && program.state()->activePanel() != ActivePanel::clipboard;
         ++presses)
        Program::key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(program.state()->activePanel(), ActivePanel::clipboard);
    program.settle();
    auto* view = qobject_cast<ClipboardHistoryView*>(program.page());
    QVERIFY(view);
    auto* field = view->findChild<QLineEdit*>("searchField");

    // The user types as soon as the panel is there.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bet"));
    QCOMPARE(field->text(), QStringLiteral("bet"));
    // Typing "bet" matches beta but not alpha, which leaves one row.
    QCOMPARE(view->list()->model()->rowCount(), 1);
}

void KeyboardTest::listPanelFieldTakesWhatIsTyped_data() {
    QTest::addColumn<ActivePanel>("panel");
    QTest::newRow("notes") << ActivePanel::notes;
    QTest::newRow("to-dos") << ActivePanel::todo;
    QTest::newRow("stocks") << ActivePanel::stockTicker;
}

// Opened on a panel with a field, the user types straight into the field.
void KeyboardTest::listPanelFieldTakesWhatIsTyped() {
    QFETCH(ActivePanel, panel);
    Program program;
    QVERIFY(program.expand(panel));
    // Retries until expansion has put focus in a line edit, and that edit must belong to the shown
    // page.
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(program.page()->isAncestorOf(field));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QCOMPARE(field->text(), QStringLiteral("abc"));
}

void KeyboardTest::deleteRemovesTheFocusedShelfFileAndMovesOn() {
    Program program;
    // Shelves a, b, c and d in order. Focus then goes to cell 1, which is b.
    QVERIFY(program.shelve({"a.txt", "b.txt", "c.txt", "d.txt"}));
    QVERIFY(program.expand(ActivePanel::fileShelf));
    // Names are read from the manager on each call, so they show what each key removed.
    const auto names = [&program] {
        QStringList shelved;
        for (const ShelfItem& item : program.managers().fileShelfManager->items())
            shelved << item.name;
        return shelved;
    };
    const auto focusedName = [] {
        auto* cell = qobject_cast<ShelfItemCell*>(QApplication::focusWidget());
        // Gives an empty string when focus isn't on a shelf cell.
        return cell ? cell->item().name : QString();
    };
    auto* shelf = qobject_cast<FileShelfView*>(named(program.page(), "fileShelfView"));
    QVERIFY(shelf);
    QVERIFY(program.tabTo(shelf->cells().at(1)));

    // Delete removes the file and hands the keyboard to the one after it.
    Program::key(Qt::Key_Delete);
    QCOMPARE(names(), (QStringList{"a.txt", "c.txt", "d.txt"}));
    // With b removed, focus goes to c, the file that followed it.
    QCOMPARE(focusedName(), QStringLiteral("c.txt"));
    // "Remove" from its menu (Return opens it, as the menu key does) does the same.
    Program::key(Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Remove is expected to be the menu's last action. setActiveAction then Return triggers it the
    // way a keyboard user would.
    QAction* remove = menu->actions().last();
    QCOMPARE(remove->text(), QStringLiteral("Remove"));
    menu->setActiveAction(remove);
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(names(), (QStringList{"a.txt", "d.txt"}));
    QCOMPARE(focusedName(), QStringLiteral("d.txt"));
    // The last file gone, the one before it takes the keyboard.
    Program::key(Qt::Key_Delete);
    QCOMPARE(names(), QStringList{"a.txt"});
    QCOMPARE(focusedName(), QStringLiteral("a.txt"));
    // None left: the drop target holds it, and the panel's keys still work.
    Program::key(Qt::Key_Delete);
    QVERIFY(names().isEmpty());
    QVERIFY(shelf->isShowingEmptyState());
    QVERIFY(QApplication::focusWidget());
    // With the shelf empty, the drop zone takes focus, and Escape still collapses the panel.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("shelfDropZone"));
    Program::key(Qt::Key_Escape);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::collapsed);
}

void KeyboardTest::removingARowKeepsTheKeyboardInTheList_data() {
    QTest::addColumn<ActivePanel>("panel");
    QTest::addColumn<QString>("list");
    QTest::newRow("to-dos") << ActivePanel::todo << "todoList";
    QTest::newRow("notes") << ActivePanel::notes << "notesList";
    QTest::newRow("clipboard") << ActivePanel::clipboard << "list";
}

void KeyboardTest::removingARowKeepsTheKeyboardInTheList() {
    QFETCH(ActivePanel, panel);
    QFETCH(QString, list);
    Program program;
    const QStringList texts{"one", "two", "three"};
    // To-dos and notes are added through their managers, and the clipboard entries come from copy.
    for (const QString& text : texts) {
        if (panel == ActivePanel::todo)
            program.managers().todoManager->addItem(text);
        else if (panel == ActivePanel::notes)
            program.managers().notesManager->addItem(text);
    }
    if (panel == ActivePanel::clipboard)
        program.copy(texts);
    QVERIFY(program.expand(panel));
    auto* rows = program.page()->findChild<QAbstractItemView*>(list);
    QVERIFY(rows);
    QCOMPARE(rows->model()->rowCount(), 3);
    QVERIFY(program.tabTo(rows));
    // Home then Down selects row 1, the second of three.
    Program::key(Qt::Key_Home);
    Program::key(Qt::Key_Down);
    QCOMPARE(rows->currentIndex().row(), 1);

    // The row after the removed one is the current one.
    const QUuid last = idAt(rows, 2);
    Program::key(Qt::Key_Delete);
    QCOMPARE(rows->model()->rowCount(), 2);
    QCOMPARE(QApplication::focusWidget(), rows);
    QCOMPARE(currentId(rows), last);
    // The last row removed: the one before it.
    const QUuid first = idAt(rows, 0);
    Program::key(Qt::Key_Delete);
    QCOMPARE(QApplication::focusWidget(), rows);
    QCOMPARE(currentId(rows), first);
    // None left: the empty state holds the keyboard, inside the panel.
    Program::key(Qt::Key_Delete);
    QCOMPARE(rows->model()->rowCount(), 0);
    auto* empty = qobject_cast<QWidget*>(QApplication::focusWidget());
    QVERIFY(empty && empty->isVisible());
    // The empty state is accepted either as an EmptyState widget or as any widget named
    // emptyState, and it must sit inside the page.
    QVERIFY(qobject_cast<EmptyState*>(empty) || empty->objectName() == "emptyState");
    QVERIFY(program.page()->isAncestorOf(empty));
    Program::key(Qt::Key_Escape);
    QCOMPARE(program.state()->expandedState(), NotchExpandedState::collapsed);
}

TARVELO_TEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
