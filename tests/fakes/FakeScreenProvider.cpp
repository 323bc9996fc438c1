/*
 * Builds screen descriptions in the bottom-left-origin, y-up convention and stores what the
 * provider reports. setScreens() resets the main screen to the first entry, so setMainScreen()
 * must come after it to hold. primaryQtGeometry() uses an explicit geometry if set, else the main
 * screen's size at the origin, else an empty rectangle.
 */
#include "fakes/FakeScreenProvider.h"

FakeScreenProvider::FakeScreenProvider(QObject* parent) : ScreenProvider(parent) {}

ScreenDescription FakeScreenProvider::screen(const QString& name, const QRectF& frame,
                                             double topBarHeight) {
    ScreenDescription s;
    s.id = name;
    s.localizedName = name;
    s.frame = frame;
    // The visible frame keeps the bottom edge and loses the top bar.
    s.visibleFrame = QRectF(frame.x(), frame.y(), frame.width(), frame.height() - topBarHeight);
    return s;
}

ScreenDescription FakeScreenProvider::notchedScreen(const QString& name, const QRectF& frame,
                                                    double safeAreaTop,
                                                    std::optional<double> notchWidth,
                                                    double topBarHeight) {
    ScreenDescription s = screen(name, frame, topBarHeight);
    s.safeAreaTop = safeAreaTop;
    if (notchWidth) {
        // With y up, the top edge is y plus height; frame (0, 0, 1512, 982) gives top 982.
        const double top = frame.y() + frame.height();
        // The notch is centred: width 1512 with notch 200 puts notchLeft at 656 and notchRight at
        // 856.
        const double notchLeft = frame.x() + (frame.width() - *notchWidth) / 2;
        const double notchRight = notchLeft + *notchWidth;
        // Both areas fill the safe-area strip under the top edge, one from the left edge to the
        // notch and one from the notch to the right edge. With safeAreaTop 32 the left area is (0,
        // 950, 656, 32).
        s.auxiliaryTopLeftArea =
            QRectF(frame.x(), top - safeAreaTop, notchLeft - frame.x(), safeAreaTop);
        s.auxiliaryTopRightArea = QRectF(notchRight, top - safeAreaTop,
                                         frame.x() + frame.width() - notchRight, safeAreaTop);
    }
    return s;
}

void FakeScreenProvider::setScreens(const QList<ScreenDescription>& screens) {
    m_screens = screens;
    m_mainScreen = screens.isEmpty() ? std::nullopt : std::optional(screens.first());
}

void FakeScreenProvider::setMainScreen(const std::optional<ScreenDescription>& screen) {
    m_mainScreen = screen;
}

void FakeScreenProvider::setPrimaryQtGeometry(const QRectF& geometry) {
    m_primaryQtGeometry = geometry;
}

void FakeScreenProvider::reconfigure(const QList<ScreenDescription>& screens) {
    setScreens(screens);
    Q_EMIT screensChanged();
}

QList<ScreenDescription> FakeScreenProvider::screens() const {
    return m_screens;
}

std::optional<ScreenDescription> FakeScreenProvider::mainScreen() const {
    return m_mainScreen;
}

QRectF FakeScreenProvider::primaryQtGeometry() const {
    if (m_primaryQtGeometry)
        return *m_primaryQtGeometry;
    if (m_mainScreen)
        return QRectF(QPointF(0, 0), m_mainScreen->frame.size());
    return {};
}
