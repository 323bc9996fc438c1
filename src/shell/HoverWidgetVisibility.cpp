/*
 * Decides which hover widgets have something to show, using one static table in which each row
 * pairs a widget id with a visibility test over the shared managers. Where the answer can change,
 * the row also holds a function that connects the signals that can change it. visibleWidgetIDs and
 * isVisible both read this table, so panel sizing and hover bar layout cannot disagree, and an id
 * with no row is never visible. observe walks the same rows to wire one onChange callback to every
 * such signal, bound to a caller's context object. hoverBarLayout passes the notch width and
 * screen width from NotchState on to HoverLayoutManager.
 */
#include "shell/HoverWidgetVisibility.h"

#include "core/AppConstants.h"
#include "features/calendar/CalendarManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/media/MediaManager.h"
#include "features/mirror/MirrorManager.h"
#include "features/notes/NotesManager.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/systemmonitor/SystemMonitorDisplay.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/time/TimeManager.h"
#include "features/weather/WeatherManager.h"
#include "models/NotchState.h"
#include "shell/Managers.h"
#include "support/UserDefaults.h"

#include <functional>
#include <memory>

namespace HoverWidgetVisibility {

namespace {
// One widget's entry. The id is compared with QString ids as Latin-1. isVisible must cope with a
// null manager pointer. observe, when set, makes its connections on the given context, so they are
// dropped when that object goes away.
struct Row {
    const char* id;
    std::function<bool(const Managers&)> isVisible;
    // Connects the change signals that can flip the answer; empty when none.
    std::function<void(const Managers&, QObject*, const std::function<void()>&)> observe;
};

// In the order the rule is stated: media, battery, weather, fileShelf,
// calendar, pomodoro, systemStats, time, mirror, notes, stockTicker.
const QList<Row>& rows() {
    // Built once, on the first call, and shared by every function below. The lambdas capture
    // nothing, so the table serves any Managers it is given.
    static const QList<Row> table = {
        {"media",
         [](const Managers& m) {
             return m.mediaManager && !m.mediaManager->currentMedia().title.isEmpty();
         },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             if (!m.mediaManager)
                 return;
             // The snapshot changes with every elapsed-time tick while playing;
             // only a title appearing or going away changes the answer.
             auto hadTitle =
                 std::make_shared<bool>(!m.mediaManager->currentMedia().title.isEmpty());
             // hadTitle is shared by every copy of the connected lambda and starts from the title
             // present at connect time.
             QObject::connect(m.mediaManager, &MediaManager::currentMediaChanged, context,
                              [onChange, hadTitle](const MediaInfo& media) {
                                  const bool hasTitle = !media.title.isEmpty();
                                  // Example: the title is empty at connect, so hadTitle is false.
                                  // A snapshot with a title calls onChange and stores true. Later
                                  // progress ticks with a title return here. A snapshot with an
                                  // empty title calls onChange again.
                                  if (hasTitle == *hadTitle)
                                      return;
                                  *hadTitle = hasTitle;
                                  onChange();
                              });
         }},
        // Every machine has something to show: the level, or "AC".
        {"battery", [](const Managers& m) { return m.batteryManager != nullptr; }, {}},
        {"weather",
         [](const Managers& m) {
             // Weather data without a location name counts as nothing to show, whatever else it
             // holds.
             return m.weatherManager && !m.weatherManager->weather().locationName.isEmpty();
         },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             if (!m.weatherManager)
                 return;
             // Only a place name appearing or going away changes the answer.
             auto hadName =
                 std::make_shared<bool>(!m.weatherManager->weather().locationName.isEmpty());
             // Same edge detection as the media row, keyed on whether a location name is present
             // instead of a title.
             QObject::connect(m.weatherManager, &WeatherManager::weatherChanged, context,
                              [onChange, hadName](const WeatherData& weather) {
                                  const bool hasName = !weather.locationName.isEmpty();
                                  if (hasName == *hadName)
                                      return;
                                  *hadName = hasName;
                                  onChange();
                              });
         }},
        {"fileShelf",
         [](const Managers& m) { return m.fileShelfManager && m.fileShelfManager->isEnabled(); },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             // onChange takes no arguments, so the signal's bool is dropped, and the rule is read
             // again through isVisible.
             if (m.fileShelfManager)
                 QObject::connect(m.fileShelfManager, &FileShelfManager::isEnabledChanged, context,
                                  [onChange](bool) { onChange(); });
         }},
        {"calendar",
         [](const Managers& m) {
             // Any upcoming event makes the widget visible, however far ahead it is.
             return m.calendarManager && m.calendarManager->nextUpcomingEvent().has_value();
         },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             // The answer also moves with the clock (an event ends), which the
             // hover bar picks up each time it is laid out.
             if (m.calendarManager)
                 QObject::connect(m.calendarManager, &CalendarManager::eventsChanged, context,
                                  onChange);
         }},
        {"pomodoro",
         [](const Managers& m) { return m.pomodoroManager && m.pomodoroManager->isEnabled(); },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             if (m.pomodoroManager)
                 QObject::connect(m.pomodoroManager, &PomodoroManager::isEnabledChanged, context,
                                  [onChange](bool) { onChange(); });
         }},
        {"systemStats",
         [](const Managers& m) {
             return m.systemMonitorManager && m.systemMonitorManager->isEnabled();
         },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             // Without a system monitor manager neither connection is made, including the settings
             // one below.
             if (!m.systemMonitorManager)
                 return;
             QObject::connect(m.systemMonitorManager, &SystemMonitorManager::isEnabledChanged,
                              context, [onChange](bool) { onChange(); });
             // The module switches do not change the answer, but the widget's
             // width, and so the hover bar's.
             if (m.defaults)
                 QObject::connect(m.defaults, &UserDefaults::changed, context,
                                  [onChange](const QString& key) {
                                      // Only writes to module keys reach onChange, so other
                                      // settings writes do not cause a relayout.
                                      if (SystemMonitorDisplay::isModuleKey(key))
                                          onChange();
                                  });
         }},
        {"time", [](const Managers& m) { return m.timeManager && m.timeManager->isEnabled(); },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             if (m.timeManager)
                 QObject::connect(m.timeManager, &TimeManager::isEnabledChanged, context,
                                  [onChange](bool) { onChange(); });
         }},
        {"mirror",
         [](const Managers& m) { return m.mirrorManager && m.mirrorManager->isEnabled(); },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             if (m.mirrorManager)
                 QObject::connect(m.mirrorManager, &MirrorManager::isEnabledChanged, context,
                                  [onChange](bool) { onChange(); });
         }},
        {"notes", [](const Managers& m) { return m.notesManager && m.notesManager->isEnabled(); },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             if (m.notesManager)
                 QObject::connect(m.notesManager, &NotesManager::isEnabledChanged, context,
                                  [onChange](bool) { onChange(); });
         }},
        {"stockTicker",
         [](const Managers& m) {
             return m.stockTickerManager && m.stockTickerManager->isEnabled();
         },
         [](const Managers& m, QObject* context, const std::function<void()>& onChange) {
             if (m.stockTickerManager)
                 QObject::connect(m.stockTickerManager, &StockTickerManager::isEnabledChanged,
                                  context, [onChange](bool) { onChange(); });
         }},
    };
    return table;
}
} // namespace

