/*
 * Tests HoverLayoutManager, which keeps a list of widget placements (id, zone, sortOrder,
 * visibility) stored as JSON bytes in UserDefaults. Loading is checked first: defaults when
 * nothing is stored or the stored value cannot be decoded, and merging a partial stored list with
 * the defaults without writing it back. The edits changeZone, reorderWidgets, toggleVisibility and
 * resetToDefaults are expected to write the settings once and to emit placementsChanged, and each
 * is checked to survive a restart by reading the same settings file through a second manager. The
 * last tests cover hoverBarLayout's wing width for given notch and screen widths, and neededWidth
 * after setMeasuredWidths. Each test makes its own UserDefaults on a fresh settings path, so no
 * state carries between tests.
 */
#include "core/HoverLayoutManager.h"
#include "support/UserDefaults.h"

#include "harness/TestEnvironment.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The exact bytes resetToDefaults must write: compact JSON, members in the order id, zone,
// sortOrder, isVisible, eleven entries with sortOrder counted per zone, and fileShelf,
// systemStats, notes and stockTicker hidden.
const QByteArray kDefaultLayoutJson =
    R"([{"id":"media","zone":"leftWing","sortOrder":0,"isVisible":true},)"
    R"({"id":"weather","zone":"rightWing","sortOrder":0,"isVisible":true},)"
    R"({"id":"battery","zone":"rightWing","sortOrder":1,"isVisible":true},)"
    R"({"id":"fileShelf","zone":"bottomRow","sortOrder":0,"isVisible":false},)"
    R"({"id":"time","zone":"bottomRow","sortOrder":1,"isVisible":true},)"
    R"({"id":"pomodoro","zone":"bottomRow","sortOrder":2,"isVisible":true},)"
    R"({"id":"systemStats","zone":"bottomRow","sortOrder":3,"isVisible":false},)"
    R"({"id":"calendar","zone":"bottomRow","sortOrder":4,"isVisible":true},)"
    R"({"id":"notes","zone":"bottomRow","sortOrder":5,"isVisible":false},)"
    R"({"id":"stockTicker","zone":"bottomRow","sortOrder":6,"isVisible":false},)"
    R"({"id":"mirror","zone":"bottomRow","sortOrder":7,"isVisible":true}])";

// "id zone sortOrder shown|hidden" per placement, in list order.
QStringList describe(const QList<HoverWidgetPlacement>& placements) {
    QStringList out;
    // The two-string arg() fills %1 and %2 in one pass, so a % sign inside an id is not taken for
    // a later placeholder.
    for (const HoverWidgetPlacement& p : placements)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(p.id, HoverWidgetPositions::rawValue(p.zone))
                   .arg(p.sortOrder)
                   .arg(p.isVisible ? "shown" : "hidden");
    return out;
}

// Ids only, in the list's order; used where order is what matters.
QStringList ids(const QList<HoverWidgetPlacement>& placements) {
    QStringList out;
    for (const HoverWidgetPlacement& p : placements)
        out << p.id;
    return out;
}

// Every catalogue id, used by estimate() as "every widget has something to show" when a row leaves
// its list empty.
QSet<QString> allWidgetIDs() {
    QSet<QString> out;
    for (const auto& d : HoverLayoutManager::widgetDefinitions())
        out.insert(d.id);
    return out;
}

// Any name fromRawValue does not know becomes bottomRow; the test data uses only valid names.
HoverWidgetPosition zoneNamed(const QString& raw) {
    return HoverWidgetPositions::fromRawValue(raw).value_or(HoverWidgetPosition::bottomRow);
}

} // namespace

class HoverLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultLayoutWithoutStore();
    void defaultLayoutStoredBytes();
    void catalogueLookups();
    void loadMergesWithDefaults_data();
    void loadMergesWithDefaults();
    void undecodableStoreGivesDefaults_data();
    void undecodableStoreGivesDefaults();
    void changeZoneMovesToEndAndRenumbers();
    void noOpEditsWriteNothing_data();
    void noOpEditsWriteNothing();
    void reorderRenumbersZone_data();
    void reorderRenumbersZone();
    void reorderOfEmptyZoneStillStores();
    void toggleAndResetSurviveRestart();
    void estimate_data();
    void estimate();
    void measuredWidthsRaiseTheLeast_data();
    void measuredWidthsRaiseTheLeast();

