/*
 * Tests AudioVisualizer in two layers. The static functions, geometry, nextHeights, barRects and
 * heightAt, are fed injected random sources so each step is deterministic. The live widget is
 * shown, exposed and observed over time. Target heights from barHeights change at once, while
 * displayedHeight, read through shown, follows over time. Together these cover animating only
 * while playing and visible, repaints only when drawn bars change, solid backdrops, switching size
 * while shown, and the bar colour gradient.
 */
#include "features/media/AudioVisualizer.h"
#include "harness/TestEnvironment.h"
#include "harness/WidgetProbes.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Registers the random-source type so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(AudioVisualizer::RandomSource)

namespace {

using Geometry = AudioVisualizer::Geometry;

// Translucent bars blend over opaque black, so a channel's brightness directly reflects the bar's
// opacity.
QImage renderOnBlack(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The comparison is negated so that NaN, which fails both comparisons, counts as out of range.
bool allWithin(const QList<double>& heights, double lower, double upper) {
    for (double h : heights) {
        if (!(h >= lower && h <= upper))
            return false;
    }
    return true;
}

QList<double> shown(const AudioVisualizer& visualizer) {
    QList<double> heights;
    // The count follows the visualiser's current size, so it changes after a compact switch.
    const int count = AudioVisualizer::geometry(visualizer.isCompact()).barCount;
    for (int i = 0; i < count; ++i)
        heights.append(visualizer.displayedHeight(i));
    return heights;
}

} // namespace

class VisualizerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometries_data();
    void geometries();
    void stepMovesAThirdOfTheWay();
    void heightsStayInRange_data();
    void heightsStayInRange();
    void barsStandOnACommonLine();
    void restingWhenNotPlaying();
    void animatesOnlyWhilePlayingAndVisible();
    void repaintsOnlyWhenADrawnBarMoves();
    void compactChangeWhileShown();
    void onABackdropAStepRepaintsItAlone();
    void barColour_data();
    void barColour();
};

void VisualizerTest::geometries_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<Geometry>("expected");
    QTest::addColumn<QSize>("sizeHint");
    // The size hints follow from the bars. 5 bars 2.5 wide with gaps of 2 give 20.5, rounded to
    // 21. 10 bars 3 wide with gaps of 2.5 give 52.5, rounded to 53. The height is the maximum
    // height, 16 or 32.
    QTest::newRow("compact") << true << Geometry{5, 2, 2.5, 2, 16} << QSize(21, 16);
    QTest::newRow("regular") << false << Geometry{10, 2.5, 3, 3, 32} << QSize(53, 32);
}

void VisualizerTest::geometries() {
    QFETCH(bool, compact);
    QFETCH(Geometry, expected);
    QFETCH(QSize, sizeHint);
    QCOMPARE(AudioVisualizer::geometry(compact), expected);
    // A non-playing visualiser with no tint, built only to read its size hint.
    QCOMPARE(AudioVisualizer(false, compact, std::nullopt).sizeHint(), sizeHint);
    QCOMPARE(AudioVisualizer::restingHeights(expected),
             QList<double>(expected.barCount, expected.restingHeight));
}

void VisualizerTest::stepMovesAThirdOfTheWay() {
    const Geometry compact = AudioVisualizer::geometry(true);
    // Always taking the upper bound makes each step's target the maximum height.
    const auto highest = [](double, double upper) { return upper; };
    // Missing entries count as resting; extra entries are dropped.
    const QList<double> next = AudioVisualizer::nextHeights({16, 9}, compact, highest);
    QCOMPARE(next.size(), 5);
    QCOMPARE(next[0], 16.0);
    QCOMPARE(next[1], 9 + 7 * 0.35);
    QCOMPARE(next[4], 2 + 14 * 0.35);
    // Ten entries are cut down to the five compact bars.
    const QList<double> shorter =
        AudioVisualizer::nextHeights(QList<double>(10, 2.0), compact, highest);
    QCOMPARE(shorter.size(), 5);
}

