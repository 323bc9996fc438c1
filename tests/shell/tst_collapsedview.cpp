/*
 * Tests the hover bar that NotchCollapsedView builds around the notch: which widgets it shows,
 * where it places them, the separators it draws between bottom-row widgets and what a tap on it
 * does. Fixture builds the view over fresh settings with fixed-size red Block widgets and a filter
 * that reads its shown set. Tests change that rule by editing the set and calling updateZones.
 * hover puts the state into hovering and advances the view's animations; until then the view holds
 * no widgets. The static bottomRowEntries and shownWidgetIDs are checked separately on placement
 * lists made by bottomRow.
 */
#include "core/HoverLayoutManager.h"
#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "shell/HoverWidgetViews.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "support/UserDefaults.h"

#include <QPainter>
#include <QSignalSpy>

#include <memory>

using Entries = QList<NotchCollapsedView::BottomRowEntry>;
// Lets QTest store Entries in a data column and fetch it back.
Q_DECLARE_METATYPE(Entries)

namespace {

// A plain coloured block standing for a widget.
class Block final : public QWidget {
public:
    // The fixed size makes layout positions predictable; pure red (255) keeps its pixels outside
    // the range isSeparator matches.
    Block(QSize size, QWidget* parent) : QWidget(parent) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

HoverWidgetViews::Row blockRow(QSize size, ActivePanel panel, bool wrapped = true) {
    // The factory makes a Block of the given size. wrapped decides whether the view pads it, as
    // the frame sizes in zonesAroundTheNotch show.
    return {[size](const Managers&, QWidget* parent) { return new Block(size, parent); }, panel,
            wrapped};
}

struct Fixture {
    // Members are built in declaration order, and state and hoverLayout take the address of
    // defaults. view, declared last, is destroyed first, while those still exist.
    UserDefaults defaults{testEnvironment().freshSettingsPath()};
    NotchState state{&defaults};
    HoverLayoutManager hoverLayout{&defaults};
    // The ids the visible-widget rule lets through.
    QSet<QString> shown;
    std::unique_ptr<NotchCollapsedView> view;

    // Default layout: media on the left; weather, battery on the right;
    // time, pomodoro, systemStats, mirror shown in the bottom row (the
    // calendar, shown by default, hidden here).
    static constexpr int width = 340;

    explicit Fixture(QSet<QString> shownIDs) : shown(std::move(shownIDs)) {
        hoverLayout.setVisible(QStringLiteral("systemStats"), true);
        hoverLayout.setVisible(QStringLiteral("calendar"), false);
        // A 180-wide notch, from which the gap over it comes out 188 wide.
        state.setNotchSize(QSizeF(180, 32));
        Managers managers;
        managers.defaults = &defaults;
        managers.notchState = &state;
        managers.hoverLayoutManager = &hoverLayout;
        HoverWidgetViews widgets;
        widgets.add(QStringLiteral("media"), blockRow(QSize(40, 16), ActivePanel::media, false));
        widgets.add(QStringLiteral("weather"), blockRow(QSize(20, 12), ActivePanel::weather));
        widgets.add(QStringLiteral("battery"), blockRow(QSize(20, 12), ActivePanel::battery));
        for (const char* id : {"time", "pomodoro", "systemStats", "mirror"})
            widgets.add(QString::fromLatin1(id), blockRow(QSize(24, 10), ActivePanel::time));
        // The filter captures this and reads shown on every call, so removing an id later changes
        // the rule once the view recomputes its zones.
        view = std::make_unique<NotchCollapsedView>(
            managers, widgets, [this](const QString& id) { return shown.contains(id); });
        view->resize(width, 68);
        view->show();
    }

