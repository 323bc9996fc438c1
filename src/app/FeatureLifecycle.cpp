#include "app/FeatureLifecycle.h"

#include "features/battery/BatteryManager.h"
#include "features/calendar/CalendarManager.h"
#include "features/clipboard/ClipboardManager.h"
#include "features/fileshelf/FileShelfManager.h"
#include "features/hud/HUDManager.h"
#include "features/media/MediaManager.h"
#include "features/mirror/MirrorManager.h"
#include "features/notes/NotesManager.h"
#include "features/pomodoro/PomodoroManager.h"
#include "features/stockticker/StockTickerManager.h"
#include "features/systemmonitor/SystemMonitorManager.h"
#include "features/time/TimeManager.h"
#include "features/todo/TodoManager.h"
#include "features/weather/WeatherManager.h"
#include "models/NotchState.h"
#include "shell/Managers.h"
#include "support/UserDefaults.h"

namespace FeatureLifecycle {

QList<Switch> switches(const Managers& m) {
    QList<Switch> rows;
    // Feature switches, in order: media, fileShelf, hud, calendar, battery,
    // clipboard, systemMonitor, weather, pomodoro, todo, notes, stockTicker,
    // time, mirror.
    rows.append({QStringLiteral("mediaEnabled"), true,
                 [media = m.mediaManager](bool on) { media->setIsEnabled(on); }});
    rows.append({QStringLiteral("fileShelfEnabled"), true,
                 [shelf = m.fileShelfManager](bool on) { shelf->setIsEnabled(on); }});
    rows.append({QStringLiteral("hudEnabled"), true,
                 [hud = m.hudManager](bool on) { hud->setIsEnabled(on); }});
    rows.append({QStringLiteral("calendarEnabled"), true,
                 [calendar = m.calendarManager](bool on) { calendar->setIsEnabled(on); }});
    rows.append({QStringLiteral("batteryEnabled"), true,
                 [battery = m.batteryManager](bool on) { battery->setIsEnabled(on); }});
    rows.append({QStringLiteral("clipboardEnabled"), false,
                 [c = m.clipboardManager](bool on) { c->setIsEnabled(on); }});
    rows.append({QStringLiteral("systemMonitorEnabled"), false,
                 [monitor = m.systemMonitorManager](bool on) { monitor->setIsEnabled(on); }});
    rows.append({QStringLiteral("weatherEnabled"), false,
                 [weather = m.weatherManager](bool on) { weather->setIsEnabled(on); }});
    rows.append({QStringLiteral("pomodoroEnabled"), false,
                 [pomodoro = m.pomodoroManager](bool on) { pomodoro->setIsEnabled(on); }});
    rows.append({QStringLiteral("todoEnabled"), false,
                 [todo = m.todoManager](bool on) { todo->setIsEnabled(on); }});
    rows.append({QStringLiteral("notesEnabled"), false,
                 [notes = m.notesManager](bool on) { notes->setIsEnabled(on); }});
    // Setting the stock ticker's switch starts or stops its quote refresh.
    rows.append({QStringLiteral("stockTickerEnabled"), false,
                 [stocks = m.stockTickerManager](bool on) { stocks->setIsEnabled(on); }});
    rows.append({QStringLiteral("timeEnabled"), true,
                 [time = m.timeManager](bool on) { time->setIsEnabled(on); }});
    rows.append({QStringLiteral("mirrorEnabled"), false,
                 [mirror = m.mirrorManager](bool on) { mirror->setIsEnabled(on); }});
    rows.append({NotchState::clickWidgetNavigatesToPanelKey, true,
                 [state = m.notchState](bool on) { state->setClickWidgetNavigatesToPanel(on); }});
    return rows;
}

void applyFeatureDefaults(const Managers& managers) {
    for (const Switch& row : switches(managers))
        row.apply(managers.defaults->boolValue(row.key).value_or(row.defaultValue));
}

void startAllFeatures(const Managers& managers) {
    // In order: file shelf, volume and brightness display, calendar, battery,
    // clipboard, system monitor, weather, the focus timer's notification
    // request, clocks. Media and the stock ticker start through their
    // switches: switched off, the ticker requests nothing. Switched off, the
    // weather's start asks for no position and sends nothing.
    managers.fileShelfManager->start();
    managers.hudManager->start();
    managers.calendarManager->start();
    managers.batteryManager->start();
    managers.clipboardManager->start();
    managers.systemMonitorManager->start();
    managers.weatherManager->start();
    managers.pomodoroManager->start(); // asks for notification permission
    managers.timeManager->start();
}

void stopFeatures(const Managers& managers) {
    // In order: media, file shelf, volume and brightness display, calendar,
    // battery, clipboard, system monitor, weather, focus timer, stock ticker,
    // clocks, mirror.
    managers.mediaManager->stop();
    managers.fileShelfManager->stop();
    managers.hudManager->stop(); // monitoring off, so a later start works again
    managers.calendarManager->stop();
    managers.batteryManager->stop();
    managers.clipboardManager->stop();
    managers.systemMonitorManager->stop();
    managers.weatherManager->stop();
    managers.pomodoroManager->stop();
    managers.stockTickerManager->stop();
    managers.timeManager->stop();
    managers.mirrorManager->stopSession();
}

} // namespace FeatureLifecycle
