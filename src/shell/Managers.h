#pragma once

class AudioOutput;
class BatteryManager;
class CalendarApplication;
class CalendarManager;
class ClipboardManager;
class FileShelfManager;
class NotesManager;
class TodoManager;
class HUDManager;
class HoverLayoutManager;
class MediaManager;
class MirrorManager;
class NotchState;
class PanelOrderManager;
class PluginRegistry;
class PomodoroManager;
class SharingServices;
class SystemMonitorManager;
class SystemActions;
class StockTickerManager;
class ThemeManager;
class TimeManager;
class UpdateChecker;
class UserDefaults;
class WeatherManager;
class WebServices;
class Workspace;

// The shared objects of one run, created once by the app delegate and handed
// to the window controller, the notch views and the settings window. Each
// feature adds its manager here when it joins the program.
struct Managers {
    UserDefaults* defaults = nullptr;
    NotchState* notchState = nullptr;
    UpdateChecker* updateChecker = nullptr;
    ThemeManager* themeManager = nullptr;
    HoverLayoutManager* hoverLayoutManager = nullptr;
    PanelOrderManager* panelOrderManager = nullptr;
    PluginRegistry* pluginRegistry = nullptr;
    // Platform layers that panels use directly.
    Workspace* workspace = nullptr;
    SharingServices* sharingServices = nullptr;
    CalendarApplication* calendarApplication = nullptr;
    SystemActions* systemActions = nullptr;
    AudioOutput* audioOutput = nullptr;
    // The web services and the program's one network manager.
    WebServices* webServices = nullptr;

    // Feature managers, in the order the app delegate creates them.
    MediaManager* mediaManager = nullptr;
    FileShelfManager* fileShelfManager = nullptr;
    HUDManager* hudManager = nullptr;
    CalendarManager* calendarManager = nullptr;
    BatteryManager* batteryManager = nullptr;
    ClipboardManager* clipboardManager = nullptr;
    SystemMonitorManager* systemMonitorManager = nullptr;
    WeatherManager* weatherManager = nullptr;
    PomodoroManager* pomodoroManager = nullptr;
    TodoManager* todoManager = nullptr;
    NotesManager* notesManager = nullptr;
    StockTickerManager* stockTickerManager = nullptr;
    TimeManager* timeManager = nullptr;
    MirrorManager* mirrorManager = nullptr;
};