    void hover() {
        state.setExpandedState(NotchExpandedState::hovering);
        // Advances the view's animations by hand, so the layout checked afterwards is the one that
        // follows the change.
        view->advanceAnimations(10);
    }
    QRect frameOf(const QString& id) const {
        QWidget* widget = view->widgetView(id);
        // An empty QRect when the view has no widget for that id; otherwise the frame in the
        // view's coordinates.
        return widget ? QRect(widget->mapTo(view.get(), QPoint(0, 0)), widget->size()) : QRect();
    }
    // A click where the window would deliver it: to the widget under the
    // pointer, from which it travels up while nobody takes it.
    void click(QPoint position) {
        QWidget* receiver = view->childAt(position);
        // A point over no child goes to the view itself.
        if (!receiver)
            receiver = view.get();
        QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(view.get(), position));
    }
};

QImage renderOnBlack(QWidget& widget) {
    // The black background makes a separator's dim red stand out. Passing only DrawChildren,
    // without DrawWindowBackground, leaves the view's own background unpainted.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isSeparator(QRgb pixel) {
    // Red strictly between 25 and 50, so both the black background (0) and the red Blocks (255)
    // fail it.
    return qRed(pixel) > 25 && qRed(pixel) < 50;
}

QList<HoverWidgetPlacement> bottomRow(const QStringList& ids) {
    QList<HoverWidgetPlacement> placements;
    for (qsizetype i = 0; i < ids.size(); ++i)
        placements.append({ids[i], HoverWidgetPosition::bottomRow, i, true});
    return placements;
}

} // namespace

class CollapsedViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bottomRowNumbering_data();
    void bottomRowNumbering();
    void nothingWhileCollapsed();
    void zonesAroundTheNotch();
    void noBottomRowWhenNothingPasses();
    void widgetsFollowTheRuleAndTheLayout();
    void emptySpaceTapOnlyExpands_data();
    void emptySpaceTapOnlyExpands();
    void widgetTapNavigatesWhenAllowed_data();
    void widgetTapNavigatesWhenAllowed();
};

void CollapsedViewTest::bottomRowNumbering_data() {
    QTest::addColumn<QStringList>("placed");
    QTest::addColumn<Entries>("entries");
    const QSet<QString> shown{"a", "b", "c"};
    // The flag is true on each passing entry except the last. Ids that fail the filter vanish
    // without leaving a flag on their neighbour, and a repeated id keeps only its first place.
    QTest::newRow("none pass") << QStringList{"x", "y"} << Entries{};
    QTest::newRow("one") << QStringList{"a"} << Entries{{"a", false}};
    QTest::newRow("three") << QStringList{"a", "b", "c"}
                           << Entries{{"a", true}, {"b", true}, {"c", false}};
    QTest::newRow("hidden one between two")
        << QStringList{"a", "x", "c"} << Entries{{"a", true}, {"c", false}};
    QTest::newRow("hidden one last")
        << QStringList{"a", "b", "x"} << Entries{{"a", true}, {"b", false}};
    QTest::newRow("hidden one first") << QStringList{"x", "b"} << Entries{{"b", false}};
    QTest::newRow("placed twice") << QStringList{"a", "b", "a"}
                                  << Entries{{"a", true}, {"b", false}};
}

void CollapsedViewTest::bottomRowNumbering() {
    QFETCH(QStringList, placed);
    QFETCH(Entries, entries);
    const QSet<QString> shown{"a", "b", "c"};
    const auto filter = [&shown](const QString& id) { return shown.contains(id); };
    // Both static functions get the same placements, and shownWidgetIDs must return exactly the
    // entry ids, in the same order.
    QCOMPARE(NotchCollapsedView::bottomRowEntries(bottomRow(placed), filter), entries);
    QStringList ids;
    for (const auto& entry : entries)
        ids.append(entry.id);
    QCOMPARE(NotchCollapsedView::shownWidgetIDs(bottomRow(placed), filter), ids);
}

