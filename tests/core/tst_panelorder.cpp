/*
 * Tests the panel order that PanelOrderManager keeps in UserDefaults under the key
 * panelTabBarOrder, and the ListMove::moved helper for moving list items. Each test opens fresh
 * settings. A manager therefore starts either from the default order of thirteen panels or from
 * bytes that a row stores first. The load rows check how stored entries are merged with the
 * defaults without being written back. The later tests check that reorder and toggleVisibility
 * write once each, and that a second manager reading the synced file sees the same list.
 */
#include "core/ListMove.h"
#include "core/PanelOrderManager.h"
#include "support/UserDefaults.h"

#include "harness/TestEnvironment.h"

#include <QSignalSpy>

#include <memory>

namespace {

using PanelEntry = PanelOrderManager::PanelEntry;

// The exact bytes expected in the store after resetToDefaults. They are compact JSON with members
// in the order id, sortOrder, isVisible, and sortOrder runs from 0 to 12 in list order.
const QByteArray kDefaultOrderJson = R"([{"id":"media","sortOrder":0,"isVisible":true},)"
                                     R"({"id":"fileShelf","sortOrder":1,"isVisible":true},)"
                                     R"({"id":"calendar","sortOrder":2,"isVisible":true},)"
                                     R"({"id":"time","sortOrder":3,"isVisible":true},)"
                                     R"({"id":"battery","sortOrder":4,"isVisible":true},)"
                                     R"({"id":"clipboard","sortOrder":5,"isVisible":true},)"
                                     R"({"id":"systemMonitor","sortOrder":6,"isVisible":true},)"
                                     R"({"id":"weather","sortOrder":7,"isVisible":true},)"
                                     R"({"id":"pomodoro","sortOrder":8,"isVisible":true},)"
                                     R"({"id":"todo","sortOrder":9,"isVisible":true},)"
                                     R"({"id":"mirror","sortOrder":10,"isVisible":true},)"
                                     R"({"id":"notes","sortOrder":11,"isVisible":true},)"
                                     R"({"id":"stockTicker","sortOrder":12,"isVisible":true}])";

// The default ids in order. With nothing stored they are also the visible panels, and settings is
// not among them.
const QStringList kDefaultIDs = {"media",     "fileShelf",     "calendar",   "time",     "battery",
                                 "clipboard", "systemMonitor", "weather",    "pomodoro", "todo",
                                 "mirror",    "notes",         "stockTicker"};

// Maps panels to their raw string ids so the lists can be compared with kDefaultIDs.
QStringList names(const QList<ActivePanel>& panels) {
    QStringList out;
    for (ActivePanel p : panels)
        out << ActivePanels::rawValue(p);
    return out;
}

// "id sortOrder shown|hidden" per entry.
QStringList describe(const QList<PanelEntry>& entries) {
    QStringList out;
    for (const PanelEntry& e : entries)
        out << QStringLiteral("%1 %2 %3")
                   .arg(e.id)
                   .arg(e.sortOrder)
                   .arg(e.isVisible ? "shown" : "hidden");
    return out;
}

} // namespace

class PanelOrderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listMove_data();
    void listMove();
    void defaultOrderWithoutStore();
    void loadMergesWithDefaults_data();
    void loadMergesWithDefaults();
    void undecodableStoreGivesDefaults_data();
    void undecodableStoreGivesDefaults();
    void reorderRenumbersEveryPanel_data();
    void reorderRenumbersEveryPanel();
    void toggleHidesAndSurvivesRestart();
    void resetStoresDefaultBytes();

private:
    // Each call uses a new settings file, so no test sees values that another one stored. The heap
    // object keeps a stable address for the pointer handed to the manager.
    std::unique_ptr<UserDefaults> freshDefaults() {
        return std::make_unique<UserDefaults>(testEnvironment().freshSettingsPath());
    }
    // Syncs first so the file holds the latest writes. It then reads the file through a new
    // UserDefaults and a new manager, as after a restart.
    static QList<PanelEntry> reloaded(UserDefaults& defaults) {
        defaults.sync();
        UserDefaults again(defaults.filePath());
        return PanelOrderManager(&again).panelOrder();
    }
};

// The destination is an index in the list before the move, and moved items keep their list order.
// For {0, 4} moved to 2, a and e go before c, giving b a e c d. Repeated offsets count once,
// offsets outside the list are dropped, and destinations are clamped to the range 0 to 5.
void PanelOrderTest::listMove_data() {
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("expected");
    // On the list "abcde".
    QTest::newRow("last to front") << QList<int>{4} << 0 << "eabcd";
    QTest::newRow("first to end") << QList<int>{0} << 5 << "bcdea";
    QTest::newRow("one down (destination before the move)") << QList<int>{1} << 3 << "acbde";
    QTest::newRow("onto its own place") << QList<int>{2} << 3 << "abcde";
    QTest::newRow("two apart to the front") << QList<int>{1, 3} << 0 << "bdace";
    QTest::newRow("two apart between them") << QList<int>{0, 4} << 2 << "baecd";
    QTest::newRow("unsorted, repeated offsets") << QList<int>{3, 1, 3} << 5 << "acebd";
    QTest::newRow("no offsets") << QList<int>{} << 2 << "abcde";
    QTest::newRow("offsets outside the list ignored") << QList<int>{-1, 9, 2} << 0 << "cabde";
    QTest::newRow("destination past the end") << QList<int>{0} << 99 << "bcdea";
    QTest::newRow("negative destination") << QList<int>{4} << -3 << "eabcd";
}