private:
    // Each call gets a new settings path, so no test sees another's writes.
    std::unique_ptr<UserDefaults> freshDefaults() {
        return std::make_unique<UserDefaults>(testEnvironment().freshSettingsPath());
    }
    // A second manager on the same settings file, as after a restart.
    static QList<HoverWidgetPlacement> reloaded(UserDefaults& defaults) {
        // sync() flushes pending writes so that the second UserDefaults, reading the same file,
        // sees them.
        defaults.sync();
        UserDefaults again(defaults.filePath());
        return HoverLayoutManager(&again).placements();
    }
};

void HoverLayoutTest::defaultLayoutWithoutStore() {
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    // widgetsFor lists only visible widgets of a zone in sortOrder; allWidgetsFor includes the
    // hidden ones, so the bottom row gains fileShelf, systemStats, notes and stockTicker in
    // between.
    QCOMPARE(manager.placements(), HoverLayoutManager::defaultPlacements());
    QCOMPARE(ids(manager.widgetsFor(HoverWidgetPosition::leftWing)), QStringList({"media"}));
    QCOMPARE(ids(manager.widgetsFor(HoverWidgetPosition::rightWing)),
             QStringList({"weather", "battery"}));
    QCOMPARE(ids(manager.widgetsFor(HoverWidgetPosition::bottomRow)),
             QStringList({"time", "pomodoro", "calendar", "mirror"}));
    QCOMPARE(ids(manager.allWidgetsFor(HoverWidgetPosition::bottomRow)),
             QStringList({"fileShelf", "time", "pomodoro", "systemStats", "calendar", "notes",
                          "stockTicker", "mirror"}));
    // Loading the defaults writes nothing.
    QVERIFY(!defaults->contains(HoverLayoutManager::storeKey));
}

void HoverLayoutTest::defaultLayoutStoredBytes() {
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    // Only an edit such as reset writes the store, which gives the bytes to compare.
    manager.resetToDefaults();
    QCOMPARE(defaults->dataValue("hoverWidgetPlacements").value_or(QByteArray()),
             kDefaultLayoutJson);
}

void HoverLayoutTest::catalogueLookups() {
    // Eleven definitions, one per entry of the default layout; an unknown id gets the icon
    // "questionmark", and its own id as its display name.
    QCOMPARE(HoverLayoutManager::widgetDefinitions().size(), 11);
    QCOMPARE(HoverLayoutManager::iconName("stockTicker"), QString("chart.line.uptrend.xyaxis"));
    QCOMPARE(HoverLayoutManager::iconName("clipboard"), QString("questionmark"));
    QCOMPARE(HoverLayoutManager::widgetName("time"), QString("Clock"));
    QCOMPARE(HoverLayoutManager::widgetName("clipboard"), QString("clipboard"));
}

void HoverLayoutTest::loadMergesWithDefaults_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("expected");

    // Swaps the notes entry for an unknown clipboard entry at the same place.
    QByteArray withoutNotes = kDefaultLayoutJson;
    withoutNotes.replace(
        R"({"id":"notes","zone":"bottomRow","sortOrder":5,"isVisible":false},)",
        R"({"id":"clipboard","zone":"bottomRow","sortOrder":5,"isVisible":true},)");
    QStringList expected = describe(HoverLayoutManager::defaultPlacements());
    // Index 8 of the default list is notes (media, weather, battery, fileShelf, time, pomodoro,
    // systemStats, calendar, notes); it is expected at the end with its default zone, order 5 and
    // hidden flag, while clipboard is dropped.
    expected.removeAt(8);
    expected << "notes bottomRow 5 hidden";
    QTest::newRow("missing notes appended, unknown clipboard dropped") << withoutNotes << expected;

    // Stored entries come first as given, 4.0 is read as order 4 and the extra member x is
    // ignored; the defaults not named follow in default order with their own numbers, so media and
    // mirror both sit at leftWing 0 without renumbering.
    QTest::newRow("no renumbering; extra members ignored")
        << QByteArray(R"([{"id":"mirror","zone":"leftWing","sortOrder":0,"isVisible":true,"x":1},)"
                      R"({"id":"time","zone":"rightWing","sortOrder":4.0,"isVisible":false}])")
        << QStringList({"mirror leftWing 0 shown", "time rightWing 4 hidden",
                        "media leftWing 0 shown", "weather rightWing 0 shown",
                        "battery rightWing 1 shown", "fileShelf bottomRow 0 hidden",
                        "pomodoro bottomRow 2 shown", "systemStats bottomRow 3 hidden",
                        "calendar bottomRow 4 shown", "notes bottomRow 5 hidden",
                        "stockTicker bottomRow 6 hidden"});

    // The second media entry is dropped; mid(1) skips media in the default description, so every
    // other default follows in order.
    QTest::newRow("repeated widget: the first placement counts")
        << QByteArray(R"([{"id":"media","zone":"leftWing","sortOrder":3,"isVisible":true},)"
                      R"({"id":"media","zone":"bottomRow","sortOrder":9,"isVisible":true}])")
        << (QStringList({"media leftWing 3 shown"})
            << describe(HoverLayoutManager::defaultPlacements()).mid(1));
}