void CollapsedViewTest::nothingWhileCollapsed() {
    Fixture fixture({"media", "battery", "time"});
    QVERIFY(!fixture.view->hoveringLayout());
    QVERIFY(!fixture.view->widgetView(QStringLiteral("battery")));
    QImage image(fixture.view->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Rendered over transparency while collapsed, the view must leave every pixel transparent.
    fixture.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage clear(image.size(), QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QCOMPARE(image, clear);

    // A tap where the bar would be does nothing while collapsed.
    fixture.click(QPoint(150, 30));
    QCOMPARE(fixture.state.expandedState(), NotchExpandedState::collapsed);
}

void CollapsedViewTest::zonesAroundTheNotch() {
    // Pomodoro fails the rule between two shown bottom-row widgets.
    Fixture fixture({"media", "weather", "battery", "time", "systemStats"});
    fixture.hover();

    // The gap over the notch: 8 wider than the notch, in the middle while
    // each wing fits in its half.
    QWidget* gap = fixture.view->notchGap();
    // 180 + 8 = 188, placed at (340 - 188) / 2 = 76.
    QCOMPARE(gap->width(), 188);
    QCOMPARE(gap->mapTo(fixture.view.get(), QPoint(0, 0)).x(), (Fixture::width - 188) / 2);

    // Left wing from the leading edge; the unwrapped media widget has no padding.
    QCOMPARE(fixture.frameOf("media"), QRect(4, 4 + 2, 40, 16));
    // Right wing to the trailing edge, 4 pt in, spaced 8; each wrapped in 4 pt.
    const QRect battery = fixture.frameOf("battery");
    const QRect weather = fixture.frameOf("weather");
    // A 20x12 block plus 4 on each side gives 28x20.
    QCOMPARE(battery.size(), QSize(28, 20));
    // right() is the last pixel inside the frame, hence the -1: 340 - 4 - 4 - 1 = 331.
    QCOMPARE(battery.right(), Fixture::width - 4 - 4 - 1);
    // right() + 1 is the first pixel after weather, so 8 pixels separate the two frames.
    QCOMPARE(weather.right() + 1 + 8, battery.left());
    QCOMPARE(battery.top(), 4);

    // Bottom row: time and systemStats, centred, 5 pt above the bottom edge.
    const QRect time = fixture.frameOf("time");
    const QRect stats = fixture.frameOf("systemStats");
    QVERIFY(!fixture.view->widgetView(QStringLiteral("pomodoro")));
    // A 24x10 block plus 4 on each side gives 32x18.
    QCOMPARE(time.size(), QSize(32, 18));
    QCOMPARE(stats.left(), time.right() + 1 + 10);
    // 68 - 5 - 1 = 62, with the -1 again because bottom() is inclusive.
    QCOMPARE(stats.bottom(), 68 - 5 - 1);
    // The left margin equals the right one: time.left() equals 340 - (stats.right() + 1).
    QCOMPARE(time.left() + stats.right() + 1, Fixture::width);

    // One separator, in the gap after time, 6 pt right of its trailing edge.
    const QImage image = renderOnBlack(*fixture.view);
    const int y = time.center().y();
    QVERIFY(isSeparator(image.pixel(time.right() + 6, y)));
    // The separator reaches at least 4 above the row's centre but not 6, and is absent 2 pixels to
    // either side of the probe column.
    QVERIFY(isSeparator(image.pixel(time.right() + 6, y - 4)));
    QVERIFY(!isSeparator(image.pixel(time.right() + 6, y - 6)));
    QVERIFY(!isSeparator(image.pixel(time.right() + 4, y)));
    QVERIFY(!isSeparator(image.pixel(time.right() + 8, y)));
    // No separator follows systemStats, the last entry of the row.
    for (int x = stats.right() + 1; x < Fixture::width; ++x)
        QVERIFY(!isSeparator(image.pixel(x, y)));
}

void CollapsedViewTest::noBottomRowWhenNothingPasses() {
    Fixture fixture({"media", "battery"});
    fixture.hover();
    // Only media and battery pass, and neither is in the bottom row, so the row is hidden.
    QVERIFY(fixture.view->bottomRow()->isHidden());
    // The top band stays where it is.
    QCOMPARE(fixture.view->leftWing()->y(), 4);
    QCOMPARE(fixture.frameOf("media").topLeft(), QPoint(4, 6));

    // A tap anywhere on the bar expands it, on the panel shown last.
    fixture.state.setActivePanel(ActivePanel::notes);
    // y 60 falls in the band that a bottom row would fill.
    fixture.click(QPoint(150, 60));
    QCOMPARE(fixture.state.expandedState(), NotchExpandedState::expanded);
    QCOMPARE(fixture.state.activePanel(), ActivePanel::notes);
}

void CollapsedViewTest::widgetsFollowTheRuleAndTheLayout() {
    Fixture fixture({"media", "weather", "battery"});
    fixture.hover();
    // QPointer clears itself when its widget is deleted, which the checks below rely on.
    QPointer<QWidget> battery = fixture.view->widgetView(QStringLiteral("battery"));
    QPointer<QWidget> media = fixture.view->widgetView(QStringLiteral("media"));
    QVERIFY(battery && media);

    // A left-wing widget with nothing to show leaves; the others stay as they are.
    fixture.shown.remove(QStringLiteral("media"));
    // The filter raises no signal, so the view must be told to recompute; the removed widget's
    // deletion is deferred, and the next line runs it.
    fixture.view->updateZones();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!media);
    // Battery keeps the same object rather than a rebuilt one.
    QCOMPARE(fixture.view->widgetView(QStringLiteral("battery")), battery.data());

    // A widget moved to the bottom row joins it at once.
    fixture.hoverLayout.changeZone(QStringLiteral("battery"), HoverWidgetPosition::bottomRow);
    // changeZone alone is enough here, with no updateZones call, and the same object moves under
    // the bottom row.
    QCOMPARE(fixture.view->widgetView(QStringLiteral("battery")), battery.data());
    QVERIFY(fixture.view->bottomRow()->isAncestorOf(battery));
    QVERIFY(battery->isVisible());
    QVERIFY(!fixture.view->bottomRow()->isHidden());

    // Leaving the hovering state removes the bar; the next one is built afresh.
    fixture.state.setExpandedState(NotchExpandedState::collapsed);
    // The layout is dropped at once, but its widgets are deleted only after the animations advance
    // and deferred deletes run.
    QVERIFY(!fixture.view->hoveringLayout());
    fixture.view->advanceAnimations(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!battery);
    fixture.hover();
    QVERIFY(fixture.view->widgetView(QStringLiteral("battery")));
}

void CollapsedViewTest::emptySpaceTapOnlyExpands_data() {
    QTest::addColumn<bool>("navigates");
    QTest::addColumn<QPoint>("position");
    // (150, 10) is in the notch gap (x 76 to 263), (150, 40) lies between the top band (4 to 23)
    // and the bottom row (45 to 62), and (1, 40) is in the 4-pixel side margin.
    QTest::newRow("gap, navigation on") << true << QPoint(150, 10);
    QTest::newRow("gap, navigation off") << false << QPoint(150, 10);
    QTest::newRow("between widgets") << true << QPoint(150, 40);
    QTest::newRow("side padding") << true << QPoint(1, 40);
}

void CollapsedViewTest::emptySpaceTapOnlyExpands() {
    QFETCH(bool, navigates);
    QFETCH(QPoint, position);
    Fixture fixture({"media", "weather", "battery", "time", "systemStats"});
    fixture.state.setClickWidgetNavigatesToPanel(navigates);
    fixture.state.setActivePanel(ActivePanel::calendar);
    fixture.hover();
    // Waits until the window is exposed so the click reaches a shown view.
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view.get()));
    fixture.click(position);
    // Empty space only expands: the panel stays calendar even with navigation on.
    QCOMPARE(fixture.state.expandedState(), NotchExpandedState::expanded);
    QCOMPARE(fixture.state.activePanel(), ActivePanel::calendar);
}

