/*
 * Tests the hover layout settings page and the panel order settings page by driving them the way a
 * user would, then checking the result. The hover page has three zone lists of widget rows, each
 * row with a zone picker and a visibility switch. The panel page has one list of panel rows, each
 * with an eye button. Each test builds a page on its own SettingsTestFixture and acts on it with
 * simulated mouse clicks, keys or accessibility actions. It then compares three things: the
 * manager's state in memory, a second manager re-read from the fixture's stored defaults, and the
 * row names the list shows.
 */
#include "harness/SettingsTestFixture.h"
#include "settings/HoverLayoutSettingsView.h"
#include "settings/PanelOrderSettingsView.h"
#include "settings/ReorderableRowList.h"
#include "settings/SettingsStyle.h"
#include "support/Symbols.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Returns the object names of the list's rows, top to bottom; the tests compare these with
// placement and panel ids, because each row is named after the id it shows.
QStringList rowNames(const ReorderableRowList* list) {
    QStringList names;
    for (const QWidget* row : list->rows())
        names.append(row->objectName());
    return names;
}

// Drags a row by its own area and drops it at a place of the list.
void dragRow(ReorderableRowList* list, int from, int gap) {
    // New rows are laid out by the event loop before anyone can drag them.
    QCoreApplication::processEvents();
    // The row list is read only after the event loop has run, so every row has its final geometry.
    const QList<QWidget*> rows = list->rows();
    QWidget* source = rows[from];
    // The gap is an index between rows. A gap below the row count drops 5 px in and 1 px below the
    // top edge of that row, so the dragged row lands above it. A gap equal to the row count drops
    // at the bottom edge of the last row. With 8 rows, gap 0 lands on row 0's top and gap 8 lands
    // on row 7's bottom.
    const QPoint target = gap < rows.size() ? rows[gap]->geometry().topLeft() + QPoint(5, 1)
                                            : rows.last()->geometry().bottomLeft() + QPoint(5, 0);
    // The target is in list coordinates, but every event below goes to the source row, so the
    // point is mapped through global coordinates into the source's own coordinates.
    const QPoint inSource = source->mapFromGlobal(list->mapToGlobal(target));
    // Presses 5 px in, at half the row's height, then makes one move straight to the target and
    // releases there, with no steps in between.
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, source->height() / 2));
    QTest::mouseMove(source, inSource);
    QTest::mouseRelease(source, Qt::LeftButton, {}, inSource);
}

// Uses allWidgetsFor, so hidden placements are included; the default bottom row still lists
// fileShelf, which starts hidden.
QStringList zoneIDs(const HoverLayoutManager& manager, HoverWidgetPosition zone) {
    QStringList ids;
    for (const HoverWidgetPlacement& p : manager.allWidgetsFor(zone))
        ids.append(p.id);
    return ids;
}

// Lists every panel in sorted order, whether or not it is visible.
QStringList panelIDs(const PanelOrderManager& manager) {
    QStringList ids;
    for (const PanelOrderManager::PanelEntry& e : manager.allPanelsSorted())
        ids.append(e.id);
    return ids;
}

// Bottom row order that a new fixture starts with; the other two zones start as media on the left
// wing and weather then battery on the right wing.
const QStringList kDefaultBottomRow = {"fileShelf", "time",  "pomodoro",    "systemStats",
                                       "calendar",  "notes", "stockTicker", "mirror"};
// Default panel order, 13 entries, so gap 13 in a panel drag means below the last row.
const QStringList kDefaultPanels = {
    "media",   "fileShelf", "calendar", "time",   "battery", "clipboard",  "systemMonitor",
    "weather", "pomodoro",  "todo",     "mirror", "notes",   "stockTicker"};

// Owns one fixture and one hover view, and make() must run before list(), row() or inRow(), which
// all dereference view. The fixture is declared first so the view, built on its managers, is
// destroyed before it.
struct HoverPage {
    SettingsTestFixture f;
    std::unique_ptr<HoverLayoutSettingsView> view;

