/*
 * Tests the battery panel, its context menu and the collapsed-bar hover indicator against a
 * BatteryManager fed by a FakePowerSource. The Battery helper bundles the source, the manager and
 * a FakeSystemActions. Its poll sets the sources and runs one update, and views already built on
 * the manager follow it. Checks read labels by object name, render widgets to images to compare
 * pixel colours within a tolerance, and drive the menu with context-menu events and mouse clicks.
 * The last test puts the indicator into NotchCollapsedView through Managers and NotchState and
 * checks where a tap navigates.
 */
#include "extensions/NotchColors.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeSystemActions.h"
#include "features/battery/BatteryHoverIndicator.h"
#include "features/battery/BatteryManager.h"
#include "features/battery/BatteryPanelView.h"
#include "harness/NotchViewFixture.h"
#include "harness/TestEnvironment.h"
#include "harness/WidgetProbes.h"
#include "models/NotchState.h"
#include "shell/HoverWidgetViews.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "shell/PanelRoutes.h"
#include "ui/AnimatedSlider.h"
#include "ui/TextBaseline.h"

#include <QContextMenuEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>

#include <memory>

// Registers ActivePanel so it can be a QTest data column read by QTEST.
Q_DECLARE_METATYPE(ActivePanel)

namespace {

using Descriptions = PowerSource::Descriptions;

struct Battery {
    FakePowerSource power;
    // Declared after power, so the source is already built when the manager takes its address.
    BatteryManager manager{&power};
    FakeSystemActions actions;
    void poll(const std::optional<Descriptions>& sources) {
        power.setSources(sources);
        manager.updateBatteryInfo();
    }
    // Neither charging nor on AC, with minutes as time to empty and time to full unknown. The
    // default of 125 gives the text 2h 5m.
    void onBattery(int level, int minutes = 125) {
        poll(Descriptions{FakePowerSource::battery(level, false, false, minutes, -1)});
    }
};

QString textOf(const QWidget* parent, const char* name) {
    const auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

QImage render(QWidget& widget) {
    // Filled black first, so places the widget does not paint have a known colour that differs
    // from the colours checked.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

bool near(QRgb pixel, const QColor& colour) {
    // Each of the three channels must differ by less than 8, which allows for blending at edges.
    // Alpha is not compared.
    return std::abs(qRed(pixel) - colour.red()) < 8 &&
           std::abs(qGreen(pixel) - colour.green()) < 8 &&
           std::abs(qBlue(pixel) - colour.blue()) < 8;
}

// Opens the panel's menu as a right click does and picks the entry.
void chooseFromMenu(BatteryPanelView& panel, const QString& entry) {
    const QPoint at = panel.rect().center();
    // The event is sent straight to the panel so its context-menu handling runs without a real
    // mouse. QTRY_VERIFY then waits for the menu to become visible.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, panel.mapToGlobal(at));
    QCoreApplication::sendEvent(&panel, &event);
    QMenu* menu = panel.contextMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    for (QAction* action : menu->actions()) {
        if (action->text() == entry) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    // Reached only when no action's text equals entry exactly.
    QFAIL(qPrintable("no entry " + entry));
}

} // namespace

class BatteryViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelShowsLevelStatusAndTime();
    void panelFollowsCharging();
    void timeStandsOnTheLevelsBaseline_data();
    void timeStandsOnTheLevelsBaseline();
    void desktopShowsTheACCard();
    void menuRunsTheActions_data();
    void menuRunsTheActions();
    void hoverWidgetShowsLevelOrAC();
    void hoverWidgetTapOpensTheBatteryPanel_data();
    void hoverWidgetTapOpensTheBatteryPanel();
};

void BatteryViewsTest::panelShowsLevelStatusAndTime() {
    Battery b;
    b.onBattery(15);
    Managers managers;
    managers.batteryManager = &b.manager;
    managers.systemActions = &b.actions;
    QWidget host;
    // Built through the production route for ActivePanel::battery, so this also checks that the
    // route yields a BatteryPanelView wired to the given managers. The unique_ptr owns the page.
    std::unique_ptr<QWidget> page(
        PanelRoutes::production().makePage(ActivePanel::battery, managers, &host));
    auto* panel = qobject_cast<BatteryPanelView*>(page.get());
    QVERIFY(panel);
    host.resize(534, 150);
    panel->resize(534, 150);
    // The host must be shown for the panel's children to report isVisible.
    host.show();
    QVERIFY(panel->batteryContent()->isVisible());
    QVERIFY(!panel->acContent()->isVisible());
    QCOMPARE(textOf(panel, "level"), QString("15%"));
    QCOMPARE(textOf(panel, "status"), QString("On Battery"));
    QCOMPARE(textOf(panel, "timeRemaining"), QString("2h 5m"));
    QCOMPARE(textOf(panel, "remaining"), QString("remaining"));
    QCOMPARE(panel->symbolName(), QString("battery.25"));
    QCOMPARE(panel->symbolColor(), NotchColors::systemRed());

    // The bar: red, filled to 15 % of its width.
    AnimatedSlider* bar = panel->levelBar();
    QCOMPARE(bar->value(), 0.15);
    QCOMPARE(bar->tintColor(), NotchColors::systemRed());
    QVERIFY(!bar->showThumb());
    const QImage image = render(*panel);
    const QPoint origin = bar->mapTo(panel, QPoint(0, bar->height() / 2));
    // Samples on the bar's middle row at 10 % and 20 % of its width bracket the 15 % fill: red
    // inside the fill, not red beyond it.
    QVERIFY(near(image.pixel(origin.x() + int(bar->width() * 0.10), origin.y()),
                 NotchColors::systemRed()));
    QVERIFY(!near(image.pixel(origin.x() + int(bar->width() * 0.20), origin.y()),
                  NotchColors::systemRed()));
    // The symbol is drawn in red.
    const QLabel* symbol = panel->findChild<QLabel*>("batterySymbol");
    QVERIFY(!symbol->pixmap().isNull());
    QCOMPARE(symbol->accessibleName(), QString("On Battery"));

    // While the time is unknown.
    b.onBattery(15, -1);
    QCOMPARE(textOf(panel, "timeRemaining"), QString("Calculating..."));
    // A drag on the bar changes nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
    // The bar only shows the level: its thumb is hidden, and a click near its right end leaves
    // 0.15.
    QCOMPARE(bar->value(), 0.15);
}

void BatteryViewsTest::panelFollowsCharging() {
    Battery b;
    b.onBattery(15);
    BatteryPanelView panel(&b.manager, &b.actions);
    // Charging at 15 % with 95 minutes to full gives the bolt symbol and green for both symbol and
    // bar. The time text comes from time to full: 95 = 1h 35m.
    b.poll(Descriptions{FakePowerSource::battery(15, true, true, -1, 95)});
    QCOMPARE(panel.symbolName(), QString("battery.100.bolt"));
    QCOMPARE(panel.symbolColor(), NotchColors::systemGreen());
    QCOMPARE(panel.levelBar()->tintColor(), NotchColors::systemGreen());
    QCOMPARE(textOf(&panel, "status"), QString("Charging"));
    QCOMPARE(textOf(&panel, "timeRemaining"), QString("1h 35m"));
    // Plugged in but not charging at 57 % switches the status to Plugged In and moves the bar to
    // 0.57, all on the same panel without rebuilding it.
    b.poll(Descriptions{FakePowerSource::battery(57, false, true, -1, -1)});
    QCOMPARE(textOf(&panel, "level"), QString("57%"));
    QCOMPARE(textOf(&panel, "status"), QString("Plugged In"));
    QCOMPARE(panel.levelBar()->value(), 0.57);
}

void BatteryViewsTest::timeStandsOnTheLevelsBaseline_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("time");
    QTest::newRow("known") << 56 << "56m";
    QTest::newRow("unknown") << -1 << "Calculating...";
}

void BatteryViewsTest::timeStandsOnTheLevelsBaseline() {
    QFETCH(int, minutes);
    QFETCH(QString, time);
    Battery b;
    b.onBattery(18, minutes);
    BatteryPanelView panel(&b.manager, &b.actions);
    panel.resize(534, 150);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const auto* level = panel.findChild<QLabel*>("level");
    const auto* remaining = panel.findChild<QLabel*>("timeRemaining");
    const auto* word = panel.findChild<QLabel*>("remaining");
    QCOMPARE(level->text(), QString("18%"));
    QCOMPARE(remaining->text(), time);
    // Each baseline is the label's top in panel coordinates plus the label's own baseline. -1000
    // marks a label whose baseline is not found, which makes the half-pixel check fail.
    const auto baseline = [&panel](const QLabel* label) {
        const std::optional<double> own = TextBaseline::of(label);
        return own ? label->mapTo(&panel, QPoint(0, 0)).y() + *own : -1000.0;
    };
    QVERIFY2(
        std::abs(baseline(level) - baseline(remaining)) <= 0.5,
        qPrintable(
            QStringLiteral("level %1, time %2").arg(baseline(level)).arg(baseline(remaining))));
    // The word "remaining" stays below the time, the status below the level.
    QVERIFY(word->geometry().top() >= remaining->geometry().bottom());
    QVERIFY(panel.findChild<QLabel*>("status")->geometry().top() >= level->geometry().bottom());
}

void BatteryViewsTest::desktopShowsTheACCard() {
    Battery b;
    // An empty source list means no battery. The AC card replaces the battery content, and the
    // level bar is hidden.
    b.poll(Descriptions{});
    BatteryPanelView panel(&b.manager, &b.actions);
    panel.resize(534, 150);
    panel.show();
    QVERIFY(panel.acContent()->isVisible());
    QVERIFY(!panel.batteryContent()->isVisible());
    QCOMPARE(textOf(&panel, "acTitle"), QString("AC Power"));
    QCOMPARE(textOf(&panel, "acSubtitle"), QString("Desktop — no battery"));
    QVERIFY(!panel.levelBar()->isVisible());

    // A panel made before any poll shows the creation values: 100 %, "On Battery".
    Battery fresh;
    // fresh is never polled, so the panel shows the manager's creation values, unlike the AC Power
    // a polled desktop shows.
    BatteryPanelView first(&fresh.manager, &fresh.actions);
    QCOMPARE(textOf(&first, "level"), QString("100%"));
    QCOMPARE(textOf(&first, "status"), QString("On Battery"));
}

void BatteryViewsTest::menuRunsTheActions_data() {
    QTest::addColumn<bool>("hasBattery");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("action");
    // Every entry is tried on both a laptop and a desktop, and the listing below expects the same
    // menu for both.
    for (bool battery : {true, false}) {
        const char* machine = battery ? "laptop" : "desktop";
        QTest::addRow("%s: lock", machine) << battery << "Lock Screen"
                                           << "lock";
        QTest::addRow("%s: settings", machine) << battery << "Power Settings..."
                                               << "powerSettings";
        QTest::addRow("%s: display", machine) << battery << "Sleep Display"
                                              << "sleepDisplay";
    }
}

void BatteryViewsTest::menuRunsTheActions() {
    QFETCH(bool, hasBattery);
    QFETCH(QString, entry);
    QFETCH(QString, action);
    Battery b;
    if (hasBattery)
        b.onBattery(60);
    else
        b.poll(Descriptions{});
    BatteryPanelView panel(&b.manager, &b.actions);
    panel.resize(534, 150);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    chooseFromMenu(panel, entry);
    // QTRY_COMPARE waits for the click to be handled. The list must hold exactly the one action
    // chosen.
    QTRY_COMPARE(b.actions.asked, QStringList{action});

    // The menu's entries, in order.
    const QPoint at = panel.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, panel.mapToGlobal(at));
    QCoreApplication::sendEvent(&panel, &event);
    QStringList texts;
    for (const QAction* a : panel.contextMenu()->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, (QStringList{"Lock Screen", "Power Settings...", "-", "Sleep Display"}));
    // The second menu, opened only to list its entries, is closed before the row ends.
    panel.contextMenu()->close();
}

