/*
 * Registers the hover bar's widgets and builds them on demand. production() fills a map from
 * widget id to a Row. A Row holds a factory taking Managers and a parent, the panel a tap opens,
 * and wrapping and shrinking flags. makeWidget looks up a row and builds its view. For wrapped
 * rows it places that view inside a TapTarget, which takes all mouse input, calls
 * NotchState::expandToPanel on a tap, and presents one accessible button named after the content.
 * Unwrapped rows return the bare view, which handles its own taps.
 */
#include "shell/HoverWidgetViews.h"

#include "core/HoverLayoutManager.h"
#include "features/battery/BatteryHoverIndicator.h"
#include "features/calendar/CalendarHoverIndicator.h"
#include "features/fileshelf/FileShelfHoverIndicator.h"
#include "features/media/MediaHoverIndicator.h"
#include "features/mirror/MirrorCollapsedView.h"
#include "features/notes/NotesCollapsedView.h"
#include "features/pomodoro/PomodoroCollapsedView.h"
#include "features/stockticker/StockTickerCycleView.h"
#include "features/systemmonitor/SystemStatsHoverIndicator.h"
#include "features/time/TimeHoverIndicator.h"
#include "features/weather/WeatherHoverIndicator.h"
#include "models/NotchState.h"
#include "shell/Managers.h"
#include "shell/NotchCollapsedView.h"
#include "ui/Accessibility.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Takes every press and release over its rectangle; a release inside after a
// press inside is a tap.
class TapTarget final : public QWidget {
public:
    // An empty callback makes taps do nothing.
    TapTarget(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    // Accepting the press keeps it from reaching the widgets behind; only a left press arms a tap.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        m_pressed = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // A tap needs a left press and a left release, with the release inside the rectangle, so
        // dragging off cancels it.
        const bool tapped = m_pressed && event->button() == Qt::LeftButton &&
                            rect().contains(event->position().toPoint());
        // Every release disarms, whether it tapped or not.
        m_pressed = false;
        if (tapped && m_onTap)
            m_onTap();
    }
    // QWidget's default handler would treat the second press as a press; swallowing it here means
    // a double click taps only once.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

} // namespace

HoverWidgetViews HoverWidgetViews::production() {
    HoverWidgetViews views;
    // Each feature adds its row here (id: panel opened by a tap):
    //   "media": media, unwrapped (the now-playing widget handles its own taps)
    //   "battery": battery          "weather": weather
    //   "calendar": calendar        "pomodoro": pomodoro
    //   "systemStats": systemMonitor
    //   "time": time                "mirror": mirror
    //   "fileShelf": fileShelf      "notes": notes
    //   "stockTicker": stockTicker
    views.add(QStringLiteral("media"), {[](const Managers& m, QWidget* parent) -> QWidget* {
                                            // The trailing false leaves media unwrapped, so
                                            // makeWidget returns this indicator itself, with no
                                            // padding or tap target.
                                            return new MediaHoverIndicator(m.mediaManager,
                                                                           m.notchState, parent);
                                        },
                                        ActivePanel::media, false});
    views.add(QStringLiteral("battery"), {[](const Managers& m, QWidget* parent) -> QWidget* {
                                              return new BatteryHoverIndicator(m.batteryManager,
                                                                               parent);
                                          },
                                          ActivePanel::battery});
    views.add(QStringLiteral("weather"), {[](const Managers& m, QWidget* parent) -> QWidget* {
                                              return new WeatherHoverIndicator(m.weatherManager,
                                                                               parent);
                                          },
                                          ActivePanel::weather});
    views.add(QStringLiteral("calendar"), {[](const Managers& m, QWidget* parent) -> QWidget* {
                                               // Calendar is wrapped and shrinking, so makeWidget
                                               // gives it a Preferred horizontal policy.
                                               return new CalendarHoverIndicator(m.calendarManager,
                                                                                 parent);
                                           },
                                           ActivePanel::calendar, true, true});
    views.add(QStringLiteral("fileShelf"),
              {[](const Managers& m, QWidget* parent) -> QWidget* {
                   return new FileShelfHoverIndicator(m.fileShelfManager, parent);
               },
               ActivePanel::fileShelf});
    views.add(QStringLiteral("pomodoro"), {[](const Managers& m, QWidget* parent) -> QWidget* {
                                               return new PomodoroCollapsedView(m.pomodoroManager,
                                                                                parent);
                                           },
                                           ActivePanel::pomodoro});
    views.add(QStringLiteral("systemStats"),
              {[](const Managers& m, QWidget* parent) -> QWidget* {
                   // The only row whose view also reads the defaults.
                   return new SystemStatsHoverIndicator(m.systemMonitorManager, m.defaults, parent);
               },
               ActivePanel::systemMonitor});
    views.add(QStringLiteral("time"), {[](const Managers& m, QWidget* parent) -> QWidget* {
                                           return new TimeHoverIndicator(m.timeManager, parent);
                                       },
                                       ActivePanel::time});
    views.add(QStringLiteral("mirror"), {[](const Managers&, QWidget* parent) -> QWidget* {
                                             // The mirror view needs no manager.
                                             return new MirrorCollapsedView(parent);
                                         },
                                         ActivePanel::mirror});
    views.add(QStringLiteral("notes"), {[](const Managers& m, QWidget* parent) -> QWidget* {
                                            return new NotesCollapsedView(m.notesManager, parent);
                                        },
                                        ActivePanel::notes});
    views.add(QStringLiteral("stockTicker"),
              {[](const Managers& m, QWidget* parent) -> QWidget* {
                   return new StockTickerCycleView(m.stockTickerManager, parent);
               },
               ActivePanel::stockTicker});
    return views;
}