    // The default height of 900 fits all rows; the scroll test passes 420 so the page overflows
    // and can scroll.
    HoverLayoutSettingsView& make(int height = 900) {
        view = std::make_unique<HoverLayoutSettingsView>(f.managers(), f.context());
        view->resize(500, height);
        view->show();
        return *view;
    }
    // Each zone list is found by the zone's name as its object name; the zone's placeholder label
    // is that name plus "Empty".
    ReorderableRowList* list(const char* zone) const {
        return view->findChild<ReorderableRowList*>(QString::fromLatin1(zone));
    }
    // Searches every zone list, because a row can move between zones; returns nullptr when no row
    // has the id. Tests compare the pointer before and after an edit to show that the row widget
    // survived.
    QWidget* row(const QString& id) const {
        for (ReorderableRowList* l : view->findChildren<ReorderableRowList*>()) {
            for (QWidget* r : l->rows()) {
                if (r->objectName() == id)
                    return r;
            }
        }
        return nullptr;
    }
    // Dereferences row(id) without a check, so the id must be listed in some zone.
    template <typename T> T* inRow(const QString& id, const char* name) const {
        return row(id)->findChild<T*>(QString::fromLatin1(name));
    }
};

// Same pattern as HoverPage for the single panel list; make() comes first, and the fixture
// outlives the view.
struct PanelPage {
    SettingsTestFixture f;
    std::unique_ptr<PanelOrderSettingsView> view;

    PanelOrderSettingsView& make() {
        view = std::make_unique<PanelOrderSettingsView>(f.managers(), f.context());
        view->resize(500, 900);
        view->show();
        return *view;
    }
    ReorderableRowList* list() const {
        return view->findChild<ReorderableRowList*>(QStringLiteral("panelList"));
    }
    // Looks up by position, not by id, so after a reorder it returns the eye of whichever panel
    // now sits at that row.
    QToolButton* eye(int position) const {
        return list()->rows()[position]->findChild<QToolButton*>(
            QStringLiteral("visibilityButton"));
    }
};

// Renders at one fixed size and in one pixel format, so two icons can be compared image to image.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(13, 13)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Slots ending in _data supply the table rows for the test slot of the same name.
class LayoutSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hoverZonesListEveryWidget();
    void hoverZonePickerMovesWidgets();
    void hoverDragReordersWithinZone();
    void hoverVisibilitySwitchFlipsAndKeepsPlace();
    void hoverResetRestoresDefaults();
    void hoverEditsKeepRowsFocusAndScroll_data();
    void hoverEditsKeepRowsFocusAndScroll();
    void hoverWidgetStoredTwiceHasOneRow();

    void panelsListedInOrderWithEyes();
    void panelEyeTogglesAndKeepsPlace();
    void panelDragReorders_data();
    void panelDragReorders();
    void panelResetRestoresDefaults();

    void keyboardMovesStoreAsADrag_data();
    void keyboardMovesStoreAsADrag();
};

