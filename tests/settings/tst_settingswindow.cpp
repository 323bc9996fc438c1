/*
 * Drives the running program's settings window as a user and a screen reader meet it. OpenSettings
 * launches the program, turns on the optional feature rows and the custom theme, and opens the
 * window as the tray menu does; each test makes its own, so no state carries from one test to the
 * next. Tests turn pages with page() and then check accessibility walks, Tab order, Escape and
 * Ctrl+Tab handling, and page geometry. The data for these checks comes from the managers that
 * build the rows. The last test points the geocoding service at a LocalHttpServer whose held
 * replies keep a city search running while the layout is measured.
 */
#include "app/AppDelegate.h"
#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "features/weather/CitySearch.h"
#include "harness/AccessibleWalk.h"
#include "harness/LaunchedProgram.h"
#include "harness/LocalHttpServer.h"
#include "harness/TestEnvironment.h"
#include "harness/WheelInput.h"
#include "settings/HoverLayoutSettingsView.h"
#include "settings/ReorderableRowList.h"
#include "settings/SegmentedPicker.h"
#include "settings/SettingsSlider.h"
#include "settings/SettingsView.h"
#include "settings/WeatherCitiesView.h"
#include "ui/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>

namespace {

using AccessibleWalk::accessible;
using AccessibleWalk::isControl;
using AccessibleWalk::reachable;

// Builds the text a failure list shows for a node: its role as a number, its accessible name in
// quotes, then its object name in brackets, as in "<role> 'Work' (pomodoroWorkMinutes)".
QString describe(QAccessibleInterface* node) {
    return QStringLiteral("%1 '%2' (%3)")
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name), node->object()->objectName());
}

// Starts at the object's parent, not the object itself, and returns the nearest match up the
// chain; a null object or no match gives nullptr. With T = QWidget it gives the closest widget
// parent, which the calendar check below relies on.
template <typename T> T* ancestor(QObject* object) {
    for (QObject* o = object ? object->parent() : nullptr; o; o = o->parent()) {
        if (auto* found = qobject_cast<T*>(o))
            return found;
    }
    return nullptr;
}

// The settings window of the running program, opened as the tray menu does.
struct OpenSettings : LaunchedProgram {
    // A QPointer reads null once the window is deleted, so checks such as program.window &&
    // isVisible() do not touch a destroyed widget.
    QPointer<QWidget> window;

    // The defaults and theme are set before openSettings, so the pages are built with those rows
    // already present.
    OpenSettings() {
        // Every option row and the custom colour's sliders on show.
        for (const char* key : {"weatherEnabled", "stockTickerEnabled", "fileShelfEnabled"})
            defaults.setBool(key, true);
        managers().themeManager->setThemeMode(QStringLiteral("custom"));
        // settingsWindow() hands back the window that openSettings just made; after Escape closes
        // it, the escape test expects this getter to return null.
        delegate->openSettings();
        window = delegate->settingsWindow();
        // Activation lets tests that call qWaitForWindowActive succeed before they send keys.
        window->activateWindow();
    }
    // Looks the view up again on each call instead of keeping a pointer to it.
    SettingsView* view() const { return window->findChild<SettingsView*>(); }
    // Changing the tab and then processing events lets the newly shown page lay itself out before
    // the caller reads its geometry, focus or visibility.
    QWidget* page(int tab) const {
        // The page at this index is what currentWidget() returns once the index is set.
        view()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        return view()->currentWidget();
    }
};

} // namespace

// Each test slot builds its own OpenSettings; each _data slot adds rows that the slot of the same
// name reads with QFETCH.
class SettingsWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlReadsItsLabel();
    void focusTimerOptionsReadUnderTheirSwitch();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void escapeClosesAnOpenListFirst_data();
    void escapeClosesAnOpenListFirst();
    void tabAndReaderFollowMovedRows_data();
    void tabAndReaderFollowMovedRows();
    void hoverBarPageCutsNothing();
    void ctrlTabTurnsThePageFromAnyControl_data();
    void ctrlTabTurnsThePageFromAnyControl();
    void openListKeepsItsKeys();
    void searchAgainMovesNothingUnderThePointer_data();
    void searchAgainMovesNothingUnderThePointer();
};