void HoverLayoutTest::loadMergesWithDefaults() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, expected);
    auto defaults = freshDefaults();
    defaults->setData("hoverWidgetPlacements", stored);
    // The spy is attached after setData, so it counts only writes made by the manager.
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);

    HoverLayoutManager manager(defaults.get());
    QCOMPARE(describe(manager.placements()), expected);
    // The merged list is not written back.
    QCOMPARE(writes.count(), 0);
    // The stored bytes are left as they were, not replaced by the merged list.
    QCOMPARE(defaults->dataValue("hoverWidgetPlacements"), std::optional<QByteArray>(stored));
}

void HoverLayoutTest::undecodableStoreGivesDefaults_data() {
    QTest::addColumn<QByteArray>("stored");
    // Each row pairs this valid entry with one faulty second entry, or breaks the whole value:
    // zone names must match case-sensitively, sortOrder must be a whole JSON number, isVisible a
    // bool and id a string.
    const QByteArray good = R"({"id":"media","zone":"leftWing","sortOrder":0,"isVisible":true})";
    auto withSecond = [&](const char* second) {
        return QByteArray("[") + good + "," + second + "]";
    };
    QTest::newRow("unknown zone") << withSecond(
        R"({"id":"time","zone":"topRow","sortOrder":1,"isVisible":true})");
    QTest::newRow("zone in another case")
        << withSecond(R"({"id":"time","zone":"LeftWing","sortOrder":1,"isVisible":true})");
    QTest::newRow("missing isVisible")
        << withSecond(R"({"id":"time","zone":"bottomRow","sortOrder":1})");
    QTest::newRow("sortOrder as text")
        << withSecond(R"({"id":"time","zone":"bottomRow","sortOrder":"1","isVisible":true})");
    QTest::newRow("fractional sortOrder")
        << withSecond(R"({"id":"time","zone":"bottomRow","sortOrder":1.5,"isVisible":true})");
    QTest::newRow("isVisible as number")
        << withSecond(R"({"id":"time","zone":"bottomRow","sortOrder":1,"isVisible":1})");
    QTest::newRow("id as null") << withSecond(
        R"({"id":null,"zone":"bottomRow","sortOrder":1,"isVisible":true})");
    QTest::newRow("element not an object") << withSecond(R"("time")");
    // A single object, not wrapped in an array.
    QTest::newRow("object at top level") << good;
    QTest::newRow("not JSON") << QByteArray("[{\"id\":");
    QTest::newRow("empty data") << QByteArray();
}

void HoverLayoutTest::undecodableStoreGivesDefaults() {
    QFETCH(QByteArray, stored);
    auto defaults = freshDefaults();
    defaults->setData("hoverWidgetPlacements", stored);
    HoverLayoutManager manager(defaults.get());
    QCOMPARE(manager.placements(), HoverLayoutManager::defaultPlacements());
    QCOMPARE(defaults->dataValue("hoverWidgetPlacements"), std::optional<QByteArray>(stored));

    // A value of another type than data is no layout either.
    auto textDefaults = freshDefaults();
    // The same JSON stored as text under the layout key is not read as a layout, and the test
    // bytes under an unrelated key are not picked up either.
    textDefaults->setString("hoverWidgetPlacements", QString::fromUtf8(kDefaultLayoutJson));
    textDefaults->setData("unrelated", stored);
    QCOMPARE(HoverLayoutManager(textDefaults.get()).placements(),
             HoverLayoutManager::defaultPlacements());
}