void LayoutSettingsTest::hoverZonesListEveryWidget() {
    HoverPage page;
    page.make();
    // Each zone holds rows, so all three "Empty" placeholder labels must stay hidden.
    QCOMPARE(rowNames(page.list("leftWing")), QStringList{"media"});
    QCOMPARE(rowNames(page.list("rightWing")), (QStringList{"weather", "battery"}));
    QCOMPARE(rowNames(page.list("bottomRow")), kDefaultBottomRow);
    for (const char* zone : {"leftWingEmpty", "rightWingEmpty", "bottomRowEmpty"})
        QVERIFY(!page.view->findChild<QLabel*>(QString::fromLatin1(zone))->isVisible());

    // Expected colours come from the view's own palette through SettingsStyle, not from fixed
    // values.
    const QPalette& colors = page.view->palette();
    QCOMPARE(page.inRow<QLabel>(QStringLiteral("calendar"), "nameLabel")->text(),
             QStringLiteral("Calendar"));
    QCOMPARE(page.inRow<QComboBox>(QStringLiteral("calendar"), "zonePicker")->currentText(),
             QStringLiteral("Bottom Row"));
    QVERIFY(page.inRow<QCheckBox>(QStringLiteral("calendar"), "visibilitySwitch")->isChecked());
    // Symbol colours are compared with nearColor, while name label text colours must match
    // exactly.
    QVERIFY(nearColor(symbolColor(page.inRow<QLabel>(QStringLiteral("calendar"), "symbolLabel")),
                      SettingsStyle::accentColor(colors)));
    QCOMPARE(textColor(page.inRow<QLabel>(QStringLiteral("calendar"), "nameLabel")),
             SettingsStyle::primaryColor(colors));
    // Hidden widgets stay listed, in the secondary colour.
    QVERIFY(!page.inRow<QCheckBox>(QStringLiteral("fileShelf"), "visibilitySwitch")->isChecked());
    QCOMPARE(textColor(page.inRow<QLabel>(QStringLiteral("fileShelf"), "nameLabel")),
             SettingsStyle::secondaryColor(colors));
    // Picker index 0 is Left Wing and 2 is Bottom Row; Key_Home and Key_End in the tests below
    // pick the first and last of these.
    const QStringList pickerItems = {"Left Wing", "Right Wing", "Bottom Row"};
    auto* picker = page.inRow<QComboBox>(QStringLiteral("media"), "zonePicker");
    QCOMPARE(picker->count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(picker->itemText(i), pickerItems[i]);
}

void LayoutSettingsTest::hoverZonePickerMovesWidgets() {
    HoverPage page;
    page.make();
    HoverLayoutManager& manager = page.f.hoverLayoutManager;

    // Choosing the present zone from the menu changes and stores nothing.
    QSignalSpy writes(&page.f.defaults, &UserDefaults::changed);
    // Emitting activated(2) directly chooses Bottom Row for a widget that is already there, and
    // the spy on UserDefaults::changed shows that no write follows.
    Q_EMIT page.inRow<QComboBox>(QStringLiteral("time"), "zonePicker")->activated(2);
    QCOMPARE(writes.count(), 0);
    QCOMPARE(zoneIDs(manager, HoverWidgetPosition::bottomRow), kDefaultBottomRow);

    // Key_End moves each widget to Bottom Row, and moved widgets are added at the end in the order
    // they were moved.
    QTest::keyClick(page.inRow<QComboBox>(QStringLiteral("weather"), "zonePicker"), Qt::Key_End);
    QTest::keyClick(page.inRow<QComboBox>(QStringLiteral("battery"), "zonePicker"), Qt::Key_End);
    QCOMPARE(zoneIDs(manager, HoverWidgetPosition::rightWing), QStringList());
    QCOMPARE(zoneIDs(manager, HoverWidgetPosition::bottomRow),
             (kDefaultBottomRow + QStringList{"weather", "battery"}));
    // Once the right wing has no placements, its list hides and its placeholder shows instead.
    QVERIFY(!page.list("rightWing")->isVisible());
    QLabel* empty = page.view->findChild<QLabel*>(QStringLiteral("rightWingEmpty"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("No widgets"));
    QCOMPARE(rowNames(page.list("bottomRow")),
             (kDefaultBottomRow + QStringList{"weather", "battery"}));
    QCOMPARE(page.inRow<QComboBox>(QStringLiteral("battery"), "zonePicker")->currentText(),
             QStringLiteral("Bottom Row"));

    // Key_Home moves battery to Left Wing, after the one row already there.
    QTest::keyClick(page.inRow<QComboBox>(QStringLiteral("battery"), "zonePicker"), Qt::Key_Home);
    QCOMPARE(rowNames(page.list("leftWing")), (QStringList{"media", "battery"}));
    // A new manager built on the same defaults re-reads what was stored, so equality shows that
    // every move was written at once.
    QCOMPARE(HoverLayoutManager(&page.f.defaults).placements(), manager.placements());
}

void LayoutSettingsTest::hoverDragReordersWithinZone() {
    HoverPage page;
    page.make();
    HoverLayoutManager& manager = page.f.hoverLayoutManager;
    // Moves row 2 (pomodoro) to gap 0, above fileShelf; the rows that were above it shift down by
    // one.
    dragRow(page.list("bottomRow"), 2, 0);

    const QStringList expected = {"pomodoro", "fileShelf", "time",        "systemStats",
                                  "calendar", "notes",     "stockTicker", "mirror"};
    QCOMPARE(zoneIDs(manager, HoverWidgetPosition::bottomRow), expected);
    const QList<HoverWidgetPlacement> bottom =
        manager.allWidgetsFor(HoverWidgetPosition::bottomRow);
    // After a drag the zone's sortOrder values are renumbered 0 to n−1, with no gaps left by the
    // old order.
    for (int i = 0; i < bottom.size(); ++i)
        QCOMPARE(bottom[i].sortOrder, qint64(i));
    QCOMPARE(zoneIDs(manager, HoverWidgetPosition::rightWing), (QStringList{"weather", "battery"}));
    QCOMPARE(rowNames(page.list("bottomRow")), expected);
    // Stored at once.
    QCOMPARE(HoverLayoutManager(&page.f.defaults).placements(), manager.placements());

    // To the end of the zone.
    dragRow(page.list("bottomRow"), 0, 8);
    // The second drag takes row 0, now pomodoro, to gap 8, below the last of eight rows.
    QCOMPARE(zoneIDs(manager, HoverWidgetPosition::bottomRow).last(), QStringLiteral("pomodoro"));
}

void LayoutSettingsTest::hoverVisibilitySwitchFlipsAndKeepsPlace() {
    HoverPage page;
    page.make();
    HoverLayoutManager& manager = page.f.hoverLayoutManager;
    const QPalette& colors = page.view->palette();

    QTest::mouseClick(page.inRow<QCheckBox>(QStringLiteral("notes"), "visibilitySwitch"),
                      Qt::LeftButton);
    // widgetsFor counts only visible placements, so turning notes on raises the bottom row's
    // visible count to 5.
    QVERIFY(manager.widgetsFor(HoverWidgetPosition::bottomRow).size() == 5);
    QVERIFY(page.inRow<QCheckBox>(QStringLiteral("notes"), "visibilitySwitch")->isChecked());
    QVERIFY(nearColor(symbolColor(page.inRow<QLabel>(QStringLiteral("notes"), "symbolLabel")),
                      SettingsStyle::accentColor(colors)));
    QCOMPARE(textColor(page.inRow<QLabel>(QStringLiteral("notes"), "nameLabel")),
             SettingsStyle::primaryColor(colors));

    QTest::mouseClick(page.inRow<QCheckBox>(QStringLiteral("time"), "visibilitySwitch"),
                      Qt::LeftButton);
    // Hiding time changes neither the rows nor the stored order; only the switch and the colours
    // change.
    QCOMPARE(rowNames(page.list("bottomRow")), kDefaultBottomRow);
    QCOMPARE(zoneIDs(manager, HoverWidgetPosition::bottomRow), kDefaultBottomRow);
    QVERIFY(!page.inRow<QCheckBox>(QStringLiteral("time"), "visibilitySwitch")->isChecked());
    QCOMPARE(textColor(page.inRow<QLabel>(QStringLiteral("time"), "nameLabel")),
             SettingsStyle::secondaryColor(colors));
    // The expected colour goes through rgb(), which drops its alpha, before the near comparison.
    QVERIFY(nearColor(symbolColor(page.inRow<QLabel>(QStringLiteral("time"), "symbolLabel")),
                      QColor(SettingsStyle::secondaryColor(colors).rgb())));
    QCOMPARE(HoverLayoutManager(&page.f.defaults).placements(), manager.placements());
}

void LayoutSettingsTest::hoverResetRestoresDefaults() {
    HoverPage page;
    page.make();
    HoverLayoutManager& manager = page.f.hoverLayoutManager;
    // Three kinds of edit (zone move, visibility, drag), then a check that the layout really
    // differs from the defaults before reset.
    QTest::keyClick(page.inRow<QComboBox>(QStringLiteral("media"), "zonePicker"), Qt::Key_End);
    QTest::mouseClick(page.inRow<QCheckBox>(QStringLiteral("notes"), "visibilitySwitch"),
                      Qt::LeftButton);
    dragRow(page.list("rightWing"), 1, 0);
    QVERIFY(manager.placements() != HoverLayoutManager::defaultPlacements());

    auto* reset = page.view->findChild<QPushButton*>(QStringLiteral("resetButton"));
    QCOMPARE(reset->text(), QStringLiteral("Reset to Defaults"));
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(manager.placements(), HoverLayoutManager::defaultPlacements());
    QCOMPARE(HoverLayoutManager(&page.f.defaults).placements(),
             HoverLayoutManager::defaultPlacements());
    // Reset stores the default placements under the key rather than removing the key.
    QVERIFY(page.f.defaults.contains(HoverLayoutManager::storeKey));
    QCOMPARE(rowNames(page.list("leftWing")), QStringList{"media"});
    QCOMPARE(rowNames(page.list("bottomRow")), kDefaultBottomRow);
    QVERIFY(!page.inRow<QCheckBox>(QStringLiteral("notes"), "visibilitySwitch")->isChecked());
}

void LayoutSettingsTest::hoverEditsKeepRowsFocusAndScroll_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("id");
    // Each row names an edit kind and the bottom-row widget it is applied to.
    QTest::newRow("tick a box") << "tick"
                                << "stockTicker";
    QTest::newRow("untick a box") << "untick"
                                  << "mirror";
    QTest::newRow("pick another zone") << "zone"
                                       << "notes";
}

// An edit leaves the page where it was: the row is the same widget, the
// control keeps the keyboard, and the list does not scroll, so the next click
// lands on the row the user sees under the pointer.
void LayoutSettingsTest::hoverEditsKeepRowsFocusAndScroll() {
    QFETCH(QString, edit);
    QFETCH(QString, id);
    HoverPage page;
    page.make(420);
    page.view->activateWindow();
    // The window must be active so the focus check at the end can succeed.
    QVERIFY(QTest::qWaitForWindowActive(page.view.get()));
    auto* area = page.view->findChild<QScrollArea*>();
    // Waits until the layout gives the scroll range more than 40 px, then scrolls to half way so
    // any jump after the edit would show.
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 40);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    const int scrolled = area->verticalScrollBar()->value();
    QWidget* row = page.row(id);

    QWidget* control = nullptr;
    if (edit == QLatin1String("zone")) {
        control = page.inRow<QComboBox>(id, "zonePicker");
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Home);
        // Home moves the widget to Left Wing, after media, so it leaves the scrolled bottom row.
        QCOMPARE(rowNames(page.list("leftWing")), (QStringList{"media", id}));
    } else {
        auto* box = page.inRow<QCheckBox>(id, "visibilitySwitch");
        control = box;
        const bool wasChecked = box->isChecked();
        // The switch state is read before the click, so each data row works whatever state its
        // widget starts in.
        clickSwitch(box);
        QCOMPARE(box->isChecked(), !wasChecked);
        // The widget's id should be among the visible bottom row placements exactly when its
        // switch is now checked.
        const QList<HoverWidgetPlacement> shown =
            page.f.hoverLayoutManager.widgetsFor(HoverWidgetPosition::bottomRow);
        QCOMPARE(
            std::any_of(shown.cbegin(), shown.cend(), [&](const auto& p) { return p.id == id; }),
            !wasChecked);
    }
    // Lets any layout or scroll queued by the edit run before the scroll position, focus and row
    // pointer are checked.
    QCoreApplication::processEvents();
    QCOMPARE(area->verticalScrollBar()->value(), scrolled);
    QCOMPARE(QApplication::focusWidget(), control);
    // The same pointer means the row widget was kept and updated, not rebuilt.
    QCOMPARE(page.row(id), row);
}

