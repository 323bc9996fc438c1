/*
 * Tests MarqueeText in two layers: tables check its static arithmetic (whether to scroll, cycle
 * length and duration, offset at a time), and shown widgets check its behaviour on screen. The
 * `Shown` helper sizes a window from the measured text width plus an offset, so each case controls
 * whether the text fits. Pixels are read back by rendering onto black, where lit columns mark the
 * white ink. Several tests replace the clock with a lambda over a local `now` and call
 * `advanceFrame` themselves, so offsets depend on chosen times rather than on the event loop.
 */
#include "features/media/MarqueeText.h"
#include "harness/TestEnvironment.h"
#include "harness/WidgetProbes.h"
#include "ui/EdgeFade.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

QFont titleFont() {
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

// Only DrawChildren is passed, so the widget's own background is not painted and the black fill
// stays behind the white text.
QImage renderOnBlack(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Columns that hold any lit pixel: first and last, or -1 when there is none.
std::pair<int, int> inkColumns(const QImage& image) {
    // A grey level above 60 counts as ink. The inner loop stops at the first lit pixel of a
    // column, so `last` ends at the rightmost column with any ink.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) > 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// A shown marquee of the given width whose text overflows it by `overflow` points
// (negative: room to spare).
struct Shown {
    QWidget window;
    MarqueeText* marquee = nullptr;

    Shown(const QString& text, double widthOffset) {
        marquee = new MarqueeText(text, titleFont(), Qt::white, &window);
        // Width is ceil(textWidth + widthOffset), kept at least 1. For example, a text 200.3 wide
        // with offset -1 gives ceil(199.3) = 200, so the text overflows by 0.3.
        const int width = static_cast<int>(std::ceil(marquee->textWidth() + widthOffset));
        window.resize(std::max(1, width), 40);
        marquee->setGeometry(0, 0, std::max(1, width), MarqueeText::frameHeight);
        window.show();
    }
};

const QString longTitle = QStringLiteral("A Rather Long Title — Somebody With A Long Name");

} // namespace

class MarqueeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whenToScroll_data();
    void whenToScroll();
    void cycle_data();
    void cycle();
    void fittingTextStandsStillAtTheLeadingEdge();
    void overflowingTextScrollsOnlyWhileVisible();
    void repaintsOncePerWholePixelStep();
    void widthDecidesBetweenStillAndScrolling();
    void textChangeSnapsBackAndResumes();
    void textChangeToFittingTextStaysIdle();
    void textIsShownLiterallyOnOneLine();
    void frameIsSixteenHigh();
    void endsFadeOnlyWhileTheTextOverflows_data();
    void endsFadeOnlyWhileTheTextOverflows();
};

void MarqueeTest::whenToScroll_data() {
    QTest::addColumn<double>("textWidth");
    QTest::addColumn<double>("available");
    QTest::addColumn<bool>("scrolls");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The boundary is strict: equal widths stand still, and one point more scrolls.
    QTest::newRow("fits") << 80.0 << 120.0 << false;
    QTest::newRow("exactly as wide") << 120.0 << 120.0 << false;
    QTest::newRow("one point wider") << 121.0 << 120.0 << true;
    QTest::newRow("empty text") << 0.0 << 0.0 << false;
    // With no room at all, any non-empty text overflows, while empty text on zero width does not.
    QTest::newRow("no room at all") << 10.0 << 0.0 << true;
    // A NaN width compares false both ways, and the table expects no scrolling then.
    QTest::newRow("width not a number") << 10.0 << nan << false;
}

void MarqueeTest::whenToScroll() {
    QFETCH(double, textWidth);
    QFETCH(double, available);
    QFETCH(bool, scrolls);
    QCOMPARE(MarqueeText::shouldScroll(textWidth, available), scrolls);
}

void MarqueeTest::cycle_data() {
    QTest::addColumn<double>("textWidth");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("offset");
    // The table pairs width 121 with a loop of 161 points lasting 161/30 seconds, which is 30
    // points a second. At 1 s the offset is -30, and at 5.3 s it is 5.3 × 30 = 159, just short of
    // the 161 seam.
    QTest::newRow("start") << 121.0 << 0.0 << 161.0 << 161.0 / 30 << 0.0;
    QTest::newRow("one second in") << 121.0 << 1.0 << 161.0 << 161.0 / 30 << -30.0;
    QTest::newRow("just before the seam") << 121.0 << 5.3 << 161.0 << 161.0 / 30 << -159.0;
    // Two seconds into the second loop gives -60, so the offset wraps to 0 at each seam instead of
    // growing without bound.
    QTest::newRow("second loop") << 121.0 << 161.0 / 30 + 2 << 161.0 << 161.0 / 30 << -60.0;
    // Empty or infinite widths give a zero loop, and a NaN time gives offset 0. None of these may
    // produce NaN or infinity.
    QTest::newRow("empty text never moves") << 0.0 << 3.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("time not a number")
        << 121.0 << std::numeric_limits<double>::quiet_NaN() << 161.0 << 161.0 / 30 << 0.0;
    QTest::newRow("endless width")
        << std::numeric_limits<double>::infinity() << 1.0 << 0.0 << 0.0 << 0.0;
}

void MarqueeTest::cycle() {
    QFETCH(double, textWidth);
    QFETCH(double, seconds);
    QFETCH(double, length);
    QFETCH(double, duration);
    QFETCH(double, offset);
    QCOMPARE(MarqueeText::cycleLength(textWidth), length);
    QVERIFY(std::abs(MarqueeText::cycleDuration(textWidth) - duration) < 1e-9);
    QVERIFY2(std::abs(MarqueeText::offsetAt(textWidth, seconds) - offset) < 1e-6,
             qPrintable(QString::number(MarqueeText::offsetAt(textWidth, seconds))));
}

void MarqueeTest::fittingTextStandsStillAtTheLeadingEdge() {
    // Checks both a spare margin of 20 and an exact fit. The ink must start within two columns of
    // the left edge and end by the rounded-up text width.
    for (double spare : {20.0, 0.0}) {
        Shown shown(QStringLiteral("Short Title"), spare);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QVERIFY(!shown.marquee->isScrolling());
        QVERIFY(!shown.marquee->isAnimating());
        const auto [first, last] = inkColumns(renderOnBlack(*shown.marquee));
        QVERIFY2(first >= 0 && first <= 2, qPrintable(QString::number(first)));
        QVERIFY(last <= std::ceil(shown.marquee->textWidth()));
    }
}

void MarqueeTest::overflowingTextScrollsOnlyWhileVisible() {
    Shown shown(longTitle, -1);
    MarqueeText& marquee = *shown.marquee;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QVERIFY(marquee.isScrolling());
    QVERIFY(marquee.isAnimating());

    const QImage atStart = renderOnBlack(marquee);
    // QTRY keeps the event loop running until the real timer has moved the text past 3 points. The
    // offset must stay within one loop length.
    QTRY_VERIFY(marquee.offset() < -3);
    QVERIFY(marquee.offset() >= -MarqueeText::cycleLength(marquee.textWidth()));
    QVERIFY(renderOnBlack(marquee) != atStart);

    // Hiding the window and hiding the marquee itself must each stop the animation, and showing
    // again must restart it.
    shown.window.hide();
    QVERIFY(!marquee.isAnimating());
    shown.window.show();
    QVERIFY(marquee.isAnimating());
    marquee.hide();
    QVERIFY(!marquee.isAnimating());
}

void MarqueeTest::repaintsOncePerWholePixelStep() {
    Shown shown(longTitle, -40);
    MarqueeText& marquee = *shown.marquee;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QVERIFY(marquee.isAnimating());
    // A fixed clock starts the loop at 50. The later processEvents flushes work queued by the
    // switch before paints are counted.
    double now = 50;
    marquee.setClock([&now] { return now; });
    QCoreApplication::processEvents();
    const double ratio = marquee.devicePixelRatioF();
    // Its timer fires about once per device pixel of travel.
    QCOMPARE(MarqueeText::frameIntervalMs(1), 33);
    QCOMPARE(MarqueeText::frameIntervalMs(2), 17);

    // A simulated second, driven twice as often as a display refreshes (and
    // once more with no time passed): one repaint per whole-pixel step.
    WidgetProbes::PaintCounter paints(&marquee);
    // Each simulated 1/120 s is advanced twice, and the second call has no time passed. After
    // every call the offset must lie on a whole device pixel.
    for (int frame = 1; frame <= 120; ++frame) {
        now += 1.0 / 120;
        marquee.advanceFrame();
        marquee.advanceFrame();
        const double pixels = marquee.offset() * ratio;
        QCOMPARE(pixels, std::round(pixels));
        QCoreApplication::processEvents();
    }
    // After one simulated second the offset is exactly -speed. The paint count may fall up to two
    // below speed × ratio but must never exceed it.
    QVERIFY(std::abs(marquee.offset() + MarqueeText::speed) < 1e-9);
    const int steps = qRound(MarqueeText::speed * ratio);
    QVERIFY2(paints.count() <= steps && paints.count() >= steps - 2,
             qPrintable(QString::number(paints.count())));

    // A late frame lands where the clock says, not one step on.
    now += 0.5;
    // After half a second with no frames, one call jumps to -1.5 × speed, because the position
    // comes from the clock and not from a per-frame step.
    marquee.advanceFrame();
    QVERIFY(std::abs(marquee.offset() + 1.5 * MarqueeText::speed) < 1e-9);
}

void MarqueeTest::widthDecidesBetweenStillAndScrolling() {
    // Starts ten points wider than the text. Twenty points narrower starts scrolling, and
    // restoring the width stops it and snaps the offset back to 0.
    Shown shown(longTitle, 10);
    MarqueeText& marquee = *shown.marquee;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QVERIFY(!marquee.isAnimating());

    const int fitting = marquee.width();
    marquee.resize(fitting - 20, marquee.height());
    QVERIFY(marquee.isAnimating());
    marquee.resize(fitting, marquee.height());
    QVERIFY(!marquee.isAnimating());
    QCOMPARE(marquee.offset(), 0.0);
}

void MarqueeTest::textChangeSnapsBackAndResumes() {
    Shown shown(longTitle, -30);
    MarqueeText& marquee = *shown.marquee;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QTRY_VERIFY(marquee.offset() < -3);

    // Setting new text mid-scroll returns to 0 and pauses. The animation must resume within a
    // second, and it then covers the longer text's loop.
    marquee.setText(longTitle + QStringLiteral(" (Live)"));
    QCOMPARE(marquee.offset(), 0.0);
    QVERIFY(!marquee.isAnimating());
    QTRY_VERIFY_WITH_TIMEOUT(marquee.isAnimating(), 1000);
    // The loop now covers the new, longer text.
    QTRY_VERIFY(marquee.offset() < -3);
}

void MarqueeTest::textChangeToFittingTextStaysIdle() {
    Shown shown(longTitle, -30);
    MarqueeText& marquee = *shown.marquee;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QVERIFY(marquee.isAnimating());

    marquee.setText(QStringLiteral("Hi"));
    QVERIFY(!marquee.isScrolling());
    // Waits past the restart delay to show that fitting text never restarts the animation.
    QTest::qWait(MarqueeText::restartDelayMs + 100);
    QVERIFY(!marquee.isAnimating());
    QCOMPARE(marquee.offset(), 0.0);

    // From still to overflowing: the scrolling starts at once.
    marquee.setText(longTitle);
    // Unlike a change while scrolling, going from still text to overflowing text starts at once
    // with no delay.
    QVERIFY(marquee.isAnimating());

    // Empty text measures 0 wide and stays idle after the delay.
    marquee.setText(QString());
    QCOMPARE(marquee.textWidth(), 0.0);
    QTest::qWait(MarqueeText::restartDelayMs + 100);
    QVERIFY(!marquee.isAnimating());
}

void MarqueeTest::textIsShownLiterallyOnOneLine() {
    const QFontMetricsF metrics(titleFont());
    MarqueeText markup(QStringLiteral("<b>Tom</b> & Jerry"), titleFont(), Qt::white);
    // Markup is measured as literal characters, so the width equals the advance of the raw string,
    // and the size hint is that width rounded up by the fixed frame height.
    QCOMPARE(markup.textWidth(), metrics.horizontalAdvance(QStringLiteral("<b>Tom</b> & Jerry")));
    QCOMPARE(markup.sizeHint(),
             QSize(static_cast<int>(std::ceil(markup.textWidth())), MarqueeText::frameHeight));

    MarqueeText lines(QStringLiteral("Line one\nLine two"), titleFont(), Qt::white);
    // The newline is measured as a space, giving the same width as "Line one Line two".
    QCOMPARE(lines.textWidth(), metrics.horizontalAdvance(QStringLiteral("Line one Line two")));

    // What is drawn is exactly the literal text in the given colour.
    markup.resize(static_cast<int>(std::ceil(markup.textWidth())) + 4, MarqueeText::frameHeight);
    QImage expected(markup.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(titleFont());
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, metrics.ascent()), QStringLiteral("<b>Tom</b> & Jerry"));
    }
    QCOMPARE(renderOnBlack(markup), expected);
}