void HoverLayoutTest::changeZoneMovesToEndAndRenumbers() {
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);
    QSignalSpy published(&manager, &HoverLayoutManager::placementsChanged);

    // Worked example: weather leaves the right wing, goes after media at leftWing 1, and battery
    // is renumbered from 1 to 0; one write and one signal follow.
    manager.changeZone("weather", HoverWidgetPosition::leftWing);
    QCOMPARE(describe(manager.allWidgetsFor(HoverWidgetPosition::leftWing)),
             QStringList({"media leftWing 0 shown", "weather leftWing 1 shown"}));
    QCOMPARE(describe(manager.allWidgetsFor(HoverWidgetPosition::rightWing)),
             QStringList({"battery rightWing 0 shown"}));
    QCOMPARE(writes.count(), 1);
    QCOMPARE(published.count(), 1);

    // Hidden widgets count for the end of the target zone: stockTicker (6) is
    // hidden, so mirror follows it at 7 after the zone it left is renumbered.
    manager.changeZone("media", HoverWidgetPosition::bottomRow);
    QCOMPARE(manager.allWidgetsFor(HoverWidgetPosition::bottomRow).last(),
             (HoverWidgetPlacement{"media", HoverWidgetPosition::bottomRow, 8, true}));
    // The left wing keeps only weather, renumbered from 1 to 0 after media left.
    QCOMPARE(describe(manager.allWidgetsFor(HoverWidgetPosition::leftWing)),
             QStringList({"weather leftWing 0 shown"}));
    // Into an empty zone: order 0.
    manager.changeZone("battery", HoverWidgetPosition::leftWing);
    manager.changeZone("mirror", HoverWidgetPosition::rightWing);
    QCOMPARE(describe(manager.allWidgetsFor(HoverWidgetPosition::rightWing)),
             QStringList({"mirror rightWing 0 shown"}));

    // The reloaded list equals the live one, so every change above was stored.
    QCOMPARE(reloaded(*defaults), manager.placements());
}

void HoverLayoutTest::noOpEditsWriteNothing_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("id");
    // Edits that change nothing: weather is already in the right wing, and clipboard is in no
    // placement.
    QTest::newRow("zone: same zone") << "zone"
                                     << "weather";
    QTest::newRow("zone: unknown id") << "zone"
                                      << "clipboard";
    QTest::newRow("toggle: unknown id") << "toggle"
                                        << "clipboard";
}

void HoverLayoutTest::noOpEditsWriteNothing() {
    QFETCH(QString, edit);
    QFETCH(QString, id);
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);
    QSignalSpy published(&manager, &HoverLayoutManager::placementsChanged);
    if (edit == "zone")
        manager.changeZone(id, HoverWidgetPosition::rightWing);
    else
        manager.toggleVisibility(id);
    QCOMPARE(writes.count(), 0);
    QCOMPARE(published.count(), 0);
    QCOMPARE(manager.placements(), HoverLayoutManager::defaultPlacements());
}

void HoverLayoutTest::reorderRenumbersZone_data() {
    // Sources index into allWidgetsFor(bottomRow), hidden widgets included; destination is an
    // insertion point counted on the list before the moved items are taken out. Worked example,
    // "two apart, down": fileShelf (0) and pomodoro (2) are taken and put back before notes, the
    // original index 5, keeping their relative order.
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("last to front")
        << QList<int>{7} << 0
        << QStringList({"mirror", "fileShelf", "time", "pomodoro", "systemStats", "calendar",
                        "notes", "stockTicker"});
    QTest::newRow("first to end (destination counted before the move)")
        << QList<int>{0} << 8
        << QStringList({"time", "pomodoro", "systemStats", "calendar", "notes", "stockTicker",
                        "mirror", "fileShelf"});
    QTest::newRow("two apart, down") << QList<int>{0, 2} << 5
                                     << QStringList({"time", "systemStats", "calendar", "fileShelf",
                                                     "pomodoro", "notes", "stockTicker", "mirror"});
    // Inserting before index 4, just after itself, leaves the order unchanged.
    QTest::newRow("onto itself") << QList<int>{3} << 4
                                 << QStringList({"fileShelf", "time", "pomodoro", "systemStats",
                                                 "calendar", "notes", "stockTicker", "mirror"});
}