void LayoutSettingsTest::hoverWidgetStoredTwiceHasOneRow() {
    SettingsTestFixture f;
    // Stores the same id twice in one zone, first shown and then hidden.
    f.defaults.setData(HoverLayoutManager::storeKey,
                       R"([{"id":"media","zone":"leftWing","sortOrder":0,"isVisible":true},)"
                       R"({"id":"media","zone":"leftWing","sortOrder":1,"isVisible":false}])");
    HoverLayoutManager manager(&f.defaults);
    Managers managers = f.managers();
    // The managers copy is pointed at a manager built from this stored data, so the view reads the
    // duplicate.
    managers.hoverLayoutManager = &manager;
    HoverLayoutSettingsView view(managers, f.context());
    view.show();
    auto* left = view.findChild<ReorderableRowList*>(QStringLiteral("leftWing"));
    // The first placement counts: one row, shown.
    QCOMPARE(rowNames(left), QStringList{"media"});
    QVERIFY(
        left->rows()[0]->findChild<QCheckBox*>(QStringLiteral("visibilitySwitch"))->isChecked());

    // Moved to another zone, it leaves nothing behind.
    QTest::keyClick(left->rows()[0]->findChild<QComboBox*>(QStringLiteral("zonePicker")),
                    Qt::Key_End);
    // After Key_End the left wing is empty and media appears once, at the end of the bottom row.
    QVERIFY(rowNames(left).isEmpty());
    const QStringList bottom =
        rowNames(view.findChild<ReorderableRowList*>(QStringLiteral("bottomRow")));
    QCOMPARE(bottom.count(QStringLiteral("media")), 1);
    QCOMPARE(bottom.last(), QStringLiteral("media"));
}