HoverWidgetViews& HoverWidgetViews::add(const QString& id, Row row) {
    // An empty factory removes the id instead, so adding an empty row drops a widget from the set.
    if (row.makeView)
        m_rows[id] = std::move(row);
    else
        m_rows.erase(id);
    return *this;
}

bool HoverWidgetViews::contains(const QString& id) const {
    return m_rows.contains(id);
}

const HoverWidgetViews::Row* HoverWidgetViews::row(const QString& id) const {
    const auto found = m_rows.find(id);
    // Points into the map's node; it stays valid until that id is erased.
    return found == m_rows.end() ? nullptr : &found->second;
}

QWidget* HoverWidgetViews::makeWidget(const QString& id, const Managers& managers,
                                      QWidget* parent) const {
    const Row* found = row(id);
    if (!found)
        return nullptr;
    // Unwrapped rows pass straight through, nullptr included.
    if (!found->wrapped)
        return found->makeView(managers, parent);
    QWidget* content = found->makeView(managers, parent);
    if (!content)
        return nullptr;
    // The tap copies the state pointer and the panel, so it never refers back to this object or
    // its row; a null notchState makes the tap do nothing.
    NotchState* state = managers.notchState;
    const ActivePanel panel = found->panel;
    // The accessible name falls back to the layout manager's name for the id.
    QWidget* target = widgetTapTarget(
        content,
        [state, panel] {
            if (state)
                state->expandToPanel(panel);
        },
        parent, HoverLayoutManager::widgetName(id));
    // Only the horizontal policy changes to Preferred; the vertical one chosen by widgetTapTarget
    // is kept.
    if (found->shrinks)
        target->setSizePolicy(QSizePolicy::Preferred, target->sizePolicy().verticalPolicy());
    return target;
}

QWidget* HoverWidgetViews::widgetTapTarget(QWidget* content, std::function<void()> onTap,
                                           QWidget* parent, const QString& fallbackName) {
    auto* target = new TapTarget(onTap, parent);
    // One button for assistive tools, read as what the content shows.
    const QPointer<QWidget> source = content;
    Accessibility::describe(target, {.role = QAccessible::Button,
                                     .name =
                                         [source, fallbackName] {
                                             const QString shown = Accessibility::nameOf(source);
                                             return shown.isEmpty() ? fallbackName : shown;
                                         },
                                     .press = onTap,
                                     .nameSource = source});
    auto* layout = new QHBoxLayout(target);
    // The padding constant is truncated to whole pixels.
    const int padding = static_cast<int>(tapTargetPadding);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    // Fixed unless the content expands vertically.
    QSizePolicy::Policy vertical = QSizePolicy::Fixed;
    // A null content still yields an empty padded button.
    if (content) {
        // The content sees no pointer input: the tap target takes it all.
        content->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        layout->addWidget(content);
        // With a padding of 4 and a content height hint of 20, the margins become 4, 0, 4, 0 and
        // the minimum height 28.
        if (content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) {
            // It draws over the whole row (a ticker sliding its lines): the
            // padding is kept in the height asked for, not inside.
            layout->setContentsMargins(padding, 0, padding, 0);
            target->setMinimumHeight(content->sizeHint().height() + 2 * padding);
            vertical = QSizePolicy::Expanding;
        }
    }
    // The horizontal policy is always Fixed here, so the target keeps its natural width unless
    // makeWidget relaxes it.
    target->setSizePolicy(QSizePolicy::Fixed, vertical);
    return target;
}
