#pragma once

#include <QString>

#include <functional>

class CalendarStore;
class CameraDevice;
class LocationProvider;
class LoginItem;
class Workspace;

// What the settings pages need besides the shared managers: the platform
// layers they call and the app delegate's bug report. Every object must
// outlive the settings window; a null permission layer reads as "not yet
// determined".
struct SettingsContext {
    LoginItem* loginItem = nullptr;
    Workspace* workspace = nullptr;
    LocationProvider* location = nullptr;
    CalendarStore* calendarStore = nullptr;
    CameraDevice* camera = nullptr;
    // What keeps the calendars from being read, for the user; empty when
    // nothing is known.
    std::function<QString()> calendarAccessProblem;
    // Opens a bug-report mail (AppDelegate::reportBug()).
    std::function<void()> reportBug;
};