void LayoutSettingsTest::panelsListedInOrderWithEyes() {
    PanelPage page;
    page.make();
    QCOMPARE(rowNames(page.list()), kDefaultPanels);
    // Display labels can differ from ids, for example "Clock" for time and "Focus" for pomodoro;
    // every panel starts visible, so every eye offers "Hide panel".
    const QStringList labels = {"Media",     "Files",  "Calendar", "Clock", "Battery",
                                "Clipboard", "System", "Weather",  "Focus", "Todo",
                                "Mirror",    "Notes",  "Stocks"};
    const QPalette& colors = page.view->palette();
    for (int i = 0; i < labels.size(); ++i) {
        QWidget* row = page.list()->rows()[i];
        QCOMPARE(row->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), labels[i]);
        QCOMPARE(page.eye(i)->toolTip(), QStringLiteral("Hide panel"));
        QVERIFY(nearColor(symbolColor(row->findChild<QLabel*>(QStringLiteral("symbolLabel"))),
                          SettingsStyle::accentColor(colors)));
    }
    // The first row's eye is compared pixel by pixel with the eye.fill symbol drawn in the accent
    // colour.
    QCOMPARE(
        iconImage(page.eye(0)->icon()),
        iconImage(Symbols::icon(QStringLiteral("eye.fill"), SettingsStyle::accentColor(colors))));
}

