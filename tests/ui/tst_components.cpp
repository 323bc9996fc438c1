#include "extensions/ViewModifiers.h"
#include "harness/TestEnvironment.h"
#include "ui/AnimatedSlider.h"
#include "ui/FadeIn.h"
#include "ui/GlassBackground.h"
#include "ui/NotchShape.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The widget drawn over black, without any window background.
QImage renderOnBlack(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}
bool isWhite(QRgb pixel) {
    return qRed(pixel) > 235 && qGreen(pixel) > 235 && qBlue(pixel) > 235;
}
// The bare track: white at 0.15 over black.
bool isTrack(QRgb pixel) {
    return std::abs(qRed(pixel) - 38) <= 3 && qRed(pixel) == qGreen(pixel) &&
           qGreen(pixel) == qBlue(pixel);
}

void sendMouse(QWidget& widget, QEvent::Type type, double x, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF local(x, widget.height() / 2.0);
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

AnimatedSlider* makeSlider(QWidget* parent, double width, double trackHeight, bool thumb) {
    auto* slider = new AnimatedSlider(parent);
    slider->setTintColor(Qt::red);
    slider->setTrackHeight(trackHeight);
    slider->setShowThumb(thumb);
    slider->resize(static_cast<int>(width), slider->height());
    return slider;
}

} // namespace

class ComponentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sliderFillFollowsValue_data();
    void sliderFillFollowsValue();
    void sliderFillSpringsOnScreen();
    void sliderDragMapping_data();
    void sliderDragMapping();
    void sliderDragWritesThroughSignalOnly();
    void sliderZeroWidthNeverDivides();
    void sliderHeightAndThumb_data();
    void sliderHeightAndThumb();
    void sliderThumbGrowsWhileDragging();
    void notchShapeOutline_data();
    void notchShapeOutline();
    void notchShapePixels();
    void glassBackgroundLook_data();
    void glassBackgroundLook();
    void glassBackgroundModifier();
    void fadeInAfterDelayAndRises();
    void fadeInRunsOnItsTimers();
};

void ComponentsTest::sliderFillFollowsValue_data() {
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("fillWidth");
    QTest::newRow("quarter") << 0.0 << 1.0 << 0.25 << 50;
    QTest::newRow("beyond upper") << 0.0 << 1.0 << 2.0 << 200;
    QTest::newRow("below lower") << 0.0 << 1.0 << -0.5 << 0;
    QTest::newRow("empty range") << 5.0 << 5.0 << 5.0 << 0;
    QTest::newRow("offset range") << 10.0 << 20.0 << 17.5 << 150;
    QTest::newRow("not a number") << 0.0 << 1.0 << notANumber << 0;
}

void ComponentsTest::sliderFillFollowsValue() {
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, value);
    QFETCH(int, fillWidth);
    QCOMPARE(200 * AnimatedSlider::fillFraction(value, lower, upper), double(fillWidth));

    AnimatedSlider* slider = makeSlider(nullptr, 200, 6, false);
    std::unique_ptr<AnimatedSlider> owner(slider);
    slider->setRange(lower, upper);
    slider->setValue(value);
    const QImage image = renderOnBlack(*slider);
    QCOMPARE(image.height(), 6);
    if (fillWidth >= 6)
        QVERIFY(isRed(image.pixel(fillWidth - 4, 3)));
    else
        QVERIFY(isTrack(image.pixel(2, 3)));
    if (fillWidth <= 194)
        QVERIFY(isTrack(image.pixel(fillWidth + 4, 3)));
}

void ComponentsTest::sliderFillSpringsOnScreen() {
    QWidget window;
    window.resize(220, 40);
    AnimatedSlider* slider = makeSlider(&window, 200, 6, false);
    QSignalSpy edited(slider, &AnimatedSlider::valueEdited);
    window.show();

    slider->setValue(1);
    QCOMPARE(slider->value(), 1.0);
    QCOMPARE(slider->displayedFillFraction(), 0.0);
    slider->advanceAnimations(0.05);
    const double midway = slider->displayedFillFraction();
    QVERIFY(midway > 0 && midway < 1);
    QVERIFY(isTrack(renderOnBlack(*slider).pixel(196, 3)));
    slider->advanceAnimations(2);
    QCOMPARE(slider->displayedFillFraction(), 1.0);
    QVERIFY(isRed(renderOnBlack(*slider).pixel(196, 3)));
    QCOMPARE(edited.count(), 0); // a value set from outside is not an edit
}