void HoverLayoutTest::reorderRenumbersZone() {
    QFETCH(QList<int>, sources);
    QFETCH(int, destination);
    QFETCH(QStringList, expected);
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);

    manager.reorderWidgets(HoverWidgetPosition::bottomRow, sources, destination);
    const auto zone = manager.allWidgetsFor(HoverWidgetPosition::bottomRow);
    QCOMPARE(ids(zone), expected);
    // Afterwards the zone is numbered 0, 1, 2… in its new order.
    for (qsizetype i = 0; i < zone.size(); ++i)
        QCOMPARE(zone[i].sortOrder, i);
    // The other zones are untouched.
    QCOMPARE(describe(manager.allWidgetsFor(HoverWidgetPosition::rightWing)),
             QStringList({"weather rightWing 0 shown", "battery rightWing 1 shown"}));
    // One write is expected in every row, the unchanged "onto itself" one included.
    QCOMPARE(writes.count(), 1);
    QCOMPARE(reloaded(*defaults), manager.placements());
}

void HoverLayoutTest::reorderOfEmptyZoneStillStores() {
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    manager.changeZone("media", HoverWidgetPosition::rightWing);
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);
    // The left wing is empty once media has moved, so index 0 names nothing; the edit still writes
    // once and the zone stays empty.
    manager.reorderWidgets(HoverWidgetPosition::leftWing, {0}, 1);
    QCOMPARE(writes.count(), 1);
    QVERIFY(manager.allWidgetsFor(HoverWidgetPosition::leftWing).isEmpty());
}

void HoverLayoutTest::toggleAndResetSurviveRestart() {
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    QSignalSpy published(&manager, &HoverLayoutManager::placementsChanged);

    // fileShelf goes from hidden to shown and mirror from shown to hidden.
    manager.toggleVisibility("fileShelf");
    manager.toggleVisibility("mirror");
    QCOMPARE(ids(manager.widgetsFor(HoverWidgetPosition::bottomRow)),
             QStringList({"fileShelf", "time", "pomodoro", "calendar"}));
    const auto restarted = reloaded(*defaults);
    QCOMPARE(restarted, manager.placements());
    // Index 3 is fileShelf and index 10 is mirror in the default order.
    QCOMPARE(restarted[3].isVisible, true);
    QCOMPARE(restarted[10].isVisible, false);

    manager.resetToDefaults();
    // Three signals: the two toggles and the reset.
    QCOMPARE(published.count(), 3);
    QCOMPARE(manager.placements(), HoverLayoutManager::defaultPlacements());
    QCOMPARE(reloaded(*defaults), HoverLayoutManager::defaultPlacements());
}