void BatteryViewsTest::hoverWidgetShowsLevelOrAC() {
    Battery b;
    b.onBattery(7);
    BatteryHoverIndicator widget(&b.manager);
    widget.show();
    // At 7 % the indicator shows battery.0. Its text font keeps digit widths equal, and the
    // widget's width here is kept to compare with the three-digit reading later.
    QCOMPARE(widget.text(), QString("7%"));
    QCOMPARE(widget.symbolName(), QString("battery.0"));
    auto* text = widget.findChild<QLabel*>("batteryText");
    QVERIFY(WidgetProbes::figuresKeepTheirWidth(text->font()));
    QCOMPARE(text->font().pixelSize(), 11);
    const int narrow = widget.width();

    b.poll(Descriptions{});
    QCOMPARE(widget.text(), QString("AC"));
    QCOMPARE(widget.symbolName(), QString("powerplug.fill"));
    // The AC text is checked to use a font that is not fixed-pitch.
    QVERIFY(!QFontInfo(text->font()).fixedPitch());
    QVERIFY(widget.width() > 0);

    b.onBattery(100);
    QCOMPARE(widget.text(), QString("100%"));
    // 100% has one more digit than 7%, so the widget must be wider.
    QVERIFY(widget.width() > narrow);
    // The symbol's colour follows the band.
    const QImage image = widget.findChild<QLabel*>("batterySymbol")->pixmap().toImage();
    // Searches the symbol for any fully opaque pixel near system green, since 100 % falls in the
    // green band. Partly transparent edge pixels are skipped.
    bool green = false;
    for (int y = 0; y < image.height() && !green; ++y) {
        for (int x = 0; x < image.width() && !green; ++x)
            green = qAlpha(image.pixel(x, y)) == 255 &&
                    near(image.pixel(x, y), NotchColors::systemGreen());
    }
    QVERIFY(green);
}