// Each page as a screen reader walks it: every control has a name, a slider
// reads the value its row shows, the options of a segmented picker are radio
// buttons with one checked.
void SettingsWindowTest::everyControlReadsItsLabel() {
    OpenSettings program;
    QVERIFY(QTest::qWaitForWindowExposed(program.window));
    // Failures are gathered into these lists and compared with empty lists at the end, so one run
    // reports every bad control on every page at once.
    QStringList unnamed, sliderTexts, pickers;
    int sliders = 0, radios = 0;
    for (int tab = 0; tab < program.view()->count(); ++tab) {
        QWidget* page = program.page(tab);
        const QString where = program.view()->tabText(tab) + QStringLiteral(": ");
        // Counts the checked options of each segmented picker on this page; it is reset for each
        // page.
        QHash<SegmentedPicker*, int> checked;
        for (QAccessibleInterface* node : reachable(accessible(page))) {
            // A name of spaces only counts as no name at all.
            if (isControl(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(where + describe(node));
            if (auto* slider = qobject_cast<QSlider*>(node->object())) {
                ++sliders;
                // The slider's SettingsSlider row, if it has one, supplies the text the user sees
                // beside the slider.
                const auto* row = ancestor<SettingsSlider>(slider);
                // "(any)" stands for a slider with no row or no value label; then only a non-empty
                // accessible value is required. With a label showing "5 s", the slider must read
                // exactly "5 s".
                const QString shown =
                    row && row->valueLabel() ? row->valueLabel()->text() : QStringLiteral("(any)");
                const QString read = node->text(QAccessible::Value);
                if (node->role() != QAccessible::Slider || read.isEmpty() ||
                    (shown != QStringLiteral("(any)") && read != shown))
                    sliderTexts.append(where + describe(node) + QStringLiteral(" reads ") + read +
                                       QStringLiteral(", shows ") + shown);
            }
            // A button anywhere inside a SegmentedPicker is one of its options; it must read as a
            // checkable radio button.
            if (auto* picker = ancestor<SegmentedPicker>(node->object());
                picker && qobject_cast<QAbstractButton*>(node->object())) {
                ++radios;
                if (node->role() != QAccessible::RadioButton || !node->state().checkable)
                    pickers.append(where + describe(node));
                // operator[] inserts 0 on first use, so a picker with no checked option still gets
                // an entry and is reported below as "checks 0".
                checked[picker] += node->state().checked ? 1 : 0;
            }
        }
        for (auto it = checked.cbegin(); it != checked.cend(); ++it) {
            // Exactly one checked option per picker is accepted; 0 or 2 are both reported.
            if (it.value() != 1)
                pickers.append(where + it.key()->objectName() + QStringLiteral(" checks ") +
                               QString::number(it.value()));
        }
    }
    // Every place Tab stops at has a name of its own on its page (two
    // sliders both read "Max Items" once; scroll areas were stops without
    // any).
    QStringList unnamedStops, sameNames;
    for (int tab = 0; tab < program.view()->count(); ++tab) {
        QWidget* page = program.page(tab);
        QSet<QString> names;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Skips hidden widgets and widgets that take no Tab focus. The mask test accepts
            // StrongFocus and WheelFocus too, since both include the TabFocus bit.
            if (!w->isVisible() || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
                continue;
            const QString name = accessible(w)->text(QAccessible::Name).trimmed();
            const QString where = program.view()->tabText(tab) + QStringLiteral(": ");
            // The empty check comes first, so two unnamed stops on one page go to unnamedStops and
            // never to sameNames.
            if (name.isEmpty())
                unnamedStops.append(where + describe(accessible(w)));
            else if (names.contains(name))
                sameNames.append(where + name);
            // Names are tracked per page, so the same label on two different tabs is allowed.
            names.insert(name);
        }
    }
    QCOMPARE(unnamedStops, QStringList());
    QCOMPARE(sameNames, QStringList());
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(sliderTexts, QStringList());
    QCOMPARE(pickers, QStringList());
    // The walk saw them at all: General's five, Appearance's two, the
    // shelf's, clipboard's, timer's and weather's; the three pickers of
    // Appearance and the unit.
    QVERIFY2(sliders >= 16, qPrintable(QString::number(sliders)));
    QVERIFY2(radios >= 12, qPrintable(QString::number(radios)));

    // The controls that read only their value before read their label.
    QWidget* hover = program.page(3);
    QStringList hoverNames;
    for (QAccessibleInterface* node : reachable(accessible(hover))) {
        // Keeps the calendar row itself and its direct children; ancestor<QWidget> gives only the
        // nearest widget parent, so deeper descendants are not matched.
        if (node->object()->objectName() == QStringLiteral("calendar") ||
            ancestor<QWidget>(node->object()) == hover->findChild<QWidget*>("calendar"))
            hoverNames.append(QString::number(int(node->role())) + QLatin1Char(' ') +
                              node->text(QAccessible::Name));
    }
    // Entries are "<role number> <name>", so both the control kind and its label must match.
    QVERIFY2(hoverNames.contains(QString::number(int(QAccessible::ComboBox)) +
                                 QStringLiteral(" Calendar zone")),
             qPrintable(hoverNames.join(", ")));
    // The row's switch must read the row's label, not just its value.
    QVERIFY2(hoverNames.contains(QString::number(int(QAccessible::CheckBox)) +
                                 QStringLiteral(" Show Calendar")),
             qPrintable(hoverNames.join(", ")));
    // Every row on the Panels page has an eye button named visibilityButton; its accessible name
    // says what the button will do.
    QWidget* panels = program.page(4);
    QStringList eyes;
    for (QAccessibleInterface* node : reachable(accessible(panels))) {
        if (node->object()->objectName() == QStringLiteral("visibilityButton"))
            eyes.append(node->text(QAccessible::Name));
    }
    // One eye button per panel row: thirteen here, with Media first in the shown order.
    QCOMPARE(eyes.size(), 13);
    QCOMPARE(eyes.first(), QStringLiteral("Hide Media"));
    QVERIFY(eyes.contains(QStringLiteral("Hide Calendar")));
    // A set of the names as large as the list means no two eye buttons read the same.
    QCOMPARE(QSet<QString>(eyes.cbegin(), eyes.cend()).size(), eyes.size());
}

// Read in order, the focus timer's lengths come right after its switch,
// before the switches of the other features of the section.
void SettingsWindowTest::focusTimerOptionsReadUnderTheirSwitch() {
    // The Features page's Productivity group is found by object name.
    OpenSettings program;
    QWidget* features = program.page(2);
    auto* productivity = features->findChild<QGroupBox*>(QStringLiteral("Productivity"));
    QVERIFY(productivity);
    QStringList read;
    // Only check boxes and sliders are kept, so labels and other nodes in the group do not disturb
    // the order being compared.
    for (QAccessibleInterface* node : reachable(accessible(productivity))) {
        if (node->role() == QAccessible::CheckBox || node->role() == QAccessible::Slider)
            read.append(node->text(QAccessible::Name));
    }
    QCOMPARE(read, (QStringList{"Focus Timer", "Work", "Break", "Long Break", "Sessions",
                                "Todo List", "Quick Notes", "Stock Ticker"}));
    // And so they are shown.
    const auto top = [productivity](const char* name) {
        QWidget* w = productivity->findChild<QWidget*>(QString::fromLatin1(name));
        return w->mapTo(productivity, QPoint(0, 0)).y();
    };
    // The first check puts the timer's first slider below its switch; the second puts the last
    // slider above the next feature's switch.
    QVERIFY(top("pomodoroEnabled") < top("pomodoroWorkMinutes"));
    QVERIFY(top("pomodoroSessionsBeforeLongBreak") < top("todoEnabled"));
}

// Each row gives a tab and the object name of the widget to focus; an empty name sends Escape to
// the window itself.
void SettingsWindowTest::escapeClosesTheWindow_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");
    QTest::newRow("General, on a switch") << 0 << "reverseScrollDirection";
    QTest::newRow("General, on a slider") << 0 << "scrollSensitivity";
    QTest::newRow("Hover Bar, on a zone picker") << 3 << "zonePicker";
    QTest::newRow("Panels, nothing focused") << 4 << "";
}

void SettingsWindowTest::escapeClosesTheWindow() {
    QFETCH(int, tab);
    QFETCH(QString, focus);
    OpenSettings program;
    QVERIFY(QTest::qWaitForWindowActive(program.window));
    QWidget* page = program.page(tab);
    // With no focus name, the key goes to the window widget.
    QWidget* target = program.window;
    if (!focus.isEmpty()) {
        target = page->findChild<QWidget*>(focus);
        QVERIFY(target);
        // A SettingsSlider row is found by name, but the keyboard is held by the slider inside it.
        if (auto* row = qobject_cast<SettingsSlider*>(target))
            target = row->slider();
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(target->hasFocus());
    }
    // The spy is made before the key, so it sees the close signal even when the close happens at
    // once.
    QSignalSpy closed(program.delegate.get(), &AppDelegate::windowClosed);
    QTest::keyClick(target, Qt::Key_Escape);
    // QTRY_COMPARE waits in case the close is delivered later through the event loop.
    QTRY_COMPARE(closed.count(), 1);
    // The delegate no longer hands out a settings window after Escape.
    QVERIFY(!program.delegate->settingsWindow());
}

// "space" and "click" open the clock row's zone picker; "menu" opens the context menu of the
// Features page's city search field.
void SettingsWindowTest::escapeClosesAnOpenListFirst_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("opened");
    QTest::newRow("zone picker, opened by Space") << 3 << "space";
    QTest::newRow("zone picker, opened by a click") << 3 << "click";
    QTest::newRow("city field's menu") << 2 << "menu";
}

