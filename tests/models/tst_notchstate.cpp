/*
 * Tests for the notch's state model: its starting values, how the click-navigation setting is
 * stored, which expanded states count as expanded, the raw-value table for panels, and that
 * setters emit change signals only for real changes. Each test builds its own NotchState. It uses
 * a fresh settings file where storage matters and a null defaults pointer where it does not, so no
 * test sees another's writes.
 */
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "support/UserDefaults.h"

#include <QSignalSpy>

// Lets QTest data columns and QFETCH carry NotchExpandedState values; QTest::addColumn needs the
// type registered as a metatype.
Q_DECLARE_METATYPE(NotchExpandedState)

class NotchStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshStateHasInitialValues();
    void clickSettingIsWrittenAtOnce();
    void isExpanded_data();
    void isExpanded();
    void activePanelRawValues_data();
    void activePanelRawValues();
    void panelTableIsInDeclarationOrder();
    void settersPublishOnlyChanges();
};

// A fresh settings file holds no keys, so each value read here is the model's own starting value.
void NotchStateTest::freshStateHasInitialValues() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    NotchState s(&defaults);
    QCOMPARE(s.expandedState(), NotchExpandedState::collapsed);
    QCOMPARE(s.activePanel(), ActivePanel::media);
    QVERIFY(!s.isHUDVisible());
    QVERIFY(!s.hudType());
    QCOMPARE(s.hudValue(), 0.0);
    QCOMPARE(s.notchSize(), QSizeF(0, 0));
    QCOMPARE(s.notchPosition(), QPointF(0, 0));
    QVERIFY(s.hasNotch());
    QVERIFY(!s.currentScreen());
    QVERIFY(!s.isDragSessionActive());
    QCOMPARE(s.panelTransitionEdge(), Edge::trailing);
    QVERIFY(s.clickWidgetNavigatesToPanel());
    // The initialiser neither reads nor writes the setting.
    QVERIFY(!defaults.contains("clickWidgetNavigatesToPanel"));
}

// The spy counts emissions of the change signal. The first call changes true to false and emits
// once. The second call, made after the key is removed, puts false back in the file but emits
// nothing, so the count stays at 1: writing happens on every call, publishing only on a change.
void NotchStateTest::clickSettingIsWrittenAtOnce() {
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    NotchState s(&defaults);
    QSignalSpy published(&s, &NotchState::clickWidgetNavigatesToPanelChanged);
    s.setClickWidgetNavigatesToPanel(false);
    QCOMPARE(defaults.boolValue("clickWidgetNavigatesToPanel"), std::optional<bool>(false));
    QCOMPARE(published.count(), 1);
    // Setting the same value still writes it back, as the launch step relies on.
    defaults.remove("clickWidgetNavigatesToPanel");
    s.setClickWidgetNavigatesToPanel(false);
    QCOMPARE(defaults.boolValue("clickWidgetNavigatesToPanel"), std::optional<bool>(false));
    QCOMPARE(published.count(), 1);
}

// Only expanded and fullExpanded count as expanded; hovering is not collapsed, yet still not
// expanded.
void NotchStateTest::isExpanded_data() {
    QTest::addColumn<NotchExpandedState>("state");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("collapsed") << NotchExpandedState::collapsed << false;
    QTest::newRow("hovering") << NotchExpandedState::hovering << false;
    QTest::newRow("expanded") << NotchExpandedState::expanded << true;
    QTest::newRow("fullExpanded") << NotchExpandedState::fullExpanded << true;
}

// Built with a null defaults pointer, as this test reads only the in-memory state.
void NotchStateTest::isExpanded() {
    QFETCH(NotchExpandedState, state);
    QFETCH(bool, expanded);
    NotchState s(nullptr);
    s.setExpandedState(state);
    QCOMPARE(s.isExpanded(), expanded);
}

// The panel column holds the enum as an int so that -1 can mark a raw string that parses to no
// panel. Matching is exact: a capitalised name or an empty string gives none.
void NotchStateTest::activePanelRawValues_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("panel"); // -1: none
    QTest::newRow("media") << "media" << static_cast<int>(ActivePanel::media);
    QTest::newRow("wrong case") << "Media" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("settings") << "settings" << static_cast<int>(ActivePanel::settings);
    QTest::newRow("stockTicker") << "stockTicker" << static_cast<int>(ActivePanel::stockTicker);
}

// For each string that parses, rawValue must give back the same string, so parsing and naming are
// inverse over the table's entries.
void NotchStateTest::activePanelRawValues() {
    QFETCH(QString, raw);
    QFETCH(int, panel);
    const auto parsed = ActivePanels::fromRawValue(raw);
    QCOMPARE(parsed ? static_cast<int>(*parsed) : -1, panel);
    if (parsed)
        QCOMPARE(ActivePanels::rawValue(*parsed), raw);
}

// allCases lists all 14 panels in declaration order. The three parallel lists check that the raw
// value, icon and label at each position come from the same row, so reordering the enum or the
// table shows up here.
void NotchStateTest::panelTableIsInDeclarationOrder() {
    const QList<ActivePanel>& all = ActivePanels::allCases();
    QCOMPARE(all.size(), 14);
    QStringList raws, icons, labels;
    for (ActivePanel p : all) {
        raws << ActivePanels::rawValue(p);
        icons << ActivePanels::icon(p);
        labels << ActivePanels::label(p);
    }
    QCOMPARE(raws, (QStringList{"media", "fileShelf", "calendar", "time", "battery", "clipboard",
                                "systemMonitor", "weather", "pomodoro", "todo", "mirror", "notes",
                                "stockTicker", "settings"}));
    QCOMPARE(icons,
             (QStringList{"music.note", "folder", "calendar", "clock", "battery.100",
                          "doc.on.clipboard", "cpu", "cloud.sun", "timer", "checklist",
                          "person.crop.square", "note.text", "chart.line.uptrend.xyaxis", "gear"}));
    QCOMPARE(labels,
             (QStringList{"Media", "Files", "Calendar", "Clock", "Battery", "Clipboard", "System",
                          "Weather", "Focus", "Todo", "Mirror", "Notes", "Stocks", "Settings"}));
}

// Setting hovering twice emits expandedStateChanged once. For hudValue, NaN reads as 0, equal to
// the starting value, so no signal is sent; 1.7 is held to the top of the range and reads as 1.0.
void NotchStateTest::settersPublishOnlyChanges() {
    NotchState s(nullptr);
    QSignalSpy states(&s, &NotchState::expandedStateChanged);
    s.setExpandedState(NotchExpandedState::hovering);
    s.setExpandedState(NotchExpandedState::hovering);
    QCOMPARE(states.count(), 1);
    QSignalSpy values(&s, &NotchState::hudValueChanged);
    s.setHudValue(std::nan(""));
    QCOMPARE(values.count(), 0); // reads as 0, which it already is
    s.setHudValue(1.7);
    QCOMPARE(s.hudValue(), 1.0);
}

TARVELO_TEST_MAIN(NotchStateTest)
#include "tst_notchstate.moc"
