/*
 * Builds the Features settings page from a list of FeatureSettingsRow, which standardRows supplies
 * in page order. The constructor skips rows whose manager is absent and groups the rest into
 * section boxes in order of first appearance. Switch rows get a check box plus an optional
 * permission notice and position line; option rows get their factory widget in an indenting
 * wrapper. Each built row is kept in m_rows, and refreshRows reconciles them all with stored keys
 * and cached permission flags. It runs at construction, when a row's key changes, and on each
 * non-spontaneous show after readPermissions; from the first show it also runs on calendar status
 * changes.
 */
#include "settings/FeatureSettingsView.h"

#include "features/battery/BatteryManager.h"
#include "features/calendar/CalendarManager.h"
#include "features/clipboard/ClipboardManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/media/MediaManager.h"
#include "features/mirror/MirrorManager.h"
#include "features/notes/NotesManager.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/time/TimeManager.h"
#include "features/todo/TodoManager.h"
#include "features/weather/WeatherManager.h"
#include "settings/SegmentedPicker.h"
#include "settings/SettingsSlider.h"
#include "settings/WeatherCitiesView.h"

#include "platform/CalendarStore.h"
#include "platform/CameraDevice.h"
#include "platform/LocationProvider.h"
#include "platform/Workspace.h"
#include "settings/SettingsStyle.h"
#include "support/UserDefaults.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <optional>

namespace {

// Slider titles stand in a column of this width.
constexpr int kSliderTitleWidth = 70;

// Left margin in pixels for indented option rows and for the position-unavailable line.
constexpr int kOptionIndent = 20;

using Permission = FeatureSettingsRow::Permission;

// What a denied switch shows instead of itself: a red caption and, when set, the system settings
// pane its button opens.
struct PermissionNotice {
    QString caption;
    // None where there is no permission to grant: the notice only says what
    // is wrong.
    std::optional<Workspace::SettingsPane> pane;
};

// Location and none share the fallthrough, so none would yield the location notice; switchRow only
// asks for rows whose permission is not none.
PermissionNotice noticeFor(Permission permission) {
    switch (permission) {
    case Permission::camera:
        return {QStringLiteral("Camera access denied"), Workspace::SettingsPane::camera};
    case Permission::calendar:
        // The calendars are the user's own files: nothing grants access to
        // them, the folder itself has to be put right.
        return {QStringLiteral("Calendar access denied"), std::nullopt};
    case Permission::location:
    case Permission::none:
        break;
    }
    return {QStringLiteral("Location access denied"), Workspace::SettingsPane::locationServices};
}

// The system monitor's modules, each shown in the hover bar, the system
// panel and the hover bar's width while its key is not stored as false.
FeatureSettingsRow moduleRow(const char* key, const char* title) {
    // Keys are ASCII and titles may hold any character, hence the two encodings.
    const QString moduleKey = QString::fromLatin1(key);
    const QString moduleTitle = QString::fromUtf8(title);
    // The empty presence makes each module row always present; it hangs off the System Monitor
    // switch, so it shows while that switch is on, or always when that switch is not on the page.
    return FeatureSettingsRow::option(
        QStringLiteral("System"), QStringLiteral("systemMonitorEnabled"), {},
        [moduleKey, moduleTitle](const Managers& m, const SettingsContext&, QWidget* parent) {
            return static_cast<QWidget*>(
                FeatureSettingsView::moduleToggle(m.defaults, moduleKey, moduleTitle, parent));
        });
}

// A slider row under a feature switch, bound to a plain settings key.
// `spokenTitle`, when given, is what a screen reader reads in place of the
// title: a title that two features share says whose it is.
FeatureSettingsRow optionSlider(const QString& section, const QString& switchKey,
                                FeatureSettingsRow::Presence isPresent, const QString& key,
                                const QString& title, SettingsSlider::Range range, double fallback,
                                SettingsSlider::Formatter text, int textWidth,
                                const QString& spokenTitle = {}) {
    // Every parameter is captured by value, so the factory can build its slider long after this
    // call returns.
    return FeatureSettingsRow::option(
        section, switchKey, std::move(isPresent),
        [=](const Managers& m, const SettingsContext&, QWidget* parent) -> QWidget* {
            SettingsSlider* row = SettingsSlider::forKey(m.defaults, key, title, kSliderTitleWidth,
                                                         range, fallback, text, textWidth, parent);
            // An empty spokenTitle leaves the slider with whatever accessible name SettingsSlider
            // gives it.
            if (!spokenTitle.isEmpty())
                row->slider()->setAccessibleName(spokenTitle);
            return row;
        });
}

// A focus-timer slider under its switch, bound to one of the timer's lengths.
FeatureSettingsRow pomodoroSlider(const QString& key, const QString& title,
                                  SettingsSlider::Range range, double fallback,
                                  const QString& suffix, int textWidth,
                                  double (PomodoroManager::*read)() const,
                                  void (PomodoroManager::*write)(double)) {
    // The presence check guarantees the factory below runs only with a non-null timer, which its
    // reader and writer dereference.
    return FeatureSettingsRow::option(
        QStringLiteral("Productivity"), QStringLiteral("pomodoroEnabled"),
        [](const Managers& m) { return m.pomodoroManager != nullptr; },
        [=](const Managers& m, const SettingsContext&, QWidget* parent) -> QWidget* {
            PomodoroManager* timer = m.pomodoroManager;
            // Unlike forKey sliders, this row reads and writes through the timer's member
            // functions, so the timer decides what is stored under the key.
            auto* row = new SettingsSlider(
                title, kSliderTitleWidth, range, fallback, SettingsSlider::wholeNumberText(suffix),
                textWidth, [timer, read] { return (timer->*read)(); },
                [timer, write](double value) { (timer->*write)(value); }, parent);
            row->setObjectName(key);
            // Any change to the key, whoever writes it, makes the row re-read from the timer; the
            // row as context object ends the connection when the row is destroyed.
            QObject::connect(m.defaults, &UserDefaults::changed, row,
                             [row, key](const QString& changed) {
                                 if (changed == key)
                                     row->refresh();
                             });
            return row;
        });
}

} // namespace