void HoverLayoutTest::estimate_data() {
    QTest::addColumn<double>("notchWidth");
    QTest::addColumn<double>("screenWidth");
    QTest::addColumn<QStringList>("shown"); // empty: every widget has something to show
    QTest::addColumn<QStringList>("edits"); // "zone <id> <zone>", "toggle <id>", "<key>=false|text"
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("dropped"); // the shown widgets that gave way, in zone order

    // An empty list stands for every id (see allWidgetIDs in estimate()).
    const QStringList everything;
    const QStringList wingless = {"fileShelf", "time",  "pomodoro",    "systemStats",
                                  "calendar",  "notes", "stockTicker", "mirror"};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each widget counts its least width plus 8 of tap padding; a wing adds
    // 20 beside its widgets, the right wing 4 more of trailing padding.
    // Every row starts from the default layout with the system stats shown
    // and the calendar hidden (see estimate()).
    // Defaults: left media 88 + 20; right weather 53 + battery 58 + 8 + 24;
    // bottom row time, pomodoro, system stats, mirror: (320 + 12 - 180) / 2.
    QTest::newRow("defaults: the right wing is the wider")
        << 180.0 << 1920.0 << everything << QStringList() << 143.0 << "";
    // With every wing widget left out, only the bottom-row term counts: (320 + 12 − 180) / 2 = 76.
    QTest::newRow("no wing widget: widened for bottom row")
        << 180.0 << 1920.0 << wingless << QStringList() << 76.0 << "";
    QTest::newRow("nothing to show")
        << 180.0 << 1920.0 << QStringList({"none"}) << QStringList() << 24.0 << "";
    const QStringList wideWings = {"zone stockTicker leftWing", "toggle stockTicker",
                                   "zone calendar rightWing", "toggle calendar"};
    // Left 88 + 108 + 4 + 20; right 53 + 58 + 68 + 16 + 24.
    QTest::newRow("wings as wide as their widgets")
        << 180.0 << 1920.0 << everything << wideWings << 220.0 << "";
    // Wings of (566 - 180 - 16) / 2 = 185 at most: the last of each wing gives way.
    QTest::newRow("a narrow screen: the last of each wing gives way")
        << 180.0 << 566.0 << everything << wideWings << 143.0 << "stockTicker calendar";
    // Wings of (400 - 196) / 2 = 102 at most.
    QTest::newRow("a very narrow screen")
        << 180.0 << 400.0 << everything << QStringList() << 77.0 << "media battery";
    // Every bottom-row widget shown: 556 + 70 wide, so (626 + 12 - 180) / 2.
    QTest::newRow("a full bottom row") << 180.0 << 1920.0 << wingless
                                       << QStringList({"toggle fileShelf", "toggle calendar",
                                                       "toggle notes", "toggle stockTicker"})
                                       << 227.0 << "";
    QTest::newRow("a full bottom row on a narrow screen: the last give way")
        << 180.0 << 500.0 << wingless
        << QStringList(
               {"toggle fileShelf", "toggle calendar", "toggle notes", "toggle stockTicker"})
        << 144.0 << "stockTicker mirror";
    // The system-stats widget alone in the left wing: width + 8 + 20.
    const QStringList statsLeft = {"zone systemStats leftWing"};
    const QStringList statsOnly = {"systemStats"};
    // 151 − 8 − 20 leaves 123 for the widget with every module on; temperature alone leaves 22 and
    // nothing on leaves 20.
    QTest::newRow("system stats: all modules")
        << 180.0 << 1920.0 << statsOnly << statsLeft << 151.0 << "";
    QTest::newRow("system stats: temperature only")
        << 180.0 << 1920.0 << statsOnly
        << (statsLeft +
            QStringList({"sysMonCPU=false", "sysMonMemory=false", "sysMonNetwork=false"}))
        << 50.0 << "";
    QTest::newRow("system stats: all off")
        << 180.0 << 1920.0 << statsOnly
        << (statsLeft + QStringList({"sysMonCPU=false", "sysMonMemory=false", "sysMonNetwork=false",
                                     "sysMonTemperature=false"}))
        << 48.0 << "";
    // A text value under sysMonCPU is expected to give the same 151 as all modules on.
    QTest::newRow("system stats: a switch of another type counts as on")
        << 180.0 << 1920.0 << statsOnly << (statsLeft + QStringList({"sysMonCPU=text"})) << 151.0
        << "";
    // Right wing battery only: 58 + 24.
    QTest::newRow("hidden widget is not counted")
        << 180.0 << 1920.0 << QStringList({"weather", "battery"}) << QStringList({"toggle weather"})
        << 82.0 << "";
    // Without a screen the expanded panel's 566 bound the bar: (566 - 540 - 16) / 2.
    QTest::newRow("no screen: a wide notch leaves little room")
        << 540.0 << 0.0 << wingless << QStringList() << 5.0 << "";
    // The bottom row still fits below the notch.
    QTest::newRow("a notch as wide as the screen leaves no wing")
        << 550.0 << 566.0 << everything << QStringList() << 0.0 << "media weather battery";
    // A notch wider than the screen still gives a wing of 0, not a negative one.
    QTest::newRow("a notch wider than the screen")
        << 600.0 << 566.0 << everything << QStringList() << 0.0 << "media weather battery";
    // An infinite screen width gives the same 5 as the no-screen row with the same notch and
    // widgets.
    QTest::newRow("a screen width that is not finite counts as none")
        << 540.0 << inf << wingless << QStringList() << 5.0 << "";
    // Each non-finite notch row matches the 180 row with the same widgets (143 with all, 76
    // wingless).
    QTest::newRow("NaN notch counts as the default")
        << nan << 1920.0 << everything << QStringList() << 143.0 << "";
    QTest::newRow("infinite notch counts as the default")
        << inf << 1920.0 << everything << QStringList() << 143.0 << "";
    QTest::newRow("negative infinite notch counts as the default")
        << -inf << 1920.0 << wingless << QStringList() << 76.0 << "";
}