// Esc closes the open list or menu, and only it; the next Esc closes the
// window.
void SettingsWindowTest::escapeClosesAnOpenListFirst() {
    QFETCH(int, tab);
    QFETCH(QString, opened);
    OpenSettings program;
    QVERIFY(QTest::qWaitForWindowActive(program.window));
    QWidget* page = program.page(tab);
    // The zone picker is looked up inside the clock row named "time", because every Hover Bar row
    // has its own zonePicker.
    QWidget* opener = opened == QLatin1String("menu")
                          ? page->findChild<QWidget*>(QStringLiteral("citySearchField"))
                          : page->findChild<QWidget*>(QStringLiteral("time"))
                                ->findChild<QWidget*>(QStringLiteral("zonePicker"));
    QVERIFY(opener && opener->isVisible());
    opener->setFocus(Qt::TabFocusReason);
    auto* picker = qobject_cast<QComboBox*>(opener);
    // -1 marks the menu case, which has no current index to keep.
    const int chosen = picker ? picker->currentIndex() : -1;
    if (opened == QLatin1String("space")) {
        QTest::keyClick(opener, Qt::Key_Space);
    } else if (opened == QLatin1String("click")) {
        QTest::mouseClick(opener, Qt::LeftButton);
    } else {
        const QPoint middle = opener->rect().center();
        // A Keyboard-reason context menu event at the widget's centre, sent straight to the
        // widget, is how the city field's menu is opened here.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, opener->mapToGlobal(middle));
        QApplication::sendEvent(opener, &menu);
    }
    // The popup appears through the event loop, so this waits for it before taking it.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget* popup = QApplication::activePopupWidget();
    // The spy starts after the popup is open, so any window close it records comes from the Escape
    // below.
    QSignalSpy closed(program.delegate.get(), &AppDelegate::windowClosed);

    // The key goes to the popup's focus widget when it has one, as that is where a real key press
    // lands.
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Extra events are processed so that any close still queued has happened before the count is
    // read as 0.
    QCoreApplication::processEvents();
    QCOMPARE(closed.count(), 0);
    QVERIFY(program.window && program.window->isVisible());
    // Escape must leave the picker's choice as it was before the list opened.
    if (picker)
        QCOMPARE(picker->currentIndex(), chosen);
    // The keyboard goes back where the list was opened.
    QCOMPARE(program.window->focusWidget(), opener);

    // (Without a window system nothing hands the window the keyboard back.)
    program.window->activateWindow();
    // The next Escape is only a window-level Escape once the window is active again.
    QTRY_VERIFY(program.window->isActiveWindow());
    // With the list gone, Escape now reaches the window and closes it.
    QTest::keyClick(opener, Qt::Key_Escape);
    QTRY_COMPARE(closed.count(), 1);
}