// Order matters: each section box is created where its first present row appears, and each
// option's switch key must equal a switch's key, or the option is always visible.
QList<FeatureSettingsRow> FeatureSettingsView::standardRows() {
    return {
        // "Media & Files": Now Playing, File Shelf (with its options),
        // Clipboard History (with its options).
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Media & Files"), QStringLiteral("mediaEnabled"),
            QStringLiteral("Now Playing"), true,
            [](const Managers& m) { return m.mediaManager != nullptr; },
            [](const Managers& m, bool on) { m.mediaManager->setIsEnabled(on); }),
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Media & Files"), QStringLiteral("fileShelfEnabled"),
            QStringLiteral("File Shelf"), true,
            [](const Managers& m) { return m.fileShelfManager != nullptr; },
            [](const Managers& m, bool on) {
                m.fileShelfManager->setIsEnabled(on);
                // The enabled flag is set first, then the manager is started or stopped to match.
                on ? m.fileShelfManager->start() : m.fileShelfManager->stop();
            }),
        optionSlider(
            QStringLiteral("Media & Files"), QStringLiteral("fileShelfEnabled"),
            [](const Managers& m) { return m.fileShelfManager != nullptr; },
            QStringLiteral("fileShelfRetentionHours"), QStringLiteral("Retention"), {1, 72, 1, 0},
            24, SettingsSlider::wholeNumberText(QStringLiteral("h")), 36),
        optionSlider(
            QStringLiteral("Media & Files"), QStringLiteral("fileShelfEnabled"),
            [](const Managers& m) { return m.fileShelfManager != nullptr; },
            QStringLiteral("fileShelfMaxItems"), QStringLiteral("Max Items"), {5, 50, 1, 0}, 20,
            SettingsSlider::wholeNumberText(), 28, QStringLiteral("File Shelf Max Items")),
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Media & Files"), QStringLiteral("clipboardEnabled"),
            QStringLiteral("Clipboard History"), false,
            [](const Managers& m) { return m.clipboardManager != nullptr; },
            [](const Managers& m, bool on) {
                m.clipboardManager->setIsEnabled(on);
                on ? m.clipboardManager->start() : m.clipboardManager->stop();
            }),
        optionSlider(
            QStringLiteral("Media & Files"), QStringLiteral("clipboardEnabled"),
            [](const Managers& m) { return m.clipboardManager != nullptr; },
            QStringLiteral("clipboardMaxItems"), QStringLiteral("Max Items"), {10, 100, 1, 0}, 48,
            SettingsSlider::wholeNumberText(), 36, QStringLiteral("Clipboard History Max Items")),
        optionSlider(
            QStringLiteral("Media & Files"), QStringLiteral("clipboardEnabled"),
            [](const Managers& m) { return m.clipboardManager != nullptr; },
            QStringLiteral("clipboardMaxAgeHours"), QStringLiteral("Max Age"), {1, 72, 1, 0}, 24,
            SettingsSlider::wholeNumberText(QStringLiteral("h")), 36),
        // "System": Battery Monitor, System Monitor, then its modules:
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("System"), QStringLiteral("batteryEnabled"),
            QStringLiteral("Battery Monitor"), true,
            [](const Managers& m) { return m.batteryManager != nullptr; },
            [](const Managers& m, bool on) {
                m.batteryManager->setIsEnabled(on);
                on ? m.batteryManager->start() : m.batteryManager->stop();
            }),
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("System"), QStringLiteral("systemMonitorEnabled"),
            QStringLiteral("System Monitor"), false,
            [](const Managers& m) { return m.systemMonitorManager != nullptr; },
            [](const Managers& m, bool on) {
                m.systemMonitorManager->setIsEnabled(on);
                on ? m.systemMonitorManager->start() : m.systemMonitorManager->stop();
            }),
        moduleRow("sysMonCPU", "Show CPU"),
        moduleRow("sysMonMemory", "Show Memory"),
        moduleRow("sysMonNetwork", "Show Network"),
        moduleRow("sysMonTemperature", "Show Temperature"),
        // then Mirror (camera).
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("System"), QStringLiteral("mirrorEnabled"), QStringLiteral("Mirror"),
            false, [](const Managers& m) { return m.mirrorManager != nullptr; },
            [](const Managers& m, bool on) {
                m.mirrorManager->setIsEnabled(on);
                // Turning the mirror on only sets the flag; this row starts no camera session, it
                // only stops one when switched off.
                if (!on)
                    m.mirrorManager->stopSession();
            },
            FeatureSettingsRow::Permission::camera),
        // "Productivity": Focus Timer (with its options), Todo List, Quick
        // Notes, Stock Ticker.
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Productivity"), QStringLiteral("pomodoroEnabled"),
            QStringLiteral("Focus Timer"), false,
            [](const Managers& m) { return m.pomodoroManager != nullptr; },
            [](const Managers& m, bool on) {
                // The focus timer follows the same pattern: flag first, then start or stop.
                m.pomodoroManager->setIsEnabled(on);
                on ? m.pomodoroManager->start() : m.pomodoroManager->stop();
            }),
        // The focus timer's lengths, right under its switch, so that they
        // read as its own and not as the last switch's; then the others:
        pomodoroSlider(PomodoroManager::workMinutesKey, QStringLiteral("Work"), {5, 60, 5, 0},
                       PomodoroManager::defaultWorkMinutes, QStringLiteral("m"), 36,
                       &PomodoroManager::workDuration, &PomodoroManager::setWorkDuration),
        pomodoroSlider(PomodoroManager::shortBreakMinutesKey, QStringLiteral("Break"),
                       {1, 15, 1, 0}, PomodoroManager::defaultShortBreakMinutes,
                       QStringLiteral("m"), 36, &PomodoroManager::shortBreakDuration,
                       &PomodoroManager::setShortBreakDuration),
        pomodoroSlider(PomodoroManager::longBreakMinutesKey, QStringLiteral("Long Break"),
                       {5, 30, 5, 0}, PomodoroManager::defaultLongBreakMinutes, QStringLiteral("m"),
                       36, &PomodoroManager::longBreakDuration,
                       &PomodoroManager::setLongBreakDuration),
        pomodoroSlider(PomodoroManager::sessionsBeforeLongBreakKey, QStringLiteral("Sessions"),
                       {2, 8, 1, 0}, PomodoroManager::defaultSessionsBeforeLongBreak, QString(), 28,
                       &PomodoroManager::sessionsBeforeLongBreak,
                       &PomodoroManager::setSessionsBeforeLongBreak),
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Productivity"), QStringLiteral("todoEnabled"),
            QStringLiteral("Todo List"), false,
            [](const Managers& m) { return m.todoManager != nullptr; },
            [](const Managers& m, bool on) { m.todoManager->setIsEnabled(on); }),
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Productivity"), QStringLiteral("notesEnabled"),
            QStringLiteral("Quick Notes"), false,
            [](const Managers& m) { return m.notesManager != nullptr; },
            [](const Managers& m, bool on) { m.notesManager->setIsEnabled(on); }),
        // and Stock Ticker (its own switch starts and stops the quotes).
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Productivity"), QStringLiteral("stockTickerEnabled"),
            QStringLiteral("Stock Ticker"), false,
            [](const Managers& m) { return m.stockTickerManager != nullptr; },
            [](const Managers& m, bool on) { m.stockTickerManager->setIsEnabled(on); }),
        // "Time & Calendar": World Clock.
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Time & Calendar"), QStringLiteral("timeEnabled"),
            QStringLiteral("World Clock"), true,
            [](const Managers& m) { return m.timeManager != nullptr; },
            [](const Managers& m, bool on) {
                m.timeManager->setIsEnabled(on);
                on ? m.timeManager->start() : m.timeManager->stop();
            }),
        // "Calendar & Weather": Calendar (calendar), Weather (location), then
        // the weather options.
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Calendar & Weather"), QStringLiteral("calendarEnabled"),
            QStringLiteral("Calendar"), true,
            [](const Managers& m) { return m.calendarManager != nullptr; },
            [](const Managers& m, bool on) {
                m.calendarManager->setIsEnabled(on);
                on ? m.calendarManager->start() : m.calendarManager->stop();
            },
            FeatureSettingsRow::Permission::calendar),
        FeatureSettingsRow::featureSwitch(
            QStringLiteral("Calendar & Weather"), QStringLiteral("weatherEnabled"),
            QStringLiteral("Weather"), false,
            [](const Managers& m) { return m.weatherManager != nullptr; },
            [](const Managers& m, bool on) {
                m.weatherManager->setIsEnabled(on);
                on ? m.weatherManager->start() : m.weatherManager->stop();
            },
            FeatureSettingsRow::Permission::location),
        // The weather block: the unit (not indented), the refresh interval,
        // the saved cities and the city search.
        FeatureSettingsRow::option(
            QStringLiteral("Calendar & Weather"), QStringLiteral("weatherEnabled"),
            [](const Managers& m) { return m.weatherManager != nullptr; },
            [](const Managers& m, const SettingsContext&, QWidget* parent) -> QWidget* {
                // Option labels are the degree signs; the stored values are "fahrenheit" and
                // "celsius", and an absent key reads as "fahrenheit".
                auto* picker =
                    new SegmentedPicker(QStringLiteral("Temperature"),
                                        {{QStringLiteral("°F"), QStringLiteral("fahrenheit")},
                                         {QStringLiteral("°C"), QStringLiteral("celsius")}},
                                        parent);
                const QString key = WeatherManager::temperatureUnitKey;
                picker->setObjectName(key);
                UserDefaults* defaults = m.defaults;
                // One routine sets the selection, both for the first display and for every later
                // change of the key.
                const auto show = [picker, defaults, key] {
                    picker->setSelection(defaults->stringForKey(key, QStringLiteral("fahrenheit")));
                };
                show();
                // A pick is written under the key; the defaults object as context ends the
                // connection if it is destroyed.
                QObject::connect(
                    picker, &SegmentedPicker::picked, defaults,
                    [defaults, key](const QString& value) { defaults->setString(key, value); });
                // Changes from elsewhere re-select; the picker as context disconnects when the
                // picker is destroyed.
                QObject::connect(defaults, &UserDefaults::changed, picker,
                                 [show, key](const QString& changed) {
                                     if (changed == key)
                                         show();
                                 });
                return picker;
            },
            false),
        FeatureSettingsRow::option(
            QStringLiteral("Calendar & Weather"), QStringLiteral("weatherEnabled"),
            [](const Managers& m) { return m.weatherManager != nullptr; },
            [](const Managers& m, const SettingsContext&, QWidget* parent) -> QWidget* {
                const QString key = WeatherManager::updateIntervalKey;
                // An absent interval key reads as 5 here.
                SettingsSlider* slider = SettingsSlider::forKey(
                    m.defaults, key, QStringLiteral("Refresh"), kSliderTitleWidth, {5, 60, 5, 0}, 5,
                    SettingsSlider::wholeNumberText(QStringLiteral("m")), 36, parent);
                // The refresh timer follows a new interval at once.
                QObject::connect(m.defaults, &UserDefaults::changed, slider,
                                 [weather = m.weatherManager, key](const QString& changed) {
                                     // Any writer of the interval, not only this slider, restarts
                                     // the weather refresh timer.
                                     if (changed == key)
                                         weather->restartTimer();
                                 });
                return slider;
            }),
        FeatureSettingsRow::option(
            QStringLiteral("Calendar & Weather"), QStringLiteral("weatherEnabled"),
            [](const Managers& m) { return m.weatherManager != nullptr; },
            [](const Managers& m, const SettingsContext&, QWidget* parent) -> QWidget* {
                // The saved cities and the city search are handled entirely by WeatherCitiesView.
                return new WeatherCitiesView(m.weatherManager, m.webServices, parent);
            }),
    };
}