void MarqueeTest::frameIsSixteenHigh() {
    QFont tall = titleFont();
    tall.setPixelSize(30);
    QWidget window;
    // The layout could offer more height to a 30-pixel font, but the marquee keeps frameHeight. A
    // lit bottom row shows the glyphs are cut off rather than shrunk.
    auto* marquee = new MarqueeText(QStringLiteral("Tall"), tall, Qt::white, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(marquee);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(marquee->height(), MarqueeText::frameHeight);
    // The glyphs reach the bottom edge and are cut there.
    const QImage image = renderOnBlack(*marquee);
    bool bottomRowLit = false;
    for (int x = 0; x < image.width(); ++x)
        bottomRowLit = bottomRowLit || qGray(image.pixel(x, image.height() - 1)) > 60;
    QVERIFY(bottomRowLit);
}

void MarqueeTest::endsFadeOnlyWhileTheTextOverflows_data() {
    QTest::addColumn<double>("widthOffset");
    QTest::addColumn<double>("seconds"); // since the loop started
    QTest::addColumn<bool>("fades");
    QTest::newRow("fits") << 20.0 << 0.0 << false;
    QTest::newRow("exactly fits") << 0.0 << 0.0 << false;
    QTest::newRow("overflows, at its start") << -60.0 << 0.0 << true;
    QTest::newRow("overflows, scrolling") << -60.0 << 1.3 << true;
}

void MarqueeTest::endsFadeOnlyWhileTheTextOverflows() {
    QFETCH(double, widthOffset);
    QFETCH(double, seconds);
    QFETCH(bool, fades);
    // Solid blocks: every column of the line is ink, up to its edges.
    Shown shown(QString(40, QChar(0x2588)), widthOffset);
    MarqueeText& marquee = *shown.marquee;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    double now = 0;
    // Swapping the clock restarts the loop at `now`, so `seconds` is measured from the loop start.
    marquee.setClock([&now] { return now; }); // the loop starts now
    if (fades) {
        QVERIFY(marquee.isAnimating());
        now = seconds;
        marquee.advanceFrame();
        QCOMPARE(marquee.offset() < 0, seconds > 0);
    }
    QCOMPARE(marquee.isScrolling(), fades);

    const QImage image = renderOnBlack(marquee);
    const auto brightness = [&image](int x) {
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    };
    // Blocks meet at fractions of a pixel: the brightest of a few columns.
    const auto around = [&brightness](int x) {
        return std::max({brightness(x - 1), brightness(x), brightness(x + 1)});
    };
    // The centre sample is taken within the text, or within the widget when the text is wider, and
    // sets the reference brightness.
    const int centre = around(std::min(image.width(), int(marquee.textWidth())) / 2);
    QVERIFY2(centre > 200, qPrintable(QString::number(centre)));
    const int first = brightness(0);
    // The last column of the line: the widget's when it overflows.
    const int lastColumn = fades ? image.width() - 1 : int(marquee.textWidth()) - 1;
    const int last = brightness(lastColumn);
    const QString seen =
        QStringLiteral("first %1, last %2, centre %3").arg(first).arg(last).arg(centre);
    if (fades) {
        // While overflowing, both edge columns must be under a third of the centre. Column 4 must
        // be partly lit, and just inside EdgeFade::width on each side must be full brightness.
        QVERIFY2(first < centre / 3 && last < centre / 3, qPrintable(seen));
        // A few points in, still part of the fade; past it, the full ink.
        QVERIFY2(brightness(4) > first && brightness(4) < centre, qPrintable(seen));
        QCOMPARE(around(int(EdgeFade::width) + 2), centre);
        QCOMPARE(around(image.width() - int(EdgeFade::width) - 3), centre);
    } else {
        // Without overflow there is no fade, so both ends keep at least three quarters of the
        // centre brightness.
        QVERIFY2(first > centre * 3 / 4 && last > centre * 3 / 4, qPrintable(seen));
    }
}

TARVELO_TEST_MAIN(MarqueeTest)
#include "tst_marquee.moc"