// Each row moves one row up with Ctrl+Up while the named control holds the keyboard; after the
// move, the passed row must be directly below it.
void SettingsWindowTest::tabAndReaderFollowMovedRows_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("moved");   // the row moved up with Ctrl+Up
    QTest::addColumn<QString>("control"); // its control holding the keyboard
    QTest::addColumn<QString>("passed");  // the row it moves above
    QTest::newRow("Hover Bar: Clock above File Shelf") << 3 << "time"
                                                       << "zonePicker"
                                                       << "fileShelf";
    QTest::newRow("Panels: Calendar above Files") << 4 << "calendar"
                                                  << "visibilityButton"
                                                  << "fileShelf";
}

// Tab walks a page's rows in the order shown, before and after a row is
// moved from the keyboard, and a screen reader reads them in that order.
void SettingsWindowTest::tabAndReaderFollowMovedRows() {
    QFETCH(int, tab);
    QFETCH(QString, moved);
    QFETCH(QString, control);
    QFETCH(QString, passed);
    OpenSettings program;
    QVERIFY(QTest::qWaitForWindowActive(program.window));
    QWidget* page = program.page(tab);
    // Gives access to the hover layout and panel order managers whose order the page must show.
    Managers managers = program.managers();

    // The rows' identifiers and names in the order the manager keeps.
    const auto shownRows = [&] {
        QList<QPair<QString, QString>> rows;
        if (tab == 3) {
            for (const HoverWidgetPosition zone : HoverWidgetPositions::allCases()) {
                for (const HoverWidgetPlacement& placement :
                     managers.hoverLayoutManager->allWidgetsFor(zone))
                    rows.append({placement.id, HoverLayoutManager::widgetName(placement.id)});
            }
        } else {
            for (const PanelOrderManager::PanelEntry& entry :
                 managers.panelOrderManager->allPanelsSorted())
                rows.append({entry.id, ActivePanels::label(*ActivePanels::fromRawValue(entry.id))});
        }
        return rows;
    };
    // The row shown for an identifier (rows made anew replace the old ones).
    const auto rowOf = [page](const QString& id) -> QWidget* {
        for (ReorderableRowList* list : page->findChildren<ReorderableRowList*>()) {
            for (QWidget* row : list->rows()) {
                if (row->objectName() == id)
                    return row;
            }
        }
        return nullptr;
    };
    // Every control of every row, row after row, then the reset button.
    const auto expectedStops = [&] {
        QStringList stops;
        for (const auto& row : shownRows()) {
            QWidget* rowWidget = rowOf(row.first);
            for (QWidget* w : rowWidget->findChildren<QWidget*>()) {
                if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                    stops.append(row.first + QLatin1Char('/') + w->objectName());
            }
        }
        stops.append(QStringLiteral("resetButton"));
        return stops;
    };
    // A control gets its row's identifier in front only when its parent's parent is a
    // ReorderableRowList, so the zone picker of row "time" reads "time/zonePicker", the reset
    // button reads "resetButton", and no focus reads "(none)".
    const auto stopName = [](QWidget* w) {
        QWidget* row = w ? w->parentWidget() : nullptr;
        if (w && qobject_cast<ReorderableRowList*>(row ? row->parentWidget() : nullptr))
            return row->objectName() + QLatin1Char('/') + w->objectName();
        return w ? w->objectName() : QStringLiteral("(none)");
    };
    // What Tab meets from the first row's first control on.
    const auto walk = [&](int presses) {
        QStringList met{stopName(QApplication::focusWidget())};
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            met.append(stopName(QApplication::focusWidget()));
        }
        return met;
    };
    // The screen reader's list items, list by list, in the order the accessibility tree gives
    // them.
    const auto read = [&] {
        QStringList names;
        for (ReorderableRowList* list : page->findChildren<ReorderableRowList*>()) {
            for (QAccessibleInterface* node : reachable(accessible(list))) {
                if (node->role() == QAccessible::ListItem)
                    names.append(node->text(QAccessible::Name));
            }
        }
        return names;
    };
    const auto names = [&] {
        QStringList all;
        for (const auto& row : shownRows())
            all.append(row.second);
        return all;
    };
    // Splits the first expected stop, e.g. "time/zonePicker", into its row identifier and control
    // name, and focuses that control.
    const auto focusFirst = [&] {
        const QString first = expectedStops().first();
        rowOf(first.section(QLatin1Char('/'), 0, 0))
            ->findChild<QWidget*>(first.section(QLatin1Char('/'), 1))
            ->setFocus(Qt::TabFocusReason);
    };

    focusFirst();
    QStringList expected = expectedStops();
    // One press fewer than the number of stops, because walk also records the starting stop; e.g.
    // with 9 expected stops, 8 presses give 9 names.
    QCOMPARE(walk(int(expected.size()) - 1), expected);
    QCOMPARE(read(), names());

    QWidget* holder = rowOf(moved)->findChild<QWidget*>(control);
    holder->setFocus(Qt::TabFocusReason);
    // Ctrl+Up moves the focused control's row one place up.
    QTest::keyClick(holder, Qt::Key_Up, Qt::ControlModifier);
    QStringList ids;
    for (const auto& row : shownRows())
        ids.append(row.first);
    // In the manager's new order, the moved row comes directly before the row it passed.
    QCOMPARE(ids.indexOf(moved) + 1, ids.indexOf(passed));
    // The keyboard stays on the same control of the moved row, even if the row widgets were made
    // anew.
    QCOMPARE(stopName(QApplication::focusWidget()), moved + QLatin1Char('/') + control);

    // Tab from the moved row goes on to the row now below it.
    const QStringList movedStops = expectedStops().filter(moved + QLatin1Char('/'));
    while (stopName(QApplication::focusWidget()) != movedStops.last())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One more Tab must land on the first control of the row the moved row passed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY2(stopName(QApplication::focusWidget()).startsWith(passed + QLatin1Char('/')),
             qPrintable(stopName(QApplication::focusWidget())));

    // The whole walk and the reading order are checked again against the new order.
    focusFirst();
    expected = expectedStops();
    QCOMPARE(walk(int(expected.size()) - 1), expected);
    QCOMPARE(read(), names());
}