// A module check box: an absent key reads as on, so a module shows until its key is stored as
// false.
QCheckBox* FeatureSettingsView::moduleToggle(UserDefaults* defaults, const QString& key,
                                             const QString& title, QWidget* parent) {
    auto* toggle = new QCheckBox(SettingsStyle::literalTitle(title), parent);
    toggle->setObjectName(key);
    const auto show = [toggle, defaults, key] {
        // Blocking signals keeps this programmatic update from emitting toggled and writing the
        // key back.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(defaults->boolValue(key).value_or(true));
    };
    show();
    connect(toggle, &QCheckBox::toggled, defaults,
            [defaults, key](bool on) { defaults->setBool(key, on); });
    connect(defaults, &UserDefaults::changed, toggle, [show, key](const QString& changed) {
        if (changed == key)
            show();
    });
    return toggle;
}

// The ordinary page: delegates with the standard rows, so the other constructor does all the
// building.
FeatureSettingsView::FeatureSettingsView(const Managers& managers, const SettingsContext& context,
                                         QWidget* parent)
    : FeatureSettingsView(managers, context, standardRows(), parent) {}

FeatureSettingsView::FeatureSettingsView(const Managers& managers, const SettingsContext& context,
                                         const QList<FeatureSettingsRow>& rows, QWidget* parent)
    : QWidget(parent), m_managers(managers), m_context(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = nullptr;
    QVBoxLayout* sections = nullptr;
    // SettingsStyle::form fills content and sections through the out-parameters; the section boxes
    // go into sections.
    layout->addWidget(SettingsStyle::form(this, &content, &sections));

    QList<QString> order;
    QHash<QString, QGroupBox*> boxes;
    // An absent row creates no box, so a section whose rows are all absent never appears.
    for (const FeatureSettingsRow& row : rows) {
        if (!row.presentIn(m_managers))
            continue;
        // The first present row of a section creates its box and appends it, which fixes the
        // section order; later rows of that section reuse the box.
        QGroupBox* box = boxes.value(row.section);
        if (!box) {
            box = SettingsStyle::section(row.section, content);
            box->setObjectName(row.section);
            boxes.insert(row.section, box);
            sections->addWidget(box);
        }
        Shown shown;
        shown.row = row;
        if (row.isOption()) {
            // The wrapper carries the indent: 20 pixels, or none when the row asks for no indent.
            auto* indented = new QWidget(box);
            auto* indent = new QHBoxLayout(indented);
            indent->setContentsMargins(row.indented ? kOptionIndent : 0, 0, 0, 0);
            QWidget* option = row.makeOption(m_managers, m_context, indented);
            // A factory may return null; the row is then dropped and its empty wrapper deleted, so
            // it never enters m_rows.
            if (!option) {
                delete indented;
                continue;
            }
            indent->addWidget(option);
            shown.widget = indented;
        } else {
            shown.widget = switchRow(row, box, shown);
        }
        // Rows are added to their box in list order, so an option stands where it is listed
        // relative to its switch.
        SettingsStyle::sectionLayout(box)->addWidget(shown.widget);
        m_rows.append(shown);
    }
    sections->addStretch(1);
    // Runs after every row is built, so every slider in the page takes part in the alignment.
    SettingsSlider::alignValueColumns(content);

    connect(m_managers.defaults, &UserDefaults::changed, this, &FeatureSettingsView::keyChanged);
    // Permissions are read only when the page is shown, so this first pass uses whatever the
    // permission flags hold until then.
    refreshRows();
}