void HoverLayoutTest::estimate() {
    QFETCH(double, notchWidth);
    QFETCH(double, screenWidth);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, edits);
    QFETCH(double, expected);
    QFETCH(QString, dropped);

    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    // The bottom row these rows count with: the system stats, which count
    // their modules, in place of the calendar.
    manager.setVisible("systemStats", true);
    manager.setVisible("calendar", false);
    // Edits run in order: "zone" moves a widget, "toggle" flips it, and anything else is a
    // key=value setting stored as bool false, or as a string for any other value.
    for (const QString& edit : edits) {
        const QStringList parts = edit.split(' ');
        if (parts[0] == "zone") {
            manager.changeZone(parts[1], zoneNamed(parts[2]));
        } else if (parts[0] == "toggle") {
            manager.toggleVisibility(parts[1]);
        } else {
            const QStringList keyValue = edit.split('=');
            if (keyValue[1] == "false")
                defaults->setBool(keyValue[0], false);
            else
                defaults->setString(keyValue[0], keyValue[1]);
        }
    }
    // The ids that have something to show; an empty row list means every catalogue id.
    const QSet<QString> visible =
        shown.isEmpty() ? allWidgetIDs() : QSet<QString>(shown.begin(), shown.end());
    const auto layout = manager.hoverBarLayout(notchWidth, screenWidth, visible);
    // The wing must come out finite even for NaN or infinite inputs.
    QVERIFY(std::isfinite(layout.wing));
    QCOMPARE(layout.wing, expected);

    // What gave way: the placed, shown widgets that the layout left out.
    QStringList gaveWay;
    // Zones are visited left wing, right wing, bottom row, each in sortOrder, which fixes the
    // order of the expected "dropped" text.
    for (HoverWidgetPosition zone : {HoverWidgetPosition::leftWing, HoverWidgetPosition::rightWing,
                                     HoverWidgetPosition::bottomRow}) {
        for (const HoverWidgetPlacement& p : manager.widgetsFor(zone)) {
            if (visible.contains(p.id) && !layout.widths.contains(p.id))
                gaveWay << p.id;
        }
    }
    QCOMPARE(gaveWay.join(' '), dropped);
    // widths must hold as many entries as the three zone lists together.
    QCOMPARE(layout.widths.size(),
             layout.leftWing.size() + layout.rightWing.size() + layout.bottomRow.size());
}

void HoverLayoutTest::measuredWidthsRaiseTheLeast_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("natural");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("needed");

    // Media counts 88 at least; its title may shrink to 120.
    QTest::newRow("a long title keeps its readable width") << "media" << 400.0 << 70.0 << 190.0;
    QTest::newRow("a short title keeps all of it") << "media" << 150.0 << 70.0 << 150.0;
    QTest::newRow("a view narrower than the least") << "media" << 40.0 << 40.0 << 88.0;
    // The event name may shrink to 110.
    QTest::newRow("a long event name") << "calendar" << 300.0 << 22.0 << 132.0;
    // A widget without a text needs all of itself.
    QTest::newRow("a fixed widget wider than its estimate")
        << "stockTicker" << 140.0 << 140.0 << 140.0;
    // An infinite natural width leaves stockTicker at its estimated least of 108.
    QTest::newRow("a width that is not finite counts as none")
        << "stockTicker" << std::numeric_limits<double>::infinity() << 0.0 << 108.0;
    // Any width is capped at 10000.
    QTest::newRow("a huge width is bounded") << "time" << 1e12 << 1e12 << 10000.0;
}

void HoverLayoutTest::measuredWidthsRaiseTheLeast() {
    QFETCH(QString, id);
    QFETCH(double, natural);
    QFETCH(double, minimum);
    QFETCH(double, needed);
    auto defaults = freshDefaults();
    HoverLayoutManager manager(defaults.get());
    QSignalSpy changes(&manager, &HoverLayoutManager::widgetWidthsChanged);
    // One id mapped to its natural and minimum width.
    manager.setMeasuredWidths({{id, {natural, minimum}}});
    QCOMPARE(manager.neededWidth(id), needed);
    // The same measure again changes nothing.
    const qsizetype announced = changes.count();
    manager.setMeasuredWidths({{id, {natural, minimum}}});
    QCOMPARE(changes.count(), announced);
}

TARVELO_TEST_MAIN(HoverLayoutTest)
#include "tst_hoverlayout.moc"