void VisualizerTest::heightsStayInRange_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<AudioVisualizer::RandomSource>("random");
    const AudioVisualizer::RandomSource lowest = [](double lower, double) { return lower; };
    const AudioVisualizer::RandomSource highest = [](double, double upper) { return upper; };
    // The alternating source flips on every call. The wild source cycles through huge negative,
    // huge positive, NaN and infinity, so nextHeights must clamp whatever the source returns.
    const AudioVisualizer::RandomSource alternating = [flip = false](double lower,
                                                                     double upper) mutable {
        flip = !flip;
        return flip ? upper : lower;
    };
    const AudioVisualizer::RandomSource wild = [n = 0](double, double) mutable {
        const double values[] = {-1e9, 1e9, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
        return values[n++ % 4];
    };
    // Each source runs at both sizes, with row names such as "compact, lowest".
    for (bool compact : {true, false}) {
        const char* size = compact ? "compact" : "regular";
        QTest::addRow("%s, lowest", size) << compact << lowest;
        QTest::addRow("%s, highest", size) << compact << highest;
        QTest::addRow("%s, alternating", size) << compact << alternating;
        QTest::addRow("%s, system", size) << compact << AudioVisualizer::systemRandom();
        QTest::addRow("%s, source out of range", size) << compact << wild;
    }
}

void VisualizerTest::heightsStayInRange() {
    QFETCH(bool, compact);
    QFETCH(AudioVisualizer::RandomSource, random);
    const Geometry geometry = AudioVisualizer::geometry(compact);
    QList<double> heights;
    // Starts from an empty list and runs 300 steps. Every step must return exactly barCount
    // heights within the resting-to-maximum range, and a failure reports its step number.
    for (int step = 0; step < 300; ++step) {
        heights = AudioVisualizer::nextHeights(heights, geometry, random);
        QCOMPARE(heights.size(), geometry.barCount);
        QVERIFY2(allWithin(heights, geometry.restingHeight, geometry.maximumHeight),
                 qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

void VisualizerTest::barsStandOnACommonLine() {
    const Geometry compact = AudioVisualizer::geometry(true);
    // The missing bars stand at the resting 2. Five bars at a pitch of 4.5 span 20.5, centred in
    // 20, so they start at -0.25. The group's height is its tallest bar, 12, centred in 16, so it
    // spans 2 to 14, and every bar rests on y = 14.
    const QList<QRectF> bars =
        AudioVisualizer::barRects({4, 12, 2}, compact, QSizeF(20, 16)); // two missing: resting
    QCOMPARE(bars.size(), 5);
    // 20.5 points of bars centred in 20; the group is as tall as its tallest bar.
    QCOMPARE(bars[0], QRectF(-0.25, 14 - 4, 2.5, 4));
    QCOMPARE(bars[1], QRectF(4.25, 2, 2.5, 12));
    QCOMPARE(bars[4], QRectF(17.75, 12, 2.5, 2));
    for (const QRectF& bar : bars)
        QCOMPARE(bar.bottom(), 14.0);
}

void VisualizerTest::restingWhenNotPlaying() {
    AudioVisualizer visualizer(false, true, QColor(Qt::red));
    visualizer.resize(20, 16);
    visualizer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&visualizer));
    QVERIFY(!visualizer.isAnimating());
    // Not playing, the targets stay at rest, and after 100 ms the drawn bars have not moved
    // either.
    QCOMPARE(visualizer.barHeights(), QList<double>(5, 2.0));
    QTest::qWait(100);
    QCOMPARE(shown(visualizer), QList<double>(5, 2.0));

    // Flat bars: a 2-point group centred in 16 covers rows 7 and 8 only.
    const QImage image = renderOnBlack(visualizer);
    QList<int> litRows;
    for (int y = 0; y < image.height(); ++y) {
        int brightest = 0;
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, qRed(image.pixel(x, y)));
        if (brightest > 20)
            litRows.append(y);
    }
    QCOMPARE(litRows, (QList<int>{7, 8}));
}