QWidget* FeatureSettingsView::switchRow(const FeatureSettingsRow& row, QWidget* parent,
                                        Shown& shown) {
    auto* container = new QWidget(parent);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* toggle = new QCheckBox(SettingsStyle::literalTitle(row.title), container);
    toggle->setObjectName(row.key);
    // The check box is set before the toggled connection exists, so this first value writes
    // nothing.
    toggle->setChecked(switchIsOn(row));
    const QString key = row.key;
    const FeatureSettingsRow::Apply apply = row.apply;
    // A user toggle writes the key first, which goes through keyChanged and refreshRows to update
    // option visibility; it then calls apply, which may be empty, with the new value.
    connect(toggle, &QCheckBox::toggled, this, [this, key, apply](bool on) {
        m_managers.defaults->setBool(key, on);
        if (apply)
            apply(m_managers, on);
    });
    layout->addWidget(toggle);
    shown.toggle = toggle;

    // The notice is built once and hidden or shown later by refreshRows; it only exists for rows
    // with a permission.
    if (row.permission != Permission::none) {
        const PermissionNotice notice = noticeFor(row.permission);
        auto* denied = new QWidget(container);
        denied->setObjectName(row.key + QStringLiteral("Denied"));
        auto* line = new QHBoxLayout(denied);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = SettingsStyle::label(row.title, denied);
        SettingsStyle::setTextColor(title, SettingsStyle::secondaryColor(palette()));
        texts->addWidget(title);
        QLabel* caption = SettingsStyle::label(notice.caption, denied);
        caption->setObjectName(QStringLiteral("deniedCaption"));
        caption->setFont(SettingsStyle::font(denied, SettingsStyle::captionPixelSize));
        SettingsStyle::setTextColor(caption, SettingsStyle::red);
        texts->addWidget(caption);
        // With a button, the texts take their natural width and the stretch pushes the button
        // right; without one, the texts take the whole line so the caption can wrap.
        line->addLayout(texts, notice.pane ? 0 : 1);
        if (notice.pane) {
            line->addStretch(1);
            auto* open = new QPushButton(QStringLiteral("Open Settings"), denied);
            open->setObjectName(QStringLiteral("openSettingsButton"));
            open->setAutoDefault(false);
            open->setFont(SettingsStyle::font(denied, SettingsStyle::captionPixelSize));
            const Workspace::SettingsPane pane = *notice.pane;
            // Without a workspace in the context, the button does nothing.
            connect(open, &QPushButton::clicked, this, [this, pane] {
                if (m_context.workspace)
                    m_context.workspace->openSettingsPane(pane);
            });
            line->addWidget(open);
            shown.openSettings = open;
        } else {
            // A folder's name can be long.
            caption->setWordWrap(true);
        }
        layout->addWidget(denied);
        shown.denied = denied;
        shown.deniedCaption = caption;
    }
    // Only location rows get the position line, hidden until refreshRows decides otherwise.
    if (row.permission == Permission::location) {
        QLabel* unavailable = SettingsStyle::label(
            QStringLiteral("Position unavailable: saved cities still work"), container);
        unavailable->setObjectName(row.key + QStringLiteral("Unavailable"));
        unavailable->setFont(SettingsStyle::font(unavailable, SettingsStyle::captionPixelSize));
        SettingsStyle::setTextColor(unavailable, SettingsStyle::secondaryColor(palette()));
        unavailable->setContentsMargins(kOptionIndent, 0, 0, 0);
        unavailable->hide();
        layout->addWidget(unavailable);
        shown.unavailable = unavailable;
    }
    return container;
}