// With the setting off, the tap leaves the calendar panel active, but the notch still expands.
void BatteryViewsTest::hoverWidgetTapOpensTheBatteryPanel_data() {
    QTest::addColumn<bool>("navigates");
    QTest::addColumn<ActivePanel>("panel");
    QTest::newRow("setting on") << true << ActivePanel::battery;
    QTest::newRow("setting off") << false << ActivePanel::calendar;
}

void BatteryViewsTest::hoverWidgetTapOpensTheBatteryPanel() {
    QFETCH(bool, navigates);
    Battery b;
    b.poll(Descriptions{}); // a desktop still shows the widget
    NotchViewFixture f;
    NotchState& state = f.state;
    state.setClickWidgetNavigatesToPanel(navigates);
    state.setActivePanel(ActivePanel::calendar);
    Managers managers = f.managers();
    managers.batteryManager = &b.manager;
    QVERIFY(HoverWidgetVisibility::isVisible(managers, QStringLiteral("battery")));
    // The predicate lets only the battery widget into the bar.
    NotchCollapsedView bar(managers, HoverWidgetViews::production(),
                           [](const QString& id) { return id == QLatin1String("battery"); });
    bar.resize(900, 68);
    bar.show();
    // The bar is put into the hovering state and its animations are advanced before the battery
    // widget view is looked up.
    state.setExpandedState(NotchExpandedState::hovering);
    bar.advanceAnimations(10);
    QWidget* target = bar.widgetView(QStringLiteral("battery"));
    QVERIFY(target);
    QCOMPARE(target->findChild<BatteryHoverIndicator*>()->text(), QString("AC"));
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(1, 1)); // on the padding
    QTEST(state.activePanel(), "panel");
    // In both rows the tap expands the notch.
    QCOMPARE(state.expandedState(), NotchExpandedState::expanded);
}

TARVELO_TEST_MAIN(BatteryViewsTest)
#include "tst_batteryviews.moc"