void VisualizerTest::animatesOnlyWhilePlayingAndVisible() {
    AudioVisualizer visualizer(true, true, std::nullopt);
    visualizer.resize(20, 16);
    // Playing alone is not enough: animation waits until the widget is shown and exposed.
    QVERIFY(!visualizer.isAnimating()); // not on screen yet
    visualizer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&visualizer));
    QVERIFY(visualizer.isAnimating());

    const Geometry compact = AudioVisualizer::geometry(true);
    // Waits first for the targets to leave rest, then for the drawn bars to follow. The targets
    // stay within the compact range of 2 to 16.
    QTRY_VERIFY(visualizer.barHeights() != AudioVisualizer::restingHeights(compact));
    QVERIFY(allWithin(visualizer.barHeights(), 2, 16));
    QTRY_VERIFY(shown(visualizer) != AudioVisualizer::restingHeights(compact));

    visualizer.setIsPlaying(false);
    QVERIFY(!visualizer.isAnimating());
    // Stopping resets the targets at once, while the drawn bars take up to the 600 ms timeout to
    // sink.
    QCOMPARE(visualizer.barHeights(), AudioVisualizer::restingHeights(compact));
    // Steps already posted do not stir the bars again; they sink within 0.3 s.
    QTRY_COMPARE_WITH_TIMEOUT(shown(visualizer), AudioVisualizer::restingHeights(compact), 600);
    QTest::qWait(100);
    QCOMPARE(shown(visualizer), AudioVisualizer::restingHeights(compact));

    visualizer.setIsPlaying(true);
    QVERIFY(visualizer.isAnimating());
    // Hiding stops the animation even while playing. Toggling while hidden starts nothing, and
    // showing again resumes from resting bars.
    visualizer.hide();
    QVERIFY(!visualizer.isAnimating());
    visualizer.setIsPlaying(false);
    visualizer.setIsPlaying(true); // while hidden: nothing runs
    QVERIFY(!visualizer.isAnimating());
    visualizer.show();
    QVERIFY(visualizer.isAnimating());
    QCOMPARE(shown(visualizer), AudioVisualizer::restingHeights(compact));
}

void VisualizerTest::repaintsOnlyWhenADrawnBarMoves() {
    AudioVisualizer visualizer(true, true, QColor(Qt::white));
    // Each step draws one number per bar; every second step all go to the top.
    int draws = 0;
    bool lowest = false;
    // draws counts calls. draws/5 counts finished groups of five draws and alternates between the
    // lower and upper bounds. lowest forces the lower bound.
    visualizer.setRandomSource([&](double lower, double upper) {
        ++draws;
        return lowest ? lower : (draws / 5) % 2 ? upper : lower;
    });
    visualizer.resize(20, 16);
    visualizer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&visualizer));
    // At 33 ms per tick, the 300 ms wait below gives roughly nine steps.
    QCOMPARE(AudioVisualizer::tickIntervalMs, 33);

    // A step shows its heights at once: one repaint per step at most.
    WidgetProbes::PaintCounter paints(&visualizer);
    draws = 0;
    QTest::qWait(300);
    // draws was reset when counting began, so the number of steps covers only the wait. One paint
    // is allowed beyond one per step.
    const int steps = draws / 5;
    QVERIFY(steps > 0);
    QVERIFY2(paints.count() >= 1 && paints.count() <= steps + 1,
             qPrintable(QStringLiteral("%1 paints, %2 steps").arg(paints.count()).arg(steps)));
    QCOMPARE(shown(visualizer), visualizer.barHeights());

    // Once the bars have sunk onto whole pixels that no step changes, steps
    // go on but nothing is drawn.
    lowest = true;
    // Under 2.4 the bars sit close enough to the 2-point rest that further steps leave their drawn
    // pixels unchanged.
    QTRY_VERIFY(std::ranges::all_of(shown(visualizer), [](double h) { return h < 2.4; }));
    // Pending paints are flushed before the reset so they are not counted. The 200 ms that follows
    // must include at least one full step of five draws, yet bring no paint.
    QCoreApplication::processEvents();
    paints.reset();
    draws = 0;
    QTest::qWait(200);
    QVERIFY(draws >= 5);
    QCOMPARE(paints.count(), 0);
}

void VisualizerTest::onABackdropAStepRepaintsItAlone() {
    // On the black notch the visualiser fills its own rectangle: a step
    // repaints it and nothing under it, and it looks as it did over black.
    QWidget surface;
    surface.resize(60, 40);
    // A child placed inside a larger parent, always stepping to the maximum, so a repaint of the
    // parent would be counted.
    auto* visualizer = new AudioVisualizer(true, true, QColor(Qt::white), &surface);
    visualizer->setRandomSource([](double, double upper) { return upper; });
    visualizer->setGeometry(20, 12, 20, 16);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    const QImage overBlack = renderOnBlack(*visualizer);
    visualizer->setBackdrop(QColor(Qt::black));
    // A solid black backdrop must render pixel for pixel as the bars do over black.
    QCOMPARE(renderOnBlack(*visualizer), overBlack);
    // Only a solid colour can stand in for what lies beneath.
    visualizer->setBackdrop(QColor(0, 0, 0, 128));
    // A half-transparent colour is rejected, leaving no backdrop set.
    QVERIFY(!visualizer->backdrop());
    visualizer->setBackdrop(QColor(Qt::black));
    QCoreApplication::processEvents();

    // Counting starts after the black backdrop is restored and events are flushed. At least two
    // repaints of the bars must occur with none of the surface.
    WidgetProbes::PaintCounter under(&surface);
    WidgetProbes::PaintCounter bars(visualizer);
    QTRY_VERIFY(bars.count() >= 2);
    QCOMPARE(under.count(), 0);
}