bool FeatureSettingsView::switchIsOn(const FeatureSettingsRow& row) const {
    // boolValue gives no value for an absent key, which then falls back to the row's default.
    return m_managers.defaults->boolValue(row.key).value_or(row.defaultValue);
}

// Returns the flags cached by readPermissions and readCalendarPermission; it queries nothing
// itself.
bool FeatureSettingsView::isDenied(Permission permission) const {
    switch (permission) {
    case Permission::camera:
        return m_cameraDenied;
    case Permission::calendar:
        return m_calendarDenied;
    case Permission::location:
        return m_locationDenied;
    case Permission::none:
        break;
    }
    return false;
}

QString FeatureSettingsView::deniedCaption(Permission permission) const {
    // A calendar problem text from the context, when one was read, replaces the generic calendar
    // caption.
    if (permission == Permission::calendar && !m_calendarProblem.isEmpty())
        return m_calendarProblem;
    return noticeFor(permission).caption;
}

bool FeatureSettingsView::isMissing(Permission permission) const {
    // Only the camera can be missing; a missing camera is shown as denied with its own caption.
    return permission == Permission::camera && m_cameraMissing;
}

// An option row's key is its switch's key, so a change to any switch key refreshes every row; keys
// no row uses are ignored.
void FeatureSettingsView::keyChanged(const QString& key) {
    for (const Shown& shown : std::as_const(m_rows)) {
        if (shown.row.key == key) {
            refreshRows();
            return;
        }
    }
}