void LayoutSettingsTest::panelEyeTogglesAndKeepsPlace() {
    PanelPage page;
    page.make();
    PanelOrderManager& manager = page.f.panelOrderManager;
    const QPalette& colors = page.view->palette();

    // eye(2) is calendar; hiding it leaves both the rows and the stored order as they were.
    QTest::mouseClick(page.eye(2), Qt::LeftButton);
    QCOMPARE(rowNames(page.list()), kDefaultPanels);
    QCOMPARE(panelIDs(manager), kDefaultPanels);
    QVERIFY(!manager.visiblePanels().contains(ActivePanel::calendar));
    QCOMPARE(page.eye(2)->toolTip(), QStringLiteral("Show panel"));
    QCOMPARE(iconImage(page.eye(2)->icon()),
             iconImage(Symbols::icon(QStringLiteral("eye.slash"),
                                     SettingsStyle::secondaryColor(colors))));
    QCOMPARE(textColor(page.list()->rows()[2]->findChild<QLabel*>(QStringLiteral("nameLabel"))),
             SettingsStyle::secondaryColor(colors));
    QCOMPARE(PanelOrderManager(&page.f.defaults).panelOrder(), manager.panelOrder());

    QTest::mouseClick(page.eye(2), Qt::LeftButton);
    QCOMPARE(page.eye(2)->toolTip(), QStringLiteral("Hide panel"));
    // Showing calendar again puts it back at index 2 of the visible list, behind the two panels
    // still visible above it.
    QCOMPARE(manager.visiblePanels().indexOf(ActivePanel::calendar), 2);

    // Every panel may be hidden.
    for (int i = 0; i < kDefaultPanels.size(); ++i)
        QTest::mouseClick(page.eye(i), Qt::LeftButton);
    QVERIFY(manager.visiblePanels().isEmpty());
    QCOMPARE(rowNames(page.list()), kDefaultPanels);
}