void VisualizerTest::compactChangeWhileShown() {
    AudioVisualizer visualizer(true, true, QColor(Qt::white));
    visualizer.setRandomSource([](double, double upper) { return upper; });
    visualizer.resize(60, 32);
    visualizer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&visualizer));
    // Waits until bar 0 exceeds 10, well above the compact resting height.
    QTRY_VERIFY(visualizer.barHeights().value(0) > 10);

    // Switching to regular takes effect at once. The size hint is 53x32, and the five old targets
    // still lay out as ten rects.
    visualizer.setIsCompact(false);
    QCOMPARE(visualizer.sizeHint(), QSize(53, 32));
    // Ten bars at once; those without a height yet stand at the new resting height.
    QCOMPARE(AudioVisualizer::barRects(visualizer.barHeights(), AudioVisualizer::geometry(false),
                                       QSizeF(visualizer.size()))
                 .size(),
             10);
    // Index 7 has no entry yet, so heightAt gives the regular resting height of 3.
    QCOMPARE(
        AudioVisualizer::heightAt(visualizer.barHeights(), 7, AudioVisualizer::geometry(false)),
        3.0);
    // Later steps fill in all ten targets. Bar 9 passes 20, above the compact maximum of 16, and
    // all stay within 3 to 32.
    QTRY_COMPARE(visualizer.barHeights().size(), 10);
    QTRY_VERIFY(visualizer.barHeights().value(9) > 20);
    QVERIFY(allWithin(visualizer.barHeights(), 3, 32));
}

void VisualizerTest::barColour_data() {
    // A tint overrides the palette's Highlight; without a tint, Highlight is used.
    QTest::addColumn<std::optional<QColor>>("tint");
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("tint") << std::optional<QColor>(QColor(0, 0, 255)) << QColor(0, 255, 0)
                          << QColor(0, 0, 255);
    QTest::newRow("no tint: the palette's accent")
        << std::optional<QColor>() << QColor(0, 255, 0) << QColor(0, 255, 0);
}

void VisualizerTest::barColour() {
    QFETCH(std::optional<QColor>, tint);
    QFETCH(QColor, highlight);
    QFETCH(QColor, expected);
    // A playing, regular visualiser, sized to its 53x32 hint.
    AudioVisualizer visualizer(true, false, tint);
    visualizer.setRandomSource([](double, double upper) { return upper; });
    QPalette palette = visualizer.palette();
    palette.setColor(QPalette::Highlight, highlight);
    visualizer.setPalette(palette);
    visualizer.resize(53, 32);
    visualizer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&visualizer));
    QCOMPARE(visualizer.barColor(), expected);

    // Always drawing the highest target, the bars grow to the full 32 points.
    QTRY_VERIFY(visualizer.displayedHeight(0) > 31.9);
    visualizer.setIsPlaying(false);
    QVERIFY(visualizer.displayedHeight(0) > 31.9); // sinking has not begun yet

    // From 0.9 opacity at the top to 0.5 at the bottom, over black.
    const QImage image = renderOnBlack(visualizer);
    const QColor top = image.pixelColor(1, 1);
    const QColor bottom = image.pixelColor(1, 30);
    const auto channel = [&](const QColor& c) { return expected.blue() ? c.blue() : c.green(); };
    QVERIFY2(channel(top) > channel(bottom), qPrintable(top.name() + " " + bottom.name()));
    QVERIFY(std::abs(channel(top) - 0.9 * 255) < 12);
    QVERIFY(std::abs(channel(bottom) - 0.5 * 255) < 12);
    QCOMPARE(top.red(), 0);
    QCOMPARE(expected.blue() ? top.green() : top.blue(), 0);
}

TARVELO_TEST_MAIN(VisualizerTest)
#include "tst_visualizer.moc"