void FeatureSettingsView::refreshRows() {
    // First pass: switches only, so the second pass can read their stored state.
    for (const Shown& shown : std::as_const(m_rows)) {
        if (shown.row.isOption())
            continue;
        // Blocking keeps the sync from running the toggled handler, which would rewrite the key
        // and call apply again.
        const QSignalBlocker blocker(shown.toggle);
        shown.toggle->setChecked(switchIsOn(shown.row));
        // The notice replaces only the switch: the stored value and the
        // running feature stay as they are.
        const bool missing = isMissing(shown.row.permission);
        // Example: with no camera present, missing is true and the Mirror switch is hidden behind
        // the "No camera detected" caption, whatever the authorization says.
        const bool denied = missing || isDenied(shown.row.permission);
        shown.toggle->setVisible(!denied);
        if (shown.denied) {
            shown.denied->setVisible(denied);
            // Without the device there is nothing to grant in any settings.
            shown.deniedCaption->setText(missing ? QStringLiteral("No camera detected")
                                                 : deniedCaption(shown.row.permission));
            if (shown.openSettings)
                shown.openSettings->setVisible(!missing);
        }
        if (shown.unavailable)
            shown.unavailable->setVisible(!denied && m_locationUnavailable);
    }
    for (const Shown& shown : std::as_const(m_rows)) {
        if (!shown.row.isOption())
            continue;
        // Visible by default, so an option whose switch is absent from the page always shows.
        bool visible = true;
        for (const Shown& feature : std::as_const(m_rows)) {
            if (!feature.row.isOption() && feature.row.key == shown.row.key) {
                // Visibility follows the stored value, not the check box's visibility: a switch
                // replaced by its notice still shows its options while its key is on.
                visible = switchIsOn(feature.row);
                break;
            }
        }
        shown.widget->setVisible(visible);
    }
}

