#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// Opening addresses, files and system settings in other applications.
class Workspace : public QObject {
    Q_OBJECT
public:
    // The system settings panes the program links to.
    enum class SettingsPane { camera, calendars, locationServices, automation, battery };
    Q_ENUM(SettingsPane)

    using QObject::QObject;

    // Opens an address in the application that handles its scheme
    // (browser, mail application). False when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens the settings pane; false when the desktop has no such settings tool.
    virtual bool openSettingsPane(SettingsPane pane) = 0;
};