// In the window's fixed size the Hover Bar page shows every row whole, the
// last one too, without scrolling, and its reset button whole.
void SettingsWindowTest::hoverBarPageCutsNothing() {
    OpenSettings program;
    QVERIFY(QTest::qWaitForWindowExposed(program.window));
    // The window opens at 500 by 500.
    QCOMPARE(program.window->size(), QSize(500, 500));
    QWidget* page = program.page(3);
    // bottomRow is the last zone's list on the page; its last row is the lowest row shown.
    auto* bottom = page->findChild<ReorderableRowList*>(QStringLiteral("bottomRow"));
    QVERIFY(bottom && !bottom->rows().isEmpty());
    QWidget* last = bottom->rows().last();
    auto* area = ancestor<QScrollArea>(last);
    QVERIFY(area);
    QCoreApplication::processEvents();
    // A scroll position of 0 means the row is checked as it appears without any scrolling.
    QCOMPARE(area->verticalScrollBar()->value(), 0);
    // The row's rectangle in viewport coordinates must lie wholly inside the viewport.
    const QRect inViewport(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
    QVERIFY2(area->viewport()->rect().contains(inViewport),
             qPrintable(QStringLiteral("row %1,%2 %3x%4 in %5 high")
                            .arg(inViewport.x())
                            .arg(inViewport.y())
                            .arg(inViewport.width())
                            .arg(inViewport.height())
                            .arg(area->viewport()->height())));
    // Everything of the page, the list and the reset button, within the window.
    for (QWidget* widget :
         {static_cast<QWidget*>(area), page->findChild<QWidget*>(QStringLiteral("resetButton"))}) {
        // Each widget must lie wholly within both the window and the page.
        const QRect inWindow(widget->mapTo(program.window, QPoint(0, 0)), widget->size());
        QVERIFY2(program.window->rect().contains(inWindow), qPrintable(widget->objectName()));
        const QRect inPage(widget->mapTo(page, QPoint(0, 0)), widget->size());
        QVERIFY2(page->rect().contains(inPage), qPrintable(widget->objectName()));
    }
}

// Each row gives a starting tab, the accessible name of the control to Tab to, the direction, and
// the tab expected after the key. Ctrl+Tab from the last page wraps to 0.
void SettingsWindowTest::ctrlTabTurnsThePageFromAnyControl_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("control"); // the control Tab is walked to, as it reads
    QTest::addColumn<bool>("back");       // Ctrl+Shift+Tab, else Ctrl+Tab
    QTest::addColumn<int>("shown");
    QTest::newRow("Hover Bar, Media zone, Ctrl+Tab") << 3 << "Media zone" << false << 4;
    QTest::newRow("Hover Bar, Media zone, Ctrl+Shift+Tab") << 3 << "Media zone" << true << 2;
    QTest::newRow("Hover Bar, Clock zone, Ctrl+Tab") << 3 << "Clock zone" << false << 4;
    QTest::newRow("General, a switch, Ctrl+Tab") << 0 << "Launch at Login" << false << 1;
    QTest::newRow("Features, the city field, Ctrl+Tab") << 2 << "City" << false << 3;
    QTest::newRow("Panels, last page, Ctrl+Tab") << 4 << "Reset to Defaults" << false << 0;
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the page from whichever control holds
// the keyboard, a closed drop-down too; the keyboard goes to the new page.
void SettingsWindowTest::ctrlTabTurnsThePageFromAnyControl() {
    QFETCH(int, tab);
    QFETCH(QString, control);
    QFETCH(bool, back);
    QFETCH(int, shown);
    OpenSettings program;
    QVERIFY(QTest::qWaitForWindowActive(program.window));
    program.page(tab);
    // The Tab walk starts from the tab bar, so it passes the page's controls in the order a user
    // would.
    program.view()->tabBar()->setFocus(Qt::TabFocusReason);
    const auto readName = [](QWidget* w) {
        return w ? Accessibility::nameOf(w) : QStringLiteral("(none)");
    };
    QStringList met;
    // At most 80 presses; met records each stop so a failed search prints the path it took.
    for (int i = 0; i < 80 && readName(QApplication::focusWidget()) != control; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        met.append(readName(QApplication::focusWidget()));
    }
    QVERIFY2(readName(QApplication::focusWidget()) == control, qPrintable(met.join(" | ")));
    QWidget* holder = QApplication::focusWidget();
    // Walking with plain Tab must not have turned the page.
    QCOMPARE(program.view()->currentIndex(), tab);

    // Ctrl+Shift+Tab is sent as Backtab with both modifiers.
    if (back)
        QTest::keyClick(holder, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    else
        QTest::keyClick(holder, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(program.view()->currentIndex(), shown);
    QWidget* now = QApplication::focusWidget();
    // The keyboard must now be inside the new page, not left on a hidden control of the old one.
    QVERIFY(now && program.view()->currentWidget()->isAncestorOf(now));
    QVERIFY(!QApplication::activePopupWidget());
    // For a drop-down, its list must still be closed after the key.
    if (auto* picker = qobject_cast<QComboBox*>(holder))
        QVERIFY(!picker->view()->isVisible());
}

// With its list open, a drop-down keeps the keys: Ctrl+Tab turns no page,
// Down and Return choose in the list.
void SettingsWindowTest::openListKeepsItsKeys() {
    OpenSettings program;
    QVERIFY(QTest::qWaitForWindowActive(program.window));
    QWidget* page = program.page(3);
    HoverLayoutManager* layout = program.managers().hoverLayoutManager;
    // Finds the zone of the media placement as an index into allCases; -1 if there is no media
    // placement.
    const auto zoneOfMedia = [layout] {
        for (const HoverWidgetPlacement& placement : layout->placements()) {
            if (placement.id == QLatin1String("media"))
                return int(HoverWidgetPositions::allCases().indexOf(placement.zone));
        }
        return -1;
    };
    auto* picker = page->findChild<QWidget*>(QStringLiteral("media"))
                       ->findChild<QComboBox*>(QStringLiteral("zonePicker"));
    QVERIFY(picker);
    const int zone = zoneOfMedia();
    // The picker's entries follow allCases order, so its index equals the zone's index.
    QCOMPARE(picker->currentIndex(), zone);
    // There must be a next zone, or Down would have nothing to choose.
    QVERIFY(zone + 1 < picker->count());
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker, Qt::Key_Space);
    QTRY_VERIFY(QApplication::activePopupWidget());
    // A QPointer, since the popup may be deleted when it closes.
    QPointer<QWidget> list = QApplication::activePopupWidget();
    QWidget* keys = list->focusWidget() ? list->focusWidget() : list.data();

    // Ctrl+Tab goes to the open list; the page must stay 3 and the same list stay open.
    QTest::keyClick(keys, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(program.view()->currentIndex(), 3);
    QCOMPARE(QApplication::activePopupWidget(), list.data());
    // Down moves one entry and Return commits it, so media moves to the next zone in allCases
    // order.
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(zoneOfMedia(), zone + 1);
    QCOMPARE(program.view()->currentIndex(), 3);
}

void SettingsWindowTest::searchAgainMovesNothingUnderThePointer_data() {
    QTest::addColumn<QString>("end"); // how the second search ends
    // rows is the number of result rows left once the second search has ended.
    QTest::addColumn<int>("rows");
    QTest::newRow("two places again") << "reply" << 2;
    QTest::newRow("failed") << "failure" << 0;
    QTest::newRow("text edited") << "edit" << 0;
}

// The Features page at the window's opening size, scrolled to its end under
// two places found: a second search keeps their room while it runs, so a
// quick second click at the same point lands on the busy "Search" again, not
// on what stood above it (the temperature unit). The room goes with the
// search, whichever way it ends.
void SettingsWindowTest::searchAgainMovesNothingUnderThePointer() {
    QFETCH(QString, end);
    QFETCH(int, rows);
    OpenSettings program;
    LocalHttpServer server;
    QVERIFY(server.listen());
    // Geocoding requests go to the local server instead of the public service.
    program.defaults.setString(WebServices::addressKey(WebServices::Service::geocoding),
                               server.baseAddress());
    // Fahrenheit is set so a stray click on the unit control would show up as a changed value at
    // the check below.
    program.defaults.setString(QStringLiteral("temperatureUnit"), QStringLiteral("fahrenheit"));
    // Each reply held until the test lets it go.
    const QByteArray berlin =
        R"({"results":[)"
        R"({"name":"Berlin","latitude":52.5,"longitude":13.4,"country":"Germany"},)"
        R"({"name":"Berlin","latitude":44.5,"longitude":-71.2,"country":"United States"}]})";
    LocalHttpServer::Response places = LocalHttpServer::Response::json(berlin);
    places.held = true;
    // The first search is answered with the queued places reply. Later requests get the reply set
    // here, which for the "failure" row is a held 500 reply.
    server.queueResponse("/v1/search", places);
    LocalHttpServer::Response failure = LocalHttpServer::Response::json("oops", 500);
    failure.held = true;
    server.setResponse("/v1/search", end == "failure" ? failure : places);

    QVERIFY(QTest::qWaitForWindowActive(program.window));
    // The window has the view's fixed opening size, so the page scrolls as it does for a user.
    QCOMPARE(program.window->size(), SettingsView::viewSize);
    QWidget* page = program.page(2);
    auto* cities = page->findChild<WeatherCitiesView*>();
    QVERIFY(cities);
    QPushButton* search = cities->searchButton();
    auto* area = ancestor<QScrollArea>(search);
    QVERIFY(area);
    QWindow* window = program.window->windowHandle();

    QTest::mouseClick(cities->searchField(), Qt::LeftButton);
    QTest::keyClicks(cities->searchField(), "Berlin");
    QTest::mouseClick(search, Qt::LeftButton);
    // One waiting request means the first search reached the server and its reply is held.
    QTRY_COMPARE(server.waitingRequests(), 1);
    QScrollBar* bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // The scroll range before any places are shown, to be compared after the reply arrives.
    const int withoutPlaces = bar->maximum();
    server.releaseHeld();
    QTRY_COMPARE(cities->resultRows().size(), 2);
    // Once the page has grown by the places found, down to its end.
    QTRY_VERIFY(bar->maximum() > withoutPlaces);
    // The wheel is turned over the viewport up to 100 times to reach the end of the page.
    for (int turns = 0; bar->value() < bar->maximum() && turns < 100; ++turns)
        WheelInput::turn(area->viewport(), -1);
    QCOMPARE(bar->value(), bar->maximum());
    // The button's centre is taken in screen coordinates and turned into window coordinates.
    // Clicks sent to the QWindow then land on whatever widget is at that point, as a real
    // pointer's would.
    const QPoint shown = search->mapToGlobal(search->rect().center());
    const QPoint point = window->mapFromGlobal(shown);

    // The first click starts the second search while the two result rows are still shown.
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
    QVERIFY(cities->search()->isSearching());
    QTRY_COMPARE(server.waitingRequests(), 1);
    // A quick second click, while the reply is held.
    QTest::qWait(350);
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
    // The temperature unit is unchanged, so the second click did not hit the control that stood
    // above the button.
    QCOMPARE(program.defaults.stringForKey(QStringLiteral("temperatureUnit")),
             QStringLiteral("fahrenheit"));
    // The button has not moved on screen while the search runs.
    QCOMPARE(search->mapToGlobal(search->rect().center()), shown);
    QCOMPARE(QApplication::focusWidget(), search);
    QVERIFY(cities->search()->isSearching());

    auto* results = page->findChild<QWidget*>(QStringLiteral("citySearchResults"));
    // Editing the text ends the search at once. Otherwise the held reply is released and the test
    // waits for the search to finish.
    if (end == "edit") {
        QTest::mouseClick(cities->searchField(), Qt::LeftButton);
        QTest::keyClick(cities->searchField(), Qt::Key_Backspace);
        QVERIFY(!cities->search()->isSearching());
    } else {
        server.releaseHeld();
        QTRY_VERIFY(!cities->search()->isSearching());
    }
    QCOMPARE(cities->resultRows().size(), rows);
    // Without places, no empty room is left where they were.
    QCOMPARE(results->isVisible(), rows > 0);
    // After an edit the keyboard is in the search field; otherwise it stays on the Search button.
    QCOMPARE(QApplication::focusWidget(),
             end == "edit" ? static_cast<QWidget*>(cities->searchField()) : search);
    // Exactly two requests reached the server: the second click during the running search sent
    // none of its own, and editing the text sent none either.
    QCOMPARE(server.requests().size(), 2);
}

TARVELO_TEST_MAIN(SettingsWindowTest)
#include "tst_settingswindow.moc"