void ComponentsTest::sliderDragMapping_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::newRow("left of the slider") << -30.0 << 200.0 << 0.0 << 1.0 << std::optional(0.0);
    QTest::newRow("beyond the right end") << 500.0 << 200.0 << 0.0 << 1.0 << std::optional(1.0);
    QTest::newRow("quarter") << 50.0 << 200.0 << 0.0 << 1.0 << std::optional(0.25);
    QTest::newRow("offset range") << 100.0 << 200.0 << 10.0 << 20.0 << std::optional(15.0);
    QTest::newRow("empty range") << 100.0 << 200.0 << 5.0 << 5.0 << std::optional(5.0);
    QTest::newRow("zero width") << 0.0 << 0.0 << 0.0 << 1.0 << std::optional<double>();
    QTest::newRow("negative width") << 10.0 << -5.0 << 0.0 << 1.0 << std::optional<double>();
    QTest::newRow("no position") << notANumber << 200.0 << 0.0 << 1.0 << std::optional<double>();
}

void ComponentsTest::sliderDragMapping() {
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(AnimatedSlider::valueForPosition(x, width, lower, upper), expected);
}

void ComponentsTest::sliderDragWritesThroughSignalOnly() {
    QWidget window;
    window.resize(220, 40);
    AnimatedSlider* slider = makeSlider(&window, 200, 6, true);
    slider->setRange(10, 20);
    slider->setValue(12);
    window.show();
    QSignalSpy edited(slider, &AnimatedSlider::valueEdited);
    QSignalSpy dragging(slider, &AnimatedSlider::isDraggingChanged);

    sendMouse(*slider, QEvent::MouseButtonPress, -30, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(slider->isDragging());
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.last().at(0).toDouble(), 10.0);
    sendMouse(*slider, QEvent::MouseMove, 500, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(edited.count(), 2);
    QCOMPARE(edited.last().at(0).toDouble(), 20.0);
    // Nobody took the edit: the bar keeps showing its value.
    QCOMPARE(slider->value(), 12.0);
    sendMouse(*slider, QEvent::MouseButtonRelease, 500, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!slider->isDragging());
    QCOMPARE(dragging.count(), 2);

    // An owner that binds the value sees the drag land on the bar.
    connect(slider, &AnimatedSlider::valueEdited, slider, &AnimatedSlider::setValue);
    sendMouse(*slider, QEvent::MouseButtonPress, 150, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(slider->value(), 17.5);
    sendMouse(*slider, QEvent::MouseButtonRelease, 150, Qt::LeftButton, Qt::NoButton);

    // Other buttons and moves without a button do nothing.
    const int before = int(edited.count());
    sendMouse(*slider, QEvent::MouseButtonPress, 50, Qt::RightButton, Qt::RightButton);
    sendMouse(*slider, QEvent::MouseMove, 60, Qt::NoButton, Qt::NoButton);
    QCOMPARE(edited.count(), before);
    QVERIFY(!slider->isDragging());
}

void ComponentsTest::sliderZeroWidthNeverDivides() {
    AnimatedSlider* slider = makeSlider(nullptr, 0, 6, true);
    std::unique_ptr<AnimatedSlider> owner(slider);
    slider->setValue(0.5);
    QCOMPARE(slider->width(), 0);
    QSignalSpy edited(slider, &AnimatedSlider::valueEdited);
    sendMouse(*slider, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    sendMouse(*slider, QEvent::MouseMove, 3, Qt::NoButton, Qt::LeftButton);
    QVERIFY(slider->isDragging());
    QCOMPARE(edited.count(), 0);
    QImage image(1, 15, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    slider->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

void ComponentsTest::sliderHeightAndThumb_data() {
    QTest::addColumn<bool>("showThumb");
    QTest::addColumn<double>("trackHeight");
    QTest::addColumn<int>("expectedHeight");
    QTest::newRow("no thumb 6") << false << 6.0 << 6;
    QTest::newRow("no thumb 4") << false << 4.0 << 4;
    QTest::newRow("thumb 6") << true << 6.0 << 15;
    QTest::newRow("thumb 4") << true << 4.0 << 10;
}

void ComponentsTest::sliderHeightAndThumb() {
    QFETCH(bool, showThumb);
    QFETCH(double, trackHeight);
    QFETCH(int, expectedHeight);
    AnimatedSlider* slider = makeSlider(nullptr, 200, trackHeight, showThumb);
    std::unique_ptr<AnimatedSlider> owner(slider);
    slider->setValue(0.5);
    QCOMPARE(slider->height(), expectedHeight);
    QCOMPARE(slider->sizeHint().height(), expectedHeight);

    const QImage image = renderOnBlack(*slider);
    const int mid = expectedHeight / 2;
    int whiteCount = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            whiteCount += isWhite(image.pixel(x, y));
    if (!showThumb) {
        QCOMPARE(whiteCount, 0);
        return;
    }
    // A white disc 2.5 × track wide, centred on the end of the fill at x = 100.
    const double radius = 1.25 * trackHeight;
    QVERIFY(isWhite(image.pixel(100, mid)));
    QVERIFY(isWhite(image.pixel(int(100 - radius + 1.5), mid)));
    QVERIFY(isWhite(image.pixel(int(100 + radius - 1.5), mid)));
    QVERIFY(!isWhite(image.pixel(int(100 - radius - 1.5), mid)));
    QVERIFY(!isWhite(image.pixel(int(100 + radius + 1.5), mid)));
    QVERIFY(isRed(image.pixel(int(100 - radius - 4), mid)));
    QVERIFY(isTrack(image.pixel(int(100 + radius + 4), mid)));
}

void ComponentsTest::sliderThumbGrowsWhileDragging() {
    QWidget window;
    window.resize(220, 40);
    AnimatedSlider* slider = makeSlider(&window, 200, 6, true);
    slider->setValue(0.5);
    window.show();
    // Radius 7.5 at rest, 9 while dragged: x = 108 lies between.
    QVERIFY(!isWhite(renderOnBlack(*slider).pixel(108, 7)));

    // On grey, the shadow shows just below and beside the disc, off the track.
    QImage grey(slider->size(), QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(128, 128, 128));
    slider->render(&grey, QPoint(), QRegion(), QWidget::DrawChildren);
    QVERIFY(qRed(grey.pixel(106, 13)) < 120);
    QCOMPARE(qRed(grey.pixel(130, 13)), 128);

    sendMouse(*slider, QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(slider->displayedThumbScale(), 1.0);
    slider->advanceAnimations(0.03);
    QVERIFY(slider->displayedThumbScale() > 1.0 && slider->displayedThumbScale() < 1.2);
    slider->advanceAnimations(2);
    QCOMPARE(slider->displayedThumbScale(), 1.2);
    QVERIFY(isWhite(renderOnBlack(*slider).pixel(107, 7)));

    sendMouse(*slider, QEvent::MouseButtonRelease, 100, Qt::LeftButton, Qt::NoButton);
    slider->advanceAnimations(2);
    QCOMPARE(slider->displayedThumbScale(), 1.0);
    QVERIFY(!isWhite(renderOnBlack(*slider).pixel(108, 7)));
}

void ComponentsTest::notchShapeOutline_data() {
    // Rect (10, 20) 200 × 100, corner radius 12, flare 14.
    QTest::addColumn<double>("bodyInset");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("0: square top-left corner") << 0.0 << QPointF(10.5, 20.5) << true;
    QTest::newRow("0: square top-right corner") << 0.0 << QPointF(209.5, 20.5) << true;
    QTest::newRow("0: full width below the top") << 0.0 << QPointF(209.5, 100) << true;
    QTest::newRow("0: rounded bottom-left") << 0.0 << QPointF(11, 119) << false;
    QTest::newRow("0: rounded bottom-right") << 0.0 << QPointF(209, 119) << false;
    QTest::newRow("0: inside bottom-left arc") << 0.0 << QPointF(16, 116) << true;
    QTest::newRow("0.3: straight flare edge") << 0.3 << QPointF(209.8, 25) << true;
    QTest::newRow("0.5: still straight") << 0.5 << QPointF(209.8, 25) << true;
    QTest::newRow("0.6: curved") << 0.6 << QPointF(209.8, 25) << false;
    QTest::newRow("8: flare curves in") << 8.0 << QPointF(205, 27) << false;
    QTest::newRow("8: body inset") << 8.0 << QPointF(205, 70) << false;
    QTest::newRow("8: body") << 8.0 << QPointF(199, 70) << true;
    QTest::newRow("8: left body inset") << 8.0 << QPointF(15, 70) << false;
    QTest::newRow("8: rounded bottom-right") << 8.0 << QPointF(199, 117) << false;
    QTest::newRow("8: inside bottom-right arc") << 8.0 << QPointF(195, 115) << true;
}

void ComponentsTest::notchShapeOutline() {
    QFETCH(double, bodyInset);
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    const NotchShape shape{12, 14, bodyInset};
    const QRectF rect(10, 20, 200, 100);
    const QPainterPath path = shape.path(rect);
    QCOMPARE(path.contains(point), inside);
    QCOMPARE(path.boundingRect(), rect);
    QCOMPARE(path.elementAt(0).x, 10.0);
    QCOMPARE(path.elementAt(0).y, 20.0);
}

void ComponentsTest::notchShapePixels() {
    // The panel outline as the content view clips with it, filled white.
    const auto render = [](const NotchShape& shape) {
        QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(shape.path(QRectF(0, 0, 120, 60)), Qt::white);
        return image;
    };
    const QImage collapsed = render(NotchShape{12, 14, 0});
    QVERIFY(isWhite(collapsed.pixel(0, 0)));
    QVERIFY(isWhite(collapsed.pixel(119, 0)));
    QVERIFY(isWhite(collapsed.pixel(0, 45)));
    QCOMPARE(qRed(collapsed.pixel(0, 59)), 0);
    QCOMPARE(qRed(collapsed.pixel(119, 59)), 0);
    QVERIFY(isWhite(collapsed.pixel(12, 59)));

    QVERIFY(isWhite(render(NotchShape{12, 14, 0.3}).pixel(1, 2))); // straight flare edge

    const QImage expanded = render(NotchShape{12, 14, 8});
    QVERIFY(isWhite(expanded.pixel(6, 0))); // the flare widens to the top edge
    QVERIFY(isWhite(expanded.pixel(113, 0)));
    QCOMPARE(qRed(expanded.pixel(1, 2)), 0); // curved in, where a straight edge fills
    QCOMPARE(qRed(expanded.pixel(118, 2)), 0);
    QCOMPARE(qRed(expanded.pixel(3, 10)), 0);   // under the left flare
    QCOMPARE(qRed(expanded.pixel(116, 10)), 0); // under the right flare
    QCOMPARE(qRed(expanded.pixel(3, 40)), 0);   // beside the body
    QVERIFY(isWhite(expanded.pixel(9, 40)));
    QVERIFY(isWhite(expanded.pixel(110, 40)));

    // Numbers that are not finite draw the plain rectangle, not garbage.
    const QPainterPath broken =
        NotchShape{notANumber, std::numeric_limits<double>::infinity(), notANumber}.path(
            QRectF(0, 0, 120, 60));
    QCOMPARE(broken.boundingRect(), QRectF(0, 0, 120, 60));
}

void ComponentsTest::glassBackgroundLook_data() {
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("showBorder");
    QTest::newRow("input row") << 0.15 << false;
    QTest::newRow("other opacity, same look") << 0.9 << false;
    QTest::newRow("bordered") << 0.15 << true;
}

void ComponentsTest::glassBackgroundLook() {
    QFETCH(double, opacity);
    QFETCH(bool, showBorder);
    GlassBackground glass(6, opacity, showBorder);
    glass.resize(60, 30);
    const QImage image = renderOnBlack(glass);
    const int interior = qRed(image.pixel(30, 15));
    QVERIFY2(std::abs(interior - 20) <= 1, qPrintable(QString::number(interior))); // 0.08 white
    QVERIFY(qRed(image.pixel(0, 0)) <= 3);                                         // round corner
    const int edge = qRed(image.pixel(30, 0));
    if (showBorder)
        QVERIFY2(edge >= interior + 6, qPrintable(QString::number(edge)));
    else
        QVERIFY(std::abs(edge - interior) <= 1);
}

void ComponentsTest::glassBackgroundModifier() {
    QWidget panel;
    panel.resize(60, 30);
    QWidget* content = new QWidget(&panel);
    content->setGeometry(20, 10, 20, 10);
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::red);
    content->setPalette(palette);

    ViewModifiers::glassBackground(&panel, 8);
    ViewModifiers::glassBackground(&panel, 8); // once more: still one background
    const QImage image = renderOnBlack(panel);
    const int interior = qRed(image.pixel(8, 15));
    QVERIFY2(std::abs(interior - 15) <= 1, qPrintable(QString::number(interior))); // 0.06 white
    QVERIFY(qRed(image.pixel(0, 0)) <= 3);
    QVERIFY(qRed(image.pixel(30, 0)) >= interior + 6); // the border is always there
    QVERIFY(isRed(image.pixel(30, 15)));               // content draws over it
}

void ComponentsTest::fadeInAfterDelayAndRises() {
    QWidget window;
    window.resize(40, 40);
    window.setAutoFillBackground(true);
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    QWidget* content = new QWidget(&window);
    content->setGeometry(10, 10, 20, 20);
    content->setAutoFillBackground(true);
    QPalette red = content->palette();
    red.setColor(QPalette::Window, Qt::red);
    content->setPalette(red);

    FadeIn* fade = FadeIn::apply(content, 0.2);
    fade->advance(1); // time before it is shown does not count
    QCOMPARE(fade->opacity(), 0.0);
    QCOMPARE(fade->offset(), 5.0);

    window.show();
    QVERIFY(!fade->isVisible());
    QCOMPARE(qRed(window.grab().toImage().pixel(20, 20)), 0);
    fade->advance(0.15);
    QVERIFY(!fade->isVisible());
    QCOMPARE(fade->opacity(), 0.0);

    fade->advance(0.1); // 0.05 s into the spring
    QVERIFY(fade->isVisible());
    QVERIFY(fade->opacity() > 0 && fade->opacity() < 1);
    QVERIFY(fade->offset() > 0 && fade->offset() < 5);
    QImage image = window.grab().toImage();
    QVERIFY(qRed(image.pixel(20, 20)) > 0 && qRed(image.pixel(20, 20)) < 250);
    QVERIFY(qRed(image.pixel(20, 31)) > 0); // still below its place
    QCOMPARE(qRed(image.pixel(20, 10)), 0);

    fade->advance(3);
    QCOMPARE(fade->opacity(), 1.0);
    QCOMPARE(fade->offset(), 0.0);
    QCOMPARE(content->graphicsEffect(), nullptr);
    image = window.grab().toImage();
    QVERIFY(isRed(image.pixel(20, 10)));
    QCOMPARE(qRed(image.pixel(20, 31)), 0);

    // Shown again, it stays put.
    content->hide();
    content->show();
    QCOMPARE(fade->opacity(), 1.0);
}

void ComponentsTest::fadeInRunsOnItsTimers() {
    QWidget window;
    window.resize(40, 40);
    QWidget* content = new QWidget(&window);
    window.show();
    FadeIn* fade = FadeIn::apply(content, 0.01); // already on screen: starts now
    QCOMPARE(fade->opacity(), 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(fade->opacity() == 1.0 && fade->offset() == 0.0, 3000);
    QCOMPARE(content->graphicsEffect(), nullptr);
}

TARVELO_TEST_MAIN(ComponentsTest)
#include "tst_components.moc"