void LayoutSettingsTest::panelDragReorders_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QStringList>("expected");
    // Gap 3 drops media above time. Up: battery dropped at gap 1 lands above fileShelf. Same
    // place: row 1 dropped just below itself leaves the order unchanged.
    QTest::newRow("down") << 0 << 3 << QStringList{"fileShelf", "calendar", "media", "time"};
    QTest::newRow("up") << 4 << 1 << QStringList{"media", "battery", "fileShelf", "calendar"};
    QTest::newRow("same place") << 1 << 2 << kDefaultPanels.mid(0, 4);
}

void LayoutSettingsTest::panelDragReorders() {
    QFETCH(int, from);
    QFETCH(int, gap);
    QFETCH(QStringList, expected);

    PanelPage page;
    page.make();
    PanelOrderManager& manager = page.f.panelOrderManager;
    QSignalSpy writes(&page.f.defaults, &UserDefaults::changed);
    dragRow(page.list(), from, gap);

    QCOMPARE(panelIDs(manager).mid(0, 4), expected);
    QCOMPARE(rowNames(page.list()).mid(0, 4), expected);
    const QList<PanelOrderManager::PanelEntry> sorted = manager.allPanelsSorted();
    // sortOrder runs 0 to n−1 over every panel after the drag.
    for (int i = 0; i < sorted.size(); ++i)
        QCOMPARE(sorted[i].sortOrder, qint64(i));
    // Saved even when the order stays as it was.
    QCOMPARE(writes.count(), 1);
    // The signal's first argument is the key that was written.
    QCOMPARE(writes.first().first().toString(), PanelOrderManager::storeKey);
    QCOMPARE(PanelOrderManager(&page.f.defaults).panelOrder(), manager.panelOrder());
}

void LayoutSettingsTest::panelResetRestoresDefaults() {
    PanelPage page;
    page.make();
    PanelOrderManager& manager = page.f.panelOrderManager;
    // Drags media below the last row, then hides the panel now at row 0, which is fileShelf.
    dragRow(page.list(), 0, 13);
    QTest::mouseClick(page.eye(0), Qt::LeftButton);
    QVERIFY(manager.panelOrder() != PanelOrderManager::defaultOrder());

    auto* reset = page.view->findChild<QPushButton*>(QStringLiteral("resetButton"));
    QCOMPARE(reset->text(), QStringLiteral("Reset to Defaults"));
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(manager.panelOrder(), PanelOrderManager::defaultOrder());
    QCOMPARE(PanelOrderManager(&page.f.defaults).panelOrder(), PanelOrderManager::defaultOrder());
    QCOMPARE(rowNames(page.list()), kDefaultPanels);
    for (int i = 0; i < kDefaultPanels.size(); ++i)
        QCOMPARE(page.eye(i)->toolTip(), QStringLiteral("Hide panel"));
    // The reset list holds no row named "settings".
    QVERIFY(!rowNames(page.list()).contains(QStringLiteral("settings")));
}

// For a move of one step, the matching drag gap is from+2 going down (below the next row) and
// from−1 going up. For example, from 2 gives gaps 4 and 1.
void LayoutSettingsTest::keyboardMovesStoreAsADrag_data() {
    QTest::addColumn<bool>("panels");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("by");
    QTest::addColumn<bool>("byAction"); // else by Ctrl and an arrow key
    QTest::addColumn<int>("dropGap");   // the drag that stores the same; -1: none
    // Rows with dropGap −1 try to move past an end of the list (the last panel down, the first
    // panel up), where nothing should change.
    QTest::newRow("panel up by key") << true << 2 << -1 << false << 1;
    QTest::newRow("panel down by key") << true << 2 << 1 << false << 4;
    QTest::newRow("last panel down by key") << true << 12 << 1 << false << -1;
    QTest::newRow("panel up by action") << true << 5 << -1 << true << 4;
    QTest::newRow("first panel up by action") << true << 0 << -1 << true << -1;
    QTest::newRow("hover widget down by key") << false << 1 << 1 << false << 3;
    QTest::newRow("hover widget up by key") << false << 7 << -1 << false << 6;
    QTest::newRow("hover widget down by action") << false << 0 << 1 << true << 2;
}