void FeatureSettingsView::readPermissions() {
    using Camera = CameraDevice::AuthorizationStatus;
    using Location = LocationProvider::AuthorizationStatus;
    // A missing context object reads as not determined, which counts as neither denied nor
    // missing.
    const Camera camera =
        m_context.camera ? m_context.camera->authorizationStatus() : Camera::notDetermined;
    const Location location =
        m_context.location ? m_context.location->authorizationStatus() : Location::notDetermined;
    // Missing needs a camera object that reports no camera; missing wins over denied, so the two
    // flags are never both set.
    m_cameraMissing = m_context.camera && !m_context.camera->hasCamera();
    m_cameraDenied = !m_cameraMissing && (camera == Camera::denied || camera == Camera::restricted);
    readCalendarPermission();
    // No position service (or none that answered): nothing to grant anywhere.
    m_locationDenied = location == Location::denied;
    m_locationUnavailable = location == Location::restricted;
}

void FeatureSettingsView::readCalendarPermission() {
    using Calendar = CalendarStore::AuthorizationStatus;
    const Calendar calendar = m_context.calendarStore
                                  ? m_context.calendarStore->authorizationStatus()
                                  : Calendar::notDetermined;
    m_calendarDenied = calendar == Calendar::denied || calendar == Calendar::restricted;
    // The problem text is fetched only for a denied calendar with a problem provider; otherwise it
    // is empty and the generic caption is used.
    m_calendarProblem = m_calendarDenied && m_context.calendarAccessProblem
                            ? m_context.calendarAccessProblem()
                            : QString();
}

void FeatureSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // the window came back from being minimised: not a new appearance
    readPermissions();
    refreshRows();
    // The calendar store may learn its status only later (a calendar reader
    // that cannot be loaded): from the first appearance on, the row follows it.
    if (m_context.calendarStore && !m_followsCalendar) {
        m_followsCalendar = true;
        connect(m_context.calendarStore, &CalendarStore::authorizationStatusChanged, this, [this] {
            readCalendarPermission();
            refreshRows();
        });
    }
}