void PanelOrderTest::listMove() {
    QFETCH(QList<int>, sources);
    QFETCH(int, destination);
    QFETCH(QString, expected);
    const QList<QChar> list = {'a', 'b', 'c', 'd', 'e'};
    const QList<QChar> moved = ListMove::moved(list, sources, destination);
    // Builds a QString from the moved characters so that a failure prints readable text.
    QCOMPARE(QString(moved.constData(), moved.size()), expected);
}

void PanelOrderTest::defaultOrderWithoutStore() {
    auto defaults = freshDefaults();
    PanelOrderManager manager(defaults.get());
    // With nothing stored, the manager reports the default order and, as the last check shows,
    // does not write it to the store.
    QCOMPARE(manager.panelOrder(), PanelOrderManager::defaultOrder());
    QCOMPARE(names(manager.visiblePanels()), kDefaultIDs);
    QVERIFY(!manager.visiblePanels().contains(ActivePanel::settings));
    QVERIFY(!defaults->contains(PanelOrderManager::storeKey));
}

void PanelOrderTest::loadMergesWithDefaults_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("sortedHead");

    // Panels absent from the store keep their default sortOrder, so media at 1 and fileShelf at 1
    // tie, and the stored entry sorts first.
    QTest::newRow("weather first, media hidden")
        << QByteArray(R"([{"id":"weather","sortOrder":0,"isVisible":true},)"
                      R"({"id":"media","sortOrder":1,"isVisible":false}])")
        << QStringList({"weather", "fileShelf", "calendar", "time", "battery", "clipboard",
                        "systemMonitor", "pomodoro", "todo", "mirror", "notes", "stockTicker"})
        << QStringList(
               {"weather 0 shown", "media 1 hidden", "fileShelf 1 shown", "calendar 2 shown"});
    QTest::newRow("settings and retired panels dropped, extra members ignored")
        << QByteArray(R"([{"id":"settings","sortOrder":0,"isVisible":true},)"
                      R"({"id":"widgets","sortOrder":0,"isVisible":true},)"
                      R"({"id":"todo","sortOrder":0,"isVisible":true,"pinned":true}])")
        << (QStringList({"todo", "media"}) + kDefaultIDs.mid(1, 8) + kDefaultIDs.mid(10))
        << QStringList({"todo 0 shown", "media 0 shown", "fileShelf 1 shown"});
    // The second notes entry, with sortOrder 20, is ignored, so notes sorts first and not last.
    QTest::newRow("repeated panel: the first entry counts")
        << QByteArray(R"([{"id":"notes","sortOrder":0,"isVisible":true},)"
                      R"({"id":"notes","sortOrder":20,"isVisible":true}])")
        << (QStringList({"notes", "media"}) + kDefaultIDs.mid(1, 10) + QStringList({"stockTicker"}))
        << QStringList({"notes 0 shown", "media 0 shown"});
    // Only the first entry of each id counts. calendar stays hidden at 0 although a later entry
    // shows it, and weather keeps 1, not 0.
    QTest::newRow("repeated panel among others")
        << QByteArray(R"([{"id":"calendar","sortOrder":0,"isVisible":false},)"
                      R"({"id":"weather","sortOrder":1,"isVisible":true},)"
                      R"({"id":"calendar","sortOrder":2,"isVisible":true},)"
                      R"({"id":"weather","sortOrder":0,"isVisible":true}])")
        << (QStringList({"media", "weather", "fileShelf", "time", "battery", "clipboard",
                         "systemMonitor", "pomodoro", "todo", "mirror", "notes", "stockTicker"}))
        << QStringList({"calendar 0 hidden", "media 0 shown", "weather 1 shown"});
}

void PanelOrderTest::loadMergesWithDefaults() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, sortedHead);
    auto defaults = freshDefaults();
    defaults->setData("panelTabBarOrder", stored);
    // The spy starts after the bytes are stored, so it counts only writes made while loading.
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);

    PanelOrderManager manager(defaults.get());
    QCOMPARE(names(manager.visiblePanels()), visible);
    QCOMPARE(describe(manager.allPanelsSorted()).mid(0, sortedHead.size()), sortedHead);
    // The merged list is not written back.
    QCOMPARE(writes.count(), 0);
    QCOMPARE(defaults->dataValue("panelTabBarOrder"), std::optional<QByteArray>(stored));
}

