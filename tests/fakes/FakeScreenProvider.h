#pragma once

#include "platform/ScreenProvider.h"

#include <optional>

// A ScreenProvider whose screens a test sets. Geometry is given in the core
// convention (bottom-left origin, y up), as the core reads it.
//
//   FakeScreenProvider screens;
//   screens.setScreens({FakeScreenProvider::screen("DP-1", {0, 0, 1920, 1080}, 25)});
//   screens.reconfigure({});   // unplug everything and announce it
class FakeScreenProvider final : public ScreenProvider {
    Q_OBJECT
public:
    explicit FakeScreenProvider(QObject* parent = nullptr);

    // A plain screen whose top bar is topBarHeight points tall (0: a hidden bar).
    static ScreenDescription screen(const QString& name, const QRectF& frame,
                                    double topBarHeight = 0);
    // A screen with a physical notch of the given top inset. With a notch width
    // the screen also reports the auxiliary areas left and right of it.
    static ScreenDescription notchedScreen(const QString& name, const QRectF& frame,
                                           double safeAreaTop,
                                           std::optional<double> notchWidth = std::nullopt,
                                           double topBarHeight = 0);

    // Replaces the screens; the first one becomes the main screen (none when the
    // list is empty). Emits nothing.
    void setScreens(const QList<ScreenDescription>& screens);
    // Overrides the main screen; it need not be in the list.
    void setMainScreen(const std::optional<ScreenDescription>& screen);
    // Overrides the primary Qt geometry; by default it is the main screen's size
    // at Qt's origin, which puts that screen at the core origin.
    void setPrimaryQtGeometry(const QRectF& geometry);

    // setScreens() followed by screensChanged().
    void reconfigure(const QList<ScreenDescription>& screens);
    void emitScreensChanged() { Q_EMIT screensChanged(); }

    QList<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;
    QRectF primaryQtGeometry() const override;

private:
    QList<ScreenDescription> m_screens;
    std::optional<ScreenDescription> m_mainScreen;
    std::optional<QRectF> m_primaryQtGeometry;
};
