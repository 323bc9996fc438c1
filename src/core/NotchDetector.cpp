#include "core/NotchDetector.h"

#include "app/AppConstants.h"
#include "platform/ScreenProvider.h"
#include "support/Log.h"
#include "support/UserDefaults.h"

namespace NotchDetector {

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("NotchDetector"));
    return log;
}

double midX(const QRectF& r) {
    return r.x() + r.width() / 2;
}
// The top edge in the bottom-left convention.
double maxY(const QRectF& r) {
    return r.y() + r.height();
}
double maxX(const QRectF& r) {
    return r.x() + r.width();
}

NotchScreenInfo physicalNotch(const ScreenDescription& screen) {
    double width = AppConstants::Notch::defaultWidth;
    if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea)
        width = screen.auxiliaryTopRightArea->x() - maxX(*screen.auxiliaryTopLeftArea);
    const double height =
        screen.safeAreaTop > 0 ? screen.safeAreaTop : AppConstants::Notch::defaultHeight;

    NotchScreenInfo info;
    info.hasNotch = true;
    info.notchSize = QSizeF(width, height);
    info.notchPosition = QPointF(midX(screen.frame) - width / 2, maxY(screen.frame) - height);
    info.screen = screen;
    logger().info("Physical notch found on %s: %fx%f", screen.localizedName, width, height);
    return info;
}

NotchScreenInfo virtualNotch(const ScreenDescription& screen) {
    const double menuBarHeight = maxY(screen.frame) - maxY(screen.visibleFrame);
    const double height = menuBarHeight > 0 ? menuBarHeight : AppConstants::Notch::defaultHeight;
    const double width = AppConstants::Notch::defaultWidth;

    NotchScreenInfo info;
    info.hasNotch = false;
    info.notchSize = QSizeF(width, height);
    info.notchPosition = QPointF(midX(screen.frame) - width / 2, maxY(screen.frame) - height);
    info.screen = screen;
    logger().info("Virtual notch: %fx%f, menuBarHeight=%f", width, height, menuBarHeight);
    return info;
}

} // namespace

NotchScreenInfo detectNotch(const ScreenProvider& provider, const UserDefaults& defaults) {
    const QList<ScreenDescription> screens = provider.screens();
    logger().info("Detecting notch — %ld screen(s) connected", screens.size());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const ScreenDescription& s = screens.at(i);
        logger().info("  Screen %ld: %s, frame=%s, safeAreaInsets.top=%f, hasNotch=%{bool}d", i,
                      s.localizedName, describeRect(s.frame), s.safeAreaTop, s.safeAreaTop > 0);
    }

    for (const ScreenDescription& s : screens) {
        if (s.safeAreaTop > 0)
            return physicalNotch(s);
    }

    if (defaults.boolValue(requireRealNotchKey).value_or(false)) {
        logger().info("requireRealNotch=true and no physical notch found — skipping virtual notch");
        return {};
    }

    std::optional<ScreenDescription> screen = provider.mainScreen();
    if (!screen && !screens.isEmpty())
        screen = screens.first();
    logger().info("No physical notch — using virtual notch on %s",
                  screen ? screen->localizedName : QStringLiteral("nil"));
    if (!screen) {
        logger().error("No screens available at all — returning zero-sized info");
        return {};
    }
    return virtualNotch(*screen);
}

} // namespace NotchDetector
