#pragma once

#include <QString>

#include <functional>

class AppActivation;
class AudioOutput;
class Backlight;
class CalendarApplication;
class CalendarStore;
class CameraDevice;
class FileTypes;
class HostStatistics;
class Geocoder;
class InputMonitor;
class LocationProvider;
class LoginItem;
class Notifier;
class NowPlayingService;
class Pasteboard;
class PowerSource;
class ScreenProvider;
class ScriptBridge;
class SharingServices;
class SleepMonitor;
class SmcConnection;
class SoundPlayer;
class SystemActions;
class Workspace;

// The platform layers of one run: the Linux ones in the program, fakes in tests.
struct Platform {
    ScreenProvider* screens = nullptr;
    InputMonitor* inputMonitor = nullptr;
    Workspace* workspace = nullptr;
    AppActivation* activation = nullptr;
    LoginItem* loginItem = nullptr;
    LocationProvider* location = nullptr;
    // Names places; without one the app delegate asks OpenStreetMap's Nominatim.
    Geocoder* geocoder = nullptr;
    CalendarStore* calendarStore = nullptr;
    // What keeps the calendars from being read, for the user; empty when
    // nothing is known.
    std::function<QString()> calendarAccessProblem;
    CameraDevice* camera = nullptr;
    Pasteboard* pasteboard = nullptr;
    FileTypes* fileTypes = nullptr;
    SharingServices* sharing = nullptr;
    NowPlayingService* nowPlaying = nullptr;
    ScriptBridge* scripts = nullptr;
    Notifier* notifier = nullptr;
    SoundPlayer* sounds = nullptr;
    // Hands the user over to the calendar application.
    CalendarApplication* calendarApplication = nullptr;
    // Tells when the machine wakes from sleep.
    SleepMonitor* sleepMonitor = nullptr;
    // Processor, memory and network counters, and the temperature sensors.
    HostStatistics* hostStatistics = nullptr;
    SmcConnection* smc = nullptr;
    // Output volume, display brightness, power sources, session actions.
    AudioOutput* audioOutput = nullptr;
    Backlight* backlight = nullptr;
    PowerSource* powerSource = nullptr;
    SystemActions* systemActions = nullptr;
};