// Runs every row's test in table order. The result is a set, so that order is not kept.
QSet<QString> visibleWidgetIDs(const Managers& managers) {
    QSet<QString> ids;
    for (const Row& row : rows()) {
        if (row.isVisible(managers))
            ids.insert(QString::fromLatin1(row.id));
    }
    return ids;
}

// Linear search over the rows. An id that matches no row gives false, so a widget without a row is
// never shown.
bool isVisible(const Managers& managers, const QString& id) {
    for (const Row& row : rows()) {
        if (id == QLatin1String(row.id))
            return row.isVisible(managers);
    }
    return false;
}

HoverLayoutManager::HoverBarLayout hoverBarLayout(const Managers& managers,
                                                  const QSet<QString>& shownIDs) {
    // A null notch state counts as a zero-width notch with no screen.
    const NotchState* state = managers.notchState;
    const double notchWidth = state ? state->notchSize().width() : 0;
    const std::optional<ScreenDescription> screen = state ? state->currentScreen() : std::nullopt;
    // A non-positive notch width falls back to AppConstants::Notch::defaultWidth, so notch width 0
    // passes the default. With no current screen the screen width passed is 0. hoverLayoutManager
    // is dereferenced unchecked and must be set.
    return managers.hoverLayoutManager->hoverBarLayout(
        notchWidth > 0 ? notchWidth : AppConstants::Notch::defaultWidth,
        screen ? screen->frame.width() : 0, shownIDs);
}

// Each call connects again. Calling this twice with the same context connects every observed
// signal twice, so onChange runs twice per change.
void observe(const Managers& managers, QObject* context, const std::function<void()>& onChange) {
    for (const Row& row : rows()) {
        if (row.observe)
            row.observe(managers, context, onChange);
    }
}

} // namespace HoverWidgetVisibility
