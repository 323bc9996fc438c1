/*
 * Checks the system monitor's panel and hover views against samples the test chooses, from text
 * and colour to layout, locale, module switches and clicks. A Machine wraps fake host statistics
 * and a fake SMC connection in a real SystemMonitorManager, and each publish call writes the next
 * sample into the fakes and asks the manager to update. The views are built on that manager and
 * read back through object names, with the text and colour helpers following slash-separated
 * paths. Every test builds its own Machine and fresh settings, so modules switched in one case
 * never reach another.
 */
#include "core/HoverLayoutManager.h"
#include "core/PanelOrderManager.h"
#include "core/ThemeManager.h"
#include "extensions/NotchColors.h"
#include "fakes/FakeHostStatistics.h"
#include "fakes/FakeSmcConnection.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/systemmonitor/SystemMonitorPanelView.h"
#include "features/systemmonitor/SystemStatsHoverIndicator.h"
#include "harness/NotchViewFixture.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "shell/ExpandedPanelView.h"
#include "shell/HoverWidgetViews.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/NotchCollapsedView.h"
#include "shell/NotchContentView.h"
#include "support/UserDefaults.h"
#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>

#include <cstring>

namespace {

// One gibibyte in bytes, so memory sizes and expected percentages read as plain GiB counts.
constexpr std::uint64_t GiB = 1ull << 30;

// A machine whose next sample the test chooses: processor load in tenths
// of a percent, memory in use, bytes per second each way and a temperature.
struct Machine {
    // Declared before manager because members are built in declaration order, and the manager's
    // constructor is given the addresses of host and smc and a lambda that reads steady.
    FakeHostStatistics host;
    FakeSmcConnection smc;
    // Seconds on the manager's steady clock; publish moves it 2 s per sample, which is why byte
    // counters grow by twice the wanted rate.
    double steady = 0;
    SystemMonitorManager manager{&host, &smc, {}, [this] { return steady; }};
    // Running totals, since the fakes report counters that only grow and the manager's figures
    // come from the change between two samples.
    std::uint64_t busy = 0, idle = 0, sent = 0, received = 0;

    // Starts from zero ticks, one interface at zero bytes, 16 GiB in all and none used, so the
    // first delta equals the first published sample.
    Machine() {
        host.ticks = HostStatistics::ProcessorTicks{};
        host.interfaces = QList<HostStatistics::InterfaceBytes>{{"eth0", 0, 0}};
        host.totalMemory = 16 * GiB;
        host.usedMemory = 0;
    }
    void start() { manager.start(); }
    // Each call adds exactly 1000 ticks, split busy/idle by cpuPerMille, so 423 gives 423 busy and
    // 577 idle, a 42.3% share; upload and download are bytes per second over the 2 s step.
    void publish(int cpuPerMille, std::uint64_t memoryUsed, std::uint64_t upload,
                 std::uint64_t download, std::optional<float> degrees) {
        // A sample published before start would not be taken, so sampling is switched on here if
        // needed.
        if (!manager.isSampling())
            manager.start();
        busy += std::uint64_t(cpuPerMille);
        idle += std::uint64_t(1000 - cpuPerMille);
        host.ticks = HostStatistics::ProcessorTicks{busy, 0, idle, 0};
        // Doubled because steady advances 2 s per sample: upload 1536 adds 3072 bytes, and 3072 /
        // 2 s gives back 1536 B/s.
        sent += 2 * upload;
        received += 2 * download;
        host.interfaces = QList<HostStatistics::InterfaceBytes>{{"eth0", sent, received}};
        host.usedMemory = memoryUsed;
        // Cleared on every sample so that a nullopt temperature leaves no key from an earlier call
        // for the manager to read.
        smc.keys.clear();
        if (degrees) {
            std::uint8_t bytes[4];
            // The float's four bytes are copied as they lie in memory into the key's payload.
            std::memcpy(bytes, &*degrees, 4);
            smc.setKey("TC0P", {4, "flt ", {bytes[0], bytes[1], bytes[2], bytes[3]}});
        }
        steady += 2;
        manager.updateMetrics();
    }
};

// Each segment is looked up with a recursive findChild beneath the widget the previous segment
// found, so "tile.cpu/value" is the value label inside the CPU tile; the last widget must be a
// QLabel.
QString text(const QWidget* parent, const QString& path) {
    const QStringList names = path.split('/');
    const QWidget* widget = parent;
    for (const QString& name : names)
        widget = widget->findChild<QWidget*>(name);
    return static_cast<const QLabel*>(widget)->text();
}

// Walks the path like text and returns the WindowText palette colour, which is where the views set
// a label's colour.
QColor colour(const QWidget* parent, const QString& path) {
    const QStringList names = path.split('/');
    const QWidget* widget = parent;
    for (const QString& name : names)
        widget = widget->findChild<QWidget*>(name);
    return widget->palette().color(QPalette::WindowText);
}

// Writes the four module switches the views read, in the order cpu, memory, network, temperature.
void setModules(UserDefaults& defaults, bool cpu, bool memory, bool network, bool temperature) {
    defaults.setBool("sysMonCPU", cpu);
    defaults.setBool("sysMonMemory", memory);
    defaults.setBool("sysMonNetwork", network);
    defaults.setBool("sysMonTemperature", temperature);
}

// Lists the visible direct children of firstRow, then of secondRow, so the result is in on-screen
// order and a hidden row adds nothing.
QStringList shownTiles(const SystemMonitorPanelView& panel) {
    QStringList tiles;
    for (const char* row : {"firstRow", "secondRow"}) {
        const QWidget* widget = panel.findChild<QWidget*>(row);
        if (!widget->isVisible())
            continue;
        for (const QWidget* tile :
             widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (tile->isVisible())
                tiles.append(tile->objectName());
        }
    }
    return tiles;
}

} // namespace

class SystemMonitorViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Defaults to US English so the expected decimal points and percent signs hold whatever the
    // host's locale is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void panelShowsTheSample();
    void numbersFollowTheLocale();
    void coloursFollowTheExactReading_data();
    void coloursFollowTheExactReading();
    void modulesChooseWhatIsShown_data();
    void modulesChooseWhatIsShown();
    void hoverFiguresHaveAPlainZero();
    void hoverWidgetOpensTheSystemPanel();
    void expandedPanelScrollsWithoutBars();
};

// Before any sample every module is on, so all five tiles show and the temperature reads "--" in
// grey.
void SystemMonitorViewsTest::panelShowsTheSample() {
    Machine m;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    SystemMonitorPanelView panel(&m.manager, &defaults);
    panel.resize(526, 130);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Before any sample: zeros and no temperature.
    QCOMPARE(shownTiles(panel), (QStringList{"tile.cpu", "tile.memory", "tile.temperature",
                                             "tile.upload", "tile.download"}));
    QCOMPARE(text(&panel, "tile.cpu/value"), QString("0.0%"));
    QCOMPARE(text(&panel, "tile.temperature/value"), QString("--"));
    QCOMPARE(colour(&panel, "tile.temperature/value"), NotchColors::systemGray());
    QCOMPARE(text(&panel, "tile.upload/value"), QString("0 bytes/s"));
    QVERIFY(!panel.findChild<QWidget*>("emptyState")->isVisible());

    // Worked sample: 4 GiB of 16 is 25.0%, 1536 B/s is 1.5 kB/s, 5 × 2^19 = 2621440 B/s is 2.5
    // MB/s, and 47.6 degrees rounds to 48°C.
    m.publish(423, 4 * GiB, 1536, 5 * (1ull << 19), 47.6f);
    QCOMPARE(text(&panel, "tile.cpu/label"), QString("CPU"));
    QCOMPARE(text(&panel, "tile.cpu/value"), QString("42.3%"));
    QCOMPARE(colour(&panel, "tile.cpu/value"), NotchColors::systemGreen());
    QCOMPARE(text(&panel, "tile.memory/label"), QString("Memory"));
    QCOMPARE(text(&panel, "tile.memory/value"), QString("25.0%"));
    QCOMPARE(text(&panel, "tile.temperature/label"), QString("Temp"));
    QCOMPARE(text(&panel, "tile.temperature/value"), QString("48°C"));
    QCOMPARE(text(&panel, "tile.upload/label"), QString("Upload"));
    QCOMPARE(text(&panel, "tile.upload/value"), QString("1.5 kB/s"));
    QCOMPARE(colour(&panel, "tile.upload/value"), NotchColors::systemOrange());
    QCOMPARE(text(&panel, "tile.download/label"), QString("Download"));
    QCOMPARE(text(&panel, "tile.download/value"), QString("2.5 MB/s"));
    QCOMPARE(colour(&panel, "tile.download/value"), NotchColors::systemCyan());
    QCOMPARE(panel.findChild<QWidget*>("tile.cpu")->accessibleName(), QString("CPU: 42.3%"));

    // The tiles of a row share it equally, processor first.
    const QWidget* cpu = panel.findChild<QWidget*>("tile.cpu");
    const QWidget* memory = panel.findChild<QWidget*>("tile.memory");
    const QWidget* temperature = panel.findChild<QWidget*>("tile.temperature");
    QVERIFY(cpu->x() < memory->x() && memory->x() < temperature->x());
    // Within one pixel, because splitting a row equally can leave a pixel of remainder.
    QVERIFY(qAbs(cpu->width() - temperature->width()) <= 1);
    // The upload tile starts below the CPU tile's bottom edge, so network tiles sit on the second
    // row.
    QVERIFY(panel.findChild<QWidget*>("tile.upload")->mapTo(&panel, QPoint()).y() >
            cpu->mapTo(&panel, QPoint(0, cpu->height())).y());
    // Drawn: the glass of a tile shows on the black notch.
    QImage image(panel.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint inside = cpu->mapTo(&panel, QPoint(cpu->width() - 6, cpu->height() / 2));
    QVERIFY(qGray(image.pixel(inside)) > 5);
    QCOMPARE(qGray(image.pixel(cpu->mapTo(&panel, QPoint(cpu->width() + 5, 0)))), 0); // the gap

    // Stopped, the panel keeps the last sample.
    m.manager.stop();
    QCOMPARE(text(&panel, "tile.cpu/value"), QString("42.3%"));
}

// The guard struct sets German on construction and restores US English when it goes out of scope,
// so a failed check leaves later tests unaffected.
void SystemMonitorViewsTest::numbersFollowTheLocale() {
    // German: a decimal comma, and a space before the percent sign.
    struct German {
        German() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~German() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    } german;
    Machine m;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    SystemMonitorPanelView panel(&m.manager, &defaults);
    SystemStatsHoverIndicator hover(&m.manager, &defaults);
    // 5.5 GiB of 16 is 34.375%, shown as "34,4"; an upload of 3 × 2^19 B/s shows on the hover as
    // "1,5M" and a download of zero as "0K".
    m.publish(423, 5 * GiB + GiB / 2, 3 * (1ull << 19), 0, 47.6f);
    // German formatting puts a no-break space before the percent sign.
    const QString percent = QChar(0x00A0) + QStringLiteral("%");
    QCOMPARE(text(&panel, "tile.cpu/value"), "42,3" + percent);
    QCOMPARE(text(&panel, "tile.memory/value"), "34,4" + percent);
    QCOMPARE(text(&hover, "cpu"), "42" + percent);
    QCOMPARE(text(&hover, "memory"), QString("5,5G"));
    QCOMPARE(text(&hover, "network"), QString("1,5M/0K"));
}

// Each row sets CPU and temperature exactly at or just past a limit: CPU above 85% is red and
// above 60% yellow; temperature reaching 80° is red and above 60° yellow or green below.
void SystemMonitorViewsTest::coloursFollowTheExactReading_data() {
    QTest::addColumn<int>("cpuPerMille");
    QTest::addColumn<float>("degrees");
    QTest::addColumn<QString>("panelCPU");
    QTest::addColumn<QString>("hoverCPU");
    QTest::addColumn<QColor>("cpuColour");
    QTest::addColumn<QString>("hoverTemperature");
    QTest::addColumn<QColor>("temperatureColour");
    const QColor red = NotchColors::systemRed();
    const QColor yellow = NotchColors::systemYellow();
    const QColor green = NotchColors::systemGreen();
    // The panel keeps one decimal while the hover truncates, so 85.9% reads "85%" yet is still
    // coloured red.
    QTest::newRow("85.9 % is red, shown as 85") << 859 << 45.0f << "85.9%"
                                                << "85%" << red << "45°" << green;
    QTest::newRow("85.0 % is yellow") << 850 << 80.0f << "85.0%"
                                      << "85%" << yellow << "80°" << red;
    // 79.6 degrees shows on the hover as "80°" but stays yellow, because the colour comes from the
    // exact reading and not the rounded text.
    QTest::newRow("60.0 % is green") << 600 << 79.6f << "60.0%"
                                     << "60%" << green << "80°" << yellow;
    QTest::newRow("60.1 % is yellow") << 601 << 60.0f << "60.1%"
                                      << "60%" << yellow << "60°" << yellow;
    // Zero degrees is turned into no reading by the test body, giving "--" in grey.
    QTest::newRow("no reading is grey") << 0 << 0.0f << "0.0%"
                                        << "0%" << green << "--" << NotchColors::systemGray();
}

void SystemMonitorViewsTest::coloursFollowTheExactReading() {
    QFETCH(int, cpuPerMille);
    QFETCH(float, degrees);
    QFETCH(QString, panelCPU);
    QFETCH(QString, hoverCPU);
    QFETCH(QColor, cpuColour);
    QFETCH(QString, hoverTemperature);
    QFETCH(QColor, temperatureColour);
    Machine m;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    SystemMonitorPanelView panel(&m.manager, &defaults);
    SystemStatsHoverIndicator hover(&m.manager, &defaults);
    // With 1000 GiB in total and cpuPerMille GiB in use, the memory percentage equals the CPU
    // percentage, so the memory tile must take the CPU colour.
    m.host.totalMemory = 1000 * GiB;
    m.publish(cpuPerMille, std::uint64_t(cpuPerMille) * GiB, 0, 0,
              degrees > 0 ? std::optional(degrees) : std::nullopt);
    QCOMPARE(text(&panel, "tile.cpu/value"), panelCPU);
    QCOMPARE(colour(&panel, "tile.cpu/value"), cpuColour);
    QCOMPARE(text(&hover, "cpu"), hoverCPU);
    QCOMPARE(colour(&hover, "cpu"), cpuColour);
    // The memory tile's percentage follows the same limits.
    QCOMPARE(colour(&panel, "tile.memory/value"), cpuColour);
    QCOMPARE(text(&hover, "temperature"), hoverTemperature);
    QCOMPARE(colour(&hover, "temperature"), temperatureColour);
    QCOMPARE(colour(&panel, "tile.temperature/value"), temperatureColour);
}

void SystemMonitorViewsTest::modulesChooseWhatIsShown_data() {
    // The four flags are in setModules order: cpu, memory, network, temperature.
    QTest::addColumn<QList<bool>>("modules"); // cpu, memory, network, temperature
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("all") << QList<bool>{true, true, true, true}
                         << QStringList{"tile.cpu", "tile.memory", "tile.temperature",
                                        "tile.upload", "tile.download"}
                         << QStringList{"cpu", "memory", "network", "temperature"};
    QTest::newRow("network only") << QList<bool>{false, false, true, false}
                                  << QStringList{"tile.upload", "tile.download"}
                                  << QStringList{"network"};
    QTest::newRow("temperature only")
        << QList<bool>{false, false, false, true} << QStringList{"tile.temperature"}
        << QStringList{"temperature"};
    // With every module off the panel shows its empty state and the hover shrinks to nothing.
    QTest::newRow("none") << QList<bool>{false, false, false, false} << QStringList{}
                          << QStringList{};
}

void SystemMonitorViewsTest::modulesChooseWhatIsShown() {
    QFETCH(QList<bool>, modules);
    QFETCH(QStringList, tiles);
    QFETCH(QStringList, texts);
    Machine m;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    SystemMonitorPanelView panel(&m.manager, &defaults);
    panel.resize(526, 130);
    panel.show();
    QWidget bar;
    // Parented to bar so it shows as a child and is deleted with it.
    auto* hover = new SystemStatsHoverIndicator(&m.manager, &defaults, &bar);
    bar.show();
    // 12884901888 bytes is exactly 12 GiB, shown as "12.0G"; 300 B/s upload is under 1K and reads
    // "0K", and 2 MiB/s reads "2.0M".
    m.publish(100, 12884901888ull, 300, 2 * 1024 * 1024, std::nullopt);
    QCOMPARE(text(hover, "memory"), QString("12.0G"));
    QCOMPARE(text(hover, "network"), QString("0K/2.0M"));
    QCOMPARE(colour(hover, "memory").alphaF(), 0.8f);
    QCOMPARE(colour(hover, "network").alphaF(), 0.6f);

    // Switched while both are shown, as the Features page does.
    setModules(defaults, modules[0], modules[1], modules[2], modules[3]);
    QCOMPARE(shownTiles(panel), tiles);
    QStringList shown;
    for (const char* name : {"cpu", "memory", "network", "temperature"}) {
        if (hover->findChild<QWidget*>(name)->isVisible())
            shown.append(name);
    }
    QCOMPARE(shown, texts);
    const bool none = tiles.isEmpty();
    QCOMPARE(panel.findChild<QWidget*>("emptyState")->isVisible(), none);
    if (none) {
        QCOMPARE(text(&panel, "emptyState/emptyText"), QString("No modules enabled"));
        QCOMPARE(hover->sizeHint(), QSize(0, 0));
    }
    if (tiles == QStringList{"tile.temperature"}) {
        QCOMPARE(text(&panel, "tile.temperature/value"), QString("--"));
        QCOMPARE(colour(&panel, "tile.temperature/value"), NotchColors::systemGray());
    }
    // A key that holds no Boolean counts as on.
    defaults.setString("sysMonNetwork", "off");
    QVERIFY(panel.findChild<QWidget*>("secondRow")->isVisible());
}

void SystemMonitorViewsTest::hoverFiguresHaveAPlainZero() {
    // Skipped where the font is missing, since the face the label gets would then depend on the
    // host.
    if (!QFontDatabase::families().contains(Fonts::figuresFamily))
        QSKIP("The figures family is not installed");
    // The fixed-pitch face's slashed zero made "0K/0K" read as "ØK/ØK".
    Machine m;
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    SystemStatsHoverIndicator hover(&m.manager, &defaults);
    m.publish(0, 0, 0, 0, std::nullopt);
    QCOMPARE(text(&hover, "network"), QString("0K/0K"));
    for (const char* name : {"cpu", "memory", "network", "temperature"})
        QCOMPARE(QFontInfo(hover.findChild<QLabel*>(name)->font()).family(), Fonts::figuresFamily);
}

void SystemMonitorViewsTest::hoverWidgetOpensTheSystemPanel() {
    Machine m;
    NotchViewFixture f;
    UserDefaults& defaults = f.defaults;
    NotchState& state = f.state;
    HoverLayoutManager& layout = f.hoverLayout;
    // Turned on explicitly because the fixture's default layout hides this widget.
    layout.setVisible(QStringLiteral("systemStats"), true); // the default layout hides it
    Managers managers = f.managers();
    managers.systemMonitorManager = &m.manager;

    // The widget follows the monitor's switch.
    int changes = 0;
    QObject context;
    // The callback counts each change in the widget's visibility or size, which the later checks
    // compare against.
    HoverWidgetVisibility::observe(managers, &context, [&changes] { ++changes; });
    QVERIFY(HoverWidgetVisibility::isVisible(managers, "systemStats"));
    m.manager.setIsEnabled(false);
    QVERIFY(!HoverWidgetVisibility::isVisible(managers, "systemStats"));
    m.manager.setIsEnabled(true);
    // One change for switching the monitor off and one for switching it on.
    QCOMPARE(changes, 2);
    // A module switch changes the hover bar's width.
    const QSet<QString> ids = {"time", "pomodoro", "systemStats", "mirror"};
    // The wing width of the hover bar for a fixed set of widget ids; turning off the network
    // module must make it narrower and fire one more change.
    const double wide = layout.hoverBarLayout(180, 1920, ids).wing;
    defaults.setBool("sysMonNetwork", false);
    QCOMPARE(changes, 3);
    QVERIFY(layout.hoverBarLayout(180, 1920, ids).wing < wide);

    // With every module off the widget keeps its padding, an 8 x 8 tap area.
    setModules(defaults, false, false, false, false);
    NotchCollapsedView bar(managers, HoverWidgetViews::production(),
                           [](const QString& id) { return id == QLatin1String("systemStats"); });
    bar.resize(600, 68);
    bar.show();
    state.setExpandedState(NotchExpandedState::hovering);
    // Runs the hover animations forward so the widget views have their final sizes before they are
    // measured.
    bar.advanceAnimations(10);
    QWidget* target = bar.widgetView("systemStats");
    QVERIFY(target);
    QCOMPARE(target->size(), QSize(8, 8));
    QCOMPARE(target->findChild<SystemStatsHoverIndicator*>()->accessibleName(),
             QString("System Stats"));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    // Clicking the collapsed widget selects the system monitor panel and expands the notch.
    QCOMPARE(state.activePanel(), ActivePanel::systemMonitor);
    QCOMPARE(state.expandedState(), NotchExpandedState::expanded);

    // Switched back on while the bar shows: the texts take their room.
    state.setActivePanel(ActivePanel::media);
    state.setExpandedState(NotchExpandedState::hovering);
    bar.advanceAnimations(10);
    setModules(defaults, true, true, true, true);
    m.publish(859, 12884901888ull, 0, 0, 45.0f);
    target = bar.widgetView("systemStats");
    // Retried because the widget regrows over later events once the modules and a sample arrive.
    QTRY_VERIFY(target->width() > 60);
    auto* indicator = target->findChild<SystemStatsHoverIndicator*>();
    QCOMPARE(text(indicator, "cpu"), QString("85%"));
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(state.activePanel(), ActivePanel::systemMonitor);
}

void SystemMonitorViewsTest::expandedPanelScrollsWithoutBars() {
    Machine m;
    // Published before the view exists, so the panel must show the manager's current sample as
    // soon as it is built.
    m.publish(500, GiB, 0, 0, 50.0f);
    NotchViewFixture f;
    Managers managers = f.managers();
    managers.systemMonitorManager = &m.manager;
    NotchContentView view(managers, PanelRoutes::production(), HoverWidgetViews::production());
    view.resize(566, 220);
    view.show();
    f.state.setActivePanel(ActivePanel::systemMonitor);
    f.state.setExpandedState(NotchExpandedState::expanded);
    view.advanceAnimations(10);
    ExpandedPanelView* expanded = view.expandedPanel();
    QVERIFY(expanded);
    QVERIFY(expanded->tabButton(ActivePanel::systemMonitor));
    // The system monitor page is wrapped in a scroll area, which holds the panel as its widget.
    auto* scroll = qobject_cast<QScrollArea*>(expanded->currentPage());
    QVERIFY(scroll);
    QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    auto* panel = qobject_cast<SystemMonitorPanelView*>(scroll->widget());
    QVERIFY(panel);
    QCOMPARE(text(panel, "tile.cpu/value"), QString("50.0%"));
    QCOMPARE(text(panel, "tile.temperature/value"), QString("50°C"));
    // Both rows fit the panel area at the default fonts: nothing to scroll.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
}

TARVELO_TEST_MAIN(SystemMonitorViewsTest)
#include "tst_systemmonitorviews.moc"