// Ctrl+Up and Ctrl+Down on a control of a row, or a screen reader's "Move
// Up" and "Move Down", move the row and store the order a drag stores; the
// focus stays on the control, in the moved row.
void LayoutSettingsTest::keyboardMovesStoreAsADrag() {
    QFETCH(bool, panels);
    QFETCH(int, from);
    QFETCH(int, by);
    QFETCH(bool, byAction);
    QFETCH(int, dropGap);

    const QString storeKey = panels ? PanelOrderManager::storeKey : HoverLayoutManager::storeKey;
    // Both pages are built, but only one gets make(), so the other's view stays null and is never
    // used.
    PanelPage panelPage;
    HoverPage hoverPage;
    QWidget* view = nullptr;
    ReorderableRowList* list = nullptr;
    if (panels) {
        view = &panelPage.make();
        list = panelPage.list();
    } else {
        view = &hoverPage.make();
        list = hoverPage.list("bottomRow");
    }
    UserDefaults& defaults = panels ? panelPage.f.defaults : hoverPage.f.defaults;
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view));
    // Lays out the rows before one of them is picked by position.
    QCoreApplication::processEvents();
    QWidget* row = list->rows()[from];
    const QString id = row->objectName();
    const char* controlName = panels ? "visibilityButton" : "zonePicker";
    QSignalSpy writes(&defaults, &UserDefaults::changed);

    if (byAction) {
        // Each row is exposed to accessibility as a list item with a name and the list's move
        // actions.
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QVERIFY(!item->text(QAccessible::Name).isEmpty());
        const QString action =
            by < 0 ? ReorderableRowList::moveUpAction : ReorderableRowList::moveDownAction;
        QVERIFY(item->actionInterface()->actionNames().contains(action));
        item->actionInterface()->doAction(action);
    } else {
        QWidget* control = row->findChild<QWidget*>(QString::fromLatin1(controlName));
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(control->hasFocus());
        // The key goes to the row's control, a visibility button for panels or a zone picker for
        // hover rows, after it takes focus.
        QTest::keyClick(control, by < 0 ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier);
    }
    // Delivers pending deferred deletions, so widgets removed by the move are gone before rows and
    // focus are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // At an end of the list nothing is written and the row keeps its place.
    if (dropGap < 0) {
        QCOMPARE(writes.count(), 0);
        QCOMPARE(list->rows()[from]->objectName(), id);
        return;
    }
    QCOMPARE(writes.count(), 1);
    // The row now sits one step up or down, and exactly one write was made.
    QCOMPARE(list->rows()[from + by]->objectName(), id);
    if (!byAction) {
        // Checked only for the key path: the focused widget has the control's name, and its parent
        // is the row at the new place.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QString::fromLatin1(controlName));
        QCOMPARE(focused->parentWidget(), list->rows()[from + by]);
    }

    // The same move by dragging, on a fresh page, stores the same.
    PanelPage panelDrag;
    HoverPage hoverDrag;
    if (panels) {
        panelDrag.make();
        dragRow(panelDrag.list(), from, dropGap);
    } else {
        hoverDrag.make();
        dragRow(hoverDrag.list("bottomRow"), from, dropGap);
    }
    UserDefaults& dragged = panels ? panelDrag.f.defaults : hoverDrag.f.defaults;
    QCOMPARE(defaults.dataValue(storeKey), dragged.dataValue(storeKey));
}

TARVELO_TEST_MAIN(LayoutSettingsTest)
#include "tst_layoutsettings.moc"
