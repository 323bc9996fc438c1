/*
 * Picks the screen that carries the notch panel and builds its NotchScreenInfo. The first screen
 * with a top safe-area inset gets a physical notch measured between its auxiliary top areas.
 * Otherwise the main screen, or failing that the first one, gets a virtual notch under its menu
 * bar. All of one detection's log lines are buffered in a DetectionLog and written after the
 * result is known, so an unchanged detection logs only at debug level. Rectangles use the
 * bottom-left convention, so a screen's top edge is its maxY.
 */
#include "core/NotchDetector.h"

#include "core/AppConstants.h"
#include "platform/ScreenProvider.h"
#include "support/Log.h"
#include "support/UserDefaults.h"

namespace NotchDetector {

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("NotchDetector"));
    return log;
}

// The lines of one detection, written once it is known whether they tell
// anything new.
class DetectionLog {
public:
    template <typename... Args> void info(const char* format, const Args&... args) {
        m_lines.push_back({false, Log::format(format, {LogArg(args)...})});
    }
    template <typename... Args> void error(const char* format, const Args&... args) {
        m_lines.push_back({true, Log::format(format, {LogArg(args)...})});
    }

    // At their own levels when they differ from the previous detection's
    // lines, else at debug level.
    void flush() {
        // This is static, so the comparison spans every detection in the process. It starts empty,
        // so the first detection always logs at full level.
        static QStringList previous;
        QStringList texts;
        for (const Line& line : m_lines)
            texts.append(line.text);
        // The whole list is compared, so a single changed line raises every line of that detection
        // back to info or error level.
        const bool changed = texts != previous;
        previous = texts;
        for (const Line& line : m_lines) {
            if (!changed)
                logger().debug("%{public}s", line.text);
            else if (line.isError)
                logger().error("%{public}s", line.text);
            else
                logger().info("%{public}s", line.text);
        }
    }

private:
    struct Line {
        bool isError;
        QString text;
    };
    std::vector<Line> m_lines;
};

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

NotchScreenInfo physicalNotch(const ScreenDescription& screen, DetectionLog& log) {
    double width = AppConstants::Notch::defaultWidth;
    if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea)
        width = screen.auxiliaryTopRightArea->x() - maxX(*screen.auxiliaryTopLeftArea);
    const double height =
        screen.safeAreaTop > 0 ? screen.safeAreaTop : AppConstants::Notch::defaultHeight;

    NotchScreenInfo info;
    info.hasNotch = true;
    info.notchSize = QSizeF(width, height);
    // The notch is centred horizontally and hangs down from the screen's top edge by its height.
    info.notchPosition = QPointF(midX(screen.frame) - width / 2, maxY(screen.frame) - height);
    info.screen = screen;
    log.info("Physical notch found on %s: %fx%f", screen.localizedName, width, height);
    return info;
}

NotchScreenInfo virtualNotch(const ScreenDescription& screen, DetectionLog& log) {
    // This is the frame's top minus the visible frame's top. Zero or less, for example with a
    // hidden menu bar, selects the default height.
    const double menuBarHeight = maxY(screen.frame) - maxY(screen.visibleFrame);
    const double height = menuBarHeight > 0 ? menuBarHeight : AppConstants::Notch::defaultHeight;
    const double width = AppConstants::Notch::defaultWidth;

    NotchScreenInfo info;
    info.hasNotch = false;
    info.notchSize = QSizeF(width, height);
    info.notchPosition = QPointF(midX(screen.frame) - width / 2, maxY(screen.frame) - height);
    info.screen = screen;
    log.info("Virtual notch: %fx%f, menuBarHeight=%f", width, height, menuBarHeight);
    return info;
}

} // namespace

NotchScreenInfo detectNotch(const ScreenProvider& provider, const UserDefaults&) {
    DetectionLog log;
    // An immediately invoked lambda lets every early return still pass through the single flush
    // below.
    const NotchScreenInfo info = [&provider, &log]() -> NotchScreenInfo {
        const QList<ScreenDescription> screens = provider.screens();
        log.info("Detecting notch — %ld screen(s) connected", screens.size());
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const ScreenDescription& s = screens.at(i);
            log.info("  Screen %ld: %s, frame=%s, safeAreaInsets.top=%f, hasNotch=%{bool}d", i,
                     s.localizedName, describeRect(s.frame), s.safeAreaTop, s.safeAreaTop > 0);
        }

        for (const ScreenDescription& s : screens) {
            // The first screen in list order with a positive inset wins, even when it is not the
            // main screen.
            if (s.safeAreaTop > 0)
                return physicalNotch(s, log);
        }

        std::optional<ScreenDescription> screen = provider.mainScreen();
        // The first listed screen is used only when no main screen is reported.
        if (!screen && !screens.isEmpty())
            screen = screens.first();
        log.info("No physical notch — using virtual notch on %s",
                 screen ? screen->localizedName : QStringLiteral("nil"));
        if (!screen) {
            log.error("No screens available at all — returning zero-sized info");
            // A default-constructed info is what the header calls the empty info.
            return {};
        }
        return virtualNotch(*screen, log);
    }();
    log.flush();
    return info;
}

} // namespace NotchDetector
