#pragma once

#include "platform/ScreenProvider.h"

class QScreen;

// Screens from QGuiApplication. Linux has no notched screens: the safe-area
// inset is always 0 and there are no auxiliary top areas.
class QtScreenProvider final : public ScreenProvider {
    Q_OBJECT
public:
    explicit QtScreenProvider(QObject* parent = nullptr);

    QList<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;
    QRectF primaryQtGeometry() const override;

private:
    void watch(QScreen* screen);
    ScreenDescription describe(const QScreen* screen) const;
};