void CollapsedViewTest::widgetTapNavigatesWhenAllowed_data() {
    QTest::addColumn<bool>("navigates");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<ActivePanel>("panel");
    // The offset is taken from the battery frame's top-left; (1, 1) lands in its padding, which
    // still counts as the widget. With navigation off the panel stays calendar.
    QTest::newRow("on, content") << true << QPoint(14, 10) << ActivePanel::battery;
    QTest::newRow("on, padding") << true << QPoint(1, 1) << ActivePanel::battery;
    QTest::newRow("off") << false << QPoint(14, 10) << ActivePanel::calendar;
}

void CollapsedViewTest::widgetTapNavigatesWhenAllowed() {
    QFETCH(bool, navigates);
    QFETCH(QPoint, offset);
    QFETCH(ActivePanel, panel);
    Fixture fixture({"media", "weather", "battery"});
    fixture.state.setClickWidgetNavigatesToPanel(navigates);
    fixture.state.setActivePanel(ActivePanel::calendar);
    fixture.hover();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view.get()));
    // Counts how many times the tap changes the expanded state.
    QSignalSpy expanded(&fixture.state, &NotchState::expandedStateChanged);
    fixture.click(fixture.frameOf("battery").topLeft() + offset);
    QCOMPARE(fixture.state.activePanel(), panel);
    QCOMPARE(fixture.state.expandedState(), NotchExpandedState::expanded);
    QCOMPARE(expanded.count(), 1); // the bar's own tap did not fire as well
}

TARVELO_TEST_MAIN(CollapsedViewTest)
#include "tst_collapsedview.moc"