// Each bad row still has a valid first entry, so a single undecodable entry must discard the whole
// stored list.
void PanelOrderTest::undecodableStoreGivesDefaults_data() {
    QTest::addColumn<QByteArray>("stored");
    const QByteArray good = R"({"id":"weather","sortOrder":0,"isVisible":true})";
    auto withSecond = [&](const char* second) {
        return QByteArray("[") + good + "," + second + "]";
    };
    QTest::newRow("missing isVisible") << withSecond(R"({"id":"media","sortOrder":1})");
    QTest::newRow("missing id") << withSecond(R"({"sortOrder":1,"isVisible":true})");
    QTest::newRow("sortOrder as text")
        << withSecond(R"({"id":"media","sortOrder":"1","isVisible":true})");
    QTest::newRow("isVisible as text")
        << withSecond(R"({"id":"media","sortOrder":1,"isVisible":"true"})");
    // 1e300 is a valid JSON number but too large for the sortOrder field.
    QTest::newRow("sortOrder too large")
        << withSecond(R"({"id":"media","sortOrder":1e300,"isVisible":true})");
    QTest::newRow("object at top level") << good;
    QTest::newRow("not JSON") << QByteArray("weather");
}

void PanelOrderTest::undecodableStoreGivesDefaults() {
    QFETCH(QByteArray, stored);
    auto defaults = freshDefaults();
    defaults->setData("panelTabBarOrder", stored);
    PanelOrderManager manager(defaults.get());
    QCOMPARE(manager.panelOrder(), PanelOrderManager::defaultOrder());

    // Also stores the default JSON as a string value instead of data, and the manager must then
    // report the default order.
    auto textDefaults = freshDefaults();
    textDefaults->setString("panelTabBarOrder", QString::fromUtf8(kDefaultOrderJson));
    QCOMPARE(PanelOrderManager(textDefaults.get()).panelOrder(), PanelOrderManager::defaultOrder());
}

void PanelOrderTest::reorderRenumbersEveryPanel_data() {
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("last to front")
        << QList<int>{12} << 0 << (QStringList({"stockTicker"}) + kDefaultIDs.mid(0, 12));
    // Offsets index the list sorted by sortOrder across all thirteen panels, hidden ones included.
    // Here fileShelf, hidden by the test body, and calendar move to the end.
    QTest::newRow("hidden panel moved too")
        << QList<int>{1, 2} << 13
        << (QStringList({"media"}) + kDefaultIDs.mid(3) + QStringList({"fileShelf", "calendar"}));
}

void PanelOrderTest::reorderRenumbersEveryPanel() {
    QFETCH(QList<int>, sources);
    QFETCH(int, destination);
    QFETCH(QStringList, expected);
    auto defaults = freshDefaults();
    PanelOrderManager manager(defaults.get());
    manager.toggleVisibility("fileShelf");
    // The spies start after the toggle, so the toggle's own write is not counted.
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);
    QSignalSpy published(&manager, &PanelOrderManager::panelOrderChanged);

    manager.reorder(sources, destination);
    const QList<PanelEntry> sorted = manager.allPanelsSorted();
    QStringList ids;
    // After a reorder, every panel's sortOrder equals its position, from 0 to 12.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        ids << sorted[i].id;
        QCOMPARE(sorted[i].sortOrder, i);
    }
    QCOMPARE(ids, expected);
    // This reorder makes exactly one settings write and sends exactly one panelOrderChanged
    // signal.
    QCOMPARE(writes.count(), 1);
    QCOMPARE(published.count(), 1);
    // The stored list keeps its list order; only the orders change.
    QCOMPARE(manager.panelOrder().first().id, QString("media"));
    QCOMPARE(reloaded(*defaults), manager.panelOrder());
}

void PanelOrderTest::toggleHidesAndSurvivesRestart() {
    auto defaults = freshDefaults();
    PanelOrderManager manager(defaults.get());
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);

    // settings and an unknown id are not toggled and cause no write.
    manager.toggleVisibility("settings");
    manager.toggleVisibility("unknown");
    QCOMPARE(writes.count(), 0);

    manager.toggleVisibility("calendar");
    QVERIFY(!manager.visiblePanels().contains(ActivePanel::calendar));
    // A hidden panel stays in the full list, and only visiblePanels drops it.
    QCOMPARE(manager.allPanelsSorted().size(), 13);
    QCOMPARE(writes.count(), 1);
    QCOMPARE(reloaded(*defaults), manager.panelOrder());

    // Hiding every panel is allowed and persists.
    for (const QString& id : kDefaultIDs) {
        if (id != "calendar")
            manager.toggleVisibility(id);
    }
    QVERIFY(manager.visiblePanels().isEmpty());
    QCOMPARE(reloaded(*defaults), manager.panelOrder());
}

void PanelOrderTest::resetStoresDefaultBytes() {
    auto defaults = freshDefaults();
    PanelOrderManager manager(defaults.get());
    manager.reorder({0}, 13);
    manager.toggleVisibility("todo");
    manager.resetToDefaults();
    QCOMPARE(manager.panelOrder(), PanelOrderManager::defaultOrder());
    // The store must hold exactly the default bytes, not just a list that compares equal.
    QCOMPARE(defaults->dataValue("panelTabBarOrder").value_or(QByteArray()), kDefaultOrderJson);
    QCOMPARE(reloaded(*defaults), PanelOrderManager::defaultOrder());
}

TARVELO_TEST_MAIN(PanelOrderTest)
#include "tst_panelorder.moc"
